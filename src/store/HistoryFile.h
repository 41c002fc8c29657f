#pragma once

#include "models/Entry.h"
#include "util/Json.h"

#include <QByteArray>

#include <optional>
#include <vector>

namespace qb {

/// "history.json": a compact JSON array of entries, newest first.
class HistoryFile {
public:
    /// The entries of the file, each element read on its own: those that fail are dropped, and
    /// entries repeating a newer entry's newest text are merged into it. Nothing when the bytes
    /// are not JSON or not an array.
    [[nodiscard]] static std::optional<std::vector<Entry>> decode(const QByteArray& bytes);

    /// The entries compactly, keys as the records write them. Throws JsonError when a value
    /// cannot be written.
    template <class Entries> [[nodiscard]] static QByteArray encode(const Entries& entries)
    {
        json::Array array;
        array.reserve(entries.size());
        for (const Entry& entry : entries)
            array.push_back(entry.toJson());
        return json::writeCompact(array);
    }

    /// The entries without repeats of a newest text: the first (most recent) keeps its versions
    /// and is pinned when any of them was, at the earliest of their pin dates. Images and empty
    /// texts are never merged.
    [[nodiscard]] static std::vector<Entry> collapsingDuplicates(std::vector<Entry> entries);
};

} // namespace qb
