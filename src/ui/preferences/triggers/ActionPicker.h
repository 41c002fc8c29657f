#pragma once

#include "ui/preferences/triggers/ActionPickerModel.h"

#include <QFrame>
#include <QPushButton>

class QLabel;
class QLineEdit;
class QListView;
class QStackedWidget;
class QToolButton;

namespace qb {

class ActionPickerPopup;

/// The control with which a pane chooses one action by keyword: a button naming the chosen
/// action (in orange when no action has that keyword) that opens a 340×320 popup to browse the
/// action folders, search every action and pick one with the pointer or the keyboard. Picking
/// announces the keyword through `chosen`; the caller stores it and sets it back with
/// `setCurrent`. The caller sets the width.
class ActionPicker : public QPushButton {
    Q_OBJECT
public:
    ActionPicker(AppState& state, const QString& current, QWidget* parent = nullptr);
    ~ActionPicker() override;

    [[nodiscard]] ActionPickerModel& model() const { return *m_model; }
    /// The keyword the button names.
    void setCurrent(const QString& keyword) { m_model->setCurrent(keyword); }
    /// The popup, while it exists (made on the first opening).
    [[nodiscard]] ActionPickerPopup* popup() const { return m_popup; }

    [[nodiscard]] QSize sizeHint() const override;

Q_SIGNALS:
    void chosen(const QString& keyword);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void showPopup();

    ActionPickerModel* m_model;
    ActionPickerPopup* m_popup = nullptr;
};

/// The popup of an action picker: the search field, the breadcrumb of the browsed folder and the
/// list of rows. Up, Down, Left and Return are taken on the search field; a Left it does not use
/// moves the caret.
class ActionPickerPopup : public QFrame {
    Q_OBJECT
public:
    explicit ActionPickerPopup(ActionPickerModel& model, QWidget* parent = nullptr);

    [[nodiscard]] QLineEdit* searchField() const { return m_search; }
    [[nodiscard]] QListView* list() const { return m_list; }
    [[nodiscard]] QWidget* breadcrumbRow() const { return m_breadcrumbRow; }
    [[nodiscard]] QLabel* emptyLabel() const { return m_empty; }

    /// Shows the model's state.
    void refresh();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    class Rows;
    class RowDelegate;

    ActionPickerModel& m_model;
    QLineEdit* m_search;
    QWidget* m_breadcrumbRow;
    QLabel* m_breadcrumb;
    QStackedWidget* m_pages;
    QLabel* m_empty;
    QListView* m_list;
    Rows* m_rows;
    QStringList m_shownIds;
    QString m_shownFolder;
    int m_shownHighlight = -1;
    bool m_pointerHighlight = false;
};

} // namespace qb
