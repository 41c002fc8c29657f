/*
 * Checks an on-screen notice from its plain arithmetic up to its drawn pixels. The first tests
 * call static functions of Toast directly: how long a text stays, how it is broken into lines and
 * measured, and the shape of the glyph. The rest use ToastScreenTest, which builds a Toast on a
 * state in a temporary folder, shows a notice and reads colours, geometry, opacity or
 * accessibility events back. Several of these work out the expected layout with the same makeLabel
 * and measure, so the drawn panel is held to the numbers the earlier tests pin down.
 */
#include "models/Theme.h"
#include "platform/memory/MemoryDesktopAppearance.h"
#include "store/AppState.h"
#include "support/AccessibleEvents.h"
#include "support/TestSupport.h"
#include "ui/notices/Toast.h"

#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QQuickItem>
#include <QQuickView>
#include <QScreen>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <thread>

using namespace qb;

namespace {

// Must fit on one line within the widest panel: the warning test expects the label to be exactly
// one line high.
const QString pausedText = QStringLiteral("Recording paused — copies are not being kept");

TEST(ToastDurationTest, ReadingTimeRaisesShortDurationsAndLongDurationsStand)
{
    struct Case {
        qsizetype characters;
        double duration;
        double expected;
    };
    // The expected values fit a reading time of 1.2 + n/22 seconds, capped at 6, with the longer
    // of that and the given duration winning. 66 characters give 1.2 + 3 = 4.2, which beats 2.5
    // but not 8; 22 give 2.2, so 2.5 stands; 106 would give about 6.02 and is the first count to
    // meet the cap.
    const Case cases[] = {
        {0, 2.5, 2.5}, {0, 8, 8},     {0, 0, 1.2},  {22, 2.5, 2.5},   {22, 8, 8},
        {66, 2.5, 4.2}, {66, 8, 8},   {106, 2.5, 6}, {106, 8, 8},     {400, 2.5, 6},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(Toast::delay(QString(c.characters, u'x'), c.duration), c.expected, 1e-9)
            << c.characters << " characters, duration " << c.duration;
    }
}

TEST(ToastDurationTest, CountsUserPerceivedCharacters)
{
    // 22 letters written with combining accents are 44 code units but 22 characters.
    QString accented;
    for (int i = 0; i < 22; ++i)
        accented += QStringLiteral("e\u0301");
    // Duration 0 leaves the reading time alone to decide. Counting code units would give 1.2 +
    // 44/22 = 3.2 instead of 1.2 + 22/22 = 2.2.
    EXPECT_NEAR(Toast::delay(accented, 0), 2.2, 1e-9);
}

class ToastLabelTest : public ::testing::Test {
protected:
    QFont font = Toast::font();
    double lineHeight = QFontMetricsF(font).lineSpacing();
};

TEST_F(ToastLabelTest, EmptyTextIsOneLineAtTheNarrowestWidth)
{
    const Toast::Label label = Toast::makeLabel(QString(), font);
    const Toast::Measurement size = Toast::measure(label);
    EXPECT_EQ(size.panelWidth, 200);
    EXPECT_DOUBLE_EQ(size.labelHeight, lineHeight);
    // The 90 pixels around the label are 16 above the glyph, 48 of glyph, 10 between glyph and
    // label, and 16 below the label.
    EXPECT_DOUBLE_EQ(size.panelHeight, lineHeight + 90);
}

TEST_F(ToastLabelTest, WidthFollowsTheTextBetweenTheBounds)
{
    const Toast::Label shortLabel = Toast::makeLabel(QStringLiteral("Copied"), font);
    EXPECT_EQ(Toast::measure(shortLabel).panelWidth, 200);

    const QString medium = QStringLiteral("Stored in $greeting and kept for later");
    const double natural = std::ceil(QFontMetricsF(font).horizontalAdvance(medium));
    const Toast::Measurement mediumSize = Toast::measure(Toast::makeLabel(medium, font));
    // Guards the next check: a text narrower than 160 would be held at the minimum of 200, and its
    // natural width would prove nothing.
    ASSERT_GT(natural + 40, 200);
    EXPECT_NEAR(mediumSize.panelWidth, natural + 40, 1);

    const Toast::Label wide = Toast::makeLabel(QString(300, u'w'), font);
    EXPECT_GT(wide.lines.size(), 1) << "an unbroken word wraps too";
    // A line broken only when it is full comes close to the limit, so the panel must be nearly,
    // but never more than, 460 wide.
    EXPECT_GT(Toast::measure(wide).panelWidth, 440);
    EXPECT_LE(Toast::measure(wide).panelWidth, 460);

    // Measures a label filled in by hand, so the bounds are tested with exact widths that do not
    // depend on the font. With 20 pixels at each side, 161 gives 201, while 0 is raised to 200 and
    // 700 is cut to 460.
    const auto widthFor = [](double fitting) {
        Toast::Label label;
        label.fittingWidth = fitting;
        label.fittingHeight = label.lineHeight = 16;
        return Toast::measure(label).panelWidth;
    };
    EXPECT_EQ(widthFor(0), 200);
    EXPECT_EQ(widthFor(161), 201);
    EXPECT_EQ(widthFor(700), 460);
}

TEST_F(ToastLabelTest, MoreThanFourLinesShowFourTheLastCut)
{
    struct Case {
        const char* why;
        QString text;
    };
    const Case cases[] = {
        {"its own line breaks", QStringLiteral("one\ntwo\nthree\nfour\nfive\nsix")},
        {"wrapped words", QStringList(60, QStringLiteral("clipboard")).join(u' ')},
    };
    for (const Case& c : cases) {
        const Toast::Label label = Toast::makeLabel(c.text, font);
        ASSERT_EQ(label.lines.size(), 4) << c.why;
        EXPECT_TRUE(label.lines.last().endsWith(QStringLiteral("…"))) << c.why << ": " << label.lines.last().toStdString();
        const Toast::Measurement size = Toast::measure(label);
        EXPECT_DOUBLE_EQ(size.labelHeight, 4 * lineHeight) << c.why;
        EXPECT_LE(size.panelWidth, 460) << c.why;
        // The cut line counts too: its ellipsis has to fit in the text width, which is the panel
        // less 20 pixels at each side. The half pixel allows for rounding.
        for (const QString& line : label.lines)
            EXPECT_LE(QFontMetricsF(font).horizontalAdvance(line), size.panelWidth - 40 + 0.5) << c.why;
    }
    // Texts of up to four lines come through whole, with no ellipsis, and a carriage return with
    // its line feed is one break, not two.
    EXPECT_EQ(Toast::makeLabel(QStringLiteral("one\ntwo"), font).lines, (QStringList{"one", "two"}));
    EXPECT_EQ(Toast::makeLabel(QStringLiteral("one\r\ntwo\nthree\nfour"), font).lines,
              (QStringList{"one", "two", "three", "four"}));
}

TEST(ToastGlyphTest, FillsTheTargetHeightCentredWithTheFaceCutOut)
{
    // The target is off the origin, so a glyph that was scaled but not moved into place would
    // fail.
    const QRectF target(10, 20, 48, 48);
    const QPainterPath glyph = Toast::glyphPath(target);
    const QRectF box = glyph.boundingRect();
    EXPECT_NEAR(box.height(), 48, 0.01);
    EXPECT_LT(box.width(), 48);
    EXPECT_NEAR(box.center().x(), target.center().x(), 0.01);
    EXPECT_NEAR(box.center().y(), target.center().y(), 0.01);
    // The ears point up; the eyes are holes in the body.
    const double s = 48.0 / 708;
    // Maps a point of the glyph's own drawing into the target. The drawing is 708 units high with
    // its middle at (512, 454), so (210, 130) lands at about (13.5, 22.0), near the top left of
    // the target.
    const auto at = [&](double gx, double gy) {
        return QPointF(target.center().x() + (gx - 512) * s, target.center().y() + (gy - 454) * s);
    };
    EXPECT_TRUE(glyph.contains(at(210, 130))) << "left ear";
    EXPECT_FALSE(glyph.contains(at(416, 500))) << "left eye";
    EXPECT_FALSE(glyph.contains(at(512, 670))) << "smile";
    EXPECT_TRUE(glyph.contains(at(512, 400))) << "between the eyes";
}

// A notice on a real state in a temporary folder, drawn offscreen.
class ToastScreenTest : public ::testing::Test {
protected:
    // The order of these members matters: the toast is built from the state and the desktop, and
    // as members are destroyed in reverse, it goes first and the folder last.
    QTemporaryDir folder;
    AppState state{AppState::Environment{.dataFolder = folder.path()}};
    MemoryDesktopAppearance desktop;
    Toast toast{state, &desktop};

