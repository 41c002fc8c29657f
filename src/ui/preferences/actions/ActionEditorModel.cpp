/*
 * Reads and edits one action held by the application state and tries it on a sample text. Content
 * setters go through edit, folder moves go through reshape, and the state's own signals come back
 * as changed, after which a view rereads the getters. The state keeps the action itself; what
 * lives here is the help mode, the last refused keyword and the test. The test reports through
 * testChanged instead: runTest starts a run, and either finishTest stores its outcome or stopTest
 * abandons it.
 */
#include "ui/preferences/actions/ActionEditorModel.h"

#include "engine/PipelineReview.h"
#include "models/ActionLibrary.h"
#include "models/FolderPath.h"
#include "models/NameLength.h"
#include "platform/Pasteboard.h"
#include "store/AppState.h"
#include "ui/preferences/actions/ActionKindFields.h"
#include "util/EmbeddedName.h"

#include <QCoreApplication>


namespace qb {

ActionEditorModel::ActionEditorModel(AppState& state, const QUuid& id, Services services, QObject* parent)
    : QObject(parent), m_state(state), m_id(id), m_services(std::move(services))
{
    // A user action with no help yet opens in writing mode; one with help, or a shipped one, opens
    // for reading.
    if (const auto current = action())
        m_editingHelp = !current->isBuiltIn && current->help.isEmpty();
    // All five sources feed the same signal, which does not say what changed, so a listener has to
    // reread whatever it shows. Triggers and settings matter because usedBy is computed from them,
    // variables because of variables().
    for (auto signal : {&AppState::actionsChanged, &AppState::actionFoldersChanged, &AppState::triggersChanged,
                        &AppState::settingsChanged, &AppState::variablesChanged})
        connect(&m_state, signal, this, &ActionEditorModel::changed);
}

// Looks the action up afresh on each call and hands back an optional copy. Changing that copy does
// not alter the state, and callers must handle the empty case.
std::optional<Action> ActionEditorModel::action() const
{
    return m_state.library().action(m_id);
}

bool ActionEditorModel::isBuiltIn() const
{
    const auto current = action();
    return current && current->isBuiltIn;
}

void ActionEditorModel::edit(const std::function<void(Action&)>& change, bool anyAction)
{
    m_state.actionEdits().edit(m_id, [&](Action& target) {
        if (target.isBuiltIn && !anyAction)
            return;
        // The full copy has to be taken before the change runs, since it is what a shipped action
        // is restored from.
        const Action before = target;
        change(target);
        // A shipped action keeps everything but its switch, whatever the change tried.
        if (before.isBuiltIn) {
            // If a change sets both a new name and enabled = false on a shipped action, the name
            // returns to its old value and only enabled = false survives. Restoring the whole
            // action covers all fields without listing them.
            const bool enabled = target.enabled;
            target = before;
            target.enabled = enabled;
        }
    });
}

// --- the header ------------------------------------------------------------------------------

void ActionEditorModel::setKeyword(const QString& typed)
{
    // The length is checked on the cleaned keyword, not on the raw typing, so characters removed
    // by the cleaning do not count.
    const QString keyword = Action::sanitizedKeyword(typed);
    const std::optional<QString> tooLong = nameLength::problem(keyword, QStringLiteral("keyword"));
    const bool wasRefused = m_keywordProblem.has_value();
    m_keywordProblem = tooLong;
    if (!tooLong)
        edit([&](Action& a) { a.name = keyword; });
    // A refusal edits nothing, so no state signal would announce it. The signal is also needed
    // when a refusal ends: going from a too long keyword back to the stored one leaves the action
    // as it was, yet the warning must disappear.
    if (tooLong || wasRefused)
        Q_EMIT changed();
}

void ActionEditorModel::setDescription(const QString& description)
{
    edit([&](Action& a) { a.description = description; });
}

void ActionEditorModel::setEnabled(bool enabled)
{
    edit([&](Action& a) { a.enabled = enabled; }, true);
}

QString ActionEditorModel::hint() const
{
    const auto current = action();
    const QString keyword = current && !current->name.isEmpty() ? current->name : QStringLiteral("keyword");
    return QStringLiteral("Run it from the search bar as  $1 | ") + keyword;
}

QStringList ActionEditorModel::keywordWarnings() const
{
    const auto current = action();
    if (!current)
        return {};
    // The refused text was never stored, so this comes before the checks below, which look only at
    // the stored keyword.
    if (m_keywordProblem)
        return {*m_keywordProblem};
    if (current->name.isEmpty())
        return {QStringLiteral("Without a keyword this action cannot be run from the search bar or named by a trigger.")};
    // The first other action with the same keyword decides the message. A user action that meets a
    // shipped one is told it replaces it; any other pairing gets the topmost-wins message.
    for (const Action& other : m_state.actions()) {
        if (other.id == current->id || other.name != current->name)
            continue;
        if (other.isBuiltIn && !current->isBuiltIn)
            return {QStringLiteral("This replaces the standard library's %1 everywhere — in triggers and in the "
                                   "search bar.")
                        .arg(text::quotedName(current->name))};
        return {QStringLiteral("Another action uses the keyword %1. Whatever names it will always get the topmost "
                               "one.")
                    .arg(text::quotedName(current->name))};
    }
    return {};
}

QString ActionEditorModel::folderLabel() const
{
    const auto current = action();
    const QString shown = current ? folderPath::displayed(current->folder) : QString();
    // An empty path reads "Top Level" for a user action but stays blank for a shipped one.
    return shown.isEmpty() && !isBuiltIn() ? QStringLiteral("Top Level") : shown;
}

QStringList ActionEditorModel::folderChoices() const
{
    return m_state.library().writableActionFolderPaths();
}

void ActionEditorModel::moveToFolder(const QString& folder)
{
    if (isBuiltIn())
        return;
    m_state.actionEdits().reshape([&](std::vector<Action>& actions, QStringList&) { actionLibrary::move(m_id, folder, actions); });
}

void ActionEditorModel::moveToNewFolder()
{
    const auto current = action();
    if (!current || current->isBuiltIn)
        return;
    // The new folder is created under the parent of the action's folder, making it a sibling. The
    // returned path must be used for the move, because the name may have been numbered to avoid a
    // clash.
    const QString path = m_state.actionEdits().reshape([&](std::vector<Action>& actions, QStringList& folders) {
        return actionLibrary::addFolder(QStringLiteral("New Folder"), folderPath::parent(current->folder), actions,
                                        folders);
    });
    moveToFolder(path);
}

// --- what it does ------------------------------------------------------------------------------

void ActionEditorModel::setKind(ActionKind kind)
{
    if (!actionKindFields::isOffered(kind))
        return;
    // The action's present kind is checked as well as the requested one, so an action of a kind
    // that is not offered keeps it. Fields belonging to the previous kind are left alone, and
    // switching back finds them again.
    edit([&](Action& a) {
        if (actionKindFields::isOffered(a.kind))
            a.kind = kind;
    });
}

// Writes the value exactly as given. The cleaning and length limit for keywords exist only in
// setKeyword.
void ActionEditorModel::setText(QString Action::*field, const QString& value)
{
    edit([&](Action& a) { a.*field = value; });
}

void ActionEditorModel::setFlag(bool Action::*field, bool value)
{
    // The switch needs the path that admits shipped actions; the plain edit below would silently
    // ignore it for them.
    if (field == &Action::enabled) {
        setEnabled(value);
        return;
    }
    edit([&](Action& a) { a.*field = value; });
}

void ActionEditorModel::setScriptOutput(ScriptOutput output)
{
    edit([&](Action& a) { a.scriptOutput = output; });
}

std::map<QString, QString> ActionEditorModel::variables() const
{
    const QMap<QString, QString> map = m_state.variableEdits().variableMap();
    // Both iterators must come from the same map, which is why it is held in a local first.
    return {map.keyValueBegin(), map.keyValueEnd()};
}

std::vector<ActionEditorModel::Line> ActionEditorModel::pipelineSummary() const
{
    const auto current = action();
    if (!current)
        return {};
    const pipeline::Review review = pipeline::review(current->pipeline, current->name, m_state.actions(), true);
    std::vector<Line> lines{{QStringLiteral("arrow.right.to.line"), QStringLiteral("Reads ") + review.reads}};
    // With a destination the text passes through; without one the result becomes a clipboard item.
    // An appending list named log gives "Adds the result to the end of @log and passes the text
    // through unchanged".
    if (const auto& destination = review.writes) {
        lines.push_back({destination->isList ? QStringLiteral("list.bullet") : QStringLiteral("curlybraces"),
                         (destination->appends ? QStringLiteral("Adds the result to the end of ")
                                               : QStringLiteral("Stores the result in "))
                             + (destination->isList ? u'@' : u'$') + destination->name
                             + QStringLiteral(" and passes the text through unchanged")});
    } else {
        lines.push_back({QStringLiteral("doc.on.clipboard"), QStringLiteral("The result becomes the new clipboard item")});
    }
    for (const QString& problem : review.problems)
        lines.push_back({QStringLiteral("exclamationmark.triangle"), problem, Tone::warning});
    for (const QString& warning : review.warnings)
        lines.push_back({QStringLiteral("exclamationmark.circle"), warning, Tone::warning});
    return lines;
}

// --- help ----------------------------------------------------------------------------------------

void ActionEditorModel::setEditingHelp(bool editing)
{
    // A shipped action is only ever read.
    const bool value = editing && !isBuiltIn();
    // The mode is not part of the state, so it is announced here, and only when it really changes.
    if (m_editingHelp == value)
        return;
    m_editingHelp = value;
    Q_EMIT changed();
}

void ActionEditorModel::setHelp(const QString& help)
{
    edit([&](Action& a) { a.help = help; });
}

QString ActionEditorModel::helpPlaceholder() const
{
    return isBuiltIn() ? QStringLiteral("No help was written for this one.")
                       : QStringLiteral("Nothing written yet. Write is where it goes.");
}

// --- used by ---------------------------------------------------------------------------------------

std::optional<ActionEditorModel::UsedBy> ActionEditorModel::usedBy() const
{
    const auto current = action();
    if (!current)
        return std::nullopt;
    UsedBy used;
    for (const Trigger& trigger : m_state.triggers()) {
        // Triggers refer to actions by keyword, not by id, so this list follows the stored keyword
        // when it is renamed.
        if (!trigger.actionNames.contains(current->name))
            continue;
        used.triggers.push_back(trigger.enabled ? Line{QStringLiteral("bolt.fill"), trigger.name, Tone::plain}
                                                : Line{QStringLiteral("bolt.slash"), trigger.name, Tone::secondary});
    }
    const std::optional<ShortcutBinding> binding = m_state.settings().binding(current->name);
    if (binding && binding->shortcut)
        used.shortcut = binding->shortcut->displayString() + QStringLiteral(" runs it ")
            + (binding->scope == ShortcutBinding::Scope::everywhere ? QStringLiteral("while any app is in front")
                                                                    : QStringLiteral("in the overlay"));
    // A binding without a chord still counts as a use: the value is returned with its shortcut
    // unset.
    if (used.triggers.empty() && !binding)
        return std::nullopt;
    return used;
}

void ActionEditorModel::showShortcuts() const
{
    // Calling an empty function would throw, so it is checked before being queued. The application
    // object is the context, which lets the queued call go ahead even if this model is deleted
    // first.
    if (!m_services.showShortcuts)
        return;
    // Switching tabs deletes the pane this editor lives in, so not while its button is handled.
    QMetaObject::invokeMethod(QCoreApplication::instance(), m_services.showShortcuts, Qt::QueuedConnection);
}

// --- the test ----------------------------------------------------------------------------------------

void ActionEditorModel::setSampleInput(const QString& sample)
{
    // Stops a loop when a view writes the same text back while handling testChanged.
    if (m_sampleInput == sample)
        return;
    m_sampleInput = sample;
    Q_EMIT testChanged();
}

void ActionEditorModel::useCurrentClipboard()
{
    std::optional<QString> text;
    if (m_services.pasteboard)
        text = m_services.pasteboard->text();
    m_sampleInput = text.value_or(QString());
    Q_EMIT testChanged();
}

ActionEditorModel::~ActionEditorModel() = default;

void ActionEditorModel::runTest()
{
    const auto current = action();
    if (!current)
        return;
    // The running state is announced before the run starts. Errors, warnings and formatting are
    // cleared at once, while the previous text and assignments stay until finishTest replaces
    // them.
    m_testing = true;
    m_testErrors.clear();
    m_testWarnings.clear();
    m_testFormatting.reset();
    Q_EMIT testChanged();

    // Copies taken now: edits made while it runs do not reach the run.
    m_testRun.start(
        this,
        [action = *current, sample = m_sampleInput, context = m_state.runs().context()] {
            // Works only on the captured copies, because members and the state belong to the main
            // thread.
            return RulesEngine::apply(action, sample, context);
        },
        [this](const RulesEngine::Outcome& outcome) { finishTest(outcome); });
}

void ActionEditorModel::stopTest()
{
    if (!m_testRun.isRunning())
        return;
    m_testRun.stop();
    // finishTest will not be called for a stopped run, so the flag has to be cleared here.
    m_testing = false;
    Q_EMIT testChanged();
}

void ActionEditorModel::finishTest(const RulesEngine::Outcome& outcome)
{
    // Everything is stored before the signal, so listeners see one complete outcome that is no
    // longer running.
    m_testResult = outcome.text;
    m_testFormatting = outcome.formatting;
    m_testErrors = outcome.errors;
    m_testWarnings = outcome.warnings;
    m_testAssignments = outcome.assignments;
    m_testing = false;
    Q_EMIT testChanged();
}

std::optional<QString> ActionEditorModel::formattingNote() const
{
    return formattingNote(m_testFormatting);
}

std::optional<QString> ActionEditorModel::formattingNote(const std::optional<Formatting>& formatting)
{
    if (!formatting)
        return std::nullopt;
    QStringList shapes;
    // The fixed list sets the order and ignores other types. Shapes of 120 bytes of RTF and 300 of
    // HTML read "120 bytes of public.rtf, 300 bytes of public.html"; with none of the three there
    // is no note.
    for (const QString& type : {QStringLiteral("public.rtfd"), QStringLiteral("public.rtf"), QStringLiteral("public.html")}) {
        const auto found = formatting->shapes.find(type);
        if (found != formatting->shapes.end())
            shapes.append(QString::number(found->second.size()) + QStringLiteral(" bytes of ") + type);
    }
    if (shapes.isEmpty())
        return std::nullopt;
    return QStringLiteral("The result is the text above with formatting beside it — ") + shapes.join(QStringLiteral(", "))
        + QStringLiteral(". Pasting into something that takes formatting gets that; anything else gets the text.");
}

std::vector<ActionEditorModel::Line> ActionEditorModel::assignmentLines() const
{
    std::vector<Line> lines;
    for (const pipeline::Assignment& assignment : m_testAssignments)
        lines.push_back(assignmentLine(assignment));
    return lines;
}

ActionEditorModel::Line ActionEditorModel::assignmentLine(const pipeline::Assignment& assignment)
{
    const pipeline::Destination& destination = assignment.destination;
    // Lists are marked @ and single values $: appending to the list log reads "@log would gain",
    // replacing the variable total reads "$total would become".
    return {destination.isList ? QStringLiteral("list.bullet") : QStringLiteral("curlybraces"),
            text::isolated((destination.isList ? u'@' : u'$') + destination.name)
                + (destination.appends ? QStringLiteral(" would gain ") : QStringLiteral(" would become "))
                + text::quotedName(assignment.value.text) + QStringLiteral(" — a test writes nothing.")};
}

} // namespace qb
