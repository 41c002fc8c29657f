#pragma once

#include "util/Json.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace qb {

/// The body of a request that writes a variable: a text or a list, and what produced it.
struct VariableInput {
    std::optional<QString> value;
    std::optional<QStringList> list;
    std::optional<QString> source;

    bool operator==(const VariableInput&) const = default;

    /// Throws APIFault 422 unless exactly one of `value` and `list` was sent.
    void check() const;
    [[nodiscard]] static VariableInput fromJson(const json::Value& value);
};

} // namespace qb
