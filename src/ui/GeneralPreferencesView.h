/*
 * Declares the settings widget, which keeps pointers to its controls and to the model behind them.
 * Control types are only forward declared, so code that uses one has to include its header itself.
 */
#pragma once

#include "ui/GeneralPaneModel.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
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

    // Dereferences without a check, so the constructor must have set the model first. A const view
    // still gives out a model that can be changed.
    [[nodiscard]] GeneralPaneModel& model() const { return *m_model; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void build();
    /// Puts what the model says into the controls, without writing anything back.
    void refresh();

    // Has no initializer, unlike the pointers below, so each constructor has to set it.
    GeneralPaneModel* m_model;
    // From here on the pointers start as null and must be set before use. The class declares no
    // destructor to delete them.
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
    QCheckBox* m_checkAutomatically = nullptr;
    QPushButton* m_checkNow = nullptr;
    QProgressBar* m_checking = nullptr;
    QLabel* m_updateStatus = nullptr;
};

} // namespace qb
