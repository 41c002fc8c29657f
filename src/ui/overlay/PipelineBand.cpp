/*
 * Chooses the one message or result to show for a typed pipeline and turns it into string-keyed
 * maps for the view. `band` tests the possible states in a fixed order and the first that applies
 * wins, so the order of its branches is its rule of precedence. `values` then flattens the chosen
 * band and adds the text from `spoken`, which reads the same fields. `emptyMessage` stands apart
 * and goes by the query and whether the history is empty. Nothing is kept between calls.
 */
#include "ui/overlay/PipelineBand.h"

#include "engine/PipelineEditing.h"
#include "engine/PipelineParser.h"
#include "ui/overlay/RowValues.h"
#include "util/EmbeddedName.h"

#include <QStringList>

#include <algorithm>

namespace qb::pipelineBand {

namespace {

using Tone = Label::Tone;
using Size = Label::Size;

// `labelValues` passes such a name on twice: as it stands, and as the glyph that `glyphs::of`
// finds for it.
const QString triangle = QStringLiteral("exclamationmark.triangle.fill");
const QString pointing = QStringLiteral("arrow.turn.down.right");
const QString question = QStringLiteral("questionmark.circle");

/// A hint about what is being typed: secondary while rows are offered, orange when none is.
Label typing(const QString& withRows, const QString& withoutRows, bool hasRows)
{
    // Both texts are already built when this is called; `hasRows` only picks one, along with its
    // symbol and tone.
    return hasRows ? Label{withRows, pointing, Tone::secondary} : Label{withoutRows, question, Tone::warning};
}

// The view gets tones as words, so these strings are part of what it reads and must change
// together with it.
QString toneName(Tone tone)
{
    switch (tone) {
    case Tone::primary: return QStringLiteral("primary");
    case Tone::secondary: return QStringLiteral("secondary");
    case Tone::warning: return QStringLiteral("warning");
    case Tone::error: return QStringLiteral("error");
    }
    // Reached only by a value outside the cases above. Leaving out a `default` lets the compiler
    // warn when a new tone has no name.
    return {};
}

// Sets all five keys for every label, unlike `values`, which leaves out the keys of absent parts.
QVariantMap labelValues(const Label& label)
{
    return {{QStringLiteral("title"), label.title},
            {QStringLiteral("symbol"), label.symbol},
            {QStringLiteral("glyph"), glyphs::of(label.symbol)},
            {QStringLiteral("tone"), toneName(label.tone)},
            {QStringLiteral("size"), label.size == Size::body ? QStringLiteral("body") : QStringLiteral("rowMeta")}};
}

QVariantList labelList(const QList<Label>& labels)
{
    QVariantList list;
    for (const Label& label : labels)
        list.append(labelValues(label));
    return list;
}

} // namespace

// `hasRows` changes only the wording and tone of the typing hints; errors and outcomes are the
// same with or without rows.
Band band(const PipelineState& state, const QString& query, bool hasRows)
{
    // A parse error hides everything else, even an outcome the state still holds.
    if (state.parseError)
        return {.kind = Band::Kind::label, .label = Label{*state.parseError, triangle, Tone::warning}};

    // This case is read from the query itself, not from the state, and comes before the reference
    // and filter hints, so it wins when they apply too.
    if (pipeline::looksLikePipeline(query) && pipeline::trailingSubstitutionSource(query))
        return {.kind = Band::Kind::label,
                .label = typing(QStringLiteral("Pick what $( … ) reads from — ↩ or ⇥ uses it."),
                                QStringLiteral("Nothing here matches — “$(” starts a command of its own."), hasRows)};

    if (state.incompleteReference) {
        const QString kind = state.incompleteReference->isList ? QStringLiteral("list") : QStringLiteral("variable");
        const QString& name = state.incompleteReference->name;
        // The wording depends on whether a name was begun: an empty one asks for a pick, a started
        // one says what the keys will do with the row.
        const QString withRows = name.isEmpty()
            ? QStringLiteral("Pick a ") + kind + QStringLiteral(" below — ↩ or ⇥ uses it.")
            : QStringLiteral("↩ or ⇥ uses the ") + kind + QStringLiteral(" below.");
        return {.kind = Band::Kind::label,
                .label = typing(withRows, QStringLiteral("No ") + kind + QStringLiteral(" is called ") + text::quotedName(name)
                                              + QStringLiteral("."),
                                hasRows)};
    }

    if (state.incompleteFilter) {
        const QString& fragment = *state.incompleteFilter;
        const QString withRows = fragment.isEmpty() ? QStringLiteral("Pick a filter below — ↩ or ⇥ adds it.")
                                                    : QStringLiteral("↩ or ⇥ adds the filter below.");
        return {.kind = Band::Kind::label,
                .label = typing(withRows, QStringLiteral("No filter matches ") + text::quotedName(fragment) + QStringLiteral("."),
                                hasRows)};
    }

    // Tested before `evaluating`, so an outcome that is present while evaluation runs stays
    // visible with a spinner instead of giving way to the working band.
    if (state.outcome) {
        const pipeline::Outcome& outcome = *state.outcome;
        Band result{.kind = Band::Kind::outcome, .spinner = state.evaluating};
        // Either the value or the error is set, never both. Empty text becomes "(empty)" so that
        // the result can be seen, and of several errors only the first is shown.
        if (outcome.errors.isEmpty())
            result.value = outcome.text.isEmpty() ? QStringLiteral("(empty)") : outcome.text;
        else
            result.error = Label{outcome.errors.first(), triangle, Tone::error};
        // Warnings are added beside an error as well as beside a value.
        for (const QString& warning : outcome.warnings)
            result.warnings.append({warning, QStringLiteral("exclamationmark.circle"), Tone::warning});
        // The applied filters are joined in order: `trim` and `upper` read "trim → upper".
        if (!outcome.applied.isEmpty())
            result.meta.append({outcome.applied.join(QStringLiteral(" → ")), QStringLiteral("line.3.horizontal.decrease"),
                                Tone::secondary, Size::rowMeta});
        if (pipeline::looksLikePipeline(query) && pipeline::isGatheringList(query))
            result.meta.append({QStringLiteral("→ the clipboard, an item per paste"), QStringLiteral("list.bullet"),
                                Tone::secondary, Size::rowMeta});
        if (state.destination) {
            const pipeline::Destination& d = *state.destination;
            // An appending destination gets "+→" where a replacing one gets "→"; the mark before
            // the name is `@` for a list and `$` otherwise.
            result.meta.append({(d.appends ? QStringLiteral("+→") : QStringLiteral("→")) + QLatin1Char(' ')
                                    + text::isolatedToken(d.isList ? u'@' : u'$', d.name),
                                d.isList ? QStringLiteral("list.bullet") : QStringLiteral("curlybraces"),
                                Tone::secondary, Size::rowMeta});
        }
        // Has the warning tone, unlike the other notes here, because this filter has not run yet
        // and waits for the key.
        if (outcome.pendingFilter)
            result.meta.append({text::isolated(*outcome.pendingFilter) + QStringLiteral(" runs on ↩"), QStringLiteral("play.circle"),
                                Tone::warning, Size::rowMeta});
        return result;
    }

    // Reached only without an outcome, when there is nothing to show but that work goes on.
    if (state.evaluating)
        return {.kind = Band::Kind::working};
    return {};
}

QString emptyMessage(const QString& query, bool historyIsEmpty)
{
    const bool isPipeline = pipeline::looksLikePipeline(query);
    if (isPipeline) {
        // An open `$(` is tested before a reference, in the same order as in `band`. Only this
        // case looks at `historyIsEmpty`, to tell an empty history from a word that matches
        // nothing.
        if (const std::optional<QString> word = pipeline::trailingSubstitutionSource(query))
            return historyIsEmpty ? QStringLiteral("Nothing copied yet.")
                                  : QStringLiteral("No matches for ") + text::quotedName(*word) + QStringLiteral(".");
        if (const std::optional<pipeline::Fragment> fragment = pipeline::trailingReferenceFragment(query))
            return fragment->isList ? QStringLiteral("A `@` names a list. `@<a, b>` writes one out, and `| split` makes one.")
                                    : QStringLiteral("A `$` names a variable; `$1`–`$9` read the clipboard history.");
    }
    // Also the answer for a query that does not look like a pipeline.
    return QStringLiteral("Type a filter name after “|”.");
}

QVariantMap values(const Band& band)
{
    // Indexed by the number of the kind, so the names must stand in the order `Band::Kind`
    // declares them; a new kind needs its name at the same place.
    static const char* const kinds[] = {"empty", "label", "outcome", "working"};
    QVariantMap map{{QStringLiteral("kind"), QString::fromLatin1(kinds[int(band.kind)])},
                    {QStringLiteral("warnings"), labelList(band.warnings)},
                    {QStringLiteral("meta"), labelList(band.meta)},
                    {QStringLiteral("spinner"), band.spinner}};
    // The keys `label`, `value` and `error` exist only when the band has that part. The value goes
    // in whole; only the spoken text is shortened.
    if (band.label)
        map.insert(QStringLiteral("label"), labelValues(*band.label));
    if (band.value)
        map.insert(QStringLiteral("value"), *band.value);
    if (band.error)
        map.insert(QStringLiteral("error"), labelValues(*band.error));
    map.insert(QStringLiteral("spoken"), spoken(band));
    return map;
}

QString spoken(const Band& band)
{
    // A screen reader is given a page of the value, not a copy of many megabytes.
    constexpr qsizetype valueUnits = 2000;
    QStringList parts;
    if (band.kind == Band::Kind::working)
        parts << QStringLiteral("Working…");
    if (band.label)
        parts << band.label->title;
    if (band.value) {
        qsizetype cut = std::min(band.value->size(), valueUnits);
        // A low surrogate at the cut means a pair would be split, so the cut moves back by one:
        // with a pair at units 1999 and 2000, 1999 units are kept. The size test comes first, so
        // `at` is not asked past the end.
        if (cut < band.value->size() && band.value->at(cut).isLowSurrogate())
            --cut;
        // The ellipsis marks a shortened value; one of exactly 2000 units is read whole without
        // it.
        parts << (cut < band.value->size() ? band.value->left(cut) + QStringLiteral("…") : *band.value);
    }
    if (band.error)
        parts << band.error->title;
    for (const QList<Label>* labels : {&band.warnings, &band.meta})
        for (const Label& label : *labels)
            parts << label.title;
    // Empty parts would leave separators with nothing between them.
    parts.removeAll(QString());
    return parts.join(QStringLiteral(". "));
}

} // namespace qb::pipelineBand
