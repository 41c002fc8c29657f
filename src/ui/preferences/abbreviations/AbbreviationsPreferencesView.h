#pragma once

#include "ui/preferences/abbreviations/AbbreviationsPaneModel.h"

#include <QWidget>

#include <optional>
#include <utility>
#include <vector>

class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableView;
class QTimer;
class QToolButton;
class QVBoxLayout;

namespace qb {

class AbbreviationCells;
class AbbreviationsTableModel;
class CodeField;

namespace paneKit {
class WarningRow;
}

/// The Abbreviations tab: the table of abbreviations, the control bar with its warning and
/// count, the selected one's expansion with its notes, summary and preview, and the watcher's
/// trouble above it all. The table's cells are drawn by its delegate and only the cell being
/// edited has a widget, so a list of any length costs its rows, not three widgets each. Tab
/// leaves the table, also from a cell being edited.
class AbbreviationsPreferencesView : public QWidget {
    Q_OBJECT
public:
    /// `watcher` may be null.
    AbbreviationsPreferencesView(AppState& state, AbbreviationWatcherControl* watcher, QWidget* parent = nullptr);
    /// Writes a Typed text still being edited.
    ~AbbreviationsPreferencesView() override;

    [[nodiscard]] AbbreviationsPaneModel& model() const { return *m_model; }
    [[nodiscard]] QTableView* table() const { return m_table; }
    /// The row's Typed cell, opened for editing; null when there is no such row.
    [[nodiscard]] QLineEdit* typedField(int row);
    [[nodiscard]] QToolButton* addButton() const { return m_add; }
    [[nodiscard]] QToolButton* removeButton() const { return m_remove; }
    [[nodiscard]] QLabel* countLabel() const { return m_count; }
    [[nodiscard]] QLabel* duplicateLabel() const { return m_duplicate; }
    [[nodiscard]] paneKit::WarningRow* banner() const { return m_banner; }
    [[nodiscard]] QGroupBox* detail() const { return m_detail; }
    [[nodiscard]] CodeField* expansionField() const { return m_expansion; }
    [[nodiscard]] QPushButton* runButton() const { return m_run; }
    /// The preview's text or problem, as shown.
    [[nodiscard]] QLabel* previewLabel() const { return m_previewText; }
    [[nodiscard]] QStringList detailNotes() const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void build();
    void refresh();
    void refreshTable();
    void refreshDetail();
    void edit(const QUuid& id, const std::function<void(Abbreviation&)>& change);
    /// The Typed text being edited and not yet written, with its abbreviation.
    [[nodiscard]] std::optional<std::pair<QUuid, QString>> uncommittedTyped() const;
    void commitTyped(const std::optional<std::pair<QUuid, QString>>& typed);

    AbbreviationsPaneModel* m_model;
    AbbreviationsTableModel* m_tableModel = nullptr;
    QTableView* m_table = nullptr;
    AbbreviationCells* m_cells = nullptr;
    /// The abbreviations the table's rows stand for, in order.
    std::vector<QUuid> m_rowIds;
    paneKit::WarningRow* m_banner = nullptr;
    QToolButton* m_add = nullptr;
    QToolButton* m_remove = nullptr;
    QLabel* m_duplicate = nullptr;
    QLabel* m_count = nullptr;
    QGroupBox* m_detail = nullptr;
    CodeField* m_expansion = nullptr;
    QVBoxLayout* m_summary = nullptr;
    QWidget* m_previewRow = nullptr;
    QPushButton* m_run = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_previewText = nullptr;
    QVBoxLayout* m_notes = nullptr;
    QTimer* m_recheck = nullptr;
    std::optional<QUuid> m_detailFor;
};

} // namespace qb
