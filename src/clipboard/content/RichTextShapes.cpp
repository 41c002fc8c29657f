/*
 * Turns rich text from one stored shape into another by way of `RichText`. RTFD and RTF bytes go
 * through the RTF reader and then the HTML writer, while script output is read just for its plain
 * text and keeps its own bytes as the shape.
 */
#include "clipboard/content/RichTextShapes.h"

#include "clipboard/content/HtmlReader.h"
#include "clipboard/content/HtmlWriter.h"
#include "clipboard/content/RtfReader.h"

#include <array>

namespace qb::shapes {

namespace {

// A flattened RTFD bundle carries its text as a whole RTF document among the attachments' bytes;
// the attachments themselves (pictures) have no place in the HTML written from it.
std::optional<RichText> readRtfd(const QByteArray& bytes)
{
    const qsizetype start = bytes.indexOf("{\\rtf");
    if (start < 0)
        return std::nullopt;
    // The reader stops at the brace that closes the document, so bundle bytes after it do not
    // become text.
    return RtfReader::read(bytes.mid(start));
}

} // namespace

std::optional<Formatting> htmlOf(const Formatting& formatting)
{
    if (auto own = formatting.shapes.find(html); own != formatting.shapes.end())
        return Formatting::make({{html, own->second}});
    for (const QString& source : std::array{rtfd, rtf}) {
        const auto shape = formatting.shapes.find(source);
        if (shape == formatting.shapes.end())
            continue;
        // A source that does not convert lets the loop try the next; the first that does ends it.
        if (auto converted = convertToHtml(shape->second, source))
            return Formatting::make({{html, *converted}});
    }
    return std::nullopt;
}

std::optional<QByteArray> convertToHtml(const QByteArray& bytes, const QString& type)
{
    const std::optional<RichText> content = type == rtfd ? readRtfd(bytes) : RtfReader::read(bytes);
    if (!content)
        return std::nullopt;
    return HtmlWriter::write(*content);
}

std::optional<Produced> read(const QByteArray& output, ScriptOutput form)
{
    switch (form) {
    case ScriptOutput::text:
        return Produced{QString::fromUtf8(output), std::nullopt};
    case ScriptOutput::html:
        return Produced{HtmlReader::read(output).plainText(), Formatting::make({{html, output}})};
    case ScriptOutput::rtf:
        // Only unescaped bytes are taken as UTF-8; \' escapes still follow the document's code
        // pages.
        if (auto content = RtfReader::read(output, RtfReader::Encoding::utf8))
            return Produced{content->plainText(), Formatting::make({{rtf, output}})};
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace qb::shapes
