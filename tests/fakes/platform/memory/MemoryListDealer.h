#pragma once

#include "platform/ListDealer.h"
#include "platform/Pasteboard.h"

namespace qb {

/// A paste queue whose pastes the test makes: the first element goes on the given clipboard,
/// `paste()` brings the next one.
class MemoryListDealer : public ListDealer {
public:
    explicit MemoryListDealer(Pasteboard& pasteboard) : m_pasteboard(pasteboard) {}

    bool begin(const ListValue& list, bool concealed = false) override;
    void interrupt() override;
    [[nodiscard]] QStringList remaining() const override { return m_remaining; }
    [[nodiscard]] qsizetype total() const override { return m_total; }

    /// Whether the paste watcher can be armed (it cannot without the permission to watch keys).
    bool canWatchPastes = true;
    /// Whether the watcher is armed for the current list.
    [[nodiscard]] bool isWatching() const { return m_watching; }
    /// The user pasted: the next element goes on the clipboard. False when none was left.
    bool paste();

private:
    void write(const QString& element);

    Pasteboard& m_pasteboard;
    QStringList m_remaining;
    bool m_concealed = false;
    qsizetype m_total = 0;
    bool m_watching = false;
};

} // namespace qb
