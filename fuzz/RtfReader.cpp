// Feeds arbitrary bytes to the RTF reader in both of its decodings: no crash, no hang, and the
// text it gives is well-formed.
#include "FuzzSupport.h"
#include "clipboard/content/RtfReader.h"

using qb::RtfReader;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes = qb::fuzz::bytes(data, size);
    for (const auto encoding : {RtfReader::Encoding::codePage, RtfReader::Encoding::utf8}) {
        if (const auto read = RtfReader::read(bytes, encoding))
            qb::fuzz::require(read->plainText().isValidUtf16());
    }
    return 0;
}
