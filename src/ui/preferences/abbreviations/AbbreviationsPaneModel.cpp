/*
 * Holds what the abbreviations pane shows beyond the list itself: the selection, the last refusal,
 * the count and duplicate texts, and one preview result. The abbreviations stay in AppState; edits
 * go there, and its change signal leads back here to rebuild the cached texts before changed()
 * tells views to read again. Row texts, warnings and summaries are worked out on each call. A
 * preview runs asynchronously and delivers its outcome later, while the optional watcher supplies
 * the trouble behind the banner.
 */
#include "ui/preferences/abbreviations/AbbreviationsPaneModel.h"

#include "engine/PipelineReview.h"
#include "engine/RulesEngine.h"
#include "models/NameLength.h"
#include "store/AppState.h"
#include "ui/preferences/abbreviations/AbbreviationWatcherControl.h"
#include "util/EmbeddedName.h"

#include <QSet>

#include <algorithm>

namespace qb {

AbbreviationsPaneModel::AbbreviationsPaneModel(AppState& state, AbbreviationWatcherControl* watcher, QObject* parent)
    : QObject(parent)
    , m_state(state)
    , m_watcher(watcher)
{
    // No signal has announced the list that is already there, so the cached texts are built once
    // by hand.
    listChanged();
    connect(&state, &AppState::abbreviationsChanged, this, [this] {
        // Rebuilt before the signal goes out, or a view reading in response would get the previous
        // list's count and duplicate warning.
        listChanged();
        Q_EMIT changed();
    });
    // Nothing cached here depends on the actions, but summary() reviews pipelines against them, so
    // views have to ask again.
    connect(&state, &AppState::actionsChanged, this, &AbbreviationsPaneModel::changed);
    if (watcher)
        connect(watcher, &AbbreviationWatcherControl::troubleChanged, this, &AbbreviationsPaneModel::changed);
}

const std::vector<Abbreviation>& AbbreviationsPaneModel::abbreviations() const
{
    return m_state.abbreviations();
}

std::optional<Abbreviation> AbbreviationsPaneModel::abbreviation(const QUuid& id) const
{
    for (const Abbreviation& abbreviation : abbreviations())
        if (abbreviation.id == id)
            return abbreviation;
    return std::nullopt;
}

void AbbreviationsPaneModel::setAbbreviation(const Abbreviation& abbreviation)
{
    // Held to the limit every other way in holds it to: a text nobody types, which a sentence
    // naming it could not show.
    std::optional<QString> refusal;
    // Checked only when the typed text differs from the stored one, so an entry already over the
    // limit can still have its other fields changed.
    if (const std::optional<Abbreviation> here = this->abbreviation(abbreviation.id); here && here->typed != abbreviation.typed)
        refusal = nameLength::problem(abbreviation.typed, QStringLiteral("typed text"));
    const bool refusalChanged = refusal != m_typedRefusal;
    m_typedRefusal = refusal;
    if (!refusal)
        m_state.abbreviationEdits().edit(abbreviation.id, [&](Abbreviation& here) { here = abbreviation; });
    // A refusal is announced even when it repeats the last one, since the state was left alone and
    // sends no signal; going from refused to accepted is announced so that the old message goes.
    if (refusalChanged || refusal)
        Q_EMIT changed();
}

void AbbreviationsPaneModel::setSelection(const std::optional<QUuid>& id)
{
    if (m_selection == id)
        return;
    m_selection = id;
    Q_EMIT changed();
}

std::optional<Abbreviation> AbbreviationsPaneModel::selected() const
{
    // Looked up anew on each call, so a selection whose abbreviation has left the list gives
    // nothing rather than an old copy.
    return m_selection ? abbreviation(*m_selection) : std::nullopt;
}

QString AbbreviationsPaneModel::uniqueKeyword(const std::vector<Abbreviation>& abbreviations)
{
    QSet<QString> taken;
    taken.reserve(qsizetype(abbreviations.size()));
    for (const Abbreviation& abbreviation : abbreviations)
        taken.insert(abbreviation.typed);
    // Ends because the list is finite, and fills gaps first: with !abbr1 and !abbr3 taken, the
    // second pass returns !abbr2.
    for (int n = 1;; ++n) {
        const QString candidate = QStringLiteral("!abbr%1").arg(n);
        if (!taken.contains(candidate))
            return candidate;
    }
}

QUuid AbbreviationsPaneModel::add()
{
    Abbreviation added;
    added.typed = uniqueKeyword(abbreviations());
    added.kind = AbbreviationKind::text;
    added.enabled = true;
    m_state.abbreviationEdits().put(added);
    setSelection(added.id);
    return added.id;
}

void AbbreviationsPaneModel::removeSelected()
{
    if (!m_selection)
        return;
    (void)m_state.abbreviationEdits().remove(*m_selection);
    setSelection(std::nullopt);
}

void AbbreviationsPaneModel::listChanged()
{
    const std::vector<Abbreviation>& list = abbreviations();
    const auto total = qsizetype(list.size());
    const auto armed = qsizetype(std::count_if(list.begin(), list.end(), [](const Abbreviation& a) { return a.isArmed(); }));
    // Three entries, all armed, read "3 abbreviations"; with one of them disarmed it is "2 of 3
    // watched for". An empty list has both counts at 0 and reads "0 abbreviations".
    m_countText = armed == total ? QStringLiteral("%1 abbreviation%2").arg(total).arg(total == 1 ? "" : "s")
                                 : QStringLiteral("%1 of %2 watched for").arg(armed).arg(total);
    m_duplicateWarning.reset();
    if (const auto typed = Abbreviation::duplicateTyped(list))
        m_duplicateWarning = QStringLiteral("Two abbreviations answer to %1. The lower one never fires.").arg(text::quotedName(*typed));
}

QString AbbreviationsPaneModel::displayText(const Abbreviation& abbreviation)
{
    if (abbreviation.kind == AbbreviationKind::pipeline) {
        const QString trimmed = abbreviation.expansion.trimmed();
        return trimmed.isEmpty() ? QStringLiteral("no pipeline yet") : trimmed;
    }
    // Only line breaks are rewritten, which keeps the text on one line. Unlike a pipeline it is
    // not trimmed, so an expansion of spaces alone is shown as it is.
    QString shown = abbreviation.expansion;
    shown.replace(u'\n', QStringLiteral("⏎ "));
    return shown.isEmpty() ? QStringLiteral("nothing yet") : shown;
}

QString AbbreviationsPaneModel::detailTitle(const Abbreviation& abbreviation)
{
    if (abbreviation.typed.isEmpty())
        return QStringLiteral("What it expands to");
    return QStringLiteral("What %1 expands to").arg(text::quotedName(abbreviation.typed));
}

QString AbbreviationsPaneModel::placeholder(AbbreviationKind kind)
{
    return kind == AbbreviationKind::pipeline ? QStringLiteral("$1 | trim") : QStringLiteral("The text to type in its place…");
}

bool AbbreviationsPaneModel::isLettersAndDigits(const QString& typed)
{
    if (typed.isEmpty())
        return false;
    // Goes by whole code points: a letter outside the basic plane is two surrogates in a QString,
    // and neither half counts as a letter. A single other character is enough to fail, as the "!"
    // in !abbr1 does.
    for (const char32_t c : typed.toUcs4())
        if (!QChar::isLetterOrNumber(c))
            return false;
    return true;
}

QStringList AbbreviationsPaneModel::warnings(const Abbreviation& abbreviation)
{
    QStringList out;
    if (abbreviation.kind == AbbreviationKind::text && abbreviation.expansion.contains(u'\n'))
        out.append(QStringLiteral("This expansion has line breaks in it. They are typed as ↩, which some fields — a chat "
                                  "box, a search bar — read as “send”."));
    if (isLettersAndDigits(abbreviation.typed))
        out.append(QStringLiteral("%1 is all letters and digits, so it fires inside ordinary words as well as on its "
                                  "own. A leading `!` or `;` is the usual way round that.")
                       .arg(text::quotedName(abbreviation.typed)));
    return out;
}

std::vector<AbbreviationsPaneModel::SummaryLine> AbbreviationsPaneModel::summary(const Abbreviation& abbreviation) const
{
    const pipeline::Review review = pipeline::review(abbreviation.expansion, u"", m_state.actions(), false);
    std::vector<SummaryLine> out;
    out.push_back({QStringLiteral("Reads ") + review.reads, QStringLiteral("arrow.right.to.line")});
    if (!review.writes) {
        out.push_back({QStringLiteral("What it produces is typed where the abbreviation was"), QStringLiteral("text.cursor")});
    } else {
        const auto& destination = *review.writes;
        // A list named log that is appended to gives "Adds the result to the end of @log, and
        // types nothing".
        const QString reference = (destination.isList ? QStringLiteral("@") : QStringLiteral("$")) + destination.name;
        out.push_back({(destination.appends ? QStringLiteral("Adds the result to the end of ")
                                            : QStringLiteral("Stores the result in "))
                           + text::isolated(reference) + QStringLiteral(", and types nothing"),
                       destination.isList ? QStringLiteral("list.bullet") : QStringLiteral("curlybraces")});
    }
    for (const QString& problem : review.problems)
        out.push_back({problem, QStringLiteral("exclamationmark.triangle"), true});
    for (const QString& warning : review.warnings)
        out.push_back({warning, QStringLiteral("exclamationmark.circle"), true});
    return out;
}

void AbbreviationsPaneModel::runPreview(const QUuid& id)
{
    const auto abbreviation = this->abbreviation(id);
    // One preview runs at a time; a request made meanwhile is dropped, not queued.
    if (m_previewing || !abbreviation)
        return;
    m_previewing = true;
    m_previewFor = id;
    m_preview = {};
    Q_EMIT changed();
    // The run can outlast the model, so the callback holds a guarded pointer and drops the outcome
    // once the model is gone.
    QPointer<AbbreviationsPaneModel> self(this);
    RulesEngine::runAsync(abbreviation->expansion, m_state.runs().context(), true, [self, id](pipeline::Outcome outcome) {
        if (!self)
            return;
        self->m_previewing = false;
        self->m_previewFor = id;
        const QStringList problems = outcome.errors + outcome.warnings;
        // Problems outrank the result: a run that produced text along with a warning shows the
        // warning alone. Errors come first in the joined list, so with one error and two warnings
        // the error is shown.
        if (!problems.isEmpty())
            self->m_preview = {std::nullopt, problems.first()};
        else if (outcome.pendingFilter)
            self->m_preview = {std::nullopt, QStringLiteral("Waits on %1, which does not run on its own.").arg(text::quotedName(*outcome.pendingFilter))};
        else
            self->m_preview = {outcome.text, std::nullopt};
        Q_EMIT self->changed();
    });
}

AbbreviationsPaneModel::Preview AbbreviationsPaneModel::preview(const QUuid& id) const
{
    // A result belongs to the abbreviation it ran for; another one's box shows none of it.
    if (m_previewFor != id)
        return {};
    return m_preview;
}

std::optional<QString> AbbreviationsPaneModel::banner() const
{
    if (!m_watcher || !m_watcher->trouble())
        return std::nullopt;
    return QStringLiteral("The X server would not let Quillbarrow watch the keyboard, so nothing is being watched for.");
}

void AbbreviationsPaneModel::restartWatcher()
{
    if (!m_watcher)
        return;
    // Copied out before the stop, so what update() gets back does not depend on what stopping does
    // to the watcher's own list.
    const std::vector<Abbreviation> armed = m_watcher->abbreviations();
    m_watcher->stopWatching();
    m_watcher->update(armed);
    Q_EMIT changed();
}

void AbbreviationsPaneModel::recheckWatcher()
{
    if (m_watcher)
        m_watcher->recheck();
}

} // namespace qb
