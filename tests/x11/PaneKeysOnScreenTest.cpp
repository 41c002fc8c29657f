// The keyboard from the tab bar into the panes, with real key presses through the X server: the
// first Tab lands on the pane's first control and draws its ring, and Shift+Tab brings the
// pane's last control into view.
#include "LineEdit.h"

#include "api/APIKeyStore.h"
#include "platform/memory/MemoryKeychain.h"
#include "platform/memory/MemoryLoginItem.h"
#include "platform/memory/MemoryOwnerAuthenticator.h"
#include "platform/memory/MemoryPasteboard.h"
#include "store/AppState.h"
#include "store/SecretStore.h"
#include "support/TestSupport.h"
#include "ui/preferences/PaneKit.h"
#include "ui/preferences/PreferencesController.h"
#include "ui/preferences/PreferencesTabKeys.h"
#include "ui/preferences/advanced/AdvancedPreferencesView.h"
#include "ui/preferences/general/GeneralPreferencesView.h"
#include "ui/preferences/sounds/SoundsPreferencesView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMainWindow>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QWindow>

#include <gtest/gtest.h>

using namespace qb;
using namespace qbtest;

namespace {

class PaneKeysWithWindowManager : public ::testing::Test {
protected:
    PaneKeysWithWindowManager()
    {
        paneKit::installInputRules();
        state = std::make_unique<AppState>(
            AppState::Environment{.dataFolder = folder.path(), .timeZone = QTimeZone::utc(), .secrets = vault.get()});
        controller = std::make_unique<PreferencesController>(*state);
        controller->setPane(PreferencesTab::general,
                            [this](AppState& s) -> QWidget* { return new GeneralPreferencesView(s, {.loginItem = &loginItem, .secrets = vault.get()}); });
        controller->setPane(PreferencesTab::sounds, [](AppState& s) -> QWidget* {
            return new SoundsPreferencesView(s, {.available = [] { return QStringList{"Pop", "Tink"}; }, .play = {}});
        });
        controller->setPane(PreferencesTab::advanced, [this](AppState& s) -> QWidget* {
            return new AdvancedPreferencesView(s, {.keys = &keys, .pasteboard = &pasteboard});
        });
    }

    /// Shows the tab with the keyboard on its item in the tab bar.
    void onTabItem(PreferencesTab tab, int index)
    {
        controller->show(tab);
        QMainWindow* window = controller->window();
        ASSERT_TRUE(spinUntil([&] { return window->isActiveWindow() && window->windowHandle()->isExposed(); }, 10000));
        // A pane put into the shown window is shown on a later turn.
        ASSERT_TRUE(spinUntil([&] { return controller->pane() && controller->pane()->isVisible(); }));
        QWidget* item = window->findChild<PreferencesTabKeys*>()->item(index);
        item->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(spinUntil([&] { return QApplication::focusWidget() == item; }));
    }
    /// The pane's first Tab stop: the first widget of its focus chain that takes Tab.
    static QWidget* firstStop(QWidget* pane)
    {
        QWidget* w = pane;
        for (int step = 0; step < 100000; ++step) {
            w = w->nextInFocusChain();
            if (!w || w == pane)
                break;
            if (pane->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isVisible() && w->isEnabled())
                return w;
        }
        return nullptr;
    }
    /// Whether the widget lies whole inside the scroll area's visible part.
    static bool inView(const QWidget* widget)
    {
        const QScrollArea* area = nullptr;
        for (const QWidget* above = widget->parentWidget(); above && !area; above = above->parentWidget())
            area = qobject_cast<const QScrollArea*>(above);
        if (!area)
            return widget->isVisible();
        const QRect shown(widget->mapTo(area->viewport(), QPoint(0, 0)), widget->size());
        return area->viewport()->rect().contains(shown);
    }
    static void press(const char* keys) { xdotool({QStringLiteral("key"), QString::fromLatin1(keys)}); }

    QTemporaryDir folder;
    std::unique_ptr<SecretStore> vault = std::make_unique<SecretStore>(SecretStore::Services{
        folder.path(), std::make_shared<MemoryKeychain>(), std::make_shared<MemoryOwnerAuthenticator>(), nullptr});
    std::shared_ptr<MemoryKeychain> keychain = std::make_shared<MemoryKeychain>();
    APIKeyStore keys{keychain};
    MemoryPasteboard pasteboard;
    MemoryLoginItem loginItem;
    std::unique_ptr<AppState> state;
    std::unique_ptr<PreferencesController> controller;
};

TEST_F(PaneKeysWithWindowManager, OneTabFromTheTabItemReachesThePanesFirstControlWithItsRing)
{
    struct Case {
        PreferencesTab tab;
        int index;
        /// The first control's text, where the pane's Part names it.
        QString first;
    };
    for (const Case& c : {Case{PreferencesTab::general, 0, QStringLiteral("Launch Quillbarrow at login")},
                          Case{PreferencesTab::sounds, 7, {}}, Case{PreferencesTab::advanced, 8, {}}}) {
        onTabItem(c.tab, c.index);
        QWidget* item = QApplication::focusWidget();
        QWidget* pane = controller->pane();
        QWidget* first = firstStop(pane);
        ASSERT_NE(first, nullptr);
        const QImage unfocused = first->grab().toImage();

        press("Tab");
        ASSERT_TRUE(spinUntil([&] { return QApplication::focusWidget() != item; }));
        QWidget* focus = QApplication::focusWidget();
        ASSERT_TRUE(pane->isAncestorOf(focus)) << controller->window()->windowTitle().toStdString();
        // A control of the pane, not the area it scrolls in.
        EXPECT_EQ(qobject_cast<QAbstractScrollArea*>(focus), nullptr)
            << controller->window()->windowTitle().toStdString() << ": " << focus->metaObject()->className();
        EXPECT_EQ(focus, first) << controller->window()->windowTitle().toStdString();
        if (!c.first.isEmpty()) {
            auto* button = qobject_cast<QAbstractButton*>(focus);
            ASSERT_NE(button, nullptr);
            EXPECT_EQ(button->text(), c.first);
        }
        EXPECT_TRUE(inView(focus));
        // The ring: the control draws otherwise with the keyboard on it.
        EXPECT_TRUE(spinUntil([&] { return focus->grab().toImage() != unfocused; }))
            << controller->window()->windowTitle().toStdString();
    }
}

TEST_F(PaneKeysWithWindowManager, ShiftTabFromTheTabItemBringsThePanesLastControlIntoView)
{
    onTabItem(PreferencesTab::general, 0);
    QWidget* item = QApplication::focusWidget();
    press("shift+Tab");
    ASSERT_TRUE(spinUntil([&] { return QApplication::focusWidget() != item; }));
    QWidget* focus = QApplication::focusWidget();
    ASSERT_TRUE(controller->pane()->isAncestorOf(focus));
    // The pane is taller than the window: its last control lies below the fold until scrolled to.
    EXPECT_TRUE(spinUntil([&] { return inView(focus); })) << focus->metaObject()->className();
}

} // namespace
