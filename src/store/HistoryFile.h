#pragma once

#include "models/Entry.h"
#include "util/Json.h"

#include <QByteArray>

#include <QByteArrayView>

#include <algorithm>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace qb {

/// "history.json": a compact JSON array of entries, newest first.
class HistoryFile {
public:
    /// What reading a file that begins as a JSON array found.
    struct Reading {
        /// The entries read, in the file's order, repeats merged.
        std::vector<Entry> entries;
        /// How many whole elements were read as entries, and how many were not entries.
        std::size_t read = 0;
        std::size_t dropped = 0;
        /// Whether the bytes are one JSON array to their end. When not (a file cut short, or
        /// damaged part way), `entries` are those of the whole elements before the damage.
        bool complete = false;

        friend bool operator==(const Reading&, const Reading&) = default;
    };

    /// Reads the file's bytes piece by piece, in any cuts: each element of the array is parsed
    /// and decoded on its own as soon as it is whole, so no parsed form of the whole file and no
    /// more of its bytes than the pieces at hand are ever held beside the entries.
    class Reader {
    public:
        Reader();
        ~Reader();
        Reader(Reader&&) noexcept;
        Reader& operator=(Reader&&) noexcept;

        /// Takes the next bytes of the file. Answers false once no more of the file can be
        /// read as a history: the rest need not be read.
        bool feed(QByteArrayView bytes);
        /// After the last bytes: what could be read, or nothing when the bytes do not even
        /// begin as a JSON array.
        [[nodiscard]] std::optional<Reading> finish();

    private:
        enum class Stage { start, beforeArray, firstElement, nextElement, inElement, afterElement, afterArray, failed };
        /// Scans `window` from `m_scanned` on, noting the elements it completes; answers where
        /// the element still open starts, or the window's end.
        std::size_t scan(std::string_view window);
        void decodeSpans(std::string_view window);

        Stage m_stage = Stage::start;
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
        std::size_t m_dropped = 0;
        bool m_arrayStarted = false;
        /// Set once an element that the scan found is no JSON, whole or as far as it goes:
        /// nothing after it is read.
        bool m_broken = false;
        /// Follows the element still open.
        struct Check;
        std::unique_ptr<Check> m_check;
    };

    /// The entries of the file, each element read on its own: those that fail are dropped, and
    /// entries repeating a newer entry's newest text are merged into it. Nothing when the bytes
    /// are not one JSON array.
    [[nodiscard]] static std::optional<std::vector<Entry>> decode(QByteArrayView bytes);
    /// What `Reader` makes of the bytes given whole.
    [[nodiscard]] static std::optional<Reading> read(QByteArrayView bytes);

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
