#pragma once

#include "clipboard/content/RichText.h"

#include <QByteArray>

namespace qb {

/// Writes rich text as a plain RTF document: ASCII throughout, every other character as a
/// Unicode escape, links as HYPERLINK fields.
class RtfWriter {
public:
    [[nodiscard]] static QByteArray write(const RichText& document);
};

} // namespace qb
