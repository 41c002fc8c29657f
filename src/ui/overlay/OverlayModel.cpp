/*
 * Keeps the overlay's query, filter, selection and page, and derives from them the rows, the ghost
 * completion, the recall and the settled help. A change enters through a setter, which stores and
 * signals the value when it differs; the connections made in the constructor then bring the
 * derived values up to date. The rows are held as places, a case with an index into one of the
 * state's lists, and `rowAt` turns a place into a row when asked. The static builders use the same
 * place searches but copy the rows at once, so they need no model. Commands at the end rewrite the
 * query and rely on that same chain of signals.
 */
#include "ui/overlay/OverlayModel.h"

#include "store/AppState.h"
#include "ui/overlay/OverlayRowsPrivate.h"
#include "util/Subscribe.h"
#include "util/Text.h"

#include <algorithm>
#include <limits>

namespace qb {

namespace {

// Copies the row behind each place. The indexes are not checked, so the lists must be the ones the
// places were made from, unchanged since. A list may be passed empty when no place names its case,
// as the two builders for pipelines do.
std::vector<OverlayRow> materialized(const std::vector<RowPlace>& places, const History& history,
                                     const std::vector<Action>& actions, const std::vector<Entry>& variables)
{
    std::vector<OverlayRow> rows;
    rows.reserve(places.size());
    for (const RowPlace& place : places) {
        switch (place.rowCase) {
        case OverlayRow::Case::item: rows.push_back(OverlayRow::item(history[size_t(place.index)])); break;
        case OverlayRow::Case::action: rows.push_back(OverlayRow::action(actions[size_t(place.index)])); break;
        case OverlayRow::Case::variable: rows.push_back(OverlayRow::variable(variables[size_t(place.index)])); break;
        }
    }
    return rows;
}

} // namespace

// Position 0 is "no filter" and each kind sits one place after its position in
// `allOverlayFilters`. `beginFiltering` counts on that shift by one when it fills the counts. The
// list is built on the first call and lives until exit, so the reference stays valid.
const std::vector<std::optional<OverlayFilter>>& OverlayModel::filterChoices()
{
    static const std::vector<std::optional<OverlayFilter>> choices = [] {
        std::vector<std::optional<OverlayFilter>> all{std::nullopt};
        all.insert(all.end(), allOverlayFilters.begin(), allOverlayFilters.end());
        return all;
    }();
    return choices;
}

std::vector<OverlayRow> OverlayModel::makeRows(const QString& query, const History& history,
                                               const std::vector<Action>& actions, const std::vector<Entry>& variables,
                                               std::optional<OverlayFilter> filter, int limit)
{
    // Declared outside the callback because the callback returns a reference: the matches must
    // still exist while `searchPlaces` reads them. Another call of the callback overwrites the
    // earlier result.
    std::vector<int> matched;
    const auto places = overlayrows::searchPlaces(
        query, history, actions, variables, filter, limit,
        [&](const QString& trimmed, std::optional<OverlayFilter> kind) -> const std::vector<int>& {
            matched = overlayrows::plainHistoryMatches(trimmed, history, kind);
            return matched;
        });
    // Uses a plain pass over the history instead of the model's prepared search, which is what
    // lets this function stay static.
    return materialized(places, history, actions, variables);
}

std::vector<OverlayRow> OverlayModel::variableRows(const pipeline::Fragment& fragment,
                                                   const std::vector<Entry>& variables, int limit)
{
    return materialized(overlayrows::variablePlaces(fragment, variables, limit), {}, {}, variables);
}

std::vector<OverlayRow> OverlayModel::filterRows(const QString& query, const std::vector<Action>& actions, int limit)
{
    return materialized(overlayrows::filterPlaces(query, actions, limit), {}, actions, {});
}

std::optional<OverlayModel::ShellSuggestion> OverlayModel::suggestion(const QString& query, const QStringList& commands)
{
    return overlayrows::suggestion(query, commands);
}

OverlayModel::OverlayModel(AppState& state, QObject* parent)
    : QObject(parent), m_state(state),
      m_rows(new OverlayRowList([this](const RowPlace& place) { return rowAt(place); }, this))
{
    // The settings are read when the list asks for a context, not captured here, so a later change
    // of settings is seen.
    m_rows->setContext([this] { return rowValues::Context::of(m_state.settings()); });
    // Starting a running single-shot timer begins its interval again, so a steady stream of key
    // presses keeps pushing the help back until a full second passes without one.
    m_helpTimer.setSingleShot(true);
    m_helpTimer.setInterval(helpSettleMs);
    // The highlighted action is looked up when the time is up, not when the timer starts, so the
    // help belongs to the row highlighted at that moment.
    connect(&m_helpTimer, &QTimer::timeout, this, [this] { setSettledHelp(helpOfHighlightedAction()); });

    // The rows: every change of the query, the filter or the state's lists, undebounced.
    // The search texts are brought in step only when a search needs them: a copy made while
    // the overlay is closed must not walk a long history for a search nobody runs.
    connect(&m_state, &AppState::historyChanged, this, [this] {
        // Marked before the rebuild, because the rebuild may search at once and would otherwise
        // match against the texts of the old history.
        m_searchStale = true;
        rebuildRows();
    });
    subscribe(this, &OverlayModel::queryChanged, this, [this] { rebuildRows(); });
    connect(this, &OverlayModel::filterChanged, this, &OverlayModel::rebuildRows);
    connect(&m_state, &AppState::actionsChanged, this, &OverlayModel::rebuildRows);
    connect(&m_state, &AppState::variablesChanged, this, &OverlayModel::rebuildRows);

    // The ghost completion.
    subscribe(this, &OverlayModel::queryChanged, this, [this] { updateSuggestion(); });
    connect(&m_state, &AppState::shellHistoryChanged, this, &OverlayModel::updateSuggestion);

    // Typing anything other than what recall wrote ends the recall.
    connect(this, &OverlayModel::queryChanged, this, [this] {
        if (m_recall && m_query != m_recall->written)
            setRecall(std::nullopt);
    });

    // The help goes at once and comes back once the query and the selection have rested.
    auto unsettle = [this] {
        setSettledHelp(std::nullopt);
        m_helpTimer.start();
    };
    connect(this, &OverlayModel::queryChanged, this, unsettle);
    connect(this, &OverlayModel::selectionChanged, this, unsettle);
}

OverlayModel::~OverlayModel() = default;

OverlaySearch& OverlayModel::preparedSearch()
{
    // The flag is cleared after the update, so the key presses that follow search the same texts
    // until the history changes again.
    if (m_searchStale) {
        m_search.update(m_state.history());
        m_searchStale = false;
    }
    return m_search;
}

// Turns a place into a row from the state's present lists. A place can outlast the list it was
// made from, so the index is checked here and a place past the end gives nothing. A negative index
// turns into a huge `size_t` and fails the same check.
std::optional<OverlayRow> OverlayModel::rowAt(const RowPlace& place) const
{
    const auto index = size_t(place.index);
    switch (place.rowCase) {
    case OverlayRow::Case::item:
        if (index < m_state.history().size())
            return OverlayRow::item(m_state.history()[index]);
        break;
    case OverlayRow::Case::action:
        if (index < m_state.actions().size())
            return OverlayRow::action(m_state.actions()[index]);
        break;
    case OverlayRow::Case::variable:
        if (index < m_state.variables().size())
            return OverlayRow::variable(m_state.variables()[index]);
        break;
    }
    return std::nullopt;
}

// Chooses what to list from the end of the query. The pipeline tests run in order and the first
// that fits wins, with the actions for a filter step as the fallback. The kind filter is applied
// to a plain search alone; the pipeline searches pass none.
void OverlayModel::rebuildRows()
{
    const History& history = m_state.history();
    const std::vector<Action>& actions = m_state.actions();
    const std::vector<Entry>& variables = m_state.variables();
    // Wrapped in a function so that the prepared search is brought up to date when a history match
    // is asked for, and not for the branches that list variables or actions.
    const overlayrows::HistoryMatches fast = [this](const QString& query, std::optional<OverlayFilter> filter)
        -> const std::vector<int>& { return preparedSearch().matches(query, filter); };

    std::vector<RowPlace> places;
    if (pipeline::looksLikePipeline(m_query)) {
        // While a list is being gathered, the empty query and the empty actions and variables
        // leave the whole history to pick from.
        if (pipeline::isGatheringList(m_query))
            places = overlayrows::searchPlaces({}, history, {}, {}, std::nullopt, noLimit, fast);
        else if (const auto source = pipeline::trailingSubstitutionSource(m_query))
            places = overlayrows::searchPlaces(*source, history, actions, variables, std::nullopt, noLimit, fast);
        else if (const auto destination = pipeline::trailingDestinationFragment(m_query))
            places = overlayrows::variablePlaces(*destination, variables, pipelineRowLimit);
        else if (const auto reference = pipeline::trailingReferenceFragment(m_query))
            places = overlayrows::variablePlaces(*reference, variables, pipelineRowLimit);
        else
            places = overlayrows::filterPlaces(m_query, actions, pipelineRowLimit);
    } else {
        places = overlayrows::searchPlaces(m_query, history, actions, variables, m_filter, noLimit, fast);
    }
    m_rows->reset(std::move(places));
    Q_EMIT rowsChanged();
    // Tested after the reset, against the new count: selection 5 with three rows left becomes 2,
    // and with no rows it becomes 0. A selection still in range keeps its index even if another
    // row now stands there, so a caller that wants the top row sets 0 itself.
    if (m_selection >= m_rows->count())
        setSelection(std::max(0, m_rows->count() - 1));
}

void OverlayModel::updateSuggestion()
{
    auto next = suggestion(m_query, m_state.shellHistory());
    if (next == m_suggestion)
        return;
    m_suggestion = std::move(next);
    Q_EMIT suggestionChanged();
}

// --- published values ------------------------------------------------------------

void OverlayModel::setQuery(const QString& query)
{
    // The early return stops a view that writes back the value it was just told from starting
    // another round of signals and rebuilds. The other setters follow the same pattern.
    if (query == m_query)
        return;
    m_query = query;
    Q_EMIT queryChanged();
}

bool OverlayModel::editQuery(const QString& text)
{
    // A text of exactly 32767 code units is still taken. The limit guards this entry alone:
    // `setQuery`, which the commands below call, does not test the length.
    if (text.size() > longestQuery) {
        // The size is wider than the signal's `int`, so it is capped before the conversion.
        Q_EMIT queryRefused(int(std::min<qsizetype>(text.size(), std::numeric_limits<int>::max())));
        return false;
    }
    setQuery(text);
    return true;
}

void OverlayModel::setSelection(int selection)
{
    if (selection == m_selection)
        return;
    m_selection = selection;
    Q_EMIT selectionChanged();
}

void OverlayModel::setMode(Mode mode)
{
    // The comparison covers the entry and the row as well as the page, so going from one entry's
    // page to the same page of another still signals.
    if (mode == m_mode)
        return;
    m_mode = std::move(mode);
    Q_EMIT modeChanged();
}

void OverlayModel::setFilter(std::optional<OverlayFilter> filter)
{
    if (filter == m_filter)
        return;
    m_filter = filter;
    Q_EMIT filterChanged();
}

void OverlayModel::setVersionSelection(int selection)
{
    if (selection == m_versionSelection)
        return;
    m_versionSelection = selection;
    Q_EMIT versionSelectionChanged();
}

void OverlayModel::setDraft(const QString& draft)
{
    if (draft == m_draft)
        return;
    m_draft = draft;
    Q_EMIT draftChanged();
}

void OverlayModel::requestFocus()
{
    // A counter and not a flag, so that two requests in a row are two changes of the value and the
    // second is not lost on a binding.
    ++m_focusRequests;
    Q_EMIT focusRequestsChanged();
}

void OverlayModel::setRecall(std::optional<Recall> recall)
{
    if (recall == m_recall)
        return;
    m_recall = std::move(recall);
    Q_EMIT recallChanged();
}

void OverlayModel::setSettledHelp(std::optional<Action> help)
{
    if (help == m_settledHelp)
        return;
    m_settledHelp = std::move(help);
    Q_EMIT settledHelpChanged();
}

// --- queries -----------------------------------------------------------------------

std::optional<EntryVersion> OverlayModel::version(int index) const
{
    if (m_mode.page != Mode::Page::history || !m_mode.entry || index < 0 || index >= m_mode.entry->versions.size())
        return std::nullopt;
    return m_mode.entry->versions[index];
}

bool OverlayModel::canRecall() const
{
    // A walk starts from the top row, but once begun it goes on whatever row is highlighted. Plain
    // search text rules it out, because there the arrow keys belong to the rows.
    return m_mode.page == Mode::Page::browse && (m_recall || m_selection == 0)
           && (text::trimmedSpaces(m_query).isEmpty() || pipeline::looksLikePipeline(m_query));
}

bool OverlayModel::isPipeline() const { return pipeline::looksLikePipeline(m_query); }

std::optional<Action> OverlayModel::helpOfHighlightedAction() const
{
    if (m_mode.page != Mode::Page::browse)
        return std::nullopt;
    const std::optional<OverlayRow> highlighted = row(m_selection);
    if (!highlighted || !highlighted->action() || highlighted->action()->help.isEmpty())
        return std::nullopt;
    // Returned as a copy, since the row it is taken from is local to this function.
    return *highlighted->action();
}

// --- commands ----------------------------------------------------------------------

void OverlayModel::reset()
{
    // The recall goes first, so that emptying the query does not end a recall that is over already.
    setRecall(std::nullopt);
    setQuery({});
    setSelection(0);
    setMode(Mode::browse());
    setFilter(std::nullopt);
    // The filter selection has no setter, so the test for a change and the signal are written out
    // here.
    if (m_filterSelection != 0) {
        m_filterSelection = 0;
        Q_EMIT filterSelectionChanged();
    }
    setVersionSelection(0);
    // Needed when neither the query nor the selection changed above, as the help is then still
    // showing. If one did change, the timer is running and help may appear again for the first
    // row.
    setSettledHelp(std::nullopt);
}

void OverlayModel::moveSelection(int step)
{
    // Adding the count keeps a step back from the top positive: with five rows, (0 - 1 + 5) % 5 is
    // 4, and (4 + 1 + 5) % 5 is 0. The count must not be zero, hence the tests before the calls,
    // and a step back must not be larger than the current index plus the count.
    auto wrapped = [step](int current, int count) { return (current + step + count) % count; };
    switch (m_mode.page) {
    case Mode::Page::history:
        if (m_mode.entry && !m_mode.entry->versions.isEmpty())
            setVersionSelection(wrapped(m_versionSelection, int(m_mode.entry->versions.size())));
        break;
    case Mode::Page::browse:
        if (m_rows->count() > 0)
            setSelection(wrapped(m_selection, m_rows->count()));
        break;
    case Mode::Page::filtering: {
        const int next = wrapped(m_filterSelection, int(filterChoices().size()));
        if (next != m_filterSelection) {
            m_filterSelection = next;
            Q_EMIT filterSelectionChanged();
        }
        break;
    }
    case Mode::Page::previewing:
    case Mode::Page::editing: break;
    }
}

// Publishes the highlighted line and the counts before switching the page, so the menu opens with
// its values in place. The highlight starts on the filter now in force.
void OverlayModel::beginFiltering()
{
    const auto& choices = filterChoices();
    const auto found = std::find(choices.begin(), choices.end(), m_filter);
    m_filterSelection = found == choices.end() ? 0 : int(found - choices.begin());
    Q_EMIT filterSelectionChanged();

    // Every line's count from one pass over the history.
    const QString query = text::trimmedSpaces(m_query);
    const History& history = m_state.history();
    std::vector<int> counts(choices.size(), 0);
    if (query.isEmpty()) {
        // An empty query lists history rows only, whatever the filter.
        const std::array<int, 4> kinds = preparedSearch().kindCounts(query);
        counts[0] = int(history.size());
        for (size_t kind = 0; kind < kinds.size(); ++kind)
            counts[kind + 1] = kinds[kind];
    } else {
        const std::array<int, 4> kinds = preparedSearch().kindCounts(query);
        const std::vector<int> others = overlayrows::otherCounts(query, history, m_state.actions(), m_state.variables());
        counts[0] = others[0] + others[1];
        for (size_t kind = 0; kind < kinds.size(); ++kind) {
            counts[kind + 1] = kinds[kind];
            counts[0] += kinds[kind];
        }
        counts[size_t(OverlayFilter::variable) + 1] = others[0];
    }
    m_filterCounts = std::move(counts);
    Q_EMIT filterCountsChanged();
    setMode(Mode::filtering());
}

bool OverlayModel::chooseFilter(int index)
{
    if (index < 0 || index >= int(filterChoices().size()))
        return false;
    // Changing the filter rebuilds the rows, and the selection goes to the top afterwards.
    // Choosing the filter already in force rebuilds nothing but still closes the menu.
    setFilter(filterChoices()[size_t(index)]);
    setSelection(0);
    setMode(Mode::browse());
    return true;
}

bool OverlayModel::showHistory(const Entry& entry)
{
    if (entry.versions.size() < 2)
        return false;
    setVersionSelection(0);
    setMode(Mode::history(entry));
    return true;
}

void OverlayModel::edit(const Entry& entry)
{
    // The draft is filled before the page changes, so the editor does not open on the text of an
    // earlier edit.
    setDraft(entry.value());
    setMode(Mode::editing(entry));
}

// Writes the command at a 1-based position after the source the walk began with. It builds on that
// source and not on the present query, so each step replaces the command before it: source "x" and
// command "sort" give "x | sort", and no source gives "| sort". The caller must keep the position
// between 1 and the size of the shell history.
void OverlayModel::showCommand(Recall recall, int position)
{
    const QString& command = m_state.shellHistory()[position - 1];
    recall.position = position;
    recall.written = recall.source.isEmpty() ? QStringLiteral("| ") + command : recall.source + QStringLiteral(" | ") + command;
    const QString written = recall.written;
    // The recall is stored before the query is written, because the handler in the constructor
    // ends a recall whose `written` differs from the query. The text was copied first, as the
    // recall is moved away here.
    setRecall(std::move(recall));
    setQuery(written);
}

bool OverlayModel::recallEarlier()
{
    // The first step records what was typed and its source; later steps carry both along
    // unchanged.
    Recall recall = m_recall.value_or(Recall{.typed = m_query,
                                             .source = isPipeline() ? pipeline::source(m_query) : QString(),
                                             .position = 0,
                                             .written = m_query});
    // With three commands and position 3, the next would be 4, so nothing is touched and the
    // oldest stays shown. An empty shell history starts no recall at all.
    const int next = recall.position + 1;
    if (next > int(m_state.shellHistory().size()))
        return false;
    showCommand(std::move(recall), next);
    return true;
}

bool OverlayModel::recallLater()
{
    if (!m_recall)
        return false;
    // A copy, because ending the recall below destroys the original before its typed text is put
    // back.
    Recall recall = *m_recall;
    // The shell history may have shrunk since the walk began: the oldest left stands in.
    const int position = std::min(recall.position - 1, int(m_state.shellHistory().size()));
    // From position 1 the step gives 0 and restores the typed query. From position 8 with three
    // commands left it gives min(7, 3), which is 3; with none left it gives 0 and the walk ends.
    if (position < 1) {
        setRecall(std::nullopt);
        setQuery(recall.typed);
    } else {
        showCommand(std::move(recall), position);
    }
    return true;
}

bool OverlayModel::completeHighlightedFilter()
{
    const std::optional<OverlayRow> highlighted = row(m_selection);
    if (!isPipeline() || !highlighted || !highlighted->action())
        return false;
    complete(highlighted->action()->name);
    return true;
}

void OverlayModel::complete(const QString& keyword)
{
    // Inside an open substitution the searched text gives way to a small pipeline: the keyword
    // "upper" writes "$1 | upper " with a closing space, ready for what follows.
    if (pipeline::trailingSubstitutionSource(m_query))
        setQuery(pipeline::replacingTrailingReference(m_query, QStringLiteral("$1 | ") + keyword + u' '));
    else
        setQuery(pipeline::replacingTrailingFilter(m_query, keyword));
}

namespace {

/// Writes `completed` when it says more than the query, trimmed alike.
bool writeCompletion(OverlayModel& model, const QString& completed)
{
    if (text::trimmedSpaces(completed) == text::trimmedSpaces(model.query()))
        return false;
    model.setQuery(completed);
    return true;
}

} // namespace

// False means the query was left as it was, either because no reference is being typed at its end
// or because the completion would add nothing but outer spaces.
bool OverlayModel::completeReference(const QString& name)
{
    if (!isPipeline() || !pipeline::trailingReferenceFragment(m_query))
        return false;
    return writeCompletion(*this, pipeline::replacingTrailingReference(m_query, name));
}

bool OverlayModel::completeDestination(const QString& name)
{
    if (!isPipeline() || !pipeline::trailingDestinationFragment(m_query))
        return false;
    return writeCompletion(*this, pipeline::replacingTrailingDestination(m_query, name));
}

void OverlayModel::insertReference(const pipeline::Reference& reference)
{
    // Plain search text is replaced by the token, while a pipeline is extended. A bar already at
    // the end is not doubled: "a |" and "a" both lead to "a | " and the token.
    const QString trimmed = text::trimmedSpaces(m_query);
    if (trimmed.isEmpty() || !pipeline::looksLikePipeline(trimmed))
        setQuery(reference.token());
    else
        setQuery(trimmed + (trimmed.endsWith(u'|') ? QStringLiteral(" ") : QStringLiteral(" | ")) + reference.token());
}

int OverlayModel::startList(const QString& token)
{
    // For the token "x" the query becomes "@<x, >" and the caret 5, just before the closing
    // bracket, where the next item goes.
    const QString opening = QStringLiteral("@<") + token + QStringLiteral(", ");
    setQuery(opening + u'>');
    return int(opening.size());
}

std::optional<int> OverlayModel::addToList(const QString& token)
{
    if (!pipeline::startsWithListLiteral(m_query))
        return std::nullopt;
    // The close is counted in characters; the caret in code units.
    const std::optional<qsizetype> close = pipeline::listLiteralClose(m_query);
    // An emoji is one character but two code units, so using the count directly would cut the text
    // too early. A list not yet closed is extended at its end. Adding "y" to "@<x, >" inserts at
    // 5, giving "@<x, y, >" with the caret at 8.
    const qsizetype at = close ? text::prefixCharacters(m_query, *close).size() : m_query.size();
    const QString inserted = token + QStringLiteral(", ");
    setQuery(m_query.left(at) + inserted + m_query.mid(at));
    return int(at + inserted.size());
}

} // namespace qb
