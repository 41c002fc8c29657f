#pragma once

#include "ui/preferences/variables/VariablesPaneModel.h"

#include <QUuid>
#include <QWidget>

#include <functional>
#include <vector>

class QAction;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QToolButton;
class QVBoxLayout;

namespace qb {

class VariablesTableModel;

/// The Variables pane: the state's variables in a table with their control bar, and the
/// selected variable's past values below.
class VariablesPreferencesView : public QWidget {
    Q_OBJECT
public:
    explicit VariablesPreferencesView(AppState& state, QWidget* parent = nullptr);

    [[nodiscard]] VariablesPaneModel& model() const { return *m_model; }
    [[nodiscard]] QTableView* table() const { return m_table; }
    [[nodiscard]] QToolButton* addButton() const { return m_add; }
    [[nodiscard]] QAction* addSecretItem() const { return m_addSecret; }
    [[nodiscard]] QPushButton* makeSecretButton() const { return m_makeSecret; }
    [[nodiscard]] QLabel* nameWarningLabel() const { return m_warningText; }
    [[nodiscard]] QLabel* countLabel() const { return m_count; }
    [[nodiscard]] QGroupBox* historyBox() const { return m_history; }
    /// The Name field of the row; null when there is no such row.
    [[nodiscard]] QLineEdit* nameField(int row) const;
    /// The Value cell of the row.
    [[nodiscard]] QWidget* valueCell(int row) const;

private:
    void build();
    void refresh();
    /// Builds the Name and Value cells of every row again, when rows came or went.
    void rebuildCells();
    /// The name prefixes' colours, for the rows as they are selected now.
    void colourPrefixes();
    void refreshCells();
    void rebuildHistory();
    [[nodiscard]] QWidget* makeValueCell(const Entry& variable);

    struct Cells {
        QUuid id;
        VariablesPaneModel::ValueKind kind;
        QLabel* prefix = nullptr;
        QLineEdit* name = nullptr;
        /// The plain value field; null for a secret or a list.
        QLineEdit* value = nullptr;
        QWidget* valueCell = nullptr;
    };

    VariablesPaneModel* m_model;
    VariablesTableModel* m_tableModel = nullptr;
    QTableView* m_table = nullptr;
    std::vector<Cells> m_cells;
    QToolButton* m_add = nullptr;
    QAction* m_addSecret = nullptr;
    QToolButton* m_remove = nullptr;
    QPushButton* m_makeSecret = nullptr;
    QLabel* m_vaultIcon = nullptr;
    QLabel* m_vaultText = nullptr;
    QPushButton* m_vaultButton = nullptr;
    QLabel* m_warningIcon = nullptr;
    QLabel* m_warningText = nullptr;
    QLabel* m_count = nullptr;
    QGroupBox* m_history = nullptr;
    QVBoxLayout* m_historyLayout = nullptr;
    /// What the history box shows now, so it is built again only when that changes.
    std::optional<Entry> m_historyOf;
};

} // namespace qb