    void setTheme(ThemeSelection selection, std::vector<CustomTheme> custom = {})
    {
        // The custom themes go in before the selection, so that a selected custom theme is already
        // in the list when the settings name it.
        state.setThemes(std::move(custom));
        Settings settings = state.settings();
        settings.theme = selection;
        state.setSettings(settings);
    }

    // Shows a notice and waits until it has been drawn.
    QImage showAndGrab(const QString& text, Notices::Tone tone)
    {
        // Eight seconds is far longer than a grab needs, so the picture is taken before the notice
        // starts to fade.
        toast.show(text, tone, 8);
        // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in
        // a function that returns an image.
        EXPECT_TRUE(qbtest::spinUntil([&] { return toast.panel() && toast.panel()->isExposed(); }));
        return toast.panel()->grabWindow();
    }
};

bool isOrange(const QColor& c)
{
    // The bounds on green do the sorting: pure red has too little of it and yellow too much, while
    // (255, 149, 0) passes.
    return c.red() > 200 && c.green() > 110 && c.green() < 185 && c.blue() < 90 && c.alpha() > 200;
}

// Rows, in a band of columns, that hold a pixel far from the ground colour.
std::vector<int> inkedRows(const QImage& image, int left, int right, int top, int bottom, const QColor& ground)
{
    std::vector<int> rows;
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            const QColor c = image.pixelColor(x, y);
            const int distance = std::abs(c.red() - ground.red()) + std::abs(c.green() - ground.green())
                + std::abs(c.blue() - ground.blue());
            if (distance > 150) {
                rows.push_back(y);
                // One pixel is enough, so each row is listed once and in rising order. Callers
                // rely on this to read the top and bottom of a shape from front() and back(),
                // after checking that the list is not empty.
                break;
            }
        }
    }
    return rows;
}

