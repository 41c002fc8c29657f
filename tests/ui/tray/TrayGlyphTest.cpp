// The tray's glyph on the panels it may sit on: the palette says nothing of the panel's shade,
// so a dark palette's white glyph on a light panel, or a light palette's black one on a dark
// panel, must still stand out.
#include "ui/tray/StatusItemController.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPalette>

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

} // namespace
