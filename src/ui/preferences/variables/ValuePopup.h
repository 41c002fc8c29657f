#pragma once

#include "models/Entry.h"

#include <QFrame>
#include <QPushButton>
#include <QUuid>

#include <optional>

class QLabel;
class QVBoxLayout;

namespace qb {

class VariablesPaneModel;

/// A variable of the Variables pane as an editor holds it: by its id, found again in the state
/// on every read and write, so an editor stays on its variable while rows come, go and move.
class VariableHandle {
public:
    VariableHandle(VariablesPaneModel& model, QUuid id) : m_model(&model), m_id(id) {}

    /// The variable as the state holds it now; nothing once it is gone.
    [[nodiscard]] std::optional<Entry> read() const;
    /// Writes the variable back over the one with its id; nothing when that one is gone.
    void write(const Entry& variable) const;
    [[nodiscard]] VariablesPaneModel& model() const { return *m_model; }
    [[nodiscard]] const QUuid& id() const { return m_id; }

private:
    VariablesPaneModel* m_model;
    QUuid m_id;
};

/// The popup a Value cell opens under itself. It closes on a click elsewhere or Escape, and that
/// click is not handed on, so a click on its own cell closes it rather than opening it again.
class ValuePopup : public QFrame {
    Q_OBJECT
public:
    explicit ValuePopup(int width, QWidget* parent);

    /// Opens the popup under the cell, its left edge on the cell's.
    void openUnder(QWidget* cell);

Q_SIGNALS:
    /// The popup closed, for whatever reason.
    void closed();

protected:
    void hideEvent(QHideEvent* event) override;
};

/// A Value cell: a flat button showing a summary and a symbol, which opens its popup.
class ValueCellButton : public QPushButton {
    Q_OBJECT
public:
    ValueCellButton(const QString& symbolName, const QString& help, QWidget* parent);
    void setSummary(const QString& text);
    [[nodiscard]] QString summary() const;

private:
    QLabel* m_summary;
};

/// A Value cell that opens a popup under itself: the cell button, the popup with the variable's
/// token as its title, and the variable it edits. Subclasses fill the popup's column after the
/// title and keep it current in `refresh`, which runs on every change of the pane's model.
class ValueCellEditor : public QWidget {
    Q_OBJECT
public:
    [[nodiscard]] bool isShowing() const;
    /// Opens or closes the popup; it does not open for a variable that is gone.
    void setShowing(bool showing);

    [[nodiscard]] ValueCellButton* cell() const { return m_cell; }
    [[nodiscard]] ValuePopup* popup() const { return m_popup; }
    [[nodiscard]] QLabel* titleLabel() const { return m_title; }

protected:
    struct Look {
        QString symbolName;
        QString help;
        int popupWidth;
        int popupInset;
    };
    ValueCellEditor(VariableHandle variable, const Look& look, QWidget* parent);

    /// The popup's column, holding the title; subclasses add their rows below it.
    [[nodiscard]] QVBoxLayout* column() const { return m_column; }
    /// Brings the cell and popup up to date with the variable; closes the popup when it is gone.
    virtual void refresh() = 0;
    /// Sets the title, or closes the popup and answers nothing when the variable is gone.
    std::optional<Entry> refreshTitle();

    VariableHandle m_variable;

private:
    ValueCellButton* m_cell;
    ValuePopup* m_popup;
    QVBoxLayout* m_column;
    QLabel* m_title;
};

} // namespace qb
