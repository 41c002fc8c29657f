#pragma once
// What the on-screen tests share about pictures of windows.
#include "support/TestSupport.h"

#include <QEvent>
#include <QImage>
#include <QPainter>
#include <QQuickWidget>
#include <QQuickWindow>
#include <QSet>
#include <QString>
#include <QWidget>

namespace qbtest {

/// Asks the Quick window for `frames` frames and waits until they are drawn and handed to the X
/// server, so that a grab of the screen made after finds them; false when they did not come.
/// Every change made before the call is in the first (its polish runs before the frame).
inline bool framesDrawn(QQuickWindow* window, int frames = 1)
{
    int swapped = 0;
    const QMetaObject::Connection counting = QObject::connect(window, &QQuickWindow::frameSwapped, window, [&] {
        if (++swapped < frames)
            window->update();
    });
    window->update();
    const bool drawn = spinUntil([&] { return swapped >= frames; });
    QObject::disconnect(counting);
    return drawn;
}

/// Asks the widget window to paint and waits until it has, its children and its flush to the X
/// server with it; false when it did not. Layouts asked for before the call are done first.
inline bool painted(QWidget* window)
{
    struct PaintSeen : QObject {
        bool seen = false;
        bool eventFilter(QObject*, QEvent* event) override
        {
            seen = seen || event->type() == QEvent::Paint;
            return false;
        }
    } filter;
    window->installEventFilter(&filter);
    window->update();
    const bool done = spinUntil([&] { return filter.seen; });
    window->removeEventFilter(&filter);
    return done;
}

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
