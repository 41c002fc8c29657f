#include "store/HistoryFile.h"

#include "store/ConfigFile.h"
#include "util/Slices.h"
#include "util/Text.h"

#include <QHash>

#include <algorithm>

namespace qb {

namespace {

/// Below this many entries a second thread costs more than it saves.
constexpr std::size_t entriesPerThread = 8192;
constexpr std::size_t maxDecodeThreads = 4;

/// Decodes the elements in a few slices side by side, each element on its own as
/// `ConfigFile::decodeEach` does; the entries come back in the file's order.
std::vector<Entry> decodeEntries(const json::Array& elements)
{
    const std::size_t threads = slices::countFor(elements.size(), entriesPerThread, maxDecodeThreads);
    if (threads == 1)
        return ConfigFile::decodeEach<Entry>(elements).first;

    std::vector<std::vector<Entry>> parts(threads);
    slices::run(elements.size(), threads, [&](std::size_t k, std::size_t from, std::size_t to) {
        parts[k] = ConfigFile::decodeEach<Entry>(std::span<const json::Value>(elements.data() + from, to - from)).first;
    });

    std::vector<Entry> entries = std::move(parts.front());
    std::size_t total = 0;
    for (const auto& part : parts)
        total += part.size();
    entries.reserve(total);
    for (std::size_t k = 1; k < threads; ++k) {
        std::move(parts[k].begin(), parts[k].end(), std::back_inserter(entries));
        std::vector<Entry>().swap(parts[k]);
    }
    return entries;
}

} // namespace

std::optional<std::vector<Entry>> HistoryFile::decode(const QByteArray& bytes)
{
    QByteArray shared = bytes;
    return decodeReleasing(shared);
}

std::optional<std::vector<Entry>> HistoryFile::decodeReleasing(QByteArray& bytes)
{
    // The parsed tree lives only while the entries are read from it: one arena for all its
    // values parses and frees a large file in a fraction of the time.
    boost::system::error_code error;
    const json::Value parsed = boost::json::parse(
        boost::json::string_view(bytes.constData(), std::size_t(bytes.size())), error,
        boost::json::make_shared_resource<boost::json::monotonic_resource>(), json::parseOptions());
    if (error || !parsed.is_array())
        return std::nullopt;
    // The tree holds copies of every string: the file's bytes are not needed any more.
    bytes = QByteArray();
    return collapsingDuplicates(decodeEntries(parsed.get_array()));
}

std::vector<Entry> HistoryFile::collapsingDuplicates(std::vector<Entry> entries)
{
    // Kept entries are moved forward in place: a long history is not held twice.
    QHash<QString, std::size_t> positions;
    positions.reserve(qsizetype(entries.size()));
    std::size_t kept = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        Entry& entry = entries[i];
        if (!entry.isImage() && !entry.value().isEmpty()) {
            // One lookup whether the text is new or not: the table grows exactly when it is.
            const qsizetype before = positions.size();
            std::size_t& position = positions[text::canonical(entry.value())];
            if (positions.size() == before) {
                Entry& first = entries[position];
                if (entry.pinnedAt && (!first.pinnedAt || *entry.pinnedAt < *first.pinnedAt))
                    first.pinnedAt = entry.pinnedAt;
                continue;
            }
            position = kept;
        }
        if (kept != i)
            entries[kept] = std::move(entry);
        ++kept;
    }
    entries.erase(entries.begin() + std::ptrdiff_t(kept), entries.end());
    return entries;
}

} // namespace qb
