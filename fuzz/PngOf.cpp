// Feeds arbitrary bytes, as a picture copied from another program, to the conversion every
// picture goes through before it is stored: no crash, and what comes out is a PNG or nothing.
#include "FuzzSupport.h"
#include "clipboard/content/ImageStore.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    qb::fuzz::startHeadlessApplication();
    const QByteArray png = qb::pngOf(qb::fuzz::bytes(data, size));
    qb::fuzz::require(png.isEmpty() || png.startsWith("\x89PNG\r\n\x1a\n"));
    return 0;
}
