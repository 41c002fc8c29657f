#pragma once

#include "models/Entry.h"
#include "store/HistoryIndex.h"

#include <QDateTime>
#include <QString>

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

private:
    AppState& m_state;
};

} // namespace qb
