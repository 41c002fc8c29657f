#pragma once

#include "ui/preferences/actions/ActionEditorModel.h"

#include <QScrollArea>

#include <vector>

class QBoxLayout;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTextBrowser;
class QToolButton;
class QVBoxLayout;

namespace qb {

class CodeField;

/// The right-hand side of the Actions pane while one action is selected: a scrolling form that
/// edits that action in place — keyword, description, switch, folder, the fields of its kind, its
/// help — says what uses it, and tries it on a sample. A shipped action shows a banner and takes
/// nothing but its switch.
///
/// The pane makes a new editor for every action selected (the test's sample and outcome belong
/// to that one action) and lets it go when the selection changes; the editor finds its action by
/// id on every change, so moves and inserts elsewhere never point it at another one.
class ActionEditor : public QScrollArea {
    Q_OBJECT
public:
    /// Services left empty get the application's own: the Shortcuts tab of the preferences
    /// window; without a pasteboard "Use Current Clipboard" empties the sample.
    ActionEditor(AppState& state, const QUuid& actionId, ActionEditorModel::Services services = {},
                 QWidget* parent = nullptr);
    ~ActionEditor() override;

    [[nodiscard]] ActionEditorModel& model() const { return *m_model; }
    [[nodiscard]] const QUuid& actionId() const { return m_model->id(); }

Q_SIGNALS:
    /// "Duplicate to Edit" on a shipped action: the pane makes the copy and selects it.
    void duplicateRequested(const QUuid& actionId);

protected:
    /// Closing the window hides the editor without letting it go: its test stops with it.
    void hideEvent(QHideEvent* event) override;
    /// Stacks the header's switch and folder button when the header is too narrow for both.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct BodyRows;

    void build();
    QWidget* buildHeader(QWidget* parent);
    QGroupBox* buildHelp(QWidget* parent);
    QGroupBox* buildTest(QWidget* parent);
    void refresh();
    void refreshHeader(const Action& action);
    void refreshBody(const Action& action);
    void rebuildBody(const Action& action);
    void refreshHelp(const Action& action);
    void refreshUsedBy();
    void refreshTest();
    void keywordEdited(const QString& typed);
    void fillFolderMenu();

    ActionEditorModel* m_model;
    QWidget* m_content = nullptr;

    QWidget* m_banner = nullptr;
    QLineEdit* m_keyword = nullptr;
    QLineEdit* m_description = nullptr;
    QLabel* m_hint = nullptr;
    QCheckBox* m_enabled = nullptr;
    QToolButton* m_folderMenu = nullptr;
    QWidget* m_header = nullptr;
    QBoxLayout* m_switchRow = nullptr;
    QWidget* m_libraryFolder = nullptr;
    QLabel* m_folderLabel = nullptr;
    QWidget* m_keywordWarnings = nullptr;
    QStringList m_shownKeywordWarnings;
    bool m_typingKeyword = false;

    QGroupBox* m_bodyBox = nullptr;
    QWidget* m_body = nullptr;
    std::unique_ptr<BodyRows> m_rows;

    QGroupBox* m_helpBox = nullptr;
    QWidget* m_helpModes = nullptr;
    QButtonGroup* m_helpMode = nullptr;
    QStackedWidget* m_helpPages = nullptr;
    CodeField* m_helpField = nullptr;
    QTextBrowser* m_helpView = nullptr;
    QLabel* m_helpPlaceholder = nullptr;

    QGroupBox* m_usedByBox = nullptr;
    QWidget* m_usedBy = nullptr;
    std::optional<ActionEditorModel::UsedBy> m_shownUsedBy;

    CodeField* m_sample = nullptr;
    QPushButton* m_runTest = nullptr;
    QProgressBar* m_progress = nullptr;
    QWidget* m_resultBlock = nullptr;
    QPlainTextEdit* m_result = nullptr;
    QWidget* m_testLines = nullptr;
};

} // namespace qb
