#pragma once

#include "ui/preferences/general/GeneralPaneModel.h"

#include <QWidget>

#include <utility>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QMenu;
class QVBoxLayout;
class QProgressBar;
class QPushButton;

namespace qb {

class ShortcutRecorder;
namespace paneKit {
class GroupedForm;
class WarningRow;
}

/// The General pane: the application-wide settings as a grouped form bound to its model.
class GeneralPreferencesView : public QWidget {
    Q_OBJECT
public:
    GeneralPreferencesView(AppState& state, GeneralPaneModel::Services services, QWidget* parent = nullptr);

    [[nodiscard]] GeneralPaneModel& model() const { return *m_model; }
    /// The file dialog of "Choose…": desktop files in the applications folders, several at once.
    [[nodiscard]] static QStringList askForDesktopFiles(QWidget* parent);
    /// The menu of "Exclude an App…", filled each time it opens.
    [[nodiscard]] QMenu* excludeMenu() const { return m_excludeMenu; }
    /// One row per excluded application, in stored order.
    [[nodiscard]] const std::vector<QWidget*>& excludedRows() const { return m_excludedRows; }
    [[nodiscard]] QWidget* reviewNotice() const { return m_review; }
    [[nodiscard]] QWidget* pinsRow() const { return m_pinsRow; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void build();
    /// Puts what the model says into the controls, without writing anything back.
    void refresh();
    void buildHistory();
    void buildExcludedApps();
    void refreshExcludedApps();
    void fillExcludeMenu();

    GeneralPaneModel* m_model = nullptr;
    paneKit::GroupedForm* m_form = nullptr;
    QWidget* m_warningSection = nullptr;
    QLabel* m_warningText = nullptr;
    QLabel* m_backupCaption = nullptr;
    QPushButton* m_revealCopy = nullptr;
    QCheckBox* m_launchAtLogin = nullptr;
    ShortcutRecorder* m_overlayRecorder = nullptr;
    ShortcutRecorder* m_collectRecorder = nullptr;
    QCheckBox* m_automaticallyPaste = nullptr;
    QCheckBox* m_showHints = nullptr;
    QCheckBox* m_sticky = nullptr;
    QLabel* m_position = nullptr;
    QPushButton* m_centreAgain = nullptr;
    QCheckBox* m_appendOnDoubleCopy = nullptr;
    paneKit::WarningRow* m_doubleCopyTrouble = nullptr;
    QCheckBox* m_showIcon = nullptr;
    QLabel* m_itemSummary = nullptr;
    QPushButton* m_export = nullptr;
    QComboBox* m_unlockWindow = nullptr;
    QWidget* m_unlockedRow = nullptr;
    QWidget* m_review = nullptr;
    QLabel* m_reviewText = nullptr;
    QLabel* m_reviewCaption = nullptr;
    std::vector<std::pair<EntryKind, QComboBox*>> m_retention;
    QLabel* m_storedCount = nullptr;
    QWidget* m_pinsRow = nullptr;
    QLabel* m_pinnedCount = nullptr;
    QLabel* m_importSummary = nullptr;
    QLabel* m_noneExcluded = nullptr;
    QVBoxLayout* m_excludedColumn = nullptr;
    std::vector<QWidget*> m_excludedRows;
    std::vector<ExcludedApp> m_excludedShown;
    QMenu* m_excludeMenu = nullptr;
    QCheckBox* m_checkAutomatically = nullptr;
    QPushButton* m_checkNow = nullptr;
    QProgressBar* m_checking = nullptr;
    QLabel* m_updateStatus = nullptr;
};

} // namespace qb
