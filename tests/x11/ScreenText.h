#pragma once
// Text read off the screen as a user reads it, for tests that drive another process's windows.
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QScreen>
#include <QString>

#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <memory>
#include <optional>

namespace qbtest {

/// Where a line of text that contains `words` is on the screen, read off the area of the screen,
/// so that no layout is assumed; nothing when no line holds them.
inline std::optional<QPoint> findOnScreen(const QString& words, const QRect& area)
{
    // Twice the size reads small interface text far more reliably.
    const QImage shot = QGuiApplication::primaryScreen()
                            ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
                            .toImage()
                            .convertToFormat(QImage::Format_Grayscale8);
    const QImage large = shot.scaled(shot.size() * 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    tesseract::TessBaseAPI reader;
    if (reader.Init(nullptr, "eng", tesseract::OEM_LSTM_ONLY) != 0)
        return std::nullopt;
    reader.SetImage(large.constBits(), large.width(), large.height(), 1, int(large.bytesPerLine()));
    if (reader.Recognize(nullptr) != 0)
        return std::nullopt;
    std::unique_ptr<tesseract::ResultIterator> line(reader.GetIterator());
    if (!line)
        return std::nullopt;
    do {
        const std::unique_ptr<char[]> text(line->GetUTF8Text(tesseract::RIL_TEXTLINE));
        if (!text || !QString::fromUtf8(text.get()).contains(words))
            continue;
        int left = 0, top = 0, right = 0, bottom = 0;
        line->BoundingBox(tesseract::RIL_TEXTLINE, &left, &top, &right, &bottom);
        return area.topLeft() + QPoint((left + right) / 4, (top + bottom) / 4);
    } while (line->Next(tesseract::RIL_TEXTLINE));
    return std::nullopt;
}

/// The area of the screen as it shows now.
inline QImage screenArea(const QRect& area)
{
    return QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
}

} // namespace qbtest
