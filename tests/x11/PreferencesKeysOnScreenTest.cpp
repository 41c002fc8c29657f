/*
 * Drives the preferences' tab bar with key presses sent by xdotool and checks which tab's title
 * the window has and where the focus is. The fixture sets the palette, then builds the state over
 * an in-memory secret store and a controller with two panes. The test runs once in the light
 * colours and once in the dark ones. Its steps build on each other: a press starts from the tab
 * and the focus the one before left, so spinUntil waits for each result before the next key goes
 * out.
 */
#include "LineEdit.h"
#include "Screenshots.h"
#include "platform/memory/MemoryDesktopAppearance.h"
#include "platform/memory/MemoryKeychain.h"
#include "platform/memory/MemoryOwnerAuthenticator.h"
#include "store/AppState.h"
#include "store/SecretStore.h"
#include "support/TestSupport.h"
#include "ui/preferences/appearance/AppearancePreferencesView.h"
#include "ui/preferences/general/GeneralPreferencesView.h"
#include "ui/preferences/PreferencesController.h"
#include "ui/preferences/PreferencesTabKeys.h"

#include <QApplication>
#include <QMainWindow>
#include <QPalette>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QWindow>

#include <gtest/gtest.h>

using namespace qb;

namespace {

// setColor without a colour group sets the role for active, inactive and disabled widgets alike,
// so these colours do not change with the window's activation.
QPalette darkPalette()
{
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x2b, 0x2b, 0x2b));
    dark.setColor(QPalette::WindowText, QColor(0xe6, 0xe6, 0xe6));
    dark.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
    dark.setColor(QPalette::AlternateBase, QColor(0x33, 0x33, 0x33));
    dark.setColor(QPalette::Text, QColor(0xe6, 0xe6, 0xe6));
    dark.setColor(QPalette::Button, QColor(0x3a, 0x3a, 0x3a));
    dark.setColor(QPalette::ButtonText, QColor(0xe6, 0xe6, 0xe6));
    dark.setColor(QPalette::Highlight, QColor(0x3d, 0x8e, 0xe6));
    dark.setColor(QPalette::HighlightedText, Qt::white);
    dark.setColor(QPalette::PlaceholderText, QColor(0x90, 0x90, 0x90));
    return dark;
}

// The tab bar driven by real key presses through the X server, as a keyboard-only user has it.
class PreferencesKeysWithWindowManager : public ::testing::TestWithParam<bool> {
protected:
    PreferencesKeysWithWindowManager()
    {
        // Set before the controller exists, so that the widgets are made with the dark colours;
        // the light run leaves the palette alone.
        if (GetParam())
            QApplication::setPalette(darkPalette());
        state = std::make_unique<AppState>(
            AppState::Environment{.dataFolder = folder.path(), .timeZone = QTimeZone::utc(), .secrets = vault.get()});
        controller = std::make_unique<PreferencesController>(*state);
        controller->setPane(PreferencesTab::general,
                            [this](AppState& s) -> QWidget* { return new GeneralPreferencesView(s, {.secrets = vault.get()}); });
        controller->setPane(PreferencesTab::appearance,
                            [this](AppState& s) -> QWidget* { return new AppearancePreferencesView(s, &desktop); });
    }
    ~PreferencesKeysWithWindowManager() override
    {
        // The window goes first, while its palette still holds. The palette is application-wide
        // and would otherwise stay dark for the next test in the process.
        controller.reset();
        QApplication::setPalette(QPalette());
    }

    [[nodiscard]] QString scheme() const { return GetParam() ? QStringLiteral("dark") : QStringLiteral("light"); }
    [[nodiscard]] bool focusOnItem(int index) const
    {
        // Before the bar exists the answer is false, which a waiting caller takes as not yet.
        auto* keys = controller->window()->findChild<PreferencesTabKeys*>();
        return keys && QApplication::focusWidget() == keys->item(index);
    }
    [[nodiscard]] bool focusInPane() const
    {
        const QWidget* focus = QApplication::focusWidget();
        return focus && controller->pane() && controller->pane()->isAncestorOf(focus);
    }
    static void press(const char* keys) { qbtest::xdotool({QStringLiteral("key"), QString::fromLatin1(keys)}); }

