/*
 * Turns what the Shortcuts pane shows and asks for into reads and edits of the application's
 * settings. It keeps no copy of them between calls. Every setter ends in edit, which changes a
 * copy and hands it to the state only if it now differs. The state's signals and those of the
 * refused chords are folded into the single changed signal, on which a view reads everything
 * afresh. Recording a chord asks for a rejection first and stores the chord only when there is
 * none.
 */
#include "ui/preferences/shortcuts/ShortcutsPaneModel.h"

#include "hotkey/RefusedChords.h"
#include "models/FolderPath.h"
#include "models/Outline.h"
#include "store/AppState.h"

#include <algorithm>

namespace qb {

ShortcutsPaneModel::ShortcutsPaneModel(AppState& state, std::function<void()> showGeneral,
                                       RefusedChords* refusedChords, QObject* parent)
    : QObject(parent), m_state(state), m_showGeneral(std::move(showGeneral)), m_refusedChords(refusedChords)
{
    // Inside its own initialiser the local already hides the signal of the same name, so the
    // signal has to be reached through this->.
    const auto changed = [this] { Q_EMIT this->changed(); };
    // note reads the refusals as well as the settings, so a view has to hear of a change in
    // either.
    if (m_refusedChords)
        connect(m_refusedChords, &RefusedChords::changed, this, changed);
    connect(&m_state, &AppState::settingsChanged, this, changed);
    // Rows show action titles and warn about missing names, so renaming or deleting an action must
    // refresh them although no binding was edited.
    connect(&m_state, &AppState::actionsChanged, this, changed);
    connect(&m_state, &AppState::actionFoldersChanged, this, changed);
}

const Settings& ShortcutsPaneModel::settings() const
{
    return m_state.settings();
}

// The change runs on a copy, which leaves the stored settings intact for the comparison. Choosing
// the scope a binding already has, for instance, gives equal settings and setSettings is not
// called. A field that the comparison of Settings overlooked would not be saved here if it alone
// changed.
void ShortcutsPaneModel::edit(const std::function<void(Settings&)>& change)
{
    Settings settings = m_state.settings();
    change(settings);
    if (settings != m_state.settings())
        m_state.setSettings(std::move(settings));
}

// --- overlay commands ---

QString ShortcutsPaneModel::whereNote(OverlayCommand command)
{
    // The default takes each command not listed, so a new one is described as unavailable inside a
    // command until it gets a case of its own.
    switch (command) {
    case OverlayCommand::pauseRecording:
    case OverlayCommand::preferences:
        return QStringLiteral("Anywhere in the overlay");
    case OverlayCommand::showHistory:
    case OverlayCommand::assignVariable:
    case OverlayCommand::appendToList:
    case OverlayCommand::insertReference:
        return QStringLiteral("Browsing");
    default:
        return QStringLiteral("Browsing, outside a command");
    }
}

Shortcut ShortcutsPaneModel::chord(OverlayCommand command) const
{
    return settings().effectiveShortcut(command);
}

std::optional<QString> ShortcutsPaneModel::rejection(const Shortcut& chord, OverlayCommand command) const
{
    return settings().rejection(chord, command);
}

std::optional<QString> ShortcutsPaneModel::record(OverlayCommand command, const Shortcut& chord)
{
    // The view hands the same check to its recorder, but asking here keeps a refused chord out of
    // the settings whoever calls.
    if (std::optional<QString> refusal = rejection(chord, command))
        return refusal;
    // The key is the command's raw value; canRevert and revert look it up in the same form, so the
    // three must stay alike.
    edit([&](Settings& s) { s.shortcuts[json::rawValue(command)] = chord; });
    return std::nullopt;
}

// An entry alone is not enough: a user who records the default chord gets an entry equal to the
// default, and there is then nothing to go back to.
bool ShortcutsPaneModel::canRevert(OverlayCommand command) const
{
    const auto found = settings().shortcuts.find(json::rawValue(command));
    return found != settings().shortcuts.end() && found->second != defaultShortcut(command);
}

QString ShortcutsPaneModel::revertHelp(OverlayCommand command)
{
    return QStringLiteral("Back to ") + defaultShortcut(command).displayString();
}

void ShortcutsPaneModel::revert(OverlayCommand command)
{
    // Erasing the entry, rather than storing the default in it, lets the command follow the
    // default again. With no entry the settings stay equal and nothing is written.
    edit([&](Settings& s) { s.shortcuts.erase(json::rawValue(command)); });
}

// --- bindings ---

const std::vector<ShortcutBinding>& ShortcutsPaneModel::bindings() const
{
    return settings().shortcutBindings;
}

// Answers a copy, so the caller may keep it across a later edit; an id that is no longer there
// gives nullopt.
std::optional<ShortcutBinding> ShortcutsPaneModel::binding(const QUuid& id) const
{
    for (const ShortcutBinding& b : bindings())
        if (b.id == id)
            return b;
    return std::nullopt;
}

QUuid ShortcutsPaneModel::add(ShortcutBinding::Kind kind)
{
    ShortcutBinding binding;
    binding.kind = kind;
    // The list receives a copy of the local binding, id included, so the id answered below is the
    // stored one.
    edit([&](Settings& s) { s.shortcutBindings.push_back(binding); });
    return binding.id;
}

void ShortcutsPaneModel::remove(const QUuid& id)
{
    edit([&](Settings& s) { std::erase_if(s.shortcutBindings, [&](const ShortcutBinding& b) { return b.id == id; }); });
}

// Bindings are found by id and not by position, so a callback from a row stays right when others
// are removed. An unknown id changes nothing, and edit then writes nothing.
void ShortcutsPaneModel::editBinding(const QUuid& id, const std::function<void(ShortcutBinding&)>& change)
{
    edit([&](Settings& s) {
        for (ShortcutBinding& b : s.shortcutBindings)
            if (b.id == id)
                change(b);
    });
}

std::optional<QString> ShortcutsPaneModel::rejection(const Shortcut& chord, const QUuid& id) const
{
    // The scope matters because a chord can be enough in the overlay and too little everywhere. An
    // id that is not found is judged by the everywhere scope.
    const std::optional<ShortcutBinding> current = binding(id);
    return settings().rejection(chord, id, current ? current->scope : ShortcutBinding::Scope::everywhere);
}

std::optional<QString> ShortcutsPaneModel::record(const QUuid& id, const Shortcut& chord)
{
    if (std::optional<QString> refusal = rejection(chord, id))
        return refusal;
    editBinding(id, [&](ShortcutBinding& b) { b.shortcut = chord; });
    return std::nullopt;
}

// The chord is kept without a new check. One recorded for the overlay and then moved to everywhere
// may no longer be usable, and note tells the user so.
void ShortcutsPaneModel::setScope(const QUuid& id, ShortcutBinding::Scope scope)
{
    editBinding(id, [&](ShortcutBinding& b) { b.scope = scope; });
}

// Only the kind changes; the keyword and the command both stay, so switching to the other kind and
// back finds the earlier choice.
void ShortcutsPaneModel::setKind(const QUuid& id, ShortcutBinding::Kind kind)
{
    editBinding(id, [&](ShortcutBinding& b) { b.kind = kind; });
}

void ShortcutsPaneModel::setKeyword(const QUuid& id, const QString& keyword)
{
    editBinding(id, [&](ShortcutBinding& b) { b.keyword = keyword; });
}

void ShortcutsPaneModel::setCommand(const QUuid& id, const QString& command)
{
    editBinding(id, [&](ShortcutBinding& b) { b.command = command; });
}

// The order of the tests decides which message wins: a missing action first, then a complete
// binding's refusal by the desktop, then a missing chord, a missing action or command, and last a
// chord too weak for its scope.
std::optional<ShortcutsPaneModel::Note> ShortcutsPaneModel::note(const ShortcutBinding& binding) const
{
    const bool unusableChord = binding.shortcut && !binding.hasUsableChord();
    // An empty keyword is a choice not yet made and is left to a later case. A missing action
    // warns only if the binding is complete or its chord unusable; with no chord recorded the text
    // appears without the warning colour.
    if (binding.kind == ShortcutBinding::Kind::action && !binding.keyword.isEmpty() &&
        !Action::named(m_state.actions(), binding.keyword))
        return Note{QStringLiteral("No action is called ") + binding.keyword +
                        QStringLiteral(" — it has been renamed or deleted, and the chord does nothing."),
                    binding.isComplete() || unusableChord};
    // The chord is dereferenced below without a test of its own, so isComplete has to imply that
    // there is one.
    if (binding.isComplete()) {
        // Only a chord taken from every app is asked of the desktop; one for the overlay is ours.
        if (binding.scope == ShortcutBinding::Scope::everywhere && m_refusedChords)
            if (std::optional<QString> refused = m_refusedChords->message(*binding.shortcut))
                return Note{*refused, true};
        return std::nullopt;
    }
    if (!binding.shortcut)
        return Note{QStringLiteral("Click the button and press the keys to use."), false};
    // The chord is there and usable but the binding is incomplete, so what is missing is its
    // action or its command.
    if (binding.hasUsableChord())
        return Note{binding.kind == ShortcutBinding::Kind::action
                        ? QStringLiteral("Choose the action this runs; until then the chord is left alone.")
                        : QStringLiteral("Write the command this opens; until then the chord is left alone."),
                    false};
    // What remains is a chord that exists but is not usable in its scope, so it can be displayed
    // by name.
    return Note{binding.shortcut->displayString() +
                    QStringLiteral(" is enough in the overlay but not for a chord taken from every app — record another, "
                                   "or put this back in the overlay."),
                true};
}

QString ShortcutsPaneModel::choiceTitle(const Action& action)
{
    // An action named trim and described as Cut spaces gives “trim — Cut spaces”; without a
    // description there is no dangling dash.
    return action.description.isEmpty() ? action.name : action.name + QStringLiteral(" — ") + action.description;
}

QString ShortcutsPaneModel::actionLabel(const ShortcutBinding& binding) const
{
    if (const Action* action = Action::named(m_state.actions(), binding.keyword))
        return choiceTitle(*action);
    // A keyword that matches no action is shown bare, so the button still names what note reports
    // as missing.
    return binding.keyword.isEmpty() ? QStringLiteral("Choose an action…") : binding.keyword;
}

namespace {

// Walks the outline depth first and keeps its order. An action gets a keyword and no children, a
// folder children and an empty keyword, which is what isFolder tests.
std::vector<ShortcutsPaneModel::ActionChoice> choices(const std::vector<Outline<Action>::Node>& nodes)
{
    std::vector<ShortcutsPaneModel::ActionChoice> out;
    for (const Outline<Action>::Node& node : nodes) {
        if (!node.isFolder()) {
            out.push_back({ShortcutsPaneModel::choiceTitle(node.item()), node.item().name, {}});
        } else if (!node.folder().items().empty()) {
            // A folder whose items are empty gets no entry, so no submenu opens on nothing.
            out.push_back({folderPath::name(node.folder().path), {}, choices(node.folder().children)});
        }
    }
    return out;
}

} // namespace

std::vector<ShortcutsPaneModel::ActionChoice> ShortcutsPaneModel::actionChoices() const
{
    return choices(Outline<Action>::nodes(m_state.actions(), m_state.actionFolders()));
}

// --- the rest ---

const std::vector<ShortcutsPaneModel::FixedKey>& ShortcutsPaneModel::fixedKeys()
{
    // These are texts for display only; altering one here does not alter what a key does. The list
    // is built on the first call and then shared.
    static const std::vector<FixedKey> keys{
        {QStringLiteral("Return"), QStringLiteral("Use the highlighted row, or run the command in the bar")},
        {QStringLiteral("Ctrl+1–9"), QStringLiteral("Use row n, or fill in its name inside a command")},
        {QStringLiteral("Super+1–9"), QStringLiteral("Show row n's past values")},
        {QStringLiteral("Super+Shift+1–9"), QStringLiteral("Store row n in a variable — writes “$n > $” into the bar")},
        {QStringLiteral("Alt+1–9"), QStringLiteral("Insert a reference to row n")},
        {QStringLiteral("↑ ↓"), QStringLiteral("Move the highlight")},
        {QStringLiteral("Tab"), QStringLiteral("Complete a name, or start a command from the highlighted row")},
        {QStringLiteral("Shift+Tab"), QStringLiteral("Move the highlight backwards")},
        {QStringLiteral("Esc"), QStringLiteral("Close the overlay, or leave what it is showing")},
    };
    return keys;
}

QString ShortcutsPaneModel::overlayChord() const
{
    return settings().overlayShortcut.displayString();
}

void ShortcutsPaneModel::showGeneral()
{
    // Calling an empty std::function throws, so a pane made without the callback does nothing
    // here.
    if (m_showGeneral)
        m_showGeneral();
}

void ShortcutsPaneModel::appeared()
{
    if (m_refusedChords)
        m_refusedChords->askAgain();
}

} // namespace qb
