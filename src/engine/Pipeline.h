#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

class QTimeZone;

namespace qb {

struct Action;
struct ListValue;

/// The pipeline language typed in the overlay's search bar and stored in pipeline actions and
/// pipeline abbreviations: `$1 | trim | upper > $name`. Every function is pure and may run on any
/// thread. Positions and counts are in user-perceived characters.
class Pipeline {
public:
    /// A pipeline's source, and the form of every reference.
    struct Reference {
        /// $1, $2 …: a history position, $1 the newest.
        struct Index {
            std::int64_t position = 0;
            bool operator==(const Index&) const = default;
        };
        /// $name or ${name}; a name that begins with "!" is a secret.
        struct Name {
            QString name;
            bool operator==(const Name&) const = default;
        };
        /// @name or @{name}.
        struct List {
            QString name;
            bool operator==(const List&) const = default;
        };
        /// @name[i]: 0 the first item, negative from the end.
        struct ListItem {
            QString name;
            std::int64_t index = 0;
            bool operator==(const ListItem&) const = default;
        };
        /// @<a, b, c>: the elements as written, trimmed, quotes kept.
        struct ListLiteral {
            QStringList elements;
            bool operator==(const ListLiteral&) const = default;
        };
        /// $( … ): the text between the parentheses, itself a pipeline.
        struct Substitution {
            QString text;
            bool operator==(const Substitution&) const = default;
        };
        /// Text between quotes, unchanged.
        struct Literal {
            QString text;
            bool operator==(const Literal&) const = default;
        };
        /// The empty source: the text handed to the pipeline, or the text at hand.
        struct Input {
            bool operator==(const Input&) const = default;
        };
        using Case = std::variant<Index, Name, List, ListItem, ListLiteral, Substitution, Literal, Input>;

        Case value = Input{};

        [[nodiscard]] static Reference index(std::int64_t position) { return {Index{position}}; }
        [[nodiscard]] static Reference name(QString name) { return {Name{std::move(name)}}; }
        [[nodiscard]] static Reference list(QString name) { return {List{std::move(name)}}; }
        [[nodiscard]] static Reference listItem(QString name, std::int64_t index) { return {ListItem{std::move(name), index}}; }
        [[nodiscard]] static Reference listLiteral(QStringList elements) { return {ListLiteral{std::move(elements)}}; }
        [[nodiscard]] static Reference substitution(QString text) { return {Substitution{std::move(text)}}; }
        [[nodiscard]] static Reference literal(QString text) { return {Literal{std::move(text)}}; }
        [[nodiscard]] static Reference input() { return {Input{}}; }

        /// The case's payload when the reference is of that case.
        template <class T> [[nodiscard]] const T* as() const { return std::get_if<T>(&value); }

        /// The reference written back as pipeline text (braces are never written).
        [[nodiscard]] QString token() const;
        /// The text between single quotes when it holds a `"` and no `'`, otherwise between double quotes.
        [[nodiscard]] static QString quoted(QStringView text);

        bool operator==(const Reference&) const = default;
    };

    /// One step after the source: an action keyword or an operator, and the words after it.
    struct Filter {
        QString name;
        QStringList arguments;
        bool operator==(const Filter&) const = default;
    };

    /// Where the result goes: a variable ($name) or a list (@name), replaced (>) or appended to (>>).
    struct Destination {
        QString name;
        bool isList = false;
        bool appends = false;
        bool operator==(const Destination&) const = default;
    };

    /// A parsed pipeline.
    struct Expression {
        Reference source;
        std::vector<Filter> filters;
        std::optional<Destination> destination;
        bool operator==(const Expression&) const = default;
    };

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

    /// What a pipeline will do and what is wrong with it, for the editors.
    struct Review {
        /// The source in words, or "the text it is given".
        QString reads;
        std::optional<Destination> writes;
        /// The names of the pipeline's own filters, in written order.
        QStringList filters;
        /// What stops the pipeline from doing anything useful, one sentence each.
        QStringList problems;
        /// What the user should know although the pipeline runs.
        QStringList warnings;
        bool operator==(const Review&) const = default;
    };

    // Defined in PipelineContext.h, with the snapshot a run reads.
    struct Value;
    struct Assignment;
    struct Context;
    // Defined in PipelineEvaluation.h, with what a run gives back.
    struct Outcome;
    struct Expansion;
    struct Application;
    struct ListOperand;

    // --- parsing -------------------------------------------------------------------

