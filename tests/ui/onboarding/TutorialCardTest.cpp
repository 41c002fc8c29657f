#include "models/Theme.h"
#include "store/AppState.h"
#include "support/AccessibleEvents.h"
#include "support/FakeOverlay.h"
#include "support/TestSupport.h"
#include "ui/onboarding/TutorialController.h"
#include "ui/preferences/ShortcutRecorder.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QQuickItem>
#include <QQuickView>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <functional>
#include <map>

using namespace qb;

namespace {

// Pixels far from the ground colour: what is drawn on the card.
int inkedPixels(const QImage& image, const QRect& area, const QColor& ground)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - ground.red()) + std::abs(c.green() - ground.green())
                    + std::abs(c.blue() - ground.blue())
                > 150)
                ++count;
        }
    }
    return count;
}

bool isNear(const QColor& a, const QColor& b)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) < 40;
}

} // namespace

TEST(TutorialCardTest, LessonConfirmationAndFinishedCardsDrawInALightAndADarkTheme)
{
    struct Case {
        const char* name;
        ShippedTheme theme;
        ThemeAppearance scheme;
    };
    for (const Case& c : {Case{"light", ShippedTheme::paper, ThemeAppearance::light},
                          Case{"dark", ShippedTheme::graphite, ThemeAppearance::dark}}) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        AppState state{AppState::Environment{.dataFolder = folder.path()}};
        Settings settings = state.settings();
        settings.theme = ThemeSelection::shipped(c.theme);
        state.setSettings(settings);
        qbtest::FakeOverlay overlay;
        TutorialController controller(state, {.overlay = &overlay, .ask = [] { return true; }});
        controller.start();
        QQuickView* panel = controller.panel();
        ASSERT_NE(panel, nullptr);
        EXPECT_TRUE(panel->flags().testFlag(Qt::WindowDoesNotAcceptFocus));
        EXPECT_TRUE(panel->flags().testFlag(Qt::WindowStaysOnTopHint));
        ASSERT_TRUE(qbtest::spinUntil([&] { return panel->isExposed(); }));

        // Centred, 16 pixels below the top of the screen's free area.
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        EXPECT_EQ(panel->x(), area.x() + int(std::lround(area.width() / 2.0 - 230)));
        EXPECT_EQ(panel->y(), area.y() + 16);
        EXPECT_EQ(panel->width(), 460);

        const auto grab = [&](const char* face) {
            // The card takes the height of its new text once that text is laid out.
            EXPECT_TRUE(qbtest::spinUntil([&] {
                return panel->height() == int(std::ceil(panel->rootObject()->implicitHeight()));
            }));
            qbtest::spinFor(50);
            const QImage image = panel->grabWindow();
            // QB_TUTORIAL_SHOT=/tmp/card keeps the grabs, to look at by eye.
            if (!qEnvironmentVariableIsEmpty("QB_TUTORIAL_SHOT"))
                image.save(qEnvironmentVariable("QB_TUTORIAL_SHOT") + "-" + c.name + "-" + face + ".png");
            return image;
        };
        const QColor accent = controller.model()->accentColor();
        const QColor ground = controller.model()->groundColor();

        const QImage lesson = grab("lesson");
        const int lessonTop = panel->y();
        ASSERT_EQ(lesson.width(), 460);
        EXPECT_EQ(lesson.height(), int(std::ceil(panel->rootObject()->implicitHeight())));
        if (c.scheme == ThemeAppearance::dark) {
            EXPECT_TRUE(isNear(lesson.pixelColor(4, lesson.height() / 2), Theme::graphite().groundColor(c.scheme)));
        }
        EXPECT_GT(inkedPixels(lesson, QRect(16, 13, 428, lesson.height() - 26), ground), 200);

        for (const char* text : {"a", "b", "c"})
            state.recording().record(text);
        const QImage confirming = grab("confirming");
        // The check mark is drawn in the accent colour at the body's leading edge.
        bool accentFound = false;
        for (int y = 30; y < confirming.height() && !accentFound; ++y)
            for (int x = 14; x < 34 && !accentFound; ++x)
                accentFound = isNear(confirming.pixelColor(x, y), accent);
        EXPECT_TRUE(accentFound);
        // The card keeps its top edge as its height follows its text.
        EXPECT_EQ(panel->y(), lessonTop);
        EXPECT_EQ(confirming.height(), int(std::ceil(panel->rootObject()->implicitHeight())));

        for (int i = 0; i < 5; ++i)
            controller.skipStep();
        const QImage finished = grab("finished");
        EXPECT_EQ(panel->y(), lessonTop);
        EXPECT_EQ(finished.height(), int(std::ceil(panel->rootObject()->implicitHeight())));
        EXPECT_NE(finished, lesson);
    }
}

