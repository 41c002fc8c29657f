#pragma once

#include "clipboard/content/RichText.h"

#include <QByteArray>

namespace qb {

/// Writes rich text as a whole HTML document in UTF-8, one "p" element a paragraph; spaces and
/// tabs are kept as they stand.
class HtmlWriter {
public:
    [[nodiscard]] static QByteArray write(const RichText& document);
};

} // namespace qb
