#pragma once

#include "models/Entry.h"
#include "util/Json.h"

#include <QByteArray>

#include <algorithm>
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
    /// As `decode`, but lets go of the bytes as soon as they are parsed, so a long file is not
    /// held beside the entries read from it; they are left as they were when nothing is read.
    [[nodiscard]] static std::optional<std::vector<Entry>> decodeReleasing(QByteArray& bytes);

    /// The entries compactly, keys as the records write them. Throws JsonError when a value
    /// cannot be written.
    template <class Entries> [[nodiscard]] static QByteArray encode(const Entries& entries)
    {
        // Entry by entry rather than one tree of the whole history: a long history would
        // otherwise sit in memory twice, once as records and once as JSON values.
        QByteArray out;
        out.reserve(qsizetype(entries.size()) * 256);
        out.append('[');
        bool first = true;
        for (const Entry& entry : entries) {
            const QByteArray element = json::writeCompact(entry.toJson());
            // Grown by half at least: once past what was reserved, growing only by what each
            // entry needs would copy the whole text so far for every entry after.
            if (const qsizetype needed = out.size() + element.size() + 2; needed > out.capacity())
                out.reserve(std::max(needed, out.capacity() + out.capacity() / 2));
            if (!first)
                out.append(',');
            first = false;
            out.append(element);
        }
        out.append(']');
        return out;
    }

    /// The entries without repeats of a newest text: the first (most recent) keeps its versions
    /// and is pinned when any of them was, at the earliest of their pin dates. Images and empty
    /// texts are never merged.
    [[nodiscard]] static std::vector<Entry> collapsingDuplicates(std::vector<Entry> entries);
};

} // namespace qb