    QTemporaryDir folder;
    // Built from folder, so declared after it. The state and the panes get its bare pointer;
    // declared before them, it is destroyed after them.
    std::unique_ptr<SecretStore> vault = std::make_unique<SecretStore>(SecretStore::Services{
        folder.path(), std::make_shared<MemoryKeychain>(), std::make_shared<MemoryOwnerAuthenticator>(), nullptr});
    MemoryDesktopAppearance desktop;
    std::unique_ptr<AppState> state;
    std::unique_ptr<PreferencesController> controller;
};

TEST_P(PreferencesKeysWithWindowManager, CtrlTabThroughTheNineTabsAndTabIntoAndOutOfTheBar)
{
    controller->show();
    QMainWindow* window = controller->window();
    // xdotool's keys go to whichever window has the focus, so nothing is pressed before this one
    // is active.
    ASSERT_TRUE(qbtest::spinUntil([&] { return window->isActiveWindow() && window->windowHandle()->isExposed(); }, 10000));

    // General is open at the start, so the list begins with the tab after it. Title i belongs to
    // item (i + 1) % 9: Appearance, at 0, is item 1, and General, at 8, is item 0.
    const QStringList titles{"Appearance", "Actions", "Triggers",  "Abbreviations", "Shortcuts",
                             "Variables",  "Sounds",  "Advanced", "General"};
    for (int i = 0; i < titles.size(); ++i) {
        press("ctrl+Tab");
        ASSERT_TRUE(qbtest::spinUntil([&] { return window->windowTitle() == titles[i]; })) << titles[i].toStdString();
        ASSERT_TRUE(qbtest::spinUntil([&] { return focusOnItem((i + 1) % 9); })) << titles[i].toStdString();
        if (i == 0) {
            EXPECT_GT(qbtest::colours(qbtest::shot(window, QStringLiteral("keys-") + scheme() + QStringLiteral("-appearance"))), 20);
        }
    }
    // These three presses each cross an end of the bar: back from General to Advanced, then
    // forward and back again with Page Down and Page Up, which X calls Next and Prior.
    press("ctrl+shift+Tab");
    ASSERT_TRUE(qbtest::spinUntil([&] { return window->windowTitle() == QStringLiteral("Advanced"); }))
        << window->windowTitle().toStdString();
    press("ctrl+Next");
    ASSERT_TRUE(qbtest::spinUntil([&] { return window->windowTitle() == QStringLiteral("General"); }));
    press("ctrl+Prior");
    ASSERT_TRUE(qbtest::spinUntil([&] { return window->windowTitle() == QStringLiteral("Advanced"); }));
    press("Home");
    ASSERT_TRUE(qbtest::spinUntil([&] { return window->windowTitle() == QStringLiteral("General"); }));

    // Tab goes into the pane; Shift+Tab from the pane's first control comes back to the item.
    press("Tab");
    ASSERT_TRUE(qbtest::spinUntil([&] { return focusInPane(); }));
    press("shift+Tab");
    ASSERT_TRUE(qbtest::spinUntil([&] { return focusOnItem(0); }));
    EXPECT_GT(qbtest::colours(qbtest::shot(window, QStringLiteral("keys-") + scheme() + QStringLiteral("-general"))), 20);
    press("Right");
    ASSERT_TRUE(qbtest::spinUntil([&] { return window->windowTitle() == QStringLiteral("Appearance") && focusOnItem(1); }));
}

// The names end in /Light and /Dark instead of /0 and /1.
INSTANTIATE_TEST_SUITE_P(Schemes, PreferencesKeysWithWindowManager, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? std::string("Dark") : std::string("Light"); });

} // namespace
