/*
 * Holds one set of contents and a flag telling whether this program wrote it. Own writes and other
 * applications' copies both replace the contents whole, set the flag and then go through
 * `changed`, so a listener already sees the new state.
 */
#include "platform/memory/MemoryPasteboard.h"

#include <utility>

namespace qb {

QStringList MemoryPasteboard::types() const
{
    QStringList types;
    if (m_contents.text)
        types.append(plainTextType);
    for (const auto& [type, bytes] : m_contents.data)
        if (!types.contains(type))
            types.append(type);
    if (!m_contents.fileURLs.isEmpty() && !types.contains(fileURLType))
        types.append(fileURLType);
    return types;
}

QByteArray MemoryPasteboard::data(const QString& type) const
{
    // Plain text has its own field and is answered from there alone.
    if (type == plainTextType)
        return m_contents.text ? m_contents.text->toUtf8() : QByteArray();
    for (const auto& [offered, bytes] : m_contents.data)
        if (offered == type)
            return bytes;
    return {};
}

QList<QUrl> MemoryPasteboard::fileURLs() const
{
    QList<QUrl> files;
    for (const QUrl& url : m_contents.fileURLs)
        if (url.isLocalFile())
            files.append(url);
    return files;
}

bool MemoryPasteboard::write(const Contents& contents)
{
    m_contents = contents;
    m_own = true;
    changed();
    // Taken out before use, so it spoils one write only. The change count then rises by two, for
    // the write and for the copy, and the clipboard is no longer this program's.
    if (std::optional<Contents> overtaking = std::exchange(m_overtaking, std::nullopt)) {
        copy(std::move(*overtaking));
        return false;
    }
    return true;
}

void MemoryPasteboard::copy(Contents contents)
{
    m_contents = std::move(contents);
    m_own = false;
    changed();
}

void MemoryPasteboard::changed()
{
    // The count rises even when changes aren't announced, so a reader that polls still notices.
    ++m_changeCount;
    if (m_announces && onChange)
        onChange();
}

void MemoryPasteboard::copy(const std::map<QString, QByteArray>& representations)
{
    Contents contents;
    for (const auto& [type, bytes] : representations) {
        if (type == plainTextType)
            contents.text = QString::fromUtf8(bytes);
        else
            contents.data.emplace_back(type, bytes);
    }
    copy(std::move(contents));
}

} // namespace qb
