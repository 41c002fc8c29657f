/*
 * Turns a key press into an action on the model or the target and reports whether the key was
 * consumed. handle tries the user's commands, then the overlay bindings, then the fixed keys of
 * the current page. A command that perform declines is not the end of the matter: the same chord
 * goes on to the later steps and may still act there. Page, selection and query are read from the
 * model on each press, so there is nothing to reset between presses. A result of false leaves the
 * key to the focused field.
 */
#include "ui/overlay/OverlayKeys.h"

#include "engine/PipelineEditing.h"
#include "models/KeyCodes.h"
#include "store/AppState.h"
#include "ui/overlay/OverlayModel.h"

namespace qb {

namespace {

using Modifier = Shortcut::Modifier;
using Page = OverlayModel::Mode::Page;

bool isReturn(const Shortcut& chord)
{
    return chord.keyCode == keyCodes::returnKey || chord.keyCode == keyCodes::keypadEnter;
}

} // namespace

OverlayKeys::OverlayKeys(AppState& state, OverlayModel& model, OverlayKeyTarget& target)
    : m_state(state)
    , m_model(model)
    , m_target(target)
{
}

// Built on the first call and shared afterwards. The keypad's codes are not one unbroken run (7 is
// 89 but 8 is 91), so a digit has to be looked up and cannot be worked out by subtraction.
const QHash<std::uint32_t, int>& OverlayKeys::digitsByKeyCode()
{
    static const QHash<std::uint32_t, int> table{
        {keyCodes::digit1, 1}, {keyCodes::digit2, 2}, {keyCodes::digit3, 3}, {keyCodes::digit4, 4},
        {keyCodes::digit5, 5}, {keyCodes::digit6, 6}, {keyCodes::digit7, 7}, {keyCodes::digit8, 8},
        {keyCodes::digit9, 9}, {keyCodes::digit0, 0},
        // the keypad
        {83, 1}, {84, 2}, {85, 3}, {86, 4}, {87, 5}, {88, 6}, {89, 7}, {91, 8}, {92, 9}, {82, 0},
    };
    return table;
}

// The key's place wins over what it typed; the text counts only for a code missing from the table.
// It must then be a single character from 0 to 9, and "7" gives 55 - 48 = 7.
std::optional<int> OverlayKeys::digit(const Shortcut& chord, const QString& text)
{
    if (const auto found = digitsByKeyCode().constFind(chord.keyCode); found != digitsByKeyCode().constEnd())
        return *found;
    if (text.size() == 1 && text.front() >= u'0' && text.front() <= u'9')
        return text.front().unicode() - u'0';
    return std::nullopt;
}

// The state most row commands require. While the query is a pipeline they decline, and their
// chords stay free for the steps after perform.
bool OverlayKeys::isPlainBrowse() const
{
    return m_model.mode().page == Page::browse && !m_model.isPipeline();
}

bool OverlayKeys::handle(const Shortcut& chord, const QString& text)
{
    const Settings& settings = m_state.settings();
    // The command must both match and be carried out; when perform returns false, the chord
    // carries on below.
    if (const std::optional<OverlayCommand> command = settings.command(chord); command && perform(*command))
        return true;
    // On other pages a bound chord is not swallowed but reaches that page's fixed keys.
    if (const std::optional<ShortcutBinding> binding = settings.overlayBinding(chord);
        binding && m_model.mode().page == Page::browse) {
        m_target.runBinding(*binding);
        return true;
    }
    switch (m_model.mode().page) {
    case Page::editing:
        return handleEditing(chord);
    case Page::previewing:
        return handlePreviewing(chord);
    case Page::history:
    case Page::browse:
    case Page::filtering:
        return handleList(chord, text);
    }
    return false;
}

// Only Return with the command modifier commits. Escape goes back to browse without calling
// commitEdit.
bool OverlayKeys::handleEditing(const Shortcut& chord)
{
    if (isReturn(chord)) {
        // A plain Return breaks the line in the editor.
        if (!chord.has(Modifier::command))
            return false;
        m_target.commitEdit();
        return true;
    }
    if (chord.keyCode == keyCodes::escape) {
        m_model.setMode(OverlayModel::Mode::browse());
        return true;
    }
    return false;
}

bool OverlayKeys::handlePreviewing(const Shortcut& chord)
{
    if (isReturn(chord)) {
        // The row is copied out of the mode, so it stays valid even if activating it changes the
        // mode. Return is consumed even when there is no row.
        if (const std::optional<OverlayRow> row = m_model.mode().row)
            m_target.activate(*row);
        return true;
    }
    if (chord.keyCode == keyCodes::escape) {
        m_model.setMode(OverlayModel::Mode::browse());
        return true;
    }
    return false;
}

// Fixed keys of the browse, history and filtering pages. Arrows, Escape, Return and Tab are
// settled before digits are looked at.
bool OverlayKeys::handleList(const Shortcut& chord, const QString& text)
{
    const Page page = m_model.mode().page;
    const bool shift = chord.has(Modifier::shift);
    const bool control = chord.has(Modifier::control);

    // Recall has the first say on Up and Down, and the selection moves only when recall declines.
    // The key is consumed in both cases.
    if (chord.keyCode == keyCodes::up) {
        if (!(m_model.canRecall() && m_model.recallEarlier()))
            m_model.moveSelection(-1);
        return true;
    }
    if (chord.keyCode == keyCodes::down) {
        if (!m_model.recallLater())
            m_model.moveSelection(1);
        return true;
    }
    // Escape goes back one step: from history or filtering to browse, and from browse out of the
    // overlay, with focus returned.
    if (chord.keyCode == keyCodes::escape) {
        if (page == Page::browse)
            m_target.hide(true);
        else
            m_model.setMode(OverlayModel::Mode::browse());
        return true;
    }
    // Each page keeps its own selection, so Return must read the one that belongs to the page
    // shown.
    if (isReturn(chord)) {
        switch (page) {
        case Page::history:
            m_target.useVersion(m_model.versionSelection());
            return true;
        case Page::filtering:
            m_target.chooseFilter(m_model.filterSelection());
            return true;
        default:
            if (m_model.isPipeline())
                return returnInBrowse();
            if (const std::optional<OverlayRow> row = m_model.row(m_model.selection()))
                m_target.activate(*row);
            return true;
        }
    }
    // With shift, Tab only steps back and completes nothing. With the control modifier it is not
    // handled here and goes on to the field.
    if (chord.keyCode == keyCodes::tab && !control) {
        if (shift)
            m_model.moveSelection(-1);
        else if (page == Page::browse)
            return tabInBrowse();
        else
            m_model.moveSelection(1);
        return true;
    }

    const std::optional<int> d = digit(chord, text);
    if (!d)
        return false;
    // A digit with a modifier other than shift picks a row. A bare digit picks a filter on the
    // filtering page, where 3 means index 2; elsewhere it is left to be typed.
    if (chord.hasCommandOptionOrControl())
        return digitChord(chord, *d);
    if (page == Page::filtering && !shift)
        return m_target.chooseFilter(*d - 1);
    return false;
}

// With no destination at the end of the query, the highlighted row may complete a reference or a
// filter, and the query runs only if neither happens. A destination without a name may take one
// from the row. One with a name runs as typed, so a highlighted row cannot replace the name.
// Return is consumed in every case.
bool OverlayKeys::returnInBrowse()
{
    const int selection = m_model.selection();
    if (!pipeline::trailingDestinationFragment(m_model.query())) {
        if (!m_target.completeReference(selection) && !m_model.completeHighlightedFilter())
            m_target.runPipeline();
    } else if (m_target.isNamingEmptyDestination()) {
        if (!m_target.completeDestination(selection))
            m_target.runPipeline();
    } else {
        m_target.runPipeline();
    }
    return true;
}

bool OverlayKeys::tabInBrowse()
{
    if (const auto& suggestion = m_model.shellSuggestion()) {
        m_model.setQuery(suggestion->completed);
        return true;
    }
    const int selection = m_model.selection();
    // Stops at the first completion that succeeds, so one press does not apply two of them.
    if (m_target.completeDestination(selection) || m_target.completeReference(selection)
        || m_model.completeHighlightedFilter())
        return true;
    // A shell entry is started only outside a pipeline. The selection moves on when the query is a
    // pipeline or the row cannot start one.
    if (m_model.isPipeline() || !m_target.startShellEntry(selection))
        m_model.moveSelection(1);
    return true;
}

// Digit d stands for index d - 1, so 1 is the first row. The history and filtering pages accept
// only the command modifier and let other chords go on.
bool OverlayKeys::digitChord(const Shortcut& chord, int d)
{
    // Only the first nine rows have a digit; 0 is left to the field.
    if (d < 1 || d > 9)
        return false;
    const int index = d - 1;
    switch (m_model.mode().page) {
    case Page::history:
        if (!chord.has(Modifier::command))
            return false;
        m_target.useVersion(index);
        return true;
    case Page::filtering:
        return chord.has(Modifier::command) && m_target.chooseFilter(index);
    case Page::browse:
        // The order settles mixed chords: option beats command, and command beats shift.
        // Command+Shift+3 therefore uses row 2, while control with shift and 3 redirects it.
        // Control alone is what remains for the history, since handleList requires one of the
        // three modifiers.
        if (chord.has(Modifier::option))
            m_target.insertReference(index);
        else if (chord.has(Modifier::command))
            m_target.use(index);
        else if (chord.has(Modifier::shift))
            m_target.redirect(index);
        else
            m_target.showHistory(index);
        return true;
    default:
        return false;
    }
}

// Returning true ends the handling in handle, while false passes the chord on. Pausing and
// preferences apply on every page, even while editing; the other commands check the page or the
// query first.
bool OverlayKeys::perform(OverlayCommand command)
{
    const Page page = m_model.mode().page;
    const int selection = m_model.selection();
    switch (command) {
    case OverlayCommand::pauseRecording:
        m_target.toggleRecording();
        return true;
    // Works as a toggle: on the filtering page the same chord returns to browse, and this is
    // tested first because isPlainBrowse is false there.
    case OverlayCommand::filterByKind:
        if (page == Page::filtering) {
            m_model.setMode(OverlayModel::Mode::browse());
            return true;
        }
        if (!isPlainBrowse())
            return false;
        m_model.beginFiltering();
        return true;
    case OverlayCommand::pastePlain:
        if (!isPlainBrowse())
            return false;
        // The row's case is checked before its entry is dereferenced. On another kind of row
        // nothing is pasted, yet the chord is still consumed.
        if (const std::optional<OverlayRow> row = m_model.row(selection); row && row->rowCase() == OverlayRow::Case::item)
            m_target.usePlain(*row->entry());
        return true;
    case OverlayCommand::pin:
        if (!isPlainBrowse())
            return false;
        m_target.togglePin(selection);
        return true;
    case OverlayCommand::deleteRow:
        if (!isPlainBrowse())
            return false;
        m_target.remove(selection);
        return true;
    case OverlayCommand::edit:
        if (!isPlainBrowse())
            return false;
        m_target.beginEditing(selection);
        return true;
    // Also a toggle. When opening, the target's answer decides whether the key is consumed, and
    // preview is not called at all outside a plain browse page.
    case OverlayCommand::quickLook:
        if (page == Page::previewing) {
            m_model.setMode(OverlayModel::Mode::browse());
            return true;
        }
        return isPlainBrowse() && m_target.preview(selection);
    case OverlayCommand::showHistory:
        if (!isPlainBrowse())
            return false;
        m_target.showHistory(selection);
        return true;
    case OverlayCommand::assignVariable:
        if (!isPlainBrowse())
            return false;
        m_target.redirect(selection);
        return true;
    // Also allowed while the query is a gathering list, although that is a pipeline; otherwise a
    // list could not be added to by this chord once begun.
    case OverlayCommand::appendToList:
        if (!isPlainBrowse() && !pipeline::isGatheringList(m_model.query()))
            return false;
        return m_target.gather(selection);
    // Needs only the browse page, because a reference can be inserted whether or not the query is
    // a pipeline already.
    case OverlayCommand::insertReference:
        if (page != Page::browse)
            return false;
        m_target.insertReference(selection);
        return true;
    case OverlayCommand::preferences:
        m_target.openPreferences();
        return true;
    }
    return false;
}

} // namespace qb
