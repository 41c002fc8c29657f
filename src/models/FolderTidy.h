#pragma once

#include <QString>
#include <QStringView>

namespace qb::foldertidy {

/// The tidy form of a "/" folder path: its pieces trimmed of spaces and tabs, empty pieces
/// dropped, joined again with "/". Records tidy their folder when they are read.
[[nodiscard]] QString tidied(QStringView path);

} // namespace qb::foldertidy
