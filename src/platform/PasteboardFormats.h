#pragma once

#include <QString>
#include <QStringList>

namespace qb::pasteboardFormats {

/// The desktop clipboard's formats (MIME types) for the system's pasteboard types, shared by the
/// clipboard and by drags, which offer a row in the same formats.

/// The type a clipboard format stands for: the system's identifier when it maps to one, the
/// format itself when not, empty for what is no type (X's own targets, Qt's image alias).
[[nodiscard]] QString typeOf(const QString& format);
/// The formats a type is read from, the preferred first; a type that maps to none is read under
/// its own name.
[[nodiscard]] QStringList readFormats(const QString& type);
/// The formats a type is written as; none for a type with no counterpart here.
[[nodiscard]] QStringList writeFormats(const QString& type);

} // namespace qb::pasteboardFormats
