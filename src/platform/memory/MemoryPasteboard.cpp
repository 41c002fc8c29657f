/*
 * Holds clipboard contents as bytes by type. Every write ends in replace, which swaps the whole
 * map and raises the change count by one, even when the new contents equal the old.
 */
#include "platform/memory/MemoryPasteboard.h"

namespace qb {

void MemoryPasteboard::writeText(const QString& text, const std::map<QString, QByteArray>& shapes)
{
    std::map<QString, QByteArray> contents = shapes;
    // Set after copying the shapes, so the text wins over a plain text entry among them.
    contents[plainTextType] = text.toUtf8();
    replace(std::move(contents));
}

std::optional<QString> MemoryPasteboard::text() const
{
    const auto found = m_contents.find(plainTextType);
    if (found == m_contents.end())
        return std::nullopt;
    return QString::fromUtf8(found->second);
}

void MemoryPasteboard::replace(std::map<QString, QByteArray> contents)
{
    m_contents = std::move(contents);
    ++m_changeCount;
}

} // namespace qb
