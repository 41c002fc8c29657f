/*
 * Paints a rounded rectangle into a one-bit bitmap whose set pixels become the window's region,
 * needed on X11 only.
 */
#include "ui/overlay/WindowShape.h"

#include <QBitmap>
#include <QGuiApplication>
#include <QPainter>

namespace qb::windowShape {

QRegion rounded(const QSize& size, double radius)
{
    QBitmap bitmap(size);
    // A new bitmap's pixels are uninitialised; leftovers would join the region.
    bitmap.clear();
    QPainter painter(&bitmap);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::color1);
    painter.drawRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)), radius, radius);
    painter.end();
    return QRegion(bitmap);
}

bool isNeeded()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

} // namespace qb::windowShape
