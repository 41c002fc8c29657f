#pragma once

#include "engine/PipelineExpression.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <exception>
#include <optional>
#include <string>

// Reading pipeline text into an expression, and the scanners the other jobs share with it.
namespace qb::pipeline {

/// Why a text is not a pipeline; its description is the message shown to the user.
class ParseError : public std::exception {
public:
    enum class Case {
        sourceIsNotAReference,
        destinationIsNotAVariable,
        destinationIsReserved,
        destinationIsAnItem,
        subscriptIsNotAnIndex,
        operatorNeedsSpace,
        unclosedString,
        empty,
        emptyReference,
        emptyFilter,
        missingDestination,
        destinationIsAListLiteral,
        unclosedSubscript,
        unclosedSubstitution,
        unclosedList,
    };

    /// `detail` is the case's text: the offending text, name, operator or quote character.
    explicit ParseError(Case kind, QString detail = {});

    [[nodiscard]] Case kind() const { return kind_; }
    [[nodiscard]] const QString& detail() const { return detail_; }
    /// The message for the user.
    [[nodiscard]] QString description() const;
    [[nodiscard]] const char* what() const noexcept override { return utf8_.c_str(); }

    friend bool operator==(const ParseError& a, const ParseError& b)
    {
        return a.kind_ == b.kind_ && a.detail_ == b.detail_;
    }

private:
    Case kind_;
    QString detail_;
    std::string utf8_;
};

/// A text cut at its last ">" or ">>" outside quotes, substitutions and written-out lists.
struct DestinationSplit {
    QString body;
    std::optional<QString> destination; ///< untrimmed; nothing without a ">"
    bool appends = false;
    bool operator==(const DestinationSplit&) const = default;
};

/// Parses pipeline text. Throws ParseError; an empty text is the input source with no filter.
[[nodiscard]] Expression parse(QStringView text);
/// Reads one reference (trimmed first). Throws ParseError.
[[nodiscard]] Reference reference(QStringView text);
/// Reads the text after ">" or ">>". Throws ParseError.
[[nodiscard]] Destination destination(QStringView text, bool appends);
[[nodiscard]] DestinationSplit splitDestination(QStringView text);
/// The steps of a body, with their blanks: cut at "|" and before step operators. Never empty.
[[nodiscard]] QStringList splitIntoSteps(QStringView text);
/// The words of one filter step, quotes removed ('' is an empty word).
[[nodiscard]] QStringList tokenize(QStringView step);
/// Whether the overlay should run the search-bar text as a pipeline rather than search with it.
[[nodiscard]] bool looksLikePipeline(QStringView text);
/// The position of the ")" partnering the "(" at `from`, quoted spans stepped over.
[[nodiscard]] std::optional<qsizetype> closingParenthesis(const QStringList& characters, qsizetype from);
/// The position of the ">" partnering the "<" at `from`, quoted spans and substitutions stepped over.
[[nodiscard]] std::optional<qsizetype> closingAngle(const QStringList& characters, qsizetype from);
/// The name a reference written inside text begins with, given the text after its "$":
/// an optional "!", then letters, number characters and "_"; empty when there is no such run.
[[nodiscard]] QString bareName(QStringView text);
/// The end (exclusive) of the bare name starting at `from` in a text's characters; `from`
/// itself when none starts there.
[[nodiscard]] qsizetype bareNameEnd(const QStringList& characters, qsizetype from);
/// The step operators: "+", "-", "*", "/" and "++".
[[nodiscard]] const QStringList& operators();

} // namespace qb::pipeline
