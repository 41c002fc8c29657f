/*
 * Shows one version of a variable: its value on at most two lines, its date and source, and either
 * a "current" badge or a Restore button. The row copies what it needs from the version and keeps
 * the whole text in m_fullValue, from which each resize cuts the shown text again. Moving the
 * mouse over the row only changes how strongly the Restore button is drawn.
 */
#include "ui/preferences/variables/VersionRow.h"

#include "ui/preferences/PaneKit.h"
#include "ui/overlay/TextCut.h"
#include "util/LocalDates.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace qb {

using namespace paneKit;

namespace {

constexpr qreal restingOpacity = 0.55;
constexpr int valueLines = 2;

} // namespace

// An empty value would leave a blank line in the row, so it is put into words.
QString VersionRow::shownValue(const EntryVersion& version)
{
    const QString value = version.displayValue();
    return value.isEmpty() ? QStringLiteral("(empty)") : value;
}

// Only a missing source is replaced; one that is present but empty is shown as it is.
QString VersionRow::sourceText(const EntryVersion& version)
{
    return version.source.value_or(QStringLiteral("as entered"));
}

VersionRow::VersionRow(const EntryVersion& version, bool isCurrent, std::function<void()> restore, QWidget* parent)
    : QWidget(parent), m_fullValue(shownValue(version)), m_isCurrent(isCurrent)
{
    setAttribute(Qt::WA_Hover);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 5, 8, 5);
    row->setSpacing(8);

    auto* lines = new QVBoxLayout;
    lines->setSpacing(1);
    m_value = new QLabel(this);
    // Values are free text: as plain text, "<b>x</b>" is shown as written and not in bold.
    m_value->setTextFormat(Qt::PlainText);
    m_value->setFont(monospaced(this));
    m_value->setWordWrap(true);
    m_value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_value->setMinimumWidth(40);
    // The label takes the width the row gives it and asks for none, so a long value cannot widen
    // the pane. That width then decides where elideValue() cuts.
    m_value->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // The whole text for now, since the final width is not known yet; the first resize cuts it.
    m_value->setText(m_fullValue);
    // The tooltip holds the uncut value. A sealed version gets none.
    m_value->setToolTip(version.sealed ? QString() : m_fullValue);
    lines->addWidget(m_value);

    auto* facts = new QHBoxLayout;
    facts->setSpacing(6);
    m_date = smallLabel(this);
    m_date->setText(localDates::mediumDateShortTime(version.date));
    setColour(m_date, secondaryColor(m_date));
    facts->addWidget(m_date);
    m_source = smallLabel(this);
    m_source->setTextFormat(Qt::PlainText);
    m_source->setText(sourceText(version));
    setColour(m_source, secondaryColor(m_source));
    facts->addWidget(m_source);
    facts->addStretch(1);
    lines->addLayout(facts);
    row->addLayout(lines, 1);
    row->addSpacing(8);

    // Exactly one of m_badge and m_restore is made. The other stays null, and setHovering() relies
    // on that.
    if (isCurrent) {
        m_badge = smallLabel(this);
        m_badge->setText(QStringLiteral("current"));
        QFont font = m_badge->font();
        font.setWeight(QFont::DemiBold);
        m_badge->setFont(font);
        m_badge->setContentsMargins(5, 2, 5, 2);
        const QColor accent = palette().color(QPalette::Highlight);
        // The alpha of 56 out of 255 makes the accent about 22 percent strong, as a tint behind
        // the text.
        m_badge->setStyleSheet(QStringLiteral("background: rgba(%1, %2, %3, 56); border-radius: 8px;")
                                   .arg(accent.red())
                                   .arg(accent.green())
                                   .arg(accent.blue()));
        row->addWidget(m_badge, 0, Qt::AlignVCenter);
    } else {
        m_restore = linkButton(QStringLiteral("Restore"), this);
        QFont font = m_restore->font();
        font.setPointSizeF(font.pointSizeF() * 0.85);
        m_restore->setFont(font);
        auto* opacity = new QGraphicsOpacityEffect(m_restore);
        opacity->setOpacity(restingOpacity);
        m_restore->setGraphicsEffect(opacity);
        // The row owns the function from here on. An empty one is allowed and makes the click do
        // nothing.
        connect(m_restore, &QPushButton::clicked, this, [restore = std::move(restore)] {
            if (restore)
                restore();
        });
        row->addWidget(m_restore, 0, Qt::AlignVCenter);
    }
}

void VersionRow::setHovering(bool hovering)
{
    if (!m_restore)
        return;
    // The cast holds because the constructor gives the button this very kind of effect; another
    // kind set there would need a change here.
    static_cast<QGraphicsOpacityEffect*>(m_restore->graphicsEffect())->setOpacity(hovering ? 1.0 : restingOpacity);
}

void VersionRow::enterEvent(QEnterEvent* event)
{
    setHovering(true);
    QWidget::enterEvent(event);
}

void VersionRow::leaveEvent(QEvent* event)
{
    setHovering(false);
    QWidget::leaveEvent(event);
}

// Qt lets a widget's layout do its work before the resize event arrives, so the label already has
// its new width when the value is cut.
void VersionRow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    elideValue();
}

// Cuts from the full value, never from the text on show, so a row made wider gets back words it
// had lost.
void VersionRow::elideValue()
{
    const QString shown = textCut::toLines(m_fullValue, m_value->font(), m_value->width(), valueLines);
    // A new text makes the label ask for a new layout, so an unchanged one is not set again.
    if (m_value->text() != shown)
        m_value->setText(shown);
}

// The current version lies on a faint rounded ground. Child widgets are painted after their
// parent, so the texts come out on top of it.
void VersionRow::paintEvent(QPaintEvent* event)
{
    if (m_isCurrent) {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = palette().color(QPalette::WindowText);
        // Five percent of the text colour darkens a light theme slightly and lightens a dark one.
        fill.setAlphaF(0.05);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 6, 6);
        painter.fillPath(shape, fill);
    }
    QWidget::paintEvent(event);
}

} // namespace qb
