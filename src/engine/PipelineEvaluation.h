#pragma once

#include "engine/PipelineContext.h"
#include "models/EntryKind.h"
#include "models/Formatting.h"
#include "models/ListValue.h"

#include <QStringList>
#include <QUuid>

#include <optional>
#include <utility>
#include <vector>

namespace qb::pipeline {

/// What a pipeline run gives back: the value it reached, what it wants stored, and why it
/// stopped when it stopped early.
struct Outcome {
    QString text;
    /// Present while the value is a list; a filter that changes the text without giving a list clears it.
    std::optional<ListValue> list;
    /// The keyword of every action applied, in order.
    QStringList applied;
    /// The filter the run stopped before because scripts may not run here.
    std::optional<QString> pendingFilter;
    /// The secret the run needs and cannot read; the run stopped there.
    std::optional<QString> pendingSecret;
    /// Values to store, in the order they were made.
    std::vector<Assignment> assignments;
    /// Some step asked that the entry read be kept out of the history.
    bool forgets = false;
    /// The run read a secret's text: what it gives is kept out of the history and goes on the
    /// clipboard marked concealed.
    bool madeFromSecret = false;
    /// The shape to paste in, from the last filter that chose one.
    std::optional<PasteShape> paste;
    /// Rich shapes that go with the text while the text stays theirs.
    std::optional<Formatting> formatting;
    /// The entry the source denotes, recorded when a filter chose a paste shape.
    std::optional<QUuid> pasteSource;
    /// The entry to forget when `forgets` is set.
    std::optional<QUuid> forgottenEntry;
    /// At most one message; when present the run stopped there.
    QStringList errors;
    /// Notes that did not stop the run.
    QStringList warnings;

    bool operator==(const Outcome&) const = default;
};

/// One text with its references expanded. An expansion gathers every error of the substitutions
/// in the text and never stops on one; it is always plain text.
struct Expansion {
    QString text;
    std::vector<Assignment> assignments;
    QStringList warnings;
    QStringList errors;
    std::optional<QString> pendingFilter;
    std::optional<QString> pendingSecret;
    bool forgets = false;
    std::optional<QUuid> forgottenEntry;

    bool operator==(const Expansion&) const = default;
};

/// What one action gives back when run as a filter. One that waits (a pending filter or secret)
/// did none of its work and gives back the text it was handed.
struct Application {
    QString text;
    std::optional<ListValue> list;
    std::vector<Assignment> assignments;
    QStringList warnings;
    std::optional<QString> pendingFilter;
    std::optional<QString> pendingSecret;
    bool forgets = false;
    std::optional<PasteShape> paste;
    std::optional<Formatting> formatting;

    bool operator==(const Application&) const = default;
};

/// Moves an application's value into a run's (anything with a text, a list and a formatting):
/// its list and formatting when it gives them; otherwise those that went with a text it changed
/// are dropped.
template <class Run> void takeValue(Run& run, Application& application)
{
    const bool changed = application.text != run.text;
    if (application.list)
        run.list = std::move(application.list);
    else if (changed)
        run.list.reset();
    if (application.formatting)
        run.formatting = std::move(application.formatting);
    else if (changed)
        run.formatting.reset();
    run.text = std::move(application.text);
}

// Evaluation never throws and never changes the state: every failure is a message in the
// result, and storing, forgetting and pasting are the caller's.

/// Runs a parsed pipeline against a snapshot. The expression's own destination is left to
/// the caller; `runScripts` false holds back every script that may not run in live previews.
[[nodiscard]] Outcome evaluate(const Expression& expression, const Context& context, bool runScripts);
/// Expands the "$" references and "$( … )" substitutions written in a text.
[[nodiscard]] Expansion expand(QStringView text, const Context& context, bool runScripts);
/// Runs the pipeline written between "$(" and ")"; a destination in it becomes an assignment.
/// One nested deeper than `maxSubstitutionDepth` inside others on this thread fails.
[[nodiscard]] Expansion substitution(const QString& inner, const Context& context, bool runScripts);
/// How deep substitutions may run inside one another.
inline constexpr int maxSubstitutionDepth = 32;
/// Whether an empty source with nothing handed over may read nothing: the first filter makes its own text.
[[nodiscard]] bool startsWithoutReading(const Expression& expression, const Context& context);
/// Whether the first filter reads the words of the picture the source denotes.
[[nodiscard]] bool startsByReadingAPicture(const Expression& expression, const Context& context);
/// Runs one action as a filter on a text (and the list that goes with it). Throws EngineError,
/// ParseError, or what the script runner throws; a thrown error leaves nothing behind.
[[nodiscard]] Application apply(const Action& action, const QString& text, const std::optional<ListValue>& list,
                                const QStringList& arguments, const Context& context, bool runScripts);
/// Records that a filter asked to forget the entry the source denotes. Only history entries
/// are ever forgotten, never a variable.
void markForgotten(const Reference& source, Outcome& outcome, const Context& context);

} // namespace qb::pipeline
