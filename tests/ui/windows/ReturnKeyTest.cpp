#include "support/TestSupport.h"
#include "ui/windows/ReturnKey.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

using namespace qb;

namespace {

// A window as ours are made: a box to tick, a text field, a button that is not the default,
// a tool button and the default button, each counting its presses.
struct Window {
    explicit Window(bool dialog)
        : window(dialog ? new QDialog : new QWidget(nullptr, Qt::Window))
    {
        auto* row = new QHBoxLayout(window.get());
        tick = new QCheckBox(QStringLiteral("Tick"));
        field = new QLineEdit;
        other = new QPushButton(QStringLiteral("Not Now"));
        other->setAutoDefault(false);
        tool = new QToolButton;
        tool->setFocusPolicy(Qt::StrongFocus);
        go = new QPushButton(QStringLiteral("Import"));
        go->setDefault(true);
        for (QWidget* widget : {static_cast<QWidget*>(tick), static_cast<QWidget*>(field), static_cast<QWidget*>(other),
                                static_cast<QWidget*>(tool), static_cast<QWidget*>(go)})
            row->addWidget(widget);
        QObject::connect(other, &QPushButton::clicked, [this] { pressed << QStringLiteral("other"); });
        QObject::connect(tool, &QToolButton::clicked, [this] { pressed << QStringLiteral("tool"); });
        QObject::connect(go, &QPushButton::clicked, [this] { pressed << QStringLiteral("go"); });
        window->show();
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    std::unique_ptr<QWidget> window;
    QCheckBox* tick;
    QLineEdit* field;
    QPushButton* other;
    QToolButton* tool;
    QPushButton* go;
    QStringList pressed;
};

} // namespace

TEST(ReturnKeyTest, PressesTheFocusedButtonElseTheDefaultOneInDialogsAndOtherWindows)
{
    ReturnKey rule;
    qApp->installEventFilter(&rule);
    struct Case {
        const char* what;
        QWidget* (*focus)(Window&);
        Qt::FocusReason how;
        Qt::Key key;
        const char* pressed; ///< nullptr: nothing
    };
    const Case cases[] = {
        {"a button the user tabbed to", [](Window& w) -> QWidget* { return w.other; }, Qt::TabFocusReason, Qt::Key_Return, "other"},
        {"a tool button the user clicked", [](Window& w) -> QWidget* { return w.tool; }, Qt::MouseFocusReason, Qt::Key_Enter, "tool"},
        // The window, not the user, put the focus on a button that is not the default: Return
        // does what the default button says.
        {"a button the window focused", [](Window& w) -> QWidget* { return w.other; }, Qt::OtherFocusReason, Qt::Key_Return, "go"},
        {"a tool button focused as the window came", [](Window& w) -> QWidget* { return w.tool; }, Qt::ActiveWindowFocusReason, Qt::Key_Enter, "go"},
        {"the default button", [](Window& w) -> QWidget* { return w.go; }, Qt::OtherFocusReason, Qt::Key_Return, "go"},
        {"a box to tick", [](Window& w) -> QWidget* { return w.tick; }, Qt::MouseFocusReason, Qt::Key_Return, "go"},
        {"a text field", [](Window& w) -> QWidget* { return w.field; }, Qt::TabFocusReason, Qt::Key_Enter, "go"},
    };
    for (const bool dialog : {true, false})
        for (const Case& c : cases) {
            Window window(dialog);
            QWidget* focus = c.focus(window);
            focus->setFocus(c.how);
            ASSERT_TRUE(qbtest::spinUntil([&] { return focus->hasFocus(); })) << c.what;
            QTest::keyClick(focus, c.key);
            EXPECT_EQ(window.pressed, QStringList{QString::fromLatin1(c.pressed)}) << c.what << (dialog ? " in a dialog" : " in a window");
        }

    // A window that gives Return to its default through a shortcut of its own: the focused
    // button still takes it. A default that cannot be pressed now is not, not even for a button
    // the window focused.
    Window window(false);
    auto* shortcut = new QShortcut(QKeySequence(Qt::Key_Return), window.window.get());
    QObject::connect(shortcut, &QShortcut::activated, window.go, &QPushButton::click);
    window.other->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(qbtest::spinUntil([&] { return window.other->hasFocus(); }));
    QTest::keyClick(window.other, Qt::Key_Return);
    EXPECT_EQ(window.pressed, QStringList{"other"});
    window.pressed.clear();
    delete shortcut;
    window.go->setEnabled(false);
    window.field->setFocus();
    QTest::keyClick(window.field, Qt::Key_Return);
    window.tool->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(window.tool, Qt::Key_Return);
    // With a modifier Return is some other command's.
    window.go->setEnabled(true);
    window.other->setFocus(Qt::TabFocusReason);
    QTest::keyClick(window.other, Qt::Key_Return, Qt::ControlModifier);
    // The focus coming back with the window keeps the user's move.
    window.other->clearFocus();
    window.other->setFocus(Qt::ActiveWindowFocusReason);
    EXPECT_TRUE(ReturnKey::focusMovedByUser(window.other));
    // While a control holds the keyboard, Return is that control's: the focused button is not
    // pressed, nor the default.
    window.other->grabKeyboard();
    QTest::keyClick(window.other, Qt::Key_Return);
    window.other->releaseKeyboard();
    EXPECT_TRUE(window.pressed.isEmpty()) << window.pressed.join(u',').toStdString();
}
