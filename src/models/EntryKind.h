#pragma once

#include "util/Json.h"

namespace qb {

/// What an entry holds, judged by its current version.
enum class EntryKind { text, image, files };

/// The shape in which text is to be pasted.
enum class PasteShape { plain, html };

/// How a script action's output is read.
enum class ScriptOutput { text, html, rtf };

namespace json {
template <> struct EnumCases<EntryKind> {
    static constexpr std::array<std::pair<EntryKind, std::string_view>, 3> cases{{
        {EntryKind::text, "text"},
        {EntryKind::image, "image"},
        {EntryKind::files, "files"},
    }};
};
template <> struct EnumCases<PasteShape> {
    static constexpr std::array<std::pair<PasteShape, std::string_view>, 2> cases{{
        {PasteShape::plain, "plain"},
        {PasteShape::html, "html"},
    }};
};
template <> struct EnumCases<ScriptOutput> {
    static constexpr std::array<std::pair<ScriptOutput, std::string_view>, 3> cases{{
        {ScriptOutput::text, "text"},
        {ScriptOutput::html, "html"},
        {ScriptOutput::rtf, "rtf"},
    }};
};
} // namespace json

} // namespace qb
