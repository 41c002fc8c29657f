#pragma once

#include <QString>

#include <optional>
#include <vector>

namespace qb::markdown {

/// A stretch of inline text with the same markup.
struct InlineRun {
    QString text;
    bool code = false;
    bool strong = false;
    bool emphasis = false;
    bool strikethrough = false;
    std::optional<QString> link;

    bool operator==(const InlineRun&) const = default;
};

/// Reads CommonMark inline syntax with strikethrough ("~~a~~"): emphasis, strong emphasis, code
/// spans, inline links and autolinks, backslash escapes, entity and character references. White
/// space is kept as it stands, and no block syntax is looked for. An image stands for its
/// description; raw HTML is text. Never fails.
[[nodiscard]] std::vector<InlineRun> inlineRuns(const QString& text);

} // namespace qb::markdown
