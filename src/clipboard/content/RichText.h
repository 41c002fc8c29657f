#pragma once

#include <QString>

#include <vector>

namespace qb {

/// The content the rich-text shapes carry between one another: paragraphs of styled runs.
/// Line breaks inside a paragraph are "\n" in a run's text; tabs are "\t".
struct RichText {
    struct Style {
        bool bold = false;
        bool italic = false;
        bool underline = false;
        bool strikeout = false;
        /// The link target; empty when the run is no link.
        QString link;

        bool operator==(const Style&) const = default;
    };

    struct Run {
        QString text;
        Style style;

        bool operator==(const Run&) const = default;
    };

    struct Paragraph {
        std::vector<Run> runs;

        [[nodiscard]] QString text() const;
        bool operator==(const Paragraph&) const = default;
    };

    /// Never empty: a document without text has one empty paragraph.
    std::vector<Paragraph> paragraphs{Paragraph{}};

    /// Adds text to the last paragraph, joining the last run when the style is the same.
    void append(const QString& text, const Style& style);
    /// Ends the last paragraph and opens an empty one.
    void breakParagraph();

    /// Replaces every unpaired surrogate with U+FFFD, so the text is well-formed whatever the
    /// source's escapes said.
    void replaceLoneSurrogates();

    /// The characters alone, paragraphs separated by line feeds.
    [[nodiscard]] QString plainText() const;

    bool operator==(const RichText&) const = default;
};

} // namespace qb
