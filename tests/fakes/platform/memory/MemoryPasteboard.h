#pragma once

#include "platform/Pasteboard.h"

namespace qb {

/// A clipboard held in memory: what was written last, and whether this program wrote it.
class MemoryPasteboard : public Pasteboard {
public:
    [[nodiscard]] qint64 changeCount() const override { return m_changeCount; }
    [[nodiscard]] QStringList types() const override;
    [[nodiscard]] std::optional<QString> text() const override { return m_contents.text; }
    [[nodiscard]] QByteArray data(const QString& type) const override;
    [[nodiscard]] QList<QUrl> fileURLs() const override;
    [[nodiscard]] bool holdsOwnWrite() const override { return m_own; }
    bool write(const Contents& contents) override;
    [[nodiscard]] bool announcesChanges() const override { return m_announces; }
    [[nodiscard]] std::uint32_t changeTime() const override { return m_changeTime; }
    /// The server time the next changes are said to happen at.
    void setChangeTime(std::uint32_t time) { m_changeTime = time; }
    [[nodiscard]] bool handedOverByDesktop() const override { return m_handedOver; }
    /// Whether the next copies are the desktop's hand-over of a copy made elsewhere.
    void setHandedOverByDesktop(bool handedOver) { m_handedOver = handedOver; }
    /// Whether each change calls `onChange`, as a desktop that tells of new owners does.
    void setAnnounces(bool announces) { m_announces = announces; }

    /// What another application would put there: replaces the contents.
    void copy(Contents contents);
    /// Another application's copy of representations by type, plain text under its type.
    void copy(const std::map<QString, QByteArray>& representations);
    /// A change the system announces without new contents, as when an own write is heard of late.
    void touch() { changed(); }
    /// Another application's copy that takes the clipboard as the next write is made: that write
    /// ends without the clipboard.
    void overtakeNextWrite(Contents contents) { m_overtaking = std::move(contents); }

    /// What the clipboard offers now.
    [[nodiscard]] const Contents& contents() const { return m_contents; }

    /// Copies an own write to the primary selection.
    bool offerAsSelection() override
    {
        if (!m_own)
            return false;
        m_selection = m_contents;
        return true;
    }
    /// What the primary selection offers, when this program offered it.
    [[nodiscard]] const std::optional<Contents>& selection() const { return m_selection; }

private:
    void changed();

    Contents m_contents;
    std::optional<Contents> m_overtaking;
    std::optional<Contents> m_selection;
    qint64 m_changeCount = 0;
    bool m_own = false;
    bool m_announces = false;
    bool m_handedOver = false;
    std::uint32_t m_changeTime = 0;
};

} // namespace qb
