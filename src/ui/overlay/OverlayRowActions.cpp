/*
 * Carries out what the user does to an overlay row, from pasting it back to rewriting the search
 * query with it. An operation resolves its row through the model, answers with a notice when the
 * row does not allow it, and otherwise acts on the application state or the model. Where a value
 * is put on the clipboard here, the order is to hide the overlay with leave(), write or deal the
 * value, record it and then call pasteSequence(). Refusals come before leave(), so the overlay
 * stays open with the notice.
 */
#include "ui/overlay/OverlayRowActions.h"

#include "util/Overloaded.h"

#include "clipboard/ClipboardMonitor.h"
#include "clipboard/Paster.h"
#include "clipboard/ResultWriter.h"
#include "platform/ListDealer.h"
#include "platform/Pasteboard.h"
#include "store/AppState.h"
#include "ui/overlay/OverlayModel.h"
#include "util/EmbeddedName.h"
#include "util/Text.h"

namespace qb {

namespace {

using Page = OverlayModel::Mode::Page;

QString keywordPipeline(const Action& action)
{
    // For an action named Trim this gives "$1 | Trim", which redirect() extends to "$1 | Trim > $"
    // and element() wraps as "$($1 | Trim)".
    return QStringLiteral("$1 | ") + action.name;
}

} // namespace

OverlayRowActions::OverlayRowActions(Services services)
    : m_services(std::move(services))
{
}

void OverlayRowActions::notify(const QString& text, Notices::Tone tone) const
{
    // Notices are optional; without them the message is dropped and the operation goes on as
    // usual.
    if (m_services.notices)
        m_services.notices->show(text, tone, noticeSeconds);
}

OverlayRowActions::Application OverlayRowActions::leave() const
{
    // The target application is asked for before hiding, so the answer cannot depend on what
    // hiding changes.
    Application into = m_services.previousApp();
    m_services.hide(true);
    return into;
}

void OverlayRowActions::pasteSequence(const Application& into) const
{
    // Callers run this last: the keystroke pastes whatever the clipboard holds at that moment, so
    // the value has to be there already.
    if (m_services.state.settings().automaticallyPaste && m_services.paster)
        m_services.paster->paste(into);
}

void OverlayRowActions::write(const EntryVersion& version) const
{
    if (version.formatting) {
        m_services.monitor.write(version.value, version.formatting);
        return;
    }
    // A file write that answers false falls through to the text, so the version still reaches the
    // clipboard in some form.
    if (version.files && m_services.monitor.write(*version.files))
        return;
    m_services.monitor.write(version.value);
}

// --- using a row -------------------------------------------------------------------------

bool OverlayRowActions::clipboardWouldBeKept() const
{
    // What the clipboard holds is run on only where it would have been recorded as a copy: a
    // password marked as such, or one copied in an excluded application, is never transformed
    // and recorded in the clear.
    const ClipboardMonitor& monitor = m_services.monitor;
    if (!m_services.state.isRecording() || monitor.isPaused())
        return false;
    if (m_services.pasteboard.types().contains(Pasteboard::concealedType))
        return false;
    return !monitor.isSourceExcluded(monitor.sourceApp());
}

// Uses a row according to its kind. Items and actions are handed to the copying functions, which
// do their own writing and pasting; a variable is written, recorded and pasted here. In all three
// cases leave() supplies the application that receives the paste.
void OverlayRowActions::activate(const OverlayRow& row)
{
    AppState& state = m_services.state;
    switch (row.rowCase()) {
    case OverlayRow::Case::item: {
        const Application into = leave();
        if (m_services.copying.use)
            m_services.copying.use(*row.entry(), false, into);
        return;
    }
    case OverlayRow::Case::action: {
        // The newest history text comes first, and the clipboard is read only when there is none
        // and its content would have been recorded. If neither applies, the action still runs, on
        // an empty text.
        QString text;
        if (std::optional<QString> newest = state.recording().newestText())
            text = *newest;
        else if (clipboardWouldBeKept())
            text = m_services.pasteboard.text().value_or(QString());
        const Application into = leave();
        if (m_services.copying.run)
            m_services.copying.run(*row.action(), text, into);
        return;
    }
    case OverlayRow::Case::variable: break;
    }

    const Entry& entry = *row.entry();
    if (entry.isSecret()) {
        notify(QStringLiteral("Run %1 to use this secret.").arg(text::isolated(entry.token())), Notices::Tone::warning);
        return;
    }
    const Application into = leave();
    const EntryVersion& version = entry.current();
    const QString token = entry.token();
    // A list goes to the dealer instead of being written as one text, and dealing has to begin
    // before the paste. The answer of begin() is passed on to the announcement. A variable whose
    // list is empty falls through to the plain write below.
    if (version.list && !version.list->elements.isEmpty()) {
        const bool steps = m_services.lists.begin(*version.list);
        state.recording().record(version.value, RecordOptions{.source = token, .list = version.list});
        pasteSequence(into);
        m_services.writer.announce(*version.list, steps);
        return;
    }
    m_services.monitor.write(version.value);
    // The token is recorded as the source, so the new history entry tells which variable it came
    // from.
    state.recording().record(version.value, RecordOptions{.source = token});
    pasteSequence(into);
}

// --- pinning, deleting, editing -----------------------------------------------------------

void OverlayRowActions::togglePin(int index)
{
    if (const std::optional<OverlayRow> row = m_services.model.row(index))
        togglePin(*row);
}

void OverlayRowActions::togglePin(const OverlayRow& row)
{
    const OverlayRow::Pinning pinning = row.pinning();
    if (const auto* refused = std::get_if<OverlayRow::Refused>(&pinning)) {
        notify(refused->notice, Notices::Tone::warning);
        return;
    }
    // With the refusal handled, the target is the alternative expected here; std::get would throw
    // on another one.
    const QUuid id = std::get<OverlayRow::EntryTarget>(pinning).id;
    // The pins answer "full" for an entry they cannot find; a row that outlived its entry is
    // not the limit's fault.
    if (!m_services.state.recording().entry(id))
        return;
    // The one call both pins and unpins, and its result tells which of the two happened or that
    // the limit stood in the way.
    switch (m_services.state.pins().pin(id)) {
    case PinResult::pinned: notify(QStringLiteral("Pinned ") + name(row), Notices::Tone::plain); break;
    case PinResult::unpinned: notify(QStringLiteral("Unpinned ") + name(row), Notices::Tone::plain); break;
    case PinResult::full:
        notify(QStringLiteral("%1 pins is as many as the overlay holds \u2014 unpin one first.").arg(HistoryPins::maxPins),
               Notices::Tone::warning);
        break;
    }
}

void OverlayRowActions::remove(int index)
{
    const std::optional<OverlayRow> row = m_services.model.row(index);
    if (!row)
        return;
    AppState& state = m_services.state;
    // The row itself decides which deletion applies: entries are forgotten through clearing(),
    // variables through variableEdits(). The visitor has to accept each alternative of deletion(),
    // so a new one without a lambda here does not compile.
    std::visit(Overloaded{
                   [&](const OverlayRow::EntryTarget& target) {
                       state.clearing().forget(target.id);
                       notify(QStringLiteral("Deleted ") + name(*row), Notices::Tone::plain);
                   },
                   [&](const OverlayRow::VariableTarget& target) {
                       // The removed variable is handed back, which gives the notice its name;
                       // when there was none to delete, no notice appears.
                       if (std::optional<Entry> removed = state.variableEdits().deleteVariable(target.id))
                           notify(QStringLiteral("Deleted ") + text::isolated(u'$' + removed->name), Notices::Tone::warning);
                   },
                   [&](const OverlayRow::Refused& refused) { notify(refused.notice, Notices::Tone::warning); },
               },
               row->deletion());
}

void OverlayRowActions::beginEditing(int index)
{
    const std::optional<OverlayRow> row = m_services.model.row(index);
    if (!row)
        return;
    const OverlayRow::Editing editing = row->editing();
    if (const auto* refused = std::get_if<OverlayRow::Refused>(&editing)) {
        notify(refused->notice, Notices::Tone::warning);
        return;
    }
    // The target carries only an id, so the entry is looked up afresh, first in the history and
    // then among the variables. If it is in neither, the editor does not open.
    const QUuid id = std::get<OverlayRow::EntryTarget>(editing).id;
    AppState& state = m_services.state;
    if (std::optional<Entry> entry = state.recording().entry(id)) {
        m_services.model.edit(*entry);
        return;
    }
    for (const Entry& variable : state.variables())
        if (variable.id == id) {
            m_services.model.edit(variable);
            return;
        }
}

void OverlayRowActions::commitEdit()
{
    OverlayModel& model = m_services.model;
    if (model.mode().page != Page::editing || !model.mode().entry)
        return;
    // The entry and the draft are copied out before the mode changes, because setMode() replaces
    // the mode that holds the entry.
    const Entry edited = *model.mode().entry;
    const QString text = model.draft();
    model.setMode(OverlayModel::Mode::browse());

    // The comparison is with the value the entry had when editing began. It comes before the
    // secret check, so leaving the text untouched reports "Unchanged" for any kind of entry.
    if (text == edited.value()) {
        notify(QStringLiteral("Unchanged"), Notices::Tone::plain);
        return;
    }
    if (edited.isSecret()) {
        notify(QStringLiteral("A secret is edited in the Variables pane."), Notices::Tone::warning);
        return;
    }
    AppState& state = m_services.state;
    if (!edited.isVariable()) {
        state.recording().update(edited.id, text);
        notify(QStringLiteral("Edited"), Notices::Tone::plain);
        return;
    }
    QString variableName;
    // The callback works on the variable as it is now, not on the copy the editor opened. If it
    // was opened with "a", the draft says "b" and the variable has become "b" meanwhile, only the
    // date is renewed and no duplicate version is added.
    const bool found = state.variableEdits().edit(edited.id, [&](Entry& variable) {
        if (variable.value() == text)
            variable.current().date = state.now();
        else
            variable.addVersion(EntryVersion{.value = text, .date = state.now()});
        // Taken from the live variable, so the notice shows its present name even if that changed
        // during editing.
        variableName = variable.name;
    });
    // The variable is gone, so nothing was saved and no success is announced.
    if (!found)
        return;
    notify(QStringLiteral("Edited ") + text::isolated(u'$' + variableName), Notices::Tone::plain);
}

// --- versions ---------------------------------------------------------------------------

void OverlayRowActions::showHistory(int index)
{
    const std::optional<OverlayRow> row = m_services.model.row(index);
    if (!row)
        return;
    if (row->rowCase() == OverlayRow::Case::action) {
        notify(QStringLiteral("Actions have no history \u2014 run one to see what it produces."), Notices::Tone::plain);
        return;
    }
    // The model answers false when there are no versions to page through, and the notice then
    // takes the place of the history page.
    if (!m_services.model.showHistory(*row->entry()))
        notify(text::quotedName(row->title()) + QStringLiteral(" has only ever held one value."),
               Notices::Tone::plain);
}

void OverlayRowActions::useVersion(int index)
{
    OverlayModel& model = m_services.model;
    if (model.mode().page != Page::history || !model.mode().entry)
        return;
    // Copies of the entry and the version are held from here on, as the steps below hide the
    // overlay and may change the stored variable.
    const Entry entry = *model.mode().entry;
    const std::optional<EntryVersion> version = model.version(index);
    if (!version)
        return;
    AppState& state = m_services.state;

    // An older version of a history item is recorded as a new copy, with the item's preview as its
    // source; the item itself is not edited.
    if (!entry.isVariable()) {
        const QString source = entry.preview();
        const Application into = leave();
        write(*version);
        state.recording().record(version->value,
                                 RecordOptions{.source = source, .formatting = version->formatting, .files = version->files});
        pasteSequence(into);
        return;
    }
    // A secret's versions hold sealed values with empty texts: writing one would put nothing on
    // the clipboard in place of what the user had there.
    if (entry.isSecret()) {
        notify(QStringLiteral("Run %1 to use this secret.").arg(text::isolated(entry.token())), Notices::Tone::warning);
        return;
    }
    // The chosen version is first set as the variable's value again, a list through setList() so
    // that its elements are kept. Unlike activate(), nothing is dealt out afterwards: write() puts
    // the version on the clipboard whole.
    if (version->list)
        state.variableEdits().setList(entry.name, *version->list, version->source);
    else
        state.variableEdits().setVariable(entry.name, version->value, version->source);
    const Application into = leave();
    write(*version);
    state.recording().record(version->value, RecordOptions{.source = QStringLiteral("$") + entry.name,
                                                           .formatting = version->formatting,
                                                           .files = version->files});
    pasteSequence(into);
}

// --- the search bar ----------------------------------------------------------------------

bool OverlayRowActions::preview(int index)
{
    std::optional<OverlayRow> row = m_services.model.row(index);
    if (!row)
        return false;
    m_services.model.setMode(OverlayModel::Mode::previewing(std::move(*row)));
    return true;
}

bool OverlayRowActions::gather(int index)
{
    const std::optional<OverlayRow> row = m_services.model.row(index);
    if (!row)
        return false;
    const std::optional<QString> item = element(*row);
    if (!item)
        return false;
    OverlayModel& model = m_services.model;
    // An empty answer means the query has no list to extend, so one is started. Presence is tested
    // rather than the number, so a caret position of 0 counts as added. The caret is placed last
    // because both calls change the query.
    const std::optional<int> added = model.addToList(*item);
    const int caret = added ? *added : model.startList(*item);
    m_services.placeCaret(caret);
    return true;
}

void OverlayRowActions::redirect(int index)
{
    const std::optional<OverlayRow> row = m_services.model.row(index);
    if (!row)
        return;
    if (row->rowCase() == OverlayRow::Case::action) {
        // The query ends in a bare "$" so that the user can type the name of the target variable
        // straight on.
        m_services.model.setQuery(keywordPipeline(*row->action()) + QStringLiteral(" > $"));
        return;
    }
    if (row->rowCase() == OverlayRow::Case::item && row->entry()->isImage()) {
        notify(QStringLiteral("An image cannot be stored in a variable."), Notices::Tone::warning);
        return;
    }
    if (const std::optional<pipeline::Reference> ref = reference(*row))
        m_services.model.setQuery(ref->token() + QStringLiteral(" > $"));
}

// --- row texts ---------------------------------------------------------------------------

QString OverlayRowActions::name(const OverlayRow& row)
{
    const QString title = row.title();
    if (title.isEmpty())
        return QStringLiteral("an entry");
    // The title is cut before it is quoted; the other way round, a long title would lose its
    // closing quote.
    return text::quotedName(text::prefixCharacters(title, nameLength));
}

std::optional<pipeline::Reference> OverlayRowActions::reference(const OverlayRow& row) const
{
    const Entry* entry = row.entry();
    if (!entry)
        return std::nullopt;
    if (row.rowCase() == OverlayRow::Case::item) {
        const History& history = m_services.state.history();
        // History references count from 1, so the entry at offset 2 becomes index 3. The reference
        // names a position, not the entry, and is right only while the history keeps its order.
        for (std::size_t i = 0; i < history.size(); ++i)
            if (history[i].id == entry->id)
                return pipeline::Reference::index(std::int64_t(i) + 1);
        return std::nullopt;
    }
    if (entry->name.isEmpty())
        return std::nullopt;
    return pipeline::Reference::name(entry->name);
}

std::optional<pipeline::Reference> OverlayRowActions::rowReference(const OverlayRow& row) const
{
    // The kind is tested first because only then is the entry read without a null check.
    if (row.rowCase() == OverlayRow::Case::variable && row.entry()->current().list && !row.entry()->name.isEmpty())
        return pipeline::Reference::list(row.entry()->name);
    return reference(row);
}

// An action is gathered as a nested pipeline, any other row as its reference token. The refusal of
// an image is announced here, so gather() can simply return false.
std::optional<QString> OverlayRowActions::element(const OverlayRow& row) const
{
    if (row.rowCase() == OverlayRow::Case::item && row.entry()->isImage()) {
        notify(QStringLiteral("An image cannot go in a list."), Notices::Tone::warning);
        return std::nullopt;
    }
    if (row.rowCase() == OverlayRow::Case::action)
        return QStringLiteral("$(") + keywordPipeline(*row.action()) + QStringLiteral(")");
    if (const std::optional<pipeline::Reference> ref = reference(row))
        return ref->token();
    return std::nullopt;
}

} // namespace qb
