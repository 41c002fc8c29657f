/*
 * Fills the glyph outline shared with Toast in one colour, across the item's bounds.
 */
#include "ui/theme/GlyphView.h"

#include "ui/notices/Toast.h"

#include <QPainter>
#include <QtQml/qqml.h>

namespace qb {

GlyphView::GlyphView(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void GlyphView::setColor(const QColor& color)
{
    // An equal colour ends here, so neither bindings nor the painter run for nothing.
    if (color == m_color)
        return;
    m_color = color;
    Q_EMIT colorChanged();
    update();
}

void GlyphView::paint(QPainter* painter)
{
    painter->setRenderHint(QPainter::Antialiasing);
    painter->fillPath(Toast::glyphPath(boundingRect()), m_color);
}

} // namespace qb
