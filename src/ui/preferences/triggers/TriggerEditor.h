#pragma once

#include "ui/preferences/triggers/TriggerEditorModel.h"

#include <QScrollArea>

#include <vector>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QToolButton;
class QVBoxLayout;

namespace qb {

class ActionPicker;
class CodeField;

/// The editor of one trigger, beside the Triggers pane's outline: the name and switches, the
/// folder menu, the conditions with their pattern check, the actions in order, and the test.
class TriggerEditor : public QScrollArea {
    Q_OBJECT
public:
    /// `pasteboard` is where "Use Current Clipboard" reads; without one the button is off.
    TriggerEditor(AppState& state, const QUuid& id, const Pasteboard* pasteboard, QWidget* parent = nullptr);

    [[nodiscard]] TriggerEditorModel& model() const { return *m_model; }
    [[nodiscard]] QLineEdit* nameField() const { return m_name; }
    [[nodiscard]] QCheckBox* enabledBox() const { return m_enabled; }
    [[nodiscard]] QToolButton* folderButton() const { return m_folder; }
    [[nodiscard]] CodeField* sampleField() const { return m_sample; }
    [[nodiscard]] QPushButton* runButton() const { return m_run; }
    [[nodiscard]] QLabel* verdict() const { return m_verdict; }
    /// The texts shown in the editor's orange and red labels, top to bottom.
    [[nodiscard]] QStringList problems() const;

protected:
    /// Closing the window hides the editor without letting it go: its test stops with it.
    void hideEvent(QHideEvent* event) override;

private:
    struct ConditionRow {
        QUuid id;
        QComboBox* kind;
        CodeField* field;
        QLabel* problem;
    };
    struct ActionRow {
        ActionPicker* picker;
        QToolButton* up;
        QToolButton* down;
        QLabel* note;
    };

    void refresh();
    void refreshHeader(const Trigger& trigger);
    void refreshConditions(const Trigger& trigger);
    void refreshActions(const Trigger& trigger);
    void refreshTest();
    QWidget* conditionBox(const TriggerCondition& condition, int position, ConditionRow& row);
    QWidget* actionBox(int position, const QString& keyword, ActionRow& row);

    TriggerEditorModel* m_model;
    const Pasteboard* m_pasteboard;
    QLineEdit* m_name;
    QLabel* m_nameProblem;
    QCheckBox* m_enabled;
    QCheckBox* m_stops;
    QToolButton* m_folder;
    QButtonGroup* m_mode;
    std::vector<QRadioButton*> m_modeButtons;
    QLabel* m_noConditions;
    QVBoxLayout* m_conditionList;
    std::vector<ConditionRow> m_conditions;
    QLabel* m_noActions;
    QVBoxLayout* m_actionList;
    std::vector<ActionRow> m_actions;
    QPushButton* m_addAction;
    QLabel* m_noActionsAtAll;
    CodeField* m_sample;
    QPushButton* m_run;
    QPushButton* m_useClipboard;
    QProgressBar* m_progress;
    QLabel* m_verdict;
    QLabel* m_resultCaption;
    QLabel* m_result;
    QVBoxLayout* m_outcomeLines;
};

} // namespace qb
