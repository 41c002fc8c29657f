// The tray's glyph on the panels it may sit on: the palette says nothing of the panel's shade,
// so a dark palette's white glyph on a light panel, or a light palette's black one on a dark
// panel, must still stand out.
#include "ui/notices/Toast.h"
#include "ui/tray/StatusItemController.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>

#include <algorithm>
#include <cstdlib>

using namespace qb;

namespace {

/// How many of the icon's pixels, drawn at tray size on the panel, stand far from the panel's
/// shade: enough of them make a shape the eye finds.
int standingOut(const QIcon& icon, const QColor& panel)
{
    QImage image(22, 22, QImage::Format_RGB32);
    image.fill(panel);
    {
        QPainter painter(&image);
        icon.paint(&painter, image.rect());
    }
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (std::abs(qGray(image.pixel(x, y)) - qGray(panel.rgb())) >= 100)
                ++count;
    return count;
}

TEST(TrayGlyphTest, TheGlyphReadsOnLightAndDarkPanelsWithEitherPalette)
{
    const QPalette before = QGuiApplication::palette();
    struct Palette {
        const char* name;
        QColor text;
        QColor window;
    };
    for (const Palette& look : {Palette{"light palette", QColor(0x10, 0x10, 0x10), QColor(0xEF, 0xEF, 0xEF)},
                                Palette{"dark palette", QColor(0xF0, 0xF0, 0xF0), QColor(0x30, 0x30, 0x30)}}) {
        QPalette palette = before;
        palette.setColor(QPalette::WindowText, look.text);
        palette.setColor(QPalette::Window, look.window);
        QGuiApplication::setPalette(palette);
        const QIcon icon = StatusItemController::menuBarImage();
        for (const QColor& panel : {QColor(0xD8, 0xD8, 0xD8), QColor(0x2B, 0x2B, 0x2B)}) {
            SCOPED_TRACE(std::string(look.name) + " on " + panel.name().toStdString());
            EXPECT_GE(standingOut(icon, panel), 25);
        }
    }
    QGuiApplication::setPalette(before);
}

// The ring is drawn along the edges of the glyph's pieces rather than along its joined outline,
// which costs far more to stroke: the two must ring the glyph alike, the eyes and the smile too.
TEST(TrayGlyphTest, ThePiecesEdgesRingTheGlyphAsItsOutlineWould)
{
    for (int size : {16, 64}) {
        const double ringWidth = std::max(2.0, size / 9.0);
        const QRectF box(ringWidth, ringWidth, size - 2 * ringWidth, size - 2 * ringWidth);
        const auto ringed = [&](const QPainterPath& ring) {
            QImage image(size, size, QImage::Format_RGB32);
            image.fill(Qt::black);
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(QPen(Qt::white, ringWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            painter.drawPath(ring);
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(0x80, 0x80, 0x80));
            painter.drawPath(Toast::glyphPath(box));
            return image;
        };
        const QImage expected = ringed(Toast::glyphPath(box));
        const QImage drawn = ringed(Toast::glyphEdges(box));
        // Anti-aliasing of a curve and of its thousand segments differs a little at the edges;
        // a missing or misplaced ring (the eyes left unringed) differs by the whole span from
        // white to the black behind, over a fair share of the picture.
        int largest = 0;
        double total = 0;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                const int difference = std::abs(qGray(drawn.pixel(x, y)) - qGray(expected.pixel(x, y)));
                largest = std::max(largest, difference);
                total += difference;
            }
        SCOPED_TRACE(size);
        EXPECT_LT(largest, 192);
        EXPECT_LT(total / (size * size), 5.0);
    }
}

} // namespace
