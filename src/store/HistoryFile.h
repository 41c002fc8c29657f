#pragma once

#include "models/Entry.h"
#include "util/Json.h"

#include <QByteArray>

#include <QByteArrayView>

#include <algorithm>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace qb {

/// "history.json": a compact JSON array of entries, newest first.
class HistoryFile {
public:
    /// Reads the file's bytes piece by piece, in any cuts: each element of the array is parsed
    /// and decoded on its own as soon as it is whole, so no parsed form of the whole file and no
    /// more of its bytes than the pieces at hand are ever held beside the entries.
    class Reader {
    public:
        /// Takes the next bytes of the file. Answers false once the bytes cannot be a history:
        /// the rest need not be read.
        bool feed(QByteArrayView bytes);
        /// After the last bytes: what `decode` answers for the whole file.
        [[nodiscard]] std::optional<std::vector<Entry>> finish();

    private:
        enum class Stage { beforeArray, firstElement, nextElement, inElement, afterElement, afterArray, failed };
        /// Scans `window` from `m_scanned` on, noting the elements it completes; answers where
        /// the element still open starts, or the window's end.
        std::size_t scan(std::string_view window);
        void decodeSpans(std::string_view window);

        Stage m_stage = Stage::beforeArray;
        // Within an element: where it starts in the pending bytes, how deep it is, and whether
        // the scan stopped inside a string or right after a backslash in one.
        std::size_t m_elementStart = 0;
        std::size_t m_scanned = 0;
        std::size_t m_depth = 0;
        bool m_inString = false;
        bool m_escaped = false;
        /// The complete elements found in the current window, as offsets into it.
        std::vector<std::pair<std::size_t, std::size_t>> m_spans;
        /// Bytes of an element not yet whole.
        QByteArray m_pending;
        std::vector<Entry> m_entries;
    };

    /// The entries of the file, each element read on its own: those that fail are dropped, and
    /// entries repeating a newer entry's newest text are merged into it. Nothing when the bytes
    /// are not JSON or not an array.
    [[nodiscard]] static std::optional<std::vector<Entry>> decode(QByteArrayView bytes);

    /// About how many bytes `encodeInto` hands on at a time.
    static constexpr qsizetype pieceBytes = qsizetype(1) << 20;

    /// The entries compactly, keys as the records write them, handed to `sink` in pieces of
    /// about `pieceBytes` (each a view that is good only during the call). Throws JsonError
    /// when a value cannot be written.
    template <class Entries, class Sink> static void encodeInto(const Entries& entries, Sink&& sink)
    {
        // Entry by entry rather than one tree of the whole history, and piece by piece rather
        // than one text of it: a long history would otherwise sit in memory twice or three times.
        QByteArray out;
        out.reserve(pieceBytes + pieceBytes / 4);
        out.append('[');
        bool first = true;
        for (const Entry& entry : entries) {
            if (!first)
                out.append(',');
            first = false;
            out.append(json::writeCompact(entry.toJson()));
            if (out.size() >= pieceBytes) {
                sink(QByteArrayView(out));
                out.resize(0);
            }
        }
        out.append(']');
        sink(QByteArrayView(out));
    }

    /// The entries compactly in one text. Throws JsonError when a value cannot be written.
    template <class Entries> [[nodiscard]] static QByteArray encode(const Entries& entries)
    {
        QByteArray out;
        encodeInto(entries, [&](QByteArrayView piece) {
            // Grown by half at least: growing only by what each piece needs would copy the
            // whole text so far for every piece after.
            if (const qsizetype needed = out.size() + piece.size(); needed > out.capacity())
                out.reserve(std::max(needed, out.capacity() + out.capacity() / 2));
            out.append(piece);
        });
        return out;
    }

    /// The entries without repeats of a newest text: the first (most recent) keeps its versions
    /// and is pinned when any of them was, at the earliest of their pin dates. Images and empty
    /// texts are never merged.
    [[nodiscard]] static std::vector<Entry> collapsingDuplicates(std::vector<Entry> entries);
};

} // namespace qb