TEST_F(ToastScreenTest, WarningIsDrawnOrangeUnderTheGlyphAtItsMeasuredSize)
{
    struct Case {
        const char* why;
        ThemeSelection selection;
        bool solid;
    };
    const Case cases[] = {
        {"Graphite, a solid ground", ThemeSelection::shipped(ShippedTheme::graphite), true},
        {"Paper, a material ground", ThemeSelection::shipped(ShippedTheme::paper), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        setTheme(c.selection);
        const QImage image = showAndGrab(pausedText, Notices::Tone::warning);
        // QB_TOAST_SHOT=/tmp/toast keeps the grabs, to look at by eye.
        if (!qEnvironmentVariableIsEmpty("QB_TOAST_SHOT"))
            image.save(qEnvironmentVariable("QB_TOAST_SHOT") + (c.solid ? "-solid.png" : "-material.png"));
        const Toast::Measurement size = Toast::measure(Toast::makeLabel(pausedText, Toast::font()));
        // The grab is in device pixels and the measurement in logical ones, so this equality also
        // needs a screen scale of 1.
        ASSERT_EQ(image.size(), QSize(int(std::ceil(size.panelWidth)), int(std::ceil(size.panelHeight))));
        EXPECT_EQ(size.labelHeight, QFontMetricsF(Toast::font()).lineSpacing()) << "one line";

        // The ground, at the left edge halfway down, away from the rounded corners.
        const QColor ground = image.pixelColor(3, image.height() / 2);
        const ThemeAppearance scheme =
            c.selection == ThemeSelection::shipped(ShippedTheme::graphite) ? ThemeAppearance::dark : ThemeAppearance::light;
        if (c.solid) {
            EXPECT_EQ(ground.alpha(), 255);
            EXPECT_EQ(ground.rgb(), Theme::graphite().groundColor(scheme).rgb());
        } else {
            // The grab has no alpha channel: what shows is the translucent material with the
            // tint over it, laid on nothing.
            const QColor material = Theme::paper().groundColor(scheme);
            const QColor tint = Theme::paper().tint->in(scheme);
            ASSERT_LT(material.alphaF(), 1);
            const auto over = [&](double m, double t) {
                // Colour times opacity for two layers: the tint covers its share and the material
                // shows through the rest. A tint of 1.0 at opacity 0.2 over a material of 0.5 at
                // opacity 0.5 gives 0.2 + 0.5 × 0.5 × 0.8 = 0.4.
                return t * tint.alphaF() + m * material.alphaF() * (1 - tint.alphaF());
            };
            EXPECT_NEAR(ground.redF(), over(material.redF(), tint.redF()), 0.01);
            EXPECT_NEAR(ground.greenF(), over(material.greenF(), tint.greenF()), 0.01);
            EXPECT_NEAR(ground.blueF(), over(material.blueF(), tint.blueF()), 0.01);
        }

        // The label starts at row 74: the top margin, the glyph and the gap beneath it.
        const int labelTop = 16 + 48 + 10;
        int orange = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (isOrange(image.pixelColor(x, y))) {
                    ++orange;
                    EXPECT_GE(y, labelTop) << "orange only in the label, at " << x << "," << y;
                }
            }
        }
        EXPECT_GT(orange, 100);

        const int middle = image.width() / 2;
        const std::vector<int> glyphRows = inkedRows(image, middle - 24, middle + 24, 0, labelTop, ground);
        ASSERT_FALSE(glyphRows.empty());
        EXPECT_NEAR(glyphRows.front(), 16, 1);
        // The glyph fills rows 16 to 63, so 63 is its last row and rows 64 to 73 stay empty.
        EXPECT_NEAR(glyphRows.back(), 16 + 48 - 1, 1) << "the glyph ends 10 pixels above the label";
        const std::vector<int> labelRows = inkedRows(image, 20, image.width() - 20, labelTop, image.height(), ground);
        ASSERT_FALSE(labelRows.empty());
        EXPECT_GE(labelRows.front(), labelTop);
        EXPECT_LT(labelRows.back(), labelTop + int(std::ceil(size.labelHeight)));
    }
}

