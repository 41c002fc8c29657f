#pragma once

#include "models/Entry.h"
#include "store/HistoryIndex.h"
#include "store/IndexedHistory.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace qb {

class AppState;

/// Joins copies onto the entry before them and brings other histories into this one.
class HistoryMerging {
public:
    /// The source of a version made by joining a copy onto the entry before it.
    static inline const QString appendedSource = QStringLiteral("Appended");

    explicit HistoryMerging(AppState& state)
        : m_state(state)
    {
    }

    /// Joins the text, after a line break, onto the highest entry with a text that is
    /// neither empty nor the text itself, as a new version, and moves that entry to the top.
    static std::optional<Entry> appending(const QString& text, History& entries, const QDateTime& date);
    /// Joins a double copy onto the copy before it, in the history.
    std::optional<Entry> append(const QString& text);
    /// Both histories without repeated newest texts (existing entries first, then the first
    /// import), ordered by the dates of their newest versions, later first.
    [[nodiscard]] static History merging(const History& existing, const std::vector<Entry>& imported);
    /// Merges imported entries into the history and prunes; answers how much it grew.
    qsizetype importIntoHistory(const std::vector<Entry>& entries);
    /// The same, with the merging (the repeats, the order, the index) done on the merge queue from
    /// the history as it stands, so that a long import never holds the main thread: the main thread
    /// only puts the merged history in place, in one step, and calls `done` with how much the
    /// history grew. A history changed meanwhile is merged again. Nothing is put in place once
    /// `wanted` says no (the user let go of the import meanwhile), and `done` is not called.
    void importIntoHistoryAway(std::vector<Entry> entries, std::function<bool()> wanted,
                               std::function<void(qsizetype grown)> done);

private:
    void mergeAway(std::shared_ptr<const std::vector<Entry>> entries, std::function<bool()> wanted,
                   std::function<void(qsizetype)> done, int attempts);
    /// A history merged away from the main thread, with the list its next save writes.
    struct Merged {
        IndexedHistory history;
        QList<Entry> snapshot;
    };
    /// Puts the merged history in place and prunes; answers how much the history grew.
    qsizetype adopt(Merged merged);

    AppState& m_state;
};

} // namespace qb
