/*
 * Breaks a row of item sizes into lines and derives both the stack's size and the items' positions
 * from that one rule, so the two agree. The static functions do the arithmetic on plain sizes and
 * touch no item. Changes to children, spacing or width only call `polish()`; `updatePolish()` then
 * reads the implicit sizes, measures and places in one pass.
 */
#include "ui/overlay/WrappingHStack.h"

#include <QQmlEngine>

#include <algorithm>

namespace qb {

// Widths 40, 50 and 30 within 100 at spacing 10: 40 + 10 + 50 is exactly 100 and fits, but 30 more
// would make 140, so the third starts a new line.
std::vector<WrappingHStack::Line> WrappingHStack::lines(const std::vector<QSizeF>& sizes, qreal within, qreal spacing)
{
    std::vector<Line> formed;
    Line current;
    for (int i = 0; i < int(sizes.size()); ++i) {
        const QSizeF size = sizes[std::size_t(i)];
        // The first item of a line always stays, so one wider than the room stands alone.
        if (!current.indices.empty() && current.width + spacing + size.width() > within) {
            formed.push_back(std::move(current));
            // The move empties the indices but leaves width and height as they were, so the next
            // line needs a fresh start.
            current = {};
        }
        if (!current.indices.empty())
            current.width += spacing;
        current.indices.push_back(i);
        current.width += size.width();
        current.height = std::max(current.height, size.height());
    }
    if (!current.indices.empty())
        formed.push_back(std::move(current));
    return formed;
}

QSizeF WrappingHStack::sizeThatFits(const std::vector<QSizeF>& sizes, qreal proposedWidth, qreal spacing,
                                    qreal lineSpacing)
{
    const std::vector<Line> formed = lines(sizes, proposedWidth, spacing);
    if (formed.empty())
        return {0, 0};
    qreal width = 0;
    // Gaps lie only between lines; the return above keeps the unsigned `size() - 1` from wrapping
    // round at zero.
    qreal height = lineSpacing * qreal(formed.size() - 1);
    for (const Line& line : formed) {
        width = std::max(width, line.width);
        height += line.height;
    }
    // An item wider than the room stands on a line that exceeds it, yet the size reported stays
    // within the proposal.
    if (proposedWidth != unbounded)
        width = std::min(width, proposedWidth);
    return {width, height};
}

std::vector<QPointF> WrappingHStack::placements(const std::vector<QSizeF>& sizes, qreal width, qreal spacing,
                                                qreal lineSpacing)
{
    std::vector<QPointF> points(sizes.size());
    qreal top = 0;
    for (const Line& line : lines(sizes, width, spacing)) {
        qreal x = 0;
        for (int i : line.indices) {
            const QSizeF size = sizes[std::size_t(i)];
            points[std::size_t(i)] = {x, top + (line.height - size.height()) / 2};
            x += size.width() + spacing;
        }
        top += line.height + lineSpacing;
    }
    return points;
}

WrappingHStack::WrappingHStack(QQuickItem* parent)
    : QQuickItem(parent)
{
}

void WrappingHStack::setSpacing(qreal spacing)
{
    if (qFuzzyCompare(m_spacing, spacing))
        return;
    m_spacing = spacing;
    polish();
    Q_EMIT spacingChanged();
}

void WrappingHStack::setLineSpacing(qreal spacing)
{
    if (qFuzzyCompare(m_lineSpacing, spacing))
        return;
    m_lineSpacing = spacing;
    polish();
    Q_EMIT lineSpacingChanged();
}

std::vector<QQuickItem*> WrappingHStack::items() const
{
    std::vector<QQuickItem*> shown;
    for (QQuickItem* child : childItems())
        if (child->isVisible())
            shown.push_back(child);
    return shown;
}

void WrappingHStack::watch(QQuickItem* item)
{
    // The implicit sizes are watched, not the actual ones, which `updatePolish()` itself sets.
    connect(item, &QQuickItem::implicitWidthChanged, this, &QQuickItem::polish);
    connect(item, &QQuickItem::implicitHeightChanged, this, &QQuickItem::polish);
    connect(item, &QQuickItem::visibleChanged, this, &QQuickItem::polish);
}

void WrappingHStack::itemChange(ItemChange change, const ItemChangeData& data)
{
    if (change == ItemChildAddedChange)
        watch(data.item);
    if (change == ItemChildAddedChange || change == ItemChildRemovedChange)
        polish();
    QQuickItem::itemChange(change, data);
}

void WrappingHStack::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // Line breaks depend on the width alone, so a height that follows the implicit height asks for
    // no further pass.
    if (newGeometry.width() != oldGeometry.width())
        polish();
}

void WrappingHStack::updatePolish()
{
    const std::vector<QQuickItem*> shown = items();
    std::vector<QSizeF> sizes;
    sizes.reserve(shown.size());
    for (QQuickItem* item : shown)
        sizes.emplace_back(item->implicitWidth(), item->implicitHeight());
    // Without a width of its own the stack is one line as wide as its items.
    const qreal within = widthValid() ? width() : unbounded;
    const QSizeF size = sizeThatFits(sizes, within, m_spacing, m_lineSpacing);
    // The implicit width is that of a single line, whatever the present width, so a narrowed stack
    // still asks for its full room; the implicit height is that of the lines formed now.
    setImplicitSize(sizeThatFits(sizes, unbounded, m_spacing, m_lineSpacing).width(), size.height());
    const std::vector<QPointF> points = placements(sizes, within, m_spacing, m_lineSpacing);
    for (std::size_t i = 0; i < shown.size(); ++i) {
        shown[i]->setPosition(points[i]);
        shown[i]->setSize(sizes[i]);
    }
}

} // namespace qb
