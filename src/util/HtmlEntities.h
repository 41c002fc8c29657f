#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace qb {

/// The text an HTML5 named character reference stands for, given its name without "&" and ";"
/// ("amp", "NotEqualTilde"); nothing for a name HTML does not define. Case matters.
[[nodiscard]] std::optional<QString> htmlEntity(QStringView name);

} // namespace qb