    /// Parses pipeline text. Throws ParseError; an empty text is the input source with no filter.
    [[nodiscard]] static Expression parse(QStringView text);
    /// Reads one reference (trimmed first). Throws ParseError.
    [[nodiscard]] static Reference reference(QStringView text);
    /// Reads the text after ">" or ">>". Throws ParseError.
    [[nodiscard]] static Destination destination(QStringView text, bool appends);
    [[nodiscard]] static DestinationSplit splitDestination(QStringView text);
    /// The steps of a body, with their blanks: cut at "|" and before step operators. Never empty.
    [[nodiscard]] static QStringList splitIntoSteps(QStringView text);
    /// The words of one filter step, quotes removed ('' is an empty word).
    [[nodiscard]] static QStringList tokenize(QStringView step);
    /// Whether the overlay should run the search-bar text as a pipeline rather than search with it.
    [[nodiscard]] static bool looksLikePipeline(QStringView text);
    /// The position of the ")" partnering the "(" at `from`, quoted spans stepped over.
    [[nodiscard]] static std::optional<qsizetype> closingParenthesis(const QStringList& characters, qsizetype from);
    /// The position of the ">" partnering the "<" at `from`, quoted spans and substitutions stepped over.
    [[nodiscard]] static std::optional<qsizetype> closingAngle(const QStringList& characters, qsizetype from);
    /// The name a reference written inside text begins with, given the text after its "$":
    /// an optional "!", then letters, number characters and "_"; empty when there is no such run.
    [[nodiscard]] static QString bareName(QStringView text);
    /// The end (exclusive) of the bare name starting at `from` in a text's characters; `from`
    /// itself when none starts there.
    [[nodiscard]] static qsizetype bareNameEnd(const QStringList& characters, qsizetype from);
    /// The step operators: "+", "-", "*", "/" and "++".
    [[nodiscard]] static const QStringList& operators();

    // --- editing aids for the search bar ---------------------------------------------------
    // Each looks inside the innermost "$(" still open at the end, when there is one.

    [[nodiscard]] static std::optional<OpenSubstitution> openSubstitution(QStringView text);
    /// The last filter step being typed, trimmed with its arguments ("" right after a "|").
    [[nodiscard]] static std::optional<QString> trailingFilterFragment(QStringView text);
    /// The reference being typed at the end, as a source or an argument (not as a keyword).
    [[nodiscard]] static std::optional<Fragment> trailingReferenceFragment(QStringView text);
    /// The destination being typed after the last ">".
    [[nodiscard]] static std::optional<Fragment> trailingDestinationFragment(QStringView text);
    [[nodiscard]] static QString replacingTrailingFilter(QStringView text, QStringView keyword);
    /// `replacement` is written with its sigil.
    [[nodiscard]] static QString replacingTrailingReference(QStringView text, QStringView replacement);
    /// Replaces the destination, or gives the text one; `replacement` is written with its sigil.
    [[nodiscard]] static QString replacingTrailingDestination(QStringView text, QStringView replacement);
    /// The first word typed inside an open "$(" while it cannot be a source yet ("" when nothing is typed).
    [[nodiscard]] static std::optional<QString> trailingSubstitutionSource(QStringView text);
    /// Whether the text opens with a quote that is not closed again.
    [[nodiscard]] static bool hasUnclosedText(QStringView text);
    /// Whether an "@<" has no closing ">".
    [[nodiscard]] static bool hasUnclosedList(QStringView text);
    /// Whether the source is a list item whose "[" has no "]" after it.
    [[nodiscard]] static bool hasUnclosedSubscript(QStringView text);
    /// The first step, trimmed.
    [[nodiscard]] static QString source(QStringView text);
    /// Every step after the first, trimmed, joined by " " before operator steps and " | " otherwise.
    [[nodiscard]] static QString chain(QStringView text);
    /// Whether a step (untrimmed) begins with a step operator followed by white space or its end.
    [[nodiscard]] static bool isOperatorStep(QStringView step);
    /// Joins steps back into text, undoing splitIntoSteps.
    [[nodiscard]] static QString joinSteps(const QStringList& steps);
    /// Whether the text begins with "@<" after leading white space.
    [[nodiscard]] static bool startsWithListLiteral(QStringView text);
    /// The position of the ">" closing a leading written-out list.
    [[nodiscard]] static std::optional<qsizetype> listLiteralClose(QStringView text);
    /// Whether the text is one written-out list with no destination, or the bare destination "@".
    [[nodiscard]] static bool isGatheringList(QStringView text);
    /// The fragment a reference text stands for ("$na" → na, "@{my li" → my li as a list).
    [[nodiscard]] static Fragment fragment(QStringView referenceText);
    /// The "$" reference being typed at the end of a step that opens quoted text and leaves it open.
    [[nodiscard]] static std::optional<TextReference> referenceInsideText(QStringView text);
    /// Whether the trimmed text begins with a quote.
    [[nodiscard]] static bool startsQuoted(QStringView text);

    // --- reading through a context ------------------------------------------------------

    /// The text a name written inside text (after "$", or between "${" and "}") stands for: a
    /// history position for ASCII digits, otherwise a variable. A secret that cannot be read gives
    /// nothing and is named in `locked`, unless `locked` already names one.
    [[nodiscard]] static std::optional<QString> resolved(QStringView name, const Context& context,
                                                         std::optional<QString>& locked);

    // --- diagnostics ------------------------------------------------------------------------

    /// Why a source read nothing, for a reference that is not a list literal, substitution or quoted text.
    [[nodiscard]] static QString unknownReferenceMessage(const Reference& reference, const Context& context);

