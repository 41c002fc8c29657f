#pragma once

#include <QAbstractTableModel>
#include <QFormLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QString>
#include <QToolButton>

#include <functional>
#include <vector>

class QVBoxLayout;

/// The parts every preference pane is built from: a grouped form of titled sections, captions
/// read as inline Markdown, warning rows, link buttons and the icons named after symbols.
namespace qb::paneKit {

/// The icon for one of the symbol names the windows use ("gearshape", "trash", "plus",
/// "exclamationmark.triangle.fill", …), drawn from the Material Icons font at any size, in the
/// colour when one is given and in the palette's text colour otherwise.
[[nodiscard]] QIcon symbol(const QString& name, const QColor& colour = {});
/// The Material Icons character `symbol` draws; empty for a name it does not know.
[[nodiscard]] QString symbolCharacter(const QString& name);
/// The family those characters are drawn in.
inline const QString glyphFamily = QStringLiteral("Material Icons");

/// The secondary text colour, as the palette has it.
[[nodiscard]] QColor secondaryColor(const QWidget* widget = nullptr);
/// The colour of warnings.
[[nodiscard]] QColor warningColor();
/// The colour of failures.
[[nodiscard]] QColor failureColor();
/// The colour of a success: a test that fired, a server that listens.
[[nodiscard]] QColor successColor();

/// Inline Markdown as rich text: `code` in a fixed font, **bold** bold; everything else escaped;
/// one paragraph in the interface's direction.
[[nodiscard]] QString richText(const QString& markdown);

/// An explanatory paragraph: caption size, secondary colour, wrapping, inline Markdown.
[[nodiscard]] QLabel* caption(const QString& markdown, QWidget* parent = nullptr);
/// A plain text in the secondary colour at normal size.
[[nodiscard]] QLabel* secondaryText(const QString& text, QWidget* parent = nullptr);
/// The system's fixed-width font at the widget's size, or at `pointSize` when given.
[[nodiscard]] QFont monospaced(const QWidget* like, qreal pointSize = 0);
/// A label whose font is 85 % of the usual size (the caption size).
[[nodiscard]] QLabel* smallLabel(QWidget* parent = nullptr);
/// Draws the widget's text, and its buttons' text, in the colour.
void setColour(QWidget* widget, const QColor& colour);
/// Sets the widget's help (its tooltip, which a screen reader reads as its description) and,
/// when that changed, tells a screen reader, which otherwise keeps the text it read first.
void setHelp(QWidget* widget, const QString& help);
/// Where a popup of `size` opens under `anchor`: its left edge on the anchor's, kept on the
/// anchor's screen, above the anchor when there is no room below.
[[nodiscard]] QPoint popupPosition(const QWidget* anchor, QSize size);
/// A flat button drawn as a link.
[[nodiscard]] QPushButton* linkButton(const QString& text, QWidget* parent = nullptr);

/// One line in a label that gives way to its room: what does not fit is cut with "…", and the
/// whole line is the tooltip.
class OneLineLabel : public QLabel {
public:
    using QLabel::QLabel;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

/// A field in a table cell: while it does not hold the focus, a text longer than its room is
/// drawn cut with "…" (the field itself keeps the whole text, which editing shows).
class ElidingLineEdit : public QLineEdit {
public:
    using QLineEdit::QLineEdit;
    /// What the field draws while it is not being edited.
    [[nodiscard]] QString shownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    [[nodiscard]] QRect textRoom() const;
};

/// A button whose text gives way to its room, cut with "…" where the mode says, down to a few
/// characters; it asks for its whole text when there is room.
class ElidingToolButton : public QToolButton {
public:
    explicit ElidingToolButton(Qt::TextElideMode mode, QWidget* parent = nullptr);
    [[nodiscard]] QSize minimumSizeHint() const override;
    /// The text as drawn at the button's width.
    [[nodiscard]] QString shownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Qt::TextElideMode m_mode;
};

/// A pane's table: one row per item of the pane's list, fixed column titles, rows selectable.
/// Subclasses give the cells that hold text; the others hold widgets.
class PaneTableModel : public QAbstractTableModel {
public:
    PaneTableModel(QStringList titles, std::function<std::size_t()> rowsInList, QObject* parent);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    /// The rows came, went or moved.
    void reset();
    /// The texts of the columns from `first` to `last` changed, in every row.
    void columnsChanged(int first, int last);

private:
    QStringList m_titles;
    std::function<std::size_t()> m_rowsInList;
};

/// The orange warning sign, the message, then the row's buttons.
class WarningRow : public QWidget {
    Q_OBJECT
public:
    explicit WarningRow(const QString& message, QWidget* parent = nullptr);
    /// Adds a button at the end of the row.
    QPushButton* addButton(const QString& title);
    void setMessage(const QString& message);
    [[nodiscard]] QString message() const { return m_label->text(); }

private:
    QLabel* m_label;
    QHBoxLayout* m_buttons;
};

/// The two rules every window of ours keeps for its controls, installed once on the application
/// before the first window is made. A scroll is not a choice: over a box, a spin box or a slider
/// that does not hold the focus, the wheel scrolls whatever holds the control (the pane, the
/// table, the editor) and leaves its value alone; one the user clicked or tabbed into still steps
/// with the wheel when the gesture begins over it, and a gesture that began as a scroll scrolls
/// on whatever slides under the pointer. And a control the keyboard moves to is scrolled into
/// view in every scroll area around it.
void installInputRules();

/// Puts the Tab order of the controls under `root` in the order its layouts lay them out,
/// controls made after the rest (rows added, a kind's fields rebuilt) included. A control that
/// takes the focus is one stop: its own parts keep their order; a scroll area without the
/// focus is looked through.
void orderTabsByLayout(QWidget* root);
/// Chains the stops one after another, each after the one before it.
void chainTabs(const QList<QWidget*>& stops);

/// A form in sections: each section a titled group of label–field rows, stacked in a scroll
/// area that fills the pane. The area itself takes no focus: Tab goes from the tab bar straight
/// to the pane's first control.
class GroupedForm : public QScrollArea {
    Q_OBJECT
public:
    explicit GroupedForm(QWidget* parent = nullptr);

    /// A new section at the end; an empty title draws none.
    QFormLayout* addSection(const QString& title);
    /// The section's frame, to show or hide it whole.
    [[nodiscard]] QWidget* sectionFrame(const QFormLayout* section) const;
    /// A footer caption under the last section added.
    QLabel* addFooter(const QString& markdown);

private:
    QVBoxLayout* m_column;
};

} // namespace qb::paneKit
