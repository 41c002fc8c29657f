/*
 * Supplies the shared parts of a Value cell: the handle that finds its variable by id, the button
 * with a shortened summary, the popup, and the base editor joining them. A click on the button
 * toggles the popup through setShowing(), which refreshes the contents before opening. Each change
 * of the pane model calls the subclass's refresh(), and refreshTitle() closes the popup once the
 * variable is gone.
 */
#include "ui/preferences/variables/ValuePopup.h"

#include "ui/preferences/PaneKit.h"
#include "ui/preferences/variables/VariablesPaneModel.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace qb {

namespace {

/// One line of plain text, cut at its tail with "…" when the label is too narrow for it.
class ElidedLabel : public QLabel {
public:
    using QLabel::QLabel;

    // QLabel would ask for the width of its whole text, so a long summary would keep the cell from
    // shrinking. With 20 pixels as the minimum, the text is cut instead.
    QSize minimumSizeHint() const override { return {20, QLabel::minimumSizeHint().height()}; }

protected:
    // Only the drawing is shortened; text() keeps the full string, which summary() returns.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setPen(palette().color(foregroundRole()));
        const QRect room = contentsRect();
        painter.drawText(room, int(alignment()) | Qt::TextSingleLine,
                         fontMetrics().elidedText(text(), Qt::ElideRight, room.width()));
    }
};

} // namespace

std::optional<Entry> VariableHandle::read() const { return m_model->variable(m_id); }

void VariableHandle::write(const Entry& variable) const
{
    // Replaces the whole entry, so callers read, change the copy and write it back. An entry with
    // another id is ignored, which ties the handle to its own variable.
    if (variable.id == m_id)
        m_model->setVariable(variable);
}

ValuePopup::ValuePopup(int width, QWidget* parent) : QFrame(parent, Qt::Popup)
{
    // A replayed click on the cell would find the popup already hidden, and the button's toggle
    // would open it again.
    setAttribute(Qt::WA_NoMouseReplay);
    setFrameShape(QFrame::StyledPanel);
    setFixedWidth(width);
}

void ValuePopup::openUnder(QWidget* cell)
{
    // The size must be settled first, since the position is worked out from it.
    adjustSize();
    move(paneKit::popupPosition(cell, size()));
    show();
    activateWindow();
    // Focus passes on to the popup's focus proxy if a subclass has set one, as the secret editor
    // does with its draft field.
    setFocus();
}

void ValuePopup::hideEvent(QHideEvent* event)
{
    // Hiding is the common end of a click elsewhere, Escape and setShowing(false), so the signal
    // is emitted here rather than at each of them.
    QFrame::hideEvent(event);
    Q_EMIT closed();
}

ValueCellButton::ValueCellButton(const QString& symbolName, const QString& help, QWidget* parent) : QPushButton(parent)
{
    setFlat(true);
    setToolTip(help);
    setCursor(Qt::PointingHandCursor);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 0, 4, 0);
    row->setSpacing(4);
    m_summary = new ElidedLabel(this);
    m_summary->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_summary->setTextFormat(Qt::PlainText);
    m_summary->setFont(paneKit::monospaced(this));
    // Clicks fall through the label to the button beneath; the chevron needs the same.
    m_summary->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(m_summary, 1);
    auto* chevron = new QLabel(this);
    chevron->setPixmap(paneKit::symbol(symbolName).pixmap(10, 10));
    chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(chevron);
}

void ValueCellButton::setSummary(const QString& text)
{
    m_summary->setText(text);
    // The summary is a label inside the button: the button itself is named by it.
    setAccessibleName(QStringLiteral("Value: ") + text);
}

QString ValueCellButton::summary() const { return m_summary->text(); }

// Does not call refresh(), which is still pure virtual at this point. Each subclass calls it at
// the end of its own constructor, once its widgets exist.
ValueCellEditor::ValueCellEditor(VariableHandle variable, const Look& look, QWidget* parent)
    : QWidget(parent), m_variable(std::move(variable))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_cell = new ValueCellButton(look.symbolName, look.help, this);
    layout->addWidget(m_cell);
    m_popup = new ValuePopup(look.popupWidth, this);
    m_column = new QVBoxLayout(m_popup);
    m_column->setContentsMargins(look.popupInset, look.popupInset, look.popupInset, look.popupInset);
    m_column->setSpacing(8);
    m_title = new QLabel(m_popup);
    m_title->setTextFormat(Qt::PlainText);
    QFont titleFont = paneKit::monospaced(m_popup);
    titleFont.setWeight(QFont::DemiBold);
    m_title->setFont(titleFont);
    m_column->addWidget(m_title);
    connect(m_cell, &QPushButton::clicked, this, [this] { setShowing(!isShowing()); });
    connect(&m_variable.model(), &VariablesPaneModel::changed, this, [this] { refresh(); });
}

bool ValueCellEditor::isShowing() const { return m_popup->isVisible(); }

void ValueCellEditor::setShowing(bool showing)
{
    // Also lets refreshTitle() ask for closing on every refresh without effect when the popup is
    // already hidden.
    if (showing == isShowing())
        return;
    if (!showing) {
        m_popup->hide();
        return;
    }
    if (!m_variable.read())
        return;
    // Refreshing before opening lets openUnder() measure the current contents.
    refresh();
    m_popup->openUnder(m_cell);
}

std::optional<Entry> ValueCellEditor::refreshTitle()
{
    std::optional<Entry> variable = m_variable.read();
    if (!variable) {
        setShowing(false);
        return std::nullopt;
    }
    m_title->setText(variable->token());
    return variable;
}

} // namespace qb