    /// Why arithmetic steps do not follow operator precedence, when the filters mix "*" or "/"
    /// with "+" or "-" steps of arithmetic actions.
    [[nodiscard]] static std::optional<QString> precedenceWarning(const std::vector<Filter>& filters,
                                                                  const std::vector<Action>& actions);

    // --- review for the editors ---------------------------------------------------------------

    /// Reviews pipeline text against every action the user can invoke. `keyword` is the action
    /// being edited (empty outside the action editor); filters are required of pipeline actions.
    [[nodiscard]] static Review review(QStringView text, QStringView keyword, const std::vector<Action>& actions,
                                       bool requiresFilters);
    /// The expression's filters followed by those of the pipelines nested in its substitutions.
    [[nodiscard]] static std::vector<Filter> nestedFilters(const Expression& expression);
    /// Whether running `action` can come back to a filter named `keyword`. `seen` holds the
    /// keywords on the current path.
    [[nodiscard]] static bool reaches(QStringView keyword, const Action& action, const std::vector<Action>& actions,
                                      QStringList seen);
    /// The source in words for the editors.
    [[nodiscard]] static QString describe(const Reference& reference);
    /// The inner texts of the "$( … )" written in a text.
    [[nodiscard]] static QStringList substitutions(QStringView text);

    // --- evaluation ------------------------------------------------------------------------
    // Evaluation never throws and never changes the state: every failure is a message in the
    // result, and storing, forgetting and pasting are the caller's.

    /// Runs a parsed pipeline against a snapshot. The expression's own destination is left to
    /// the caller; `runScripts` false holds back every script that may not run in live previews.
    [[nodiscard]] static Outcome evaluate(const Expression& expression, const Context& context, bool runScripts);
    /// Expands the "$" references and "$( … )" substitutions written in a text.
    [[nodiscard]] static Expansion expand(QStringView text, const Context& context, bool runScripts);
    /// Runs the pipeline written between "$(" and ")"; a destination in it becomes an assignment.
    /// One nested deeper than `maxSubstitutionDepth` inside others on this thread fails.
    [[nodiscard]] static Expansion substitution(const QString& inner, const Context& context, bool runScripts);
    /// How deep substitutions may run inside one another.
    static constexpr int maxSubstitutionDepth = 32;
    /// Whether an empty source with nothing handed over may read nothing: the first filter makes its own text.
    [[nodiscard]] static bool startsWithoutReading(const Expression& expression, const Context& context);
    /// Whether the first filter reads the words of the picture the source denotes.
    [[nodiscard]] static bool startsByReadingAPicture(const Expression& expression, const Context& context);
    /// Runs one action as a filter on a text (and the list that goes with it). Throws EngineError,
    /// ParseError, or what the script runner throws; a thrown error leaves nothing behind.
    [[nodiscard]] static Application apply(const Action& action, const QString& text,
                                           const std::optional<ListValue>& list, const QStringList& arguments,
                                           const Context& context, bool runScripts);
    /// Records that a filter asked to forget the entry the source denotes. Only history entries
    /// are ever forgotten, never a variable.
    static void markForgotten(const Reference& source, Outcome& outcome, const Context& context);

    // --- filter functions of the action kinds ------------------------------------------------

    /// Runs the filter named first in `through` on every element, the rest of `through` as its
    /// arguments. Throws EngineError, and what the filter throws.
    [[nodiscard]] static Application map(const ListValue& list, const QString& text, const QStringList& through,
                                         const Action& mapAction, const Context& context, bool runScripts);
    /// Expands the references written in a text, refusing to run inside itself.
    [[nodiscard]] static Application evaluated(const QString& text, const Action& evalAction, const Context& context,
                                               bool runScripts);
    /// The zone the arguments name, else the action's `dateZone`, else the machine's. Throws EngineError.
    [[nodiscard]] static QTimeZone zone(const QStringList& arguments, const Action& action);
    /// The text without one final line break (CR LF, LF or CR).
    [[nodiscard]] static QString stripTrailingNewline(const QString& text);

    // --- list and history kinds ---------------------------------------------------------------

    /// The list a list kind works on: the one named by an "@" first argument, or the list at
    /// hand; with the arguments left after it. Throws EngineError.
    [[nodiscard]] static ListOperand listOperand(const QStringList& arguments, const ListValue& atHand,
                                                 const Context& context);
    /// The position the arguments give, else the action's `listPosition`. Throws EngineError.
    [[nodiscard]] static std::int64_t index(const QStringList& arguments, const Action& action);
    /// An earlier value of the entry the source denotes: `steps` back (1 when absent), 0 the
    /// current, negative from the first value. Throws EngineError.
    [[nodiscard]] static QString undo(const std::optional<QString>& steps, const Reference& source,
                                      const Context& context);
    /// The words recognised in the picture the source denotes. Throws EngineError.
    [[nodiscard]] static QString recognizedText(const Reference& source, const Context& context);

    Pipeline() = delete;
};

} // namespace qb
