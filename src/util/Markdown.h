#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <variant>
#include <vector>

/// A small, line-oriented Markdown: flat blocks (no nesting) read from a text, and written as an
/// HTML fragment. Everything not recognised is text; nothing fails.
namespace qb::markdown {

/// An ATX heading; the text is trimmed and may hold inline markup.
struct Heading {
    int level = 1;
    QString text;
    bool operator==(const Heading&) const = default;
};

/// Consecutive text lines, each trimmed, joined with single spaces.
struct Paragraph {
    QString text;
    bool operator==(const Paragraph&) const = default;
};

/// One list. `start` is the number of the item that opened it; none makes a bullet list. An
/// item's text may hold several paragraphs separated by two line feeds.
struct List {
    QStringList items;
    std::optional<int> start;
    bool operator==(const List&) const = default;
};

/// A fenced code block: its lines dedented and joined with line feeds.
struct Code {
    QString code;
    QString language;
    bool operator==(const Code&) const = default;
};

/// Consecutive quote lines, marker removed and trimmed, joined with single spaces.
struct Quote {
    QString text;
    bool operator==(const Quote&) const = default;
};

/// A horizontal rule.
struct Rule {
    bool operator==(const Rule&) const = default;
};

using Block = std::variant<Heading, Paragraph, List, Code, Quote, Rule>;

/// The blocks of the text, in text order.
[[nodiscard]] std::vector<Block> blocks(const QString& text);

/// The HTML of one block's inline text: every character of the text escaped, the markup as
/// `code`, `strong`, `em`, `s` and `a` elements.
[[nodiscard]] QString inlineHtml(const QString& text);

/// The HTML of each block, joined with line feeds; empty for a text of blank lines.
[[nodiscard]] QString html(const QString& text);

} // namespace qb::markdown
