#pragma once
// What the on-screen tests share about pictures of windows.
#include <QImage>
#include <QPainter>
#include <QQuickWidget>
#include <QSet>
#include <QString>
#include <QWidget>

namespace qbtest {

/// The window as it draws now, kept as a PNG when QB_PREFS_SHOT names a prefix. A Quick widget's
/// latest frame is laid over the widget grab, which would keep an older one.
inline QImage shot(QWidget* window, const QString& name)
{
    QImage image = window->grab().toImage();
    {
        QPainter painter(&image);
        for (QQuickWidget* quick : window->findChildren<QQuickWidget*>()) {
            if (!quick->isVisible())
                continue;
            const QRect shown = quick->visibleRegion().boundingRect();
            const QImage frame = quick->grabFramebuffer();
            painter.drawImage(QRect(quick->mapTo(window, shown.topLeft()), shown.size()), frame,
                              QRect(shown.topLeft() * frame.devicePixelRatio(), shown.size() * frame.devicePixelRatio()));
        }
    }
    if (!qEnvironmentVariableIsEmpty("QB_PREFS_SHOT"))
        image.save(qEnvironmentVariable("QB_PREFS_SHOT") + u'-' + name + QStringLiteral(".png"));
    return image;
}

/// How many colours a picture holds, sampled every second pixel: a blank window has one or two.
inline int colours(const QImage& image)
{
    QSet<QRgb> seen;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            seen.insert(image.pixel(x, y));
    return int(seen.size());
}

} // namespace qbtest
