#pragma once

#include "clipboard/content/RichText.h"

#include <QByteArray>
#include <QString>

namespace qb {

/// Reads HTML into rich text through Qt's document model, offline: nothing the page names
/// (style sheets, images) is ever loaded. Any thread, once the application object exists (the
/// model takes its default font from it).
class HtmlReader {
public:
    /// Element nesting handed to the document model; elements deeper than this are dropped,
    /// their text kept. The model's import slows down with the square of the nesting.
    static constexpr int maxDepth = 256;

    /// The content of HTML given as UTF-8 (a byte order mark is dropped). Never fails: anything
    /// is some HTML.
    [[nodiscard]] static RichText read(const QByteArray& utf8);

    /// The HTML with the tags of elements nested deeper than `maxDepth` taken out.
    [[nodiscard]] static QString limitedNesting(const QString& html);
};

} // namespace qb
