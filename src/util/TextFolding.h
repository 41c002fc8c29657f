#pragma once

#include <QString>
#include <QStringView>

namespace qb::text {

/// The form `containsIgnoringCaseAndDiacritics` compares: case-folded, without combining marks,
/// composed. `containsIgnoringCaseAndDiacritics(t, p)` is `foldedForSearch(t).contains(foldedForSearch(p))`,
/// so a text folded once can be searched by many queries.
[[nodiscard]] QString foldedForSearch(QStringView text);

} // namespace qb::text
