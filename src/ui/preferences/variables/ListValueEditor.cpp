/*
 * Shows a list variable as a one-line summary with a popup that edits it, one text field per item.
 * Edits run from a field or button through `change`, which reads the stored variable, alters a
 * copy of its items and writes it back. `refresh` goes the other way, from the stored list to the
 * widgets. Rows and items are matched by position alone, so the number of rows must equal the
 * number of items before texts are filled in.
 */
#include "ui/preferences/variables/ListValueEditor.h"

#include "store/AppState.h"
#include "ui/preferences/PaneKit.h"
#include "ui/preferences/variables/VariablesPaneModel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qb {

using namespace paneKit;

namespace {

// The tallest the rows may get, in pixels, before they scroll.
constexpr int maxRowsHeight = 260;

QStringList itemsOf(const Entry& variable)
{
    // A variable whose current value holds no list reads as an empty one, so callers need no
    // separate case.
    const std::optional<ListValue>& list = variable.current().list;
    return list ? list->elements : QStringList();
}

} // namespace

ListValueEditor::ListValueEditor(VariableHandle variable, QWidget* parent)
    : ValueCellEditor(std::move(variable),
                      {QStringLiteral("chevron.down"), QStringLiteral("Show and edit what is in this list"), 380, 12}, parent)
{
    // The popup must be built first: `refresh` writes to the labels and the scroll area made
    // there.
    buildPopup();
    refresh();
}

