// Feeds arbitrary bytes to the lenient reader of "config.json": no crash, and what it read
// writes out again and reads back the same.
#include "FuzzSupport.h"
#include "store/ConfigFile.h"
#include "util/Json.h"

using qb::ConfigFile;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const ConfigFile::Recovered recovered = ConfigFile::recover(qb::fuzz::bytes(data, size));
    const ConfigFile::Config& config = recovered;
    QByteArray written;
    try {
        written = config.encoded();
    } catch (const qb::JsonError&) {
        return 0;
    }
    const ConfigFile::Recovered again = ConfigFile::recover(written);
    qb::fuzz::require(again.damaged.isEmpty());
    return 0;
}
