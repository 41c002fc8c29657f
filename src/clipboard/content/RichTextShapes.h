#pragma once

#include "models/EntryKind.h"
#include "models/Formatting.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace qb::shapes {

inline const QString rtfd = QStringLiteral("public.rtfd");
inline const QString rtf = QStringLiteral("public.rtf");
inline const QString html = QStringLiteral("public.html");

/// What reading a script's output gives: its plain text, and the one shape it was written in
/// when that shape is kept.
struct Produced {
    QString text;
    std::optional<Formatting> formatting;

    bool operator==(const Produced&) const = default;
};

/// A formatting whose only shape is HTML: the formatting's own HTML, else the first of its
/// RTFD and RTF shapes that converts. Nothing when none does or the HTML is too large to keep.
[[nodiscard]] std::optional<Formatting> htmlOf(const Formatting& formatting);

/// The bytes of an RTFD shape (for "public.rtfd") or an RTF shape (any other type) written as an
/// HTML document; nothing when they do not read.
[[nodiscard]] std::optional<QByteArray> convertToHtml(const QByteArray& bytes, const QString& type);

/// Reads what a script printed in its declared form. Text never fails (ill-formed UTF-8 becomes
/// U+FFFD); HTML and RTF give their plain text with the script's bytes kept as the shape, and
/// nothing when they do not read.
[[nodiscard]] std::optional<Produced> read(const QByteArray& output, ScriptOutput form);

} // namespace qb::shapes
