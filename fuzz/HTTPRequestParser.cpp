// Feeds arbitrary bytes to the request parser, whole and cut in two, and checks what a
// connection relies on: no crash, a refusal only with 400 or 413, a body never over the
// limit, a head that agrees with the whole request, and an answer that does not depend on
// how the bytes were cut into chunks.
#include "api/http/HTTPRequestParser.h"

#include <cstdint>
#include <cstdlib>

using qb::HTTPRequest;
using qb::HTTPRequestParser;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    // The first byte picks where the bytes are cut; the rest are what the client sent.
    const std::size_t cut = size > 1 ? data[0] * (size - 1) / 255 : 0;
    HTTPRequestParser parser;
    parser.buffer = QByteArray(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    const HTTPRequestParser::Outcome whole = parser.parse();

    if (const auto* failure = std::get_if<HTTPRequestParser::Failure>(&whole)) {
        if (failure->status != 400 && failure->status != 413)
            std::abort();
    }
    if (const auto* request = std::get_if<HTTPRequest>(&whole)) {
        if (request->body.size() > HTTPRequestParser::maxBodyBytes || request->method != request->method.toUpper())
            std::abort();
        (void)request->segments();
    }

    // The head read before the body agrees with the whole request, and is never given for
    // bytes the parser refuses.
    if (const std::optional<HTTPRequest> head = parser.head()) {
        if (std::holds_alternative<HTTPRequestParser::Failure>(whole))
            std::abort();
        if (const auto* request = std::get_if<HTTPRequest>(&whole)) {
            HTTPRequest bodiless = *request;
            bodiless.body.clear();
            if (!(bodiless == *head))
                std::abort();
        }
    } else if (std::holds_alternative<HTTPRequest>(whole)) {
        std::abort();
    }

    HTTPRequestParser prefix;
    prefix.buffer = parser.buffer.left(qsizetype(cut));
    const HTTPRequestParser::Outcome early = prefix.parse();
    if (!std::holds_alternative<HTTPRequestParser::Incomplete>(early) && !(early == whole))
        std::abort();
    return 0;
}
