#pragma once

#include <QColor>
#include <QString>
#include <QVariantList>

namespace qb {

/// Short Markdown documents (an action's help, release notes) as the blocks a QML view draws:
/// each text a small piece of Qt rich text made here, every character of the source escaped,
/// so markup in the source is shown as written and nothing (no image) is ever loaded.
namespace markdownRichText {

/// A block's inline text as rich text: strong, emphasis, strikethrough, links, and code spans
/// in a monospaced font on `codeFill`. Line feeds in the text stay line breaks.
[[nodiscard]] QString inlineHtml(const QString& text, const QColor& codeFill);

/// The blocks of the source, in order, each a map with "kind" ("heading", "paragraph", "list",
/// "code", "quote", "rule") and what it draws: "html" for headings, paragraphs and quotes (with
/// "level" for headings), "items" (rich text) and "markers" for lists, "text" (plain) for code.
[[nodiscard]] QVariantList blocks(const QString& source, const QColor& codeFill);

/// A heading's point size by level: 17, 15, 13.5, then 12.5.
[[nodiscard]] double headingSize(int level);

} // namespace markdownRichText

} // namespace qb
