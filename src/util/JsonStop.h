#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>

namespace qb::json {

/// Where a document that does not parse goes wrong.
struct ParseStop {
    /// The byte the parser stopped at, counted from the start of the text given.
    std::size_t offset = 0;
    /// The text ended before the document did: a file cut off.
    bool cutOff = false;
    /// The line (from 1) and column (in bytes, from 1) of `offset`.
    std::size_t line = 1;
    std::size_t column = 1;
};

/// Where the text stops being JSON, read as every reader reads it; nothing when it is a whole
/// document.
[[nodiscard]] std::optional<ParseStop> parseStop(std::string_view text);
/// The line (from 1) and column (in bytes, from 1) of a byte offset in the text.
[[nodiscard]] std::pair<std::size_t, std::size_t> lineAndColumn(std::string_view text, std::size_t offset);

} // namespace qb::json