// What a screen reader finds on the card: its title, counter and text, and "Skip step" and the
// end link as buttons it can press.
TEST(TutorialCardTest, TheCardsTextsAreReadAndItsLinksAreButtons)
{
    QAccessible::setActive(true);
    QTemporaryDir folder;
    AppState state{AppState::Environment{.dataFolder = folder.path()}};
    qbtest::FakeOverlay overlay;
    TutorialController controller(state, {.overlay = &overlay, .ask = [] { return true; }});
    controller.start();
    QQuickView* panel = controller.panel();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(qbtest::spinUntil([&] { return panel->isExposed(); }));

    std::map<QAccessible::Role, QStringList> read;
    std::map<QString, QAccessibleInterface*> buttons;
    std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* node) {
        if (!node || node->state().invisible)
            return;
        read[node->role()] << node->text(QAccessible::Name);
        if (node->role() == QAccessible::Button)
            buttons[node->text(QAccessible::Name)] = node;
        for (int i = 0; i < node->childCount(); ++i)
            walk(node->child(i));
    };
    walk(QAccessible::queryAccessibleInterface(panel));

    const TutorialModel& model = *controller.model();
    EXPECT_TRUE(read[QAccessible::Heading].contains(model.title())) << read[QAccessible::Heading].join(u'|').toStdString();
    EXPECT_TRUE(read[QAccessible::StaticText].contains(model.body()));
    EXPECT_TRUE(read[QAccessible::StaticText].contains(model.counter()));
    ASSERT_TRUE(buttons.count(QStringLiteral("Skip step")));
    ASSERT_TRUE(buttons.count(model.endTitle()));

    // Pressed through its action, as assistive technology does, the button skips the step.
    const QString before = model.counter();
    QAccessibleActionInterface* action = buttons[QStringLiteral("Skip step")]->actionInterface();
    ASSERT_NE(action, nullptr);
    action->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(qbtest::spinUntil([&] { return model.counter() != before; }));
}

// The keyboard alone reaches the card: F6 in a window of ours hands it the keyboard on its first
// link, Tab goes from link to link and Return presses one, Escape hands the keyboard back. A step
// completed while the card has the keyboard leaves it on the card itself, where Return presses
// nothing. The last card never takes the keyboard from the field the user types in; F6 brings it
// there and Escape closes it. Each new face is said anew, with the keys that reach the card.
TEST(TutorialCardTest, TheKeyboardReachesTheCardsLinksAndClosesTheLastCard)
{
    qbtest::AccessibleEvents events;
    QTemporaryDir folder;
    AppState state{AppState::Environment{.dataFolder = folder.path()}};
    qbtest::FakeOverlay overlay;
    TutorialController controller(state, {.overlay = &overlay, .ask = [] { return true; }});
    controller.start();
    QQuickView* panel = controller.panel();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(qbtest::spinUntil([&] { return panel->isExposed(); }));
    QStringList faces{controller.model()->title()};

    QWidget own;
    own.resize(200, 100);
    auto* field = new QLineEdit(&own);
    own.show();
    own.activateWindow();
    field->setFocus();
    ASSERT_TRUE(qbtest::spinUntil([&] { return QGuiApplication::focusWindow() == own.windowHandle() && field->hasFocus(); }));
    QQuickItem* root = panel->rootObject();
    QQuickItem* skip = root->findChild<QQuickItem*>("skip");
    QQuickItem* end = root->findChild<QQuickItem*>("end");
    ASSERT_TRUE(skip && end);
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(root)->text(QAccessible::Description).contains("F6"))
        << "a screen reader is not told that F6 reaches the card";

    QTest::keyClick(field, Qt::Key_F6);
    ASSERT_TRUE(qbtest::spinUntil([&] { return QGuiApplication::focusWindow() == panel; })) << "F6 did not reach the card";
    EXPECT_TRUE(skip->hasActiveFocus());
    const QString first = controller.model()->counter();
    QTest::keyClick(panel, Qt::Key_Return);
    EXPECT_NE(controller.model()->counter(), first) << "Return on \"Skip step\" did not skip";
    faces << controller.model()->title();
    EXPECT_TRUE(skip->hasActiveFocus());

    // The open step done while the card has the keyboard: its confirmation has no "Skip step",
    // and the keyboard rests on the card, not on "End tutorial".
    overlay.show();
    ASSERT_EQ(controller.model()->face().kind, TutorialFace::Kind::confirming);
    faces << controller.model()->title();
    EXPECT_FALSE(end->hasActiveFocus()) << "a Return would end the tutorial";
    EXPECT_TRUE(root->hasActiveFocus());
    QTest::keyClick(panel, Qt::Key_Return);
    EXPECT_TRUE(controller.isRunning());
    ASSERT_TRUE(qbtest::spinUntil([&] { return controller.model()->face().kind == TutorialFace::Kind::lesson; },
                                  TutorialController::confirmationMs * 3));
    faces << controller.model()->title();
    EXPECT_TRUE(skip->hasActiveFocus()) << "the next lesson did not put the keyboard on its first link";
    QTest::keyClick(panel, Qt::Key_Tab);
    EXPECT_TRUE(end->hasActiveFocus());

    QTest::keyClick(panel, Qt::Key_Escape);
    EXPECT_TRUE(qbtest::spinUntil([&] { return QGuiApplication::focusWindow() == own.windowHandle(); }))
        << "Escape did not give the keyboard back";
    EXPECT_TRUE(field->hasFocus());
    EXPECT_TRUE(controller.isRunning()) << "Escape on a lesson ended the tutorial";
    EXPECT_TRUE(panel->flags().testFlag(Qt::WindowDoesNotAcceptFocus)) << "a click on the card would take the keyboard";

    // The rest of the tour goes by while the user types; the last card comes in the middle of it.
    field->clear();
    QString typed;
    for (int i = 0; i < 3; ++i) {
        controller.skipStep();
        faces << controller.model()->title();
        QTest::keyClicks(field, QStringLiteral("ab"));
        typed += QStringLiteral("ab");
    }
    controller.skipStep();
    ASSERT_EQ(controller.model()->face(), TutorialFace::finished());
    faces << controller.model()->title();
    // A space would press "Close" on a card that had taken the keyboard.
    for (const QString& key : {QStringLiteral("x"), QStringLiteral(" "), QStringLiteral("y")}) {
        qbtest::spinFor(qbtest::scaledTimeout(30));
        QTest::keyClicks(field, key);
        typed += key;
    }
    EXPECT_EQ(QGuiApplication::focusWindow(), own.windowHandle()) << "the last card took the keyboard";
    EXPECT_EQ(field->text(), typed) << "keys typed in the field went elsewhere";
    EXPECT_TRUE(controller.isRunning());
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(root)->text(QAccessible::Description).contains("F6"));

    QTest::keyClick(field, Qt::Key_F6);
    ASSERT_TRUE(qbtest::spinUntil([&] { return QGuiApplication::focusWindow() == panel; })) << "F6 did not reach the last card";
    EXPECT_FALSE(end->hasActiveFocus()) << "the keyboard landed on \"Close\"";
    QTest::keyClick(panel, Qt::Key_Escape);
    EXPECT_TRUE(qbtest::spinUntil([&] { return !controller.isRunning(); })) << "Escape left the last card up";
    EXPECT_TRUE(qbtest::spinUntil([&] { return QGuiApplication::focusWindow() == own.windowHandle(); }));
    EXPECT_EQ(events.names(QAccessible::ObjectShow), faces);
}

