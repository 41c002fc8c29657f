#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

// Editing aids for the search bar: what is being typed at the end of a pipeline and how to
// complete it. Each looks inside the innermost "$(" still open at the end, when there is one.
namespace qb::pipeline {

/// A reference being typed: its name so far (no sigil, no braces) and whether it is a list.
struct Fragment {
    QString name;
    bool isList = false;
    bool operator==(const Fragment&) const = default;
};

/// A "$(" still open at the end of a text: the text through it, and the text after it.
struct OpenSubstitution {
    QString prefix;
    QString inner;
    bool operator==(const OpenSubstitution&) const = default;
};

/// A "$" reference being typed inside open quoted text: the position of its "$" and its fragment.
struct TextReference {
    qsizetype position = 0;
    Fragment fragment;
    bool operator==(const TextReference&) const = default;
};

[[nodiscard]] std::optional<OpenSubstitution> openSubstitution(QStringView text);
/// The last filter step being typed, trimmed with its arguments ("" right after a "|").
[[nodiscard]] std::optional<QString> trailingFilterFragment(QStringView text);
/// The reference being typed at the end, as a source or an argument (not as a keyword).
[[nodiscard]] std::optional<Fragment> trailingReferenceFragment(QStringView text);
/// The destination being typed after the last ">".
[[nodiscard]] std::optional<Fragment> trailingDestinationFragment(QStringView text);
[[nodiscard]] QString replacingTrailingFilter(QStringView text, QStringView keyword);
/// `replacement` is written with its sigil.
[[nodiscard]] QString replacingTrailingReference(QStringView text, QStringView replacement);
/// Replaces the destination, or gives the text one; `replacement` is written with its sigil.
[[nodiscard]] QString replacingTrailingDestination(QStringView text, QStringView replacement);
/// The first word typed inside an open "$(" while it cannot be a source yet ("" when nothing is typed).
[[nodiscard]] std::optional<QString> trailingSubstitutionSource(QStringView text);
/// Whether the text opens with a quote that is not closed again.
[[nodiscard]] bool hasUnclosedText(QStringView text);
/// Whether an "@<" has no closing ">".
[[nodiscard]] bool hasUnclosedList(QStringView text);
/// Whether the source is a list item whose "[" has no "]" after it.
[[nodiscard]] bool hasUnclosedSubscript(QStringView text);
/// The first step, trimmed.
[[nodiscard]] QString source(QStringView text);
/// Every step after the first, trimmed, joined by " " before operator steps and " | " otherwise.
[[nodiscard]] QString chain(QStringView text);
/// Whether a step (untrimmed) begins with a step operator followed by white space or its end.
[[nodiscard]] bool isOperatorStep(QStringView step);
/// Joins steps back into text, undoing splitIntoSteps.
[[nodiscard]] QString joinSteps(const QStringList& steps);
/// Whether the text begins with "@<" after leading white space.
[[nodiscard]] bool startsWithListLiteral(QStringView text);
/// The position of the ">" closing a leading written-out list.
[[nodiscard]] std::optional<qsizetype> listLiteralClose(QStringView text);
/// Whether the text is one written-out list with no destination, or the bare destination "@".
[[nodiscard]] bool isGatheringList(QStringView text);
/// The fragment a reference text stands for ("$na" → na, "@{my li" → my li as a list).
[[nodiscard]] Fragment fragment(QStringView referenceText);
/// The "$" reference being typed at the end of a step that opens quoted text and leaves it open.
[[nodiscard]] std::optional<TextReference> referenceInsideText(QStringView text);
/// Whether the trimmed text begins with a quote.
[[nodiscard]] bool startsQuoted(QStringView text);

} // namespace qb::pipeline
