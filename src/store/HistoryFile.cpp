#include "store/HistoryFile.h"

#include "store/ConfigFile.h"
#include "util/Text.h"

#include <QHash>

namespace qb {

std::optional<std::vector<Entry>> HistoryFile::decode(const QByteArray& bytes)
{
    // The parsed tree lives only while the entries are read from it: one arena for all its
    // values parses and frees a large file in a fraction of the time.
    boost::system::error_code error;
    const json::Value parsed = boost::json::parse(
        boost::json::string_view(bytes.constData(), std::size_t(bytes.size())), error,
        boost::json::make_shared_resource<boost::json::monotonic_resource>());
    if (error || !parsed.is_array())
        return std::nullopt;
    return collapsingDuplicates(ConfigFile::decodeEach<Entry>(parsed.get_array()).first);
}

std::vector<Entry> HistoryFile::collapsingDuplicates(std::vector<Entry> entries)
{
    std::vector<Entry> out;
    out.reserve(entries.size());
    QHash<QString, std::size_t> positions;
    positions.reserve(qsizetype(entries.size()));
    for (Entry& entry : entries) {
        if (entry.isImage() || entry.value().isEmpty()) {
            out.push_back(std::move(entry));
            continue;
        }
        QString key = text::canonical(entry.value());
        const auto found = positions.constFind(key);
        if (found == positions.constEnd()) {
            positions.insert(std::move(key), out.size());
            out.push_back(std::move(entry));
            continue;
        }
        Entry& kept = out[*found];
        if (entry.pinnedAt && (!kept.pinnedAt || *entry.pinnedAt < *kept.pinnedAt))
            kept.pinnedAt = entry.pinnedAt;
    }
    return out;
}

} // namespace qb
