// Feeds arbitrary bytes to the reader of "history.json": no crash; the same entries whether the
// bytes come whole or in pieces, and as one parsed tree of the whole file gives them; and the
// entries it read write out again and read back as many.
#include "FuzzSupport.h"
#include "store/ConfigFile.h"
#include "store/HistoryFile.h"

#include <algorithm>

using qb::Entry;
using qb::HistoryFile;

namespace {

using Read = std::optional<std::vector<Entry>>;

Read readAsOneTree(const QByteArray& bytes)
{
    // As the program parses a whole document: a byte-order mark before it is read as nothing.
    const std::optional<qb::json::Value> parsed = qb::json::tryParse(bytes);
    if (!parsed || !parsed->is_array())
        return std::nullopt;
    return HistoryFile::collapsingDuplicates(qb::ConfigFile::decodeEach<Entry>(parsed->get_array()).first);
}

std::optional<HistoryFile::Reading> readInPieces(const QByteArray& bytes, qsizetype size)
{
    HistoryFile::Reader reader;
    for (qsizetype at = 0; at < bytes.size(); at += size)
        if (!reader.feed(QByteArrayView(bytes).sliced(at, std::min(size, bytes.size() - at))))
            break;
    return reader.finish();
}

/// The entries of a reading of one whole JSON array; nothing for any other.
Read whole(const std::optional<HistoryFile::Reading>& reading)
{
    if (!reading || !reading->complete)
        return std::nullopt;
    return reading->entries;
}

/// Equal but for what a reading makes up where the file has none: identifiers and dates.
bool sameReading(const Read& a, const Read& b)
{
    if (a.has_value() != b.has_value())
        return false;
    if (!a)
        return true;
    return std::equal(a->begin(), a->end(), b->begin(), b->end(), [](const Entry& x, const Entry& y) {
        if (x.name != y.name || x.pinnedAt != y.pinnedAt || x.versions.size() != y.versions.size())
            return false;
        for (qsizetype i = 0; i < x.versions.size(); ++i) {
            const auto& v = x.versions[i];
            const auto& w = y.versions[i];
            if (v.value != w.value || v.source != w.source || v.formatting != w.formatting || v.image != w.image
                || v.files != w.files || v.list != w.list || v.app != w.app || v.sealed != w.sealed)
                return false;
        }
        return true;
    });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes = qb::fuzz::bytes(data, size);
    const std::optional<HistoryFile::Reading> reading = HistoryFile::read(bytes);
    const Read entries = whole(reading);
    qb::fuzz::require(sameReading(entries, readAsOneTree(bytes)));
    // The first byte picks how the bytes are cut; a damaged file reads alike in any cuts too.
    const qsizetype piece = size > 0 ? 1 + data[0] % 61 : 1;
    const std::optional<HistoryFile::Reading> inPieces = readInPieces(bytes, piece);
    qb::fuzz::require(inPieces.has_value() == reading.has_value());
    if (reading) {
        qb::fuzz::require(inPieces->complete == reading->complete && inPieces->read == reading->read
                          && inPieces->dropped == reading->dropped);
        qb::fuzz::require(sameReading(reading->entries, inPieces->entries));
    }
    if (!entries)
        return 0;
    QByteArray written;
    try {
        written = HistoryFile::encode(*entries);
    } catch (const qb::JsonError&) {
        return 0;
    }
    const auto again = HistoryFile::decode(written);
    qb::fuzz::require(again && again->size() == entries->size());
    return 0;
}
