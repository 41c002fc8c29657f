#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

/// "/" folder paths such as "Work/Reports". Folders are not objects of their own: they are the
/// paths that items and folder lists name. Names are trimmed of spaces and tabs, empty pieces
/// are dropped, and names compare exactly (case counts) under canonical equivalence.
namespace qb::folderPath {

/// The pieces between "/" characters, each trimmed of spaces and tabs, the empty ones dropped.
[[nodiscard]] QStringList components(QStringView path);

/// The components joined with "/": no leading, trailing or doubled "/", no spaces around names.
[[nodiscard]] QString tidied(QStringView path);

/// Each path tidied; the empty ones and the repeats dropped, the first occurrence kept in place.
[[nodiscard]] QStringList tidied(const QStringList& paths);

/// The path as the user reads it: its components joined by " ▸ " (empty for the top level).
[[nodiscard]] QString displayed(QStringView path);

/// The last component, or empty for the top level.
[[nodiscard]] QString name(QStringView path);

/// The tidied path of all components but the last (empty for a top-level folder).
[[nodiscard]] QString parent(QStringView path);

/// The tidied path of the child `name` under `parent`; a name holding "/" gives a deeper path.
[[nodiscard]] QString child(QStringView parent, QStringView name);

/// Whether two paths name the same folder: their tidied forms are equal, under canonical equivalence.
[[nodiscard]] bool same(QStringView a, QStringView b);

/// Whether `path` lies in `ancestor` (a path lies in itself; everything lies in the top level).
[[nodiscard]] bool isDescendant(QStringView path, QStringView ancestor);

/// The path moved from the folder `from` to the folder `to`, tidied; a path that does not lie in
/// `from` comes back exactly as given.
[[nodiscard]] QString rewriting(QStringView path, QStringView from, QStringView to);

/// The folder of the shipped actions; it and everything beneath it are the shipped library's.
inline constexpr QStringView standardLibrary = u"Standard Library";

} // namespace qb::folderPath
