#pragma once

#include "clipboard/content/RichText.h"

#include <QByteArray>

#include <optional>

namespace qb {

/// A tolerant reader of RTF: text, paragraphs, bold, italic, underline, strikeout and links,
/// Unicode and code-page escapes. Formatting it does not know is passed over, never refused.
class RtfReader {
public:
    /// Group nesting followed; deeper groups share the innermost followed group's state, so a
    /// hostile file costs neither stack nor memory.
    static constexpr int maxDepth = 256;

    /// How bytes that stand in the text unescaped are decoded: by the document's code page, as
    /// the format has it, or as UTF-8, which is what programs on this system print.
    enum class Encoding { codePage, utf8 };

    /// The document's content; nothing when the bytes do not begin with "{\rtf" (after white space).
    /// Reading stops where the outermost group closes; a file cut short keeps what it had.
    [[nodiscard]] static std::optional<RichText> read(const QByteArray& bytes, Encoding unescaped = Encoding::codePage);
};

} // namespace qb
