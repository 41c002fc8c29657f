// Feeds arbitrary bytes to the HTML reader: no crash, no hang, well-formed text.
#include "FuzzSupport.h"
#include "clipboard/content/HtmlReader.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qb::fuzz::startHeadlessApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const qb::RichText read = qb::HtmlReader::read(qb::fuzz::bytes(data, size));
    qb::fuzz::require(!read.paragraphs.empty() && read.plainText().isValidUtf16());
    return 0;
}
