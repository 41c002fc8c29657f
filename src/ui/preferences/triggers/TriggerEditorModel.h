#pragma once

#include "engine/VariableMap.h"
#include "models/Trigger.h"
#include "ui/preferences/EditorTestRun.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <functional>
#include <optional>

namespace qb {

class AppState;
class Pasteboard;

/// The trigger editor without its widgets: every control writes straight into the trigger with
/// its id in the state's list, and the test runs a copy of it on a sample in the background.
/// The test's fields live and die with the editor. Main thread only.
class TriggerEditorModel : public QObject {
    Q_OBJECT
public:
    /// What the line under an action row says.
    struct ActionNote {
        QString text;
        /// No action has the keyword: an orange warning instead of the summary.
        bool missing = false;
        bool operator==(const ActionNote&) const = default;
    };

    TriggerEditorModel(AppState& state, const QUuid& id, QObject* parent = nullptr);

    [[nodiscard]] AppState& state() const { return m_state; }
    [[nodiscard]] const QUuid& id() const { return m_id; }
    /// The trigger as the state holds it now; nothing once it is gone.
    [[nodiscard]] std::optional<Trigger> trigger() const;
    /// Applies the change to the trigger in the state's list; nothing once it is gone.
    void edit(const std::function<void(Trigger&)>& change);

    // --- the header ---
    /// Refuses a name longer than a name can be, keeping the one before; `nameProblem` says why.
    void setName(const QString& name);
    /// Why the name last typed was refused; nothing when it was taken.
    [[nodiscard]] const std::optional<QString>& nameProblem() const { return m_nameProblem; }
    void setEnabled(bool enabled);
    void setStopsEvaluation(bool stops);
    /// "Top Level", or the folder's names joined by " ▸ ".
    [[nodiscard]] QString folderLabel() const;
    /// The folders the menu offers, in tree order.
    [[nodiscard]] QStringList folderChoices() const;
    /// Files the trigger in the folder (the empty path is the top level).
    void moveToFolder(const QString& folder);
    /// Makes "New Folder" beside the trigger's folder and files the trigger in it.
    void moveToNewFolder();

    // --- the conditions ---
    [[nodiscard]] static QString label(MatchMode mode);
    [[nodiscard]] static QString label(ConditionKind kind);
    [[nodiscard]] static QString placeholder(ConditionKind kind);
    [[nodiscard]] static int minimumHeight(ConditionKind kind);
    void setMatchMode(MatchMode mode);
    void addCondition();
    /// Removing the last condition switches the trigger off.
    void removeCondition(const QUuid& conditionId);
    void setConditionKind(const QUuid& conditionId, ConditionKind kind);
    void setConditionSource(const QUuid& conditionId, const QString& source);
    /// The message under a pattern that does not compile once its `${name}`s are expanded.
    [[nodiscard]] static std::optional<QString> patternProblem(const TriggerCondition& condition,
                                                               const VariableMap& variables);
    [[nodiscard]] std::optional<QString> patternProblem(const TriggerCondition& condition) const;
    /// The variables by name as the editor checks patterns with them, secrets masked.
    [[nodiscard]] VariableMap displayVariables() const;

    // --- the actions ---
    void setActionName(int position, const QString& keyword);
    void moveAction(int position, int step);
    void removeAction(int position);
    /// Appends the first action's keyword; nothing while there is no action.
    void addAction();
    [[nodiscard]] bool canAddAction() const;
    [[nodiscard]] ActionNote actionNote(const QString& keyword) const;

    // --- the test ---
    [[nodiscard]] const QString& sampleInput() const { return m_sampleInput; }
    void setSampleInput(const QString& sample);
    /// The clipboard's text, or empty when it holds none.
    void useCurrentClipboard(const Pasteboard& pasteboard);
    /// Runs a copy of the trigger on the sample in the background; the result comes back on
    /// the main thread, and is dropped when the editor is gone by then. A run still under way
    /// is stopped first: only the newest run's outcome is shown.
    void runTest();
    /// Stops the run under way, if any: its outcome is dropped and the test is idle again.
    void stopTest();
    [[nodiscard]] bool testing() const { return m_testing; }
    [[nodiscard]] const QString& testResult() const { return m_testResult; }
    [[nodiscard]] const std::optional<bool>& testFires() const { return m_testFires; }
    [[nodiscard]] const QStringList& testErrors() const { return m_testErrors; }
    [[nodiscard]] const QStringList& testWarnings() const { return m_testWarnings; }

Q_SIGNALS:
    /// The trigger, the state it reads or the test changed.
    void changed();
    /// A test run finished.
    void testFinished();

private:
    AppState& m_state;
    QUuid m_id;
    std::optional<QString> m_nameProblem;
    QString m_sampleInput;
    QString m_testResult;
    std::optional<bool> m_testFires;
    QStringList m_testErrors;
    QStringList m_testWarnings;
    bool m_testing = false;
    /// Declared last: the run is stopped before the rest of the editor goes.
    EditorTestRun m_testRun;
};

} // namespace qb
