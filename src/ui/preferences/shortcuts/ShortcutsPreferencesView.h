/*
 * Declares the widget that shows the Shortcuts pane and keeps pointers to those of its parts that
 * change after it is built. Command rows are held by command, since their set is fixed, and
 * binding rows as an ordered list of ids, which refresh compares with the settings to decide
 * whether the widgets can stay.
 */
#pragma once

#include "ui/preferences/shortcuts/ShortcutsPaneModel.h"

#include <QUuid>
#include <QWidget>

#include <map>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace qb {

class ShortcutRecorder;

/// The Shortcuts pane: the overlay commands' chords, the user's bindings and the fixed keys.
class ShortcutsPreferencesView : public QWidget {
    Q_OBJECT
public:
    /// `refusedChords`, the global chords the desktop refused, may be null.
    ShortcutsPreferencesView(AppState& state, std::function<void()> showGeneral,
                             RefusedChords* refusedChords = nullptr, QWidget* parent = nullptr);

    [[nodiscard]] ShortcutsPaneModel& model() const { return *m_model; }

    /// The widgets of one command's row.
    struct CommandRow {
        ShortcutRecorder* recorder = nullptr;
        // Hidden, with its space kept, while the model says there is nothing to revert.
        QPushButton* revert = nullptr;
    };
    /// The widgets of one binding's row.
    struct BindingRow {
        // The parent of the row's other widgets; deleting it deletes them all.
        QWidget* frame = nullptr;
        ShortcutRecorder* recorder = nullptr;
        QComboBox* scope = nullptr;
        QComboBox* kind = nullptr;
        // Shown for a binding that runs an action; otherwise command takes its place.
        QToolButton* action = nullptr;
        QLineEdit* command = nullptr;
        QPushButton* remove = nullptr;
        QLabel* note = nullptr;
    };
    [[nodiscard]] const std::map<OverlayCommand, CommandRow>& commandRows() const { return m_commandRows; }
    // The pointers hold only until the bindings are next rebuilt.
    [[nodiscard]] const std::vector<std::pair<QUuid, BindingRow>>& bindingRows() const { return m_bindingRows; }
    [[nodiscard]] QLabel* noneYet() const { return m_noneYet; }
    [[nodiscard]] QToolButton* addButton() const { return m_add; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void build();
    void refresh();
    void rebuildBindings();
    BindingRow makeBindingRow(const ShortcutBinding& binding);
    void refreshBindingRow(BindingRow& row, const ShortcutBinding& binding);

    ShortcutsPaneModel* m_model;
    std::map<OverlayCommand, CommandRow> m_commandRows;
    std::vector<std::pair<QUuid, BindingRow>> m_bindingRows;
    QVBoxLayout* m_bindingColumn = nullptr;
    QLabel* m_noneYet = nullptr;
    QToolButton* m_add = nullptr;
    QLabel* m_overlayChord = nullptr;
};

} // namespace qb