TEST_F(ToastScreenTest, EachNoticeIsDrawnOnItsOwnLayout)
{
    // Wide, then narrow: the narrow one must not be drawn on the wide one's layout.
    const QString texts[] = {QStringList(60, QStringLiteral("clipboard")).join(u' '), QStringLiteral("one\ntwo"),
                             QStringLiteral("مرحبا بالعالم — hello")};
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        const QImage image = showAndGrab(text, Notices::Tone::plain);
        // Looks at the item actually on screen: its line count must match a layout made afresh for
        // this text, and its content must fit the size it was given. A layout left over from the
        // notice before would break one or the other.
        const auto* label = toast.panel()->rootObject()->findChild<QQuickItem*>("label");
        ASSERT_TRUE(label);
        const Toast::Label laid = Toast::makeLabel(text, Toast::font());
        EXPECT_EQ(label->property("lineCount").toInt(), laid.lines.size());
        EXPECT_LE(label->implicitWidth(), label->width() + 1);
        EXPECT_LE(label->implicitHeight(), label->height() + 1);

        // The glyph's body, across the row of its eyes, is centred in the grab.
        const QColor ground = image.pixelColor(3, image.height() / 2);
        // These start past the opposite edges, so a row without any glyph pixel leaves right at -1
        // and the check below catches it.
        int left = image.width();
        int right = -1;
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, 16 + 24);
            if (std::abs(c.lightness() - ground.lightness()) > 100) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
        ASSERT_GE(right, 0);
        // The added 1 turns pixel indices into edges: ink from 80 to 119 in a grab 200 wide has
        // its middle at (80 + 119 + 1) / 2 = 100.
        EXPECT_NEAR((left + right + 1) / 2.0, image.width() / 2.0, 1.5);
    }
}

// The window is the last notice's, already up: each new notice is still said as it appears.
TEST_F(ToastScreenTest, EachNoticeIsAnnouncedAsItAppears)
{
    // Accessibility is switched on and the listener is in place before the first notice, or its
    // event could be missed.
    QAccessible::setActive(true);
    const qbtest::AccessibleEvents listening;
    toast.show(QStringLiteral("Copied"), Notices::Tone::plain, 8);
    toast.show(QStringLiteral("Recording paused"), Notices::Tone::warning, 8);
    // Read straight after the two calls, with no waiting between them: the first notice must be
    // announced even though the second replaces it at once.
    QStringList alerts;
    for (const auto& event : qbtest::AccessibleEvents::all())
        if (event.type == QAccessible::ObjectShow && event.role == QAccessible::AlertMessage)
            alerts << event.name;
    EXPECT_EQ(alerts, (QStringList{"Copied", "Recording paused"}));
}

TEST_F(ToastScreenTest, SitsAboveTheBottomOfThePrimaryScreenInTheMiddle)
{
    toast.show(QStringLiteral("Copied"), Notices::Tone::plain, 2.5);
    ASSERT_TRUE(toast.panel());
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect frame = toast.panel()->geometry();
    EXPECT_EQ(frame.width(), 200);
    // QRect::center() rounds down to a whole pixel, and the half makes up for it on an even width:
    // a frame 200 wide at 300 reports 399, while its true middle is 400.
    EXPECT_NEAR(frame.center().x() + 0.5, area.x() + area.width() / 2.0, 1);
    EXPECT_EQ(frame.y() + frame.height(), area.y() + area.height() - 80);
}

