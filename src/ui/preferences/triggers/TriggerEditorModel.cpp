/*
 * Edits a single trigger, found by id, and runs its test. The trigger is not kept here: reads look
 * it up in the state's library and writes go through `triggerEdits()`, so `changed`, relayed from
 * the state's signals, tells a listener to read again. What the model does hold is the last name
 * refusal and the test: the sample, the verdict, the result and its messages. `runTest` gives
 * copies of what it needs to a background run and a second callback stores the outcome, so those
 * fields are written on the main thread.
 */
#include "ui/preferences/triggers/TriggerEditorModel.h"

#include "engine/EngineError.h"
#include "engine/Regex.h"
#include "engine/RegexEngine.h"
#include "engine/RulesEngine.h"
#include "models/NameLength.h"
#include "models/TriggerLibrary.h"
#include "platform/Pasteboard.h"
#include "store/AppState.h"
#include "ui/preferences/OutlinePaneModel.h"
#include "util/EmbeddedName.h"

namespace qb {

TriggerEditorModel::TriggerEditorModel(AppState& state, const QUuid& id, QObject* parent)
    : QObject(parent)
    , m_state(state)
    , m_id(id)
{
    // All four signals matter to the editor: action notes look keywords up among the actions,
    // pattern checks expand the variables, and the folder menu lists the folders.
    for (auto signal : {&AppState::triggersChanged, &AppState::triggerFoldersChanged, &AppState::actionsChanged,
                        &AppState::variablesChanged})
        connect(&state, signal, this, &TriggerEditorModel::changed);
}

std::optional<Trigger> TriggerEditorModel::trigger() const
{
    return m_state.library().trigger(m_id);
}

void TriggerEditorModel::edit(const std::function<void(Trigger&)>& change)
{
    m_state.triggerEdits().edit(m_id, change);
}

void TriggerEditorModel::setName(const QString& name)
{
    const std::optional<QString> tooLong = nameLength::problem(name, QStringLiteral("name"));
    const bool wasRefused = m_nameProblem.has_value();
    // Stored before the edit, so a listener woken by the edit reads the new verdict and not the
    // old one.
    m_nameProblem = tooLong;
    if (!tooLong)
        edit([&](Trigger& trigger) { trigger.name = name; });
    // A refused name leaves the trigger alone, so no state signal would announce the problem. The
    // first accepted name after a refusal needs the same push: going from "Mail" to an overlong
    // name and back to "Mail" clears the problem while the stored name stays as it was.
    if (tooLong || wasRefused)
        Q_EMIT changed();
}

void TriggerEditorModel::setEnabled(bool enabled)
{
    edit([&](Trigger& trigger) { trigger.enabled = enabled; });
}

void TriggerEditorModel::setStopsEvaluation(bool stops)
{
    edit([&](Trigger& trigger) { trigger.stopsEvaluation = stops; });
}

QString TriggerEditorModel::folderLabel() const
{
    const auto current = trigger();
    if (!current || folderPath::components(current->folder).isEmpty())
        return QStringLiteral("Top Level");
    return OutlinePaneModel::displayPath(current->folder);
}

QStringList TriggerEditorModel::folderChoices() const
{
    return m_state.library().allTriggerFolderPaths();
}

void TriggerEditorModel::moveToFolder(const QString& folder)
{
    // Checked first, so a trigger that is gone does not start a reshape of the lists.
    if (!trigger())
        return;
    m_state.triggerEdits().reshape(
        [&](std::vector<Trigger>& triggers, QStringList&) { triggerLibrary::move(m_id, folder, triggers); });
}

void TriggerEditorModel::moveToNewFolder()
{
    const auto current = trigger();
    if (!current)
        return;
    // The new folder goes into the parent of the trigger's folder: a trigger in Mail, itself
    // inside Work, gets a folder inside Work, next to Mail. The trigger is filed by a second edit
    // under the path `addFolder` returns, so the folder has to be made first.
    const QString path = m_state.triggerEdits().reshape([&](std::vector<Trigger>& triggers, QStringList& folders) {
        return triggerLibrary::addFolder(QStringLiteral("New Folder"), folderPath::parent(current->folder), triggers,
                                         folders);
    });
    moveToFolder(path);
}

QString TriggerEditorModel::label(MatchMode mode)
{
    return mode == MatchMode::all ? QStringLiteral("All conditions match") : QStringLiteral("Any condition matches");
}

QString TriggerEditorModel::label(ConditionKind kind)
{
    // Without a default case the compiler can warn about a kind that has no label; the return
    // below only serves values outside the enumeration.
    switch (kind) {
    case ConditionKind::regexMatch: return QStringLiteral("Matches regex");
    case ConditionKind::regexNotMatch: return QStringLiteral("Does not match regex");
    case ConditionKind::script: return QStringLiteral("Script succeeds (exit 0)");
    }
    return {};
}

QString TriggerEditorModel::placeholder(ConditionKind kind)
{
    return kind == ConditionKind::script ? QStringLiteral("#!/bin/sh — exit 0 to match. $1 is the clipboard item.")
                                         : QStringLiteral("regex");
}

int TriggerEditorModel::minimumHeight(ConditionKind kind)
{
    return kind == ConditionKind::script ? 70 : 28;
}

void TriggerEditorModel::setMatchMode(MatchMode mode)
{
    edit([&](Trigger& trigger) { trigger.matchMode = mode; });
}

void TriggerEditorModel::addCondition()
{
    edit([](Trigger& trigger) {
        // The fresh id is what later calls use to find this condition. Its empty source gets no
        // message from `patternProblem`, so a new row starts without an error.
        trigger.conditions.push_back(
            TriggerCondition{.id = QUuid::createUuid(), .kind = ConditionKind::regexMatch, .source = {}});
    });
}

void TriggerEditorModel::removeCondition(const QUuid& conditionId)
{
    edit([&](Trigger& trigger) {
        std::erase_if(trigger.conditions, [&](const TriggerCondition& c) { return c.id == conditionId; });
        // Looked at after the erase, so an unknown id leaves a trigger with conditions as it was.
        // Adding a condition later does not switch the trigger on again.
        if (trigger.conditions.empty())
            trigger.enabled = false;
    });
}

void TriggerEditorModel::setConditionKind(const QUuid& conditionId, ConditionKind kind)
{
    // The source text stays, so switching from regex to script and back loses nothing that was
    // typed.
    edit([&](Trigger& trigger) {
        for (TriggerCondition& condition : trigger.conditions)
            if (condition.id == conditionId)
                condition.kind = kind;
    });
}

void TriggerEditorModel::setConditionSource(const QUuid& conditionId, const QString& source)
{
    edit([&](Trigger& trigger) {
        for (TriggerCondition& condition : trigger.conditions)
            if (condition.id == conditionId)
                condition.source = source;
    });
}

std::optional<QString> TriggerEditorModel::patternProblem(const TriggerCondition& condition, const VariableMap& variables)
{
    if (condition.kind == ConditionKind::script || condition.source.isEmpty())
        return std::nullopt;
    QString reason;
    if (Regex::compile(RegexEngine::expandVariables(condition.source, variables), &reason))
        return std::nullopt;
    // The message quotes the pattern as typed, not as expanded.
    return EngineError::invalidPattern(condition.source, reason).errorDescription();
}

std::optional<QString> TriggerEditorModel::patternProblem(const TriggerCondition& condition) const
{
    return patternProblem(condition, displayVariables());
}

VariableMap TriggerEditorModel::displayVariables() const
{
    // `runTest` does not use this map: its variables come from the run context.
    const QMap<QString, QString> map = m_state.variableEdits().variableMap();
    return VariableMap(map.toStdMap());
}

void TriggerEditorModel::setActionName(int position, const QString& keyword)
{
    edit([&](Trigger& trigger) {
        // Positions come from the caller, so they are checked inside the edit, against the list as
        // it is then; one out of range changes nothing.
        if (position >= 0 && position < trigger.actionNames.size())
            trigger.actionNames[position] = keyword;
    });
}

void TriggerEditorModel::moveAction(int position, int step)
{
    edit([&](Trigger& trigger) {
        // Both ends must lie in the list. With three actions, position 1 and step 1 swap the last
        // two, while position 0 with step -1 gives -1 and position 2 with step 1 gives 3, and both
        // are ignored.
        const int other = position + step;
        if (position >= 0 && other >= 0 && position < trigger.actionNames.size() && other < trigger.actionNames.size())
            trigger.actionNames.swapItemsAt(position, other);
    });
}

void TriggerEditorModel::removeAction(int position)
{
    edit([&](Trigger& trigger) {
        if (position >= 0 && position < trigger.actionNames.size())
            trigger.actionNames.removeAt(position);
    });
}

void TriggerEditorModel::addAction()
{
    // `front()` below needs a list that is not empty.
    if (!canAddAction())
        return;
    const QString keyword = m_state.actions().front().name;
    edit([&](Trigger& trigger) { trigger.actionNames.append(keyword); });
}

bool TriggerEditorModel::canAddAction() const
{
    return !m_state.actions().empty();
}

TriggerEditorModel::ActionNote TriggerEditorModel::actionNote(const QString& keyword) const
{
    // Triggers refer to actions by keyword only, so the lookup can find none; the `true` below
    // then marks the note as missing.
    if (const Action* action = Action::named(m_state.actions(), keyword))
        return {action->summary(), false};
    return {QStringLiteral("No action is called %1. It will be skipped.").arg(text::quotedName(keyword)), true};
}

void TriggerEditorModel::setSampleInput(const QString& sample)
{
    // Setting the same text again stays silent, so a field that echoes its content back causes no
    // further refresh. A new sample leaves the last test's result in place.
    if (m_sampleInput == sample)
        return;
    m_sampleInput = sample;
    Q_EMIT changed();
}

void TriggerEditorModel::useCurrentClipboard(const Pasteboard& pasteboard)
{
    setSampleInput(pasteboard.text().value_or(QString()));
}

void TriggerEditorModel::runTest()
{
    const auto current = trigger();
    if (!current)
        return;
    m_testing = true;
    // Only the messages are cleared here; the last verdict and result stay readable until the new
    // run finishes.
    m_testErrors.clear();
    m_testWarnings.clear();
    Q_EMIT changed();

    struct Finished {
        std::optional<bool> fires;
        RulesEngine::Outcome outcome;
    };
    // The first callback gets the trigger, context and sample by value, so edits made during the
    // run cannot reach it, and it hands back a `Finished` without touching members.
    m_testRun.start(
        this,
        [trigger = *current, context = m_state.runs().context(), sample = m_sampleInput] {
            Finished finished;
            try {
                const bool fires = RulesEngine::evaluateConditions(trigger, sample, context.variableMap());
                // A trigger without conditions has no verdict, which is kept apart from a verdict
                // of false.
                finished.fires = trigger.conditions.empty() ? std::nullopt : std::optional(fires);
                // Called whatever the verdict, so a test also yields an outcome when the
                // conditions do not match.
                finished.outcome = RulesEngine::apply(trigger, sample, std::nullopt, context);
            } catch (const std::exception& error) {
                // The sample comes back unchanged beside the error. If `apply` threw, `fires`
                // already holds its verdict; if the conditions threw, it is still empty.
                finished.outcome.text = sample;
                finished.outcome.errors.append(EngineError::messageOf(error));
            }
            return finished;
        },
        [this](const Finished& finished) {
            // All fields, `m_testing` included, are set before the signals, so listeners never see
            // a half-stored outcome.
            m_testFires = finished.fires;
            m_testResult = finished.outcome.text;
            m_testErrors = finished.outcome.errors;
            m_testWarnings = finished.outcome.warnings;
            m_testing = false;
            Q_EMIT changed();
            Q_EMIT testFinished();
        });
}

void TriggerEditorModel::stopTest()
{
    if (!m_testRun.isRunning())
        return;
    m_testRun.stop();
    // The stopped run's callback does not come to clear the flag, so it is cleared here.
    m_testing = false;
    Q_EMIT changed();
}

} // namespace qb
