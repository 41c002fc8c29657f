#pragma once

#include "models/Entry.h"

#include <QFrame>
#include <QPushButton>
#include <QUuid>

#include <optional>

class QLabel;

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

} // namespace qb
