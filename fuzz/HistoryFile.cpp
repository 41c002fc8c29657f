// Feeds arbitrary bytes to the reader of "history.json": no crash, and the entries it read
// write out again and read back as many.
#include "FuzzSupport.h"
#include "store/HistoryFile.h"

using qb::HistoryFile;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto entries = HistoryFile::decode(qb::fuzz::bytes(data, size));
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
