/*
 * Gives a variable editor what it needs around a Value cell: a handle that finds its variable by
 * id at each use, a flat button showing a shortened summary, and a popup placed against that
 * button. The popup fits its height to its content, picks a spot on the cell's screen, and reports
 * through closed() once it is hidden.
 */
#include "ui/ValuePopup.h"

#include "ui/PaneKit.h"
#include "ui/VariablesPaneModel.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScreen>

namespace qb {

namespace {

/// One line of plain text, cut at its tail with "…" when the label is too narrow for it.
class ElidedLabel : public QLabel {
public:
    using QLabel::QLabel;

    // QLabel would ask for the width of its whole text; 20 pixels lets a layout squeeze the label
    // so that the elision comes into play.
    QSize minimumSizeHint() const override { return {20, QLabel::minimumSizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setPen(palette().color(foregroundRole()));
        const QRect room = contentsRect();
        // Only the painted text is cut. text() stays whole, so ValueCellButton::summary() returns
        // what was set, however narrow the cell.
        painter.drawText(room, int(alignment()) | Qt::TextSingleLine,
                         fontMetrics().elidedText(text(), Qt::ElideRight, room.width()));
    }
};

} // namespace

std::optional<Entry> VariableHandle::read() const { return m_model->variable(m_id); }

void VariableHandle::write(const Entry& variable) const
{
    // A variable with another id is dropped, so an editor cannot overwrite a row that isn't its
    // own.
    if (variable.id == m_id)
        m_model->setVariable(variable);
}

ValuePopup::ValuePopup(int width, QWidget* parent) : QFrame(parent, Qt::Popup)
{
    setAttribute(Qt::WA_NoMouseReplay);
    setFrameShape(QFrame::StyledPanel);
    setFixedWidth(width);
}

void ValuePopup::openUnder(QWidget* cell)
{
    // Sized before placing, since the sums below need the final width and height while the popup
    // is still hidden.
    adjustSize();
    QPoint at = cell->mapToGlobal(QPoint(0, cell->height()));
    // Kept on the cell's screen: a cell near the right or bottom edge opens its popup inward.
    if (const QScreen* screen = cell->screen()) {
        const QRect area = screen->availableGeometry();
        // With an area of 0 to 1919 and a popup 300 wide, a cell at 1700 opens it at 1619. The
        // inner max keeps the clamp's upper bound from falling below its lower one when the popup
        // is wider than the screen.
        at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() - width())));
        // Too low to fit, the popup goes above the cell: one 200 high, for a cell whose top is at
        // 1000, starts at 800, though never above the area's top.
        if (at.y() + height() > area.bottom())
            at.setY(std::max(area.top(), cell->mapToGlobal(QPoint(0, 0)).y() - height()));
    }
    move(at);
    show();
    activateWindow();
}

void ValuePopup::hideEvent(QHideEvent* event)
{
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
    // Keeps QLabel from taking a value that looks like markup for rich text, which paintEvent
    // would not draw as such.
    m_summary->setTextFormat(Qt::PlainText);
    m_summary->setFont(paneKit::monospaced(this));
    // Clicks pass through the label, and the chevron below, to the button they cover.
    m_summary->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(m_summary, 1);
    auto* chevron = new QLabel(this);
    chevron->setPixmap(paneKit::symbol(symbolName).pixmap(10, 10));
    chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(chevron);
}

void ValueCellButton::setSummary(const QString& text) { m_summary->setText(text); }

QString ValueCellButton::summary() const { return m_summary->text(); }

} // namespace qb
