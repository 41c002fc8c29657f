/*
 * Finds the byte at which a text stops being JSON by feeding it to a streaming parser, then turns
 * that byte into a line and column by counting the line feeds before it.
 */
#include "util/JsonStop.h"

#include "util/Json.h"

#include <algorithm>
#include <tuple>

namespace qb::json {

std::pair<std::size_t, std::size_t> lineAndColumn(std::string_view text, std::size_t offset)
{
    offset = std::min(offset, text.size());
    const std::string_view before = text.substr(0, offset);
    const auto lines = std::size_t(std::count(before.begin(), before.end(), '\n'));
    const std::size_t lineStart = before.rfind('\n');
    return {lines + 1, lineStart == std::string_view::npos ? offset + 1 : offset - lineStart};
}

std::optional<ParseStop> parseStop(std::string_view text)
{
    std::size_t start = 0;
    if (text.starts_with(byteOrderMark))
        start = byteOrderMark.size();
    boost::json::stream_parser parser({}, parseOptions());
    boost::system::error_code ec;
    const std::size_t used = parser.write_some(text.data() + start, text.size() - start, ec);
    ParseStop stop;
    if (ec) {
        stop.offset = start + used;
    } else if (const std::size_t rest = text.find_first_not_of(" \t\r\n", start + used); rest != std::string_view::npos) {
        // A whole value with more after it: what follows is where it goes wrong.
        stop.offset = rest;
    } else {
        // A number such as 12 counts as complete only once the parser is told that no more input
        // comes; a value still open here was cut off.
        parser.finish(ec);
        if (!ec)
            return std::nullopt;
        stop.offset = text.size();
        stop.cutOff = true;
    }
    std::tie(stop.line, stop.column) = lineAndColumn(text, stop.offset);
    return stop;
}

} // namespace qb::json
