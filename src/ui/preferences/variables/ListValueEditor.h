#pragma once

#include "ui/preferences/variables/ValuePopup.h"


#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace qb {

/// The Value cell of a list variable: a one-line summary of the items, opening a popup where
/// every item is edited in place, added at the end or removed. Each change goes to the variable
/// at once through `Entry::edit`; nothing is held back, so there is nothing to save or cancel.
/// The items are read afresh from the variable on every change, and the rows are updated in
/// place, so typing keeps its focus and cursor. Main thread only.
class ListValueEditor : public ValueCellEditor {
    Q_OBJECT
public:
    ListValueEditor(VariableHandle variable, QWidget* parent = nullptr);

    /// The item at the position, or the empty text out of range.
    [[nodiscard]] QString item(int position) const;
    /// Replaces the item at the position; nothing out of range.
    void setItem(int position, const QString& text);
    void addItem();
    /// Removes the item at the position; the later ones move up. Nothing out of range.
    void removeItem(int position);

    // What the cell and the popup show, for tests and the screenshots.
    [[nodiscard]] QLabel* emptyLabel() const { return m_empty; }
    [[nodiscard]] QLabel* countLabel() const { return m_count; }
    [[nodiscard]] QPushButton* addButton() const { return m_add; }
    [[nodiscard]] int rowCount() const { return int(m_rows.size()); }
    [[nodiscard]] QLabel* positionLabel(int row) const { return m_rows.at(std::size_t(row)).position; }
    [[nodiscard]] QLineEdit* itemField(int row) const { return m_rows.at(std::size_t(row)).field; }
    [[nodiscard]] QPushButton* removeButton(int row) const { return m_rows.at(std::size_t(row)).remove; }

private:
    struct Row {
        QWidget* widget = nullptr;
        QLabel* position = nullptr;
        QLineEdit* field = nullptr;
        QPushButton* remove = nullptr;
    };

    void buildPopup();
    [[nodiscard]] QStringList items() const;
    void change(const std::function<void(QStringList&)>& edit);
    void refresh() override;
    Row makeRow(int position);

    QLabel* m_empty = nullptr;
    QScrollArea* m_scroll = nullptr;
    QVBoxLayout* m_rowsLayout = nullptr;
    QLabel* m_count = nullptr;
    QPushButton* m_add = nullptr;
    std::vector<Row> m_rows;
};

} // namespace qb
