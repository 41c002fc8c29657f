/*
 * Declares a widget that pairs an AdvancedPaneModel with the controls that show it. The model
 * pointer is the only one without a default value, so the constructor has to set it, while the
 * control pointers start out null.
 */
#pragma once

#include "ui/preferences/advanced/AdvancedPaneModel.h"

#include <QWidget>

// Forward declarations are enough because the class holds only pointers to these types; code that
// uses the controls includes their headers.
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace qb {

namespace paneKit {
class GroupedForm;
}
class VerbatimLabel;

/// The Advanced pane: the local API's switch, port and status, the API key, ready-made commands
/// and what the API will and will not do.
class AdvancedPreferencesView : public QWidget {
    Q_OBJECT
public:
    AdvancedPreferencesView(AppState& state, AdvancedPaneModel::Services services, QWidget* parent = nullptr);

    // Dereferences without a check, so m_model has to be set before anyone can call this.
    [[nodiscard]] AdvancedPaneModel& model() const { return *m_model; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void build();
    void refresh();

    // Indeterminate until the constructor sets it.
    AdvancedPaneModel* m_model;
    paneKit::GroupedForm* m_form = nullptr;
    QCheckBox* m_enabled = nullptr;
    QWidget* m_portRow = nullptr;
    QLineEdit* m_port = nullptr;
    QPushButton* m_apply = nullptr;
    QLabel* m_portError = nullptr;
    QWidget* m_statusRow = nullptr;
    QLabel* m_statusIcon = nullptr;
    QLabel* m_statusText = nullptr;
    QPushButton* m_openDocs = nullptr;
    QWidget* m_keyRow = nullptr;
    VerbatimLabel* m_key = nullptr;
    QPushButton* m_reveal = nullptr;
    QPushButton* m_copyKey = nullptr;
    QLabel* m_noKey = nullptr;
    QPushButton* m_generate = nullptr;
    QPushButton* m_revoke = nullptr;
    QWidget* m_tryIt = nullptr;
    QLabel* m_tryItCaption = nullptr;
    VerbatimLabel* m_curl = nullptr;
    VerbatimLabel* m_mcp = nullptr;
    QLabel* m_assistantsCaption = nullptr;
};

} // namespace qb