// While the card shows, the shortcut recorder keeps every key it records: F6 is not taken for
// the card. A rule that refuses keys without a modifier refuses F6 with its own reason and the
// recorder goes on listening; a rule that takes any key records F6.
TEST(TutorialCardTest, TheShortcutRecorderKeepsF6WhileTheCardShows)
{
    QTemporaryDir folder;
    AppState state{AppState::Environment{.dataFolder = folder.path()}};
    qbtest::FakeOverlay overlay;
    TutorialController controller(state, {.overlay = &overlay, .ask = [] { return true; }});
    controller.start();
    QQuickView* panel = controller.panel();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(qbtest::spinUntil([&] { return panel->isExposed(); }));

    bool refuseBare = true;
    const QString reason = QStringLiteral("Hold Ctrl, Alt or Super with the key.");
    QWidget own;
    own.resize(300, 100);
    auto* recorder = new ShortcutRecorder(std::nullopt, [&](const Shortcut& chord) -> std::optional<QString> {
        if (refuseBare && chord.carbonModifiers == 0)
            return reason;
        return std::nullopt;
    }, &own);
    std::optional<Shortcut> recorded;
    QObject::connect(recorder, &ShortcutRecorder::recorded, [&](const Shortcut& chord) { recorded = chord; });
    own.show();
    own.activateWindow();
    ASSERT_TRUE(qbtest::spinUntil([&] { return QGuiApplication::focusWindow() == own.windowHandle(); }));

    recorder->startRecording();
    ASSERT_TRUE(qbtest::spinUntil([&] { return recorder->button()->hasFocus(); }));
    QTest::keyClick(recorder->button(), Qt::Key_F6);
    EXPECT_NE(QGuiApplication::focusWindow(), panel) << "F6 went to the card";
    EXPECT_TRUE(recorder->isRecording()) << "F6 ended the recording";
    EXPECT_EQ(recorder->warning(), reason);
    EXPECT_FALSE(recorded);

    refuseBare = false;
    QTest::keyClick(recorder->button(), Qt::Key_F6);
    ASSERT_TRUE(recorded) << "F6 was not recorded";
    EXPECT_EQ(recorded->carbonModifiers, 0u);
    EXPECT_EQ(*recorded, *ShortcutRecorder::chordFor(Qt::Key_F6, Qt::NoModifier));
    EXPECT_NE(QGuiApplication::focusWindow(), panel);

    // Not recording, F6 reaches the card as in any window of ours.
    QTest::keyClick(recorder->button(), Qt::Key_F6);
    EXPECT_TRUE(qbtest::spinUntil([&] { return QGuiApplication::focusWindow() == panel; }));
}
