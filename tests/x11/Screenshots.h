#pragma once
// What the on-screen tests share about pictures of windows.
#include <QImage>
#include <QSet>
#include <QString>
#include <QWidget>

namespace qbtest {

/// The window as it draws now, kept as a PNG when QB_PREFS_SHOT names a prefix.
inline QImage shot(QWidget* window, const QString& name)
{
    const QImage image = window->grab().toImage();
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