void ListValueEditor::buildPopup()
{
    QVBoxLayout* column = this->column();
    QWidget* frame = popup();

    m_empty = smallLabel(frame);
    m_empty->setText(QStringLiteral("This list has nothing in it yet."));
    setColour(m_empty, secondaryColor(m_empty));
    column->addWidget(m_empty);

    m_scroll = new QScrollArea(frame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* rows = new QWidget(m_scroll);
    m_rowsLayout = new QVBoxLayout(rows);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(4);
    // The stretch stays last and keeps a few rows at the top; `refresh` inserts new rows in front
    // of it.
    m_rowsLayout->addStretch(1);
    m_scroll->setWidget(rows);
    column->addWidget(m_scroll);

    auto* bottom = new QHBoxLayout;
    bottom->setSpacing(8);
    m_add = new QPushButton(symbol(QStringLiteral("plus")), QStringLiteral("Add Item"), frame);
    m_add->setFlat(true);
    // In a dialog, an auto-default button could be pressed by Return while an item is being typed.
    m_add->setAutoDefault(false);
    QFont small = m_add->font();
    // Scaled from the button's own font, so 13 points become 11.05.
    small.setPointSizeF(small.pointSizeF() * 0.85);
    m_add->setFont(small);
    connect(m_add, &QPushButton::clicked, this, &ListValueEditor::addItem);
    bottom->addWidget(m_add);
    bottom->addStretch(1);
    m_count = smallLabel(frame);
    setColour(m_count, secondaryColor(m_count));
    bottom->addWidget(m_count);
    column->addLayout(bottom);
}

QStringList ListValueEditor::items() const
{
    const std::optional<Entry> variable = m_variable.read();
    return variable ? itemsOf(*variable) : QStringList();
}

QString ListValueEditor::item(int position) const
{
    const QStringList current = items();
    // A position outside the list gives the same empty text as an empty item.
    return position >= 0 && position < current.size() ? current[position] : QString();
}

void ListValueEditor::change(const std::function<void(QStringList&)>& edit)
{
    // Read anew for each edit, so the change applies to the stored list and not to what the rows
    // show. If the variable is gone, nothing is written.
    std::optional<Entry> variable = m_variable.read();
    if (!variable)
        return;
    QStringList changed = itemsOf(*variable);
    edit(changed);
    variable->edit(changed, m_variable.model().state().now());
    m_variable.write(*variable);
}

void ListValueEditor::setItem(int position, const QString& text)
{
    change([&](QStringList& items) {
        if (position >= 0 && position < items.size())
            items[position] = text;
    });
}

void ListValueEditor::addItem()
{
    // The new item is an empty text, which counts as an item and gets its own row.
    change([](QStringList& items) { items.append(QString()); });
}

void ListValueEditor::removeItem(int position)
{
    change([&](QStringList& items) {
        if (position >= 0 && position < items.size())
            items.removeAt(position);
    });
}

ListValueEditor::Row ListValueEditor::makeRow(int position)
{
    Row row;
    // Made without a parent; inserting it into the rows' layout in `refresh` gives it one.
    row.widget = new QWidget;
    auto* line = new QHBoxLayout(row.widget);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(6);
    row.position = smallLabel(row.widget);
    // Counted from 0, as in the list: the first row shows 0.
    row.position->setText(QString::number(position));
    row.position->setFixedWidth(20);
    row.position->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setColour(row.position, secondaryColor(row.position));
    line->addWidget(row.position);
    // Wired below to `textEdited`, which Qt sends for typing but not for `setText`, so `refresh`
    // can fill the field without causing a write.
    row.field = new QLineEdit(row.widget);
    row.field->setPlaceholderText(QStringLiteral("item"));
    row.field->setAccessibleName(QStringLiteral("Item %1").arg(position));
    row.field->setFont(monospaced(row.widget));
    line->addWidget(row.field, 1);
    row.remove = new QPushButton(symbol(QStringLiteral("minus.circle")), QString(), row.widget);
    row.remove->setFlat(true);
    row.remove->setAutoDefault(false);
    row.remove->setToolTip(QStringLiteral("Remove this item"));
    row.remove->setAccessibleName(QStringLiteral("Remove item %1").arg(position));
    line->addWidget(row.remove);
    // Rows are known by their position: a removal shifts the texts up, not the rows.
    connect(row.field, &QLineEdit::textEdited, this, [this, position](const QString& text) { setItem(position, text); });
    connect(row.remove, &QPushButton::clicked, this, [this, position] { removeItem(position); });
    return row;
}

void ListValueEditor::refresh()
{
    // Also brings the title up to date. When the variable is gone, the popup keeps its last
    // content.
    const std::optional<Entry> variable = refreshTitle();
    if (!variable)
        return;
    const QStringList current = itemsOf(*variable);
    const ListValue list{current};
    cell()->setSummary(current.isEmpty() ? QStringLiteral("(empty list)") : list.label());
    m_count->setText(list.countLabel());
    // Either the message or the rows are shown, never both.
    m_empty->setVisible(current.isEmpty());
    m_scroll->setVisible(!current.isEmpty());

    // Surplus rows go from the end: after b is removed from a, b, c, row 2 is deleted and the last
    // loop writes c into row 1.
    while (int(m_rows.size()) > current.size()) {
        delete m_rows.back().widget;
        m_rows.pop_back();
    }
    while (int(m_rows.size()) < current.size()) {
        Row row = makeRow(int(m_rows.size()));
        // The index before the stretch: with two rows the layout counts 3, so the new row goes in
        // at 2.
        m_rowsLayout->insertWidget(m_rowsLayout->count() - 1, row.widget);
        m_rows.push_back(row);
    }
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        // Only a real difference is written, so the field being typed in keeps its cursor.
        if (m_rows[i].field->text() != current[qsizetype(i)])
            m_rows[i].field->setText(current[qsizetype(i)]);

    // Measured once the rows match the list. A hint of 120 gives a height of 120; a hint of 300 is
    // cut to 260 and the scroll bar stays on.
    const int rowsHeight = m_scroll->widget()->sizeHint().height();
    m_scroll->setFixedHeight(std::min(rowsHeight, maxRowsHeight));
    m_scroll->setVerticalScrollBarPolicy(rowsHeight > maxRowsHeight ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded);
    // Comes last, since the popup's size depends on the height just set.
    if (isShowing())
        popup()->adjustSize();
}

} // namespace qb