TEST_F(ToastScreenTest, SolidGroundShowsNoTintAndTheDesktopLookIsFollowed)
{
    CustomTheme custom;
    custom.ground = CustomTheme::GroundStyle::solid;
    custom.groundColor = *HexColor::fromText(u"#336699");
    custom.tint = HexColor::fromText(u"#FF0000");
    setTheme(ThemeSelection::custom(custom.id), {custom});
    // Column 3 at row 60 is plain ground, left of the 20 pixel text margin and of the centred
    // glyph. An exact match shows that none of the red tint was mixed in.
    EXPECT_EQ(showAndGrab(QStringLiteral("Solid"), Notices::Tone::plain).pixelColor(3, 60), QColor(0x33, 0x66, 0x99));

    // Automatic on a dark desktop is Graphite, with light text.
    setTheme(ThemeSelection::defaultSelection());
    desktop.setScheme(ThemeAppearance::dark);
    const QImage dark = showAndGrab(QStringLiteral("Dark"), Notices::Tone::plain);
    EXPECT_EQ(dark.pixelColor(3, 60).rgb(), Theme::graphite().groundColor(ThemeAppearance::dark).rgb());
    EXPECT_EQ(toast.panel()->rootObject()->property("textColor").value<QColor>(), Toast::labelColor(ThemeAppearance::dark));
}

TEST_F(ToastScreenTest, ANoticeShownDuringTheFadeOfTheLastStaysItsWholeTime)
{
    toast.show(QStringLiteral("A"), Notices::Tone::plain, 0);
    ASSERT_TRUE(qbtest::spinUntil([&] { return toast.alpha() < 1; }, 3000)) << "A begins to fade";
    // The test needs to step in during the fade, with A partly transparent but its window still
    // up.
    ASSERT_TRUE(toast.panel()->isVisible());

    const QString b = QStringLiteral("B");
    QElapsedTimer sinceB;
    // Started before the call, so the measured time can never be shorter than the time B was
    // really shown.
    sinceB.start();
    toast.show(b, Notices::Tone::warning, 0);
    EXPECT_EQ(toast.alpha(), 1);
    // One character gives 1.2 + 1/22 seconds, cut down to 1245 whole milliseconds, so the limit is
    // never above the real delay.
    const qint64 delayMs = qint64(Toast::delay(b, 0) * 1000);
    bool keptWhole = true;
    // Watch B until its own fade starts; it must stay fully on screen until then.
    const bool faded = qbtest::spinUntil(
        [&] {
            if (toast.alpha() < 1)
                return true;
            // If the end of A's fade still hid the window, it would disappear here while B is at
            // full opacity.
            keptWhole = keptWhole && toast.panel()->isVisible();
            return false;
        },
        int(delayMs) + 3000);
    EXPECT_TRUE(faded);
    EXPECT_TRUE(keptWhole);
    EXPECT_GE(sinceB.elapsed(), delayMs);
    EXPECT_TRUE(qbtest::spinUntil([&] { return !toast.panel()->isVisible(); }, 3000)) << "B's own fade hides it";
}

TEST_F(ToastScreenTest, ShowAndHideFromAnotherThreadTakeEffectOnTheMainThread)
{
    toast.hide(); // nothing showing: nothing happens
    EXPECT_EQ(toast.panel(), nullptr);

    // join() waits only for the call to return. The main thread has handled no events since, so
    // the panel must still be missing on the next line.
    std::thread([&] { toast.show(QStringLiteral("From afar"), Notices::Tone::failure, 8); }).join();
    EXPECT_EQ(toast.panel(), nullptr) << "queued, not shown from the other thread";
    ASSERT_TRUE(qbtest::spinUntil([&] { return toast.panel() && toast.panel()->isVisible(); }));
    EXPECT_EQ(toast.panel()->rootObject()->property("textColor").value<QColor>(),
              Toast::toneColor(Notices::Tone::failure, ThemeAppearance::light));

    std::thread([&] { toast.hide(); }).join();
    // Hiding keeps the panel object: the condition goes on reading it until it is no longer
    // visible.
    EXPECT_TRUE(qbtest::spinUntil([&] { return !toast.panel()->isVisible(); }));
}

} // namespace
