/*
 * Drives a preferences controller through its window, toolbar and keyboard, and checks which tab
 * and pane result. The base fixture gives each tab a builder that counts its runs, so a test can
 * tell a kept pane from a rebuilt one. The derived fixture sets panes with two check boxes, shows
 * the window and looks up the object that handles the tab keys. Builders are set before the window
 * is shown, because showing it builds the selected pane. The keyboard tests first wait for an
 * active window, since they read the application's focus widget.
 */
#include "store/StateFixture.h"
#include "ui/preferences/PreferencesController.h"
#include "ui/preferences/PreferencesTabKeys.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QMainWindow>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QToolBar>
#include <QVBoxLayout>

using namespace qb;

namespace {

class PreferencesWindowTest : public qbtest::StateTest {
protected:
    PreferencesWindowTest()
    {
        for (PreferencesTab tab : preferencesTab::all)
            controller->setPane(tab, [this, tab](AppState&) {
                // Counts builds per tab. The map starts a missing tab at 0, so the first build
                // makes it 1.
                ++built[tab];
                auto* pane = new QWidget;
                pane->setObjectName(preferencesTab::rawValue(tab));
                return pane;
            });
    }

    // Returns the name of the first checked action in toolbar order, or an empty string when none
    // is checked.
    [[nodiscard]] QString checkedItem() const
    {
        for (QAction* action : controller->toolbar()->actions())
            if (action->isChecked())
                return action->objectName();
        return {};
    }

    std::unique_ptr<PreferencesController> controller = std::make_unique<PreferencesController>(*state);
    std::map<PreferencesTab, int> built;
};

TEST_F(PreferencesWindowTest, OpensOnGeneralFirstOrOnTheTabAskedFor)
{
    controller->show();
    EXPECT_EQ(controller->window()->windowTitle(), "General");
    EXPECT_EQ(checkedItem(), "general");
    EXPECT_EQ(controller->pane()->objectName(), "general");

    // This second controller is given no pane builders, so the test looks at its title and toolbar
    // and leaves its pane alone.
    PreferencesController other(*state);
    other.show(PreferencesTab::actions);
    EXPECT_EQ(other.window()->windowTitle(), "Actions");
    EXPECT_TRUE(other.toolbarItem(QStringLiteral("actions"))->isChecked());
}

TEST_F(PreferencesWindowTest, ReopensOnTheTabLeftAndKeepsItsPane)
{
    controller->show();
    controller->toolbarItem(QStringLiteral("sounds"))->trigger();
    EXPECT_EQ(controller->window()->windowTitle(), "Sounds");
    QPointer<QWidget> sounds = controller->pane();
    controller->window()->close();
    controller->show();
    EXPECT_EQ(controller->tab(), PreferencesTab::sounds);
    EXPECT_EQ(controller->pane(), sounds.data()) << "closing and reopening keeps the pane";
    // A count of 1 proves the pane was not rebuilt. The pointer comparison alone would also pass
    // if both sides were null.
    EXPECT_EQ(built[PreferencesTab::sounds], 1);
}

TEST_F(PreferencesWindowTest, OnlyTheSelectedTabsPaneExists)
{
    controller->show(PreferencesTab::shortcuts);
    // A QPointer turns null when its widget is destroyed, which makes the deletion visible below
    // without touching a dangling pointer.
    QPointer<QWidget> shortcuts = controller->pane();
    controller->selectTab(QStringLiteral("variables"));
    EXPECT_TRUE(shortcuts.isNull()) << "the old pane is deleted";
    EXPECT_EQ(controller->pane()->objectName(), "variables");
    controller->selectTab(QStringLiteral("shortcuts"));
    EXPECT_EQ(built[PreferencesTab::shortcuts], 2) << "coming back builds it afresh";
}

TEST_F(PreferencesWindowTest, AnIdentifierThatIsNoTabChangesNothing)
{
    controller->show(PreferencesTab::triggers);
    // Near misses: wrong case, a missing "s", an empty string and a trailing space. Identifiers
    // have to match exactly, so the tab stays on triggers.
    for (const char* identifier : {"Triggers", "trigger", "", "general "})
        controller->selectTab(QString::fromLatin1(identifier));
    EXPECT_EQ(controller->tab(), PreferencesTab::triggers);
    EXPECT_EQ(controller->toolbarItem(QStringLiteral("Preferences")), nullptr);
    EXPECT_FALSE(preferencesTab::fromRawValue(QStringLiteral("General")));
}

TEST_F(PreferencesWindowTest, TheToolbarHoldsExactlyTheNineTabsAndCannotBeChanged)
{
    controller->show();
    QStringList identifiers, titles;
    for (QAction* action : controller->toolbar()->actions()) {
        identifiers.append(action->objectName());
        titles.append(action->text());
        EXPECT_TRUE(action->isCheckable());
    }
    // Toolbar order is part of the contract here, as the lists are compared element by element. A
    // new or moved tab has to be changed in both lists.
    EXPECT_EQ(identifiers, QStringList({"general", "appearance", "actions", "triggers", "abbreviations", "shortcuts",
                                        "variables", "sounds", "advanced"}));
    EXPECT_EQ(titles, QStringList({"General", "Appearance", "Actions", "Triggers", "Abbreviations", "Shortcuts",
                                   "Variables", "Sounds", "Advanced"}));
    EXPECT_FALSE(controller->toolbar()->isMovable());
    EXPECT_EQ(controller->toolbar()->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
}

TEST_F(PreferencesWindowTest, NeverSmallerThanItsMinimumAndCentredOnEveryShow)
{
    controller->show();
    QMainWindow* window = controller->window();
    EXPECT_EQ(window->size(), QSize(900, 620));
    // The request is below the minimum in both directions, so the window ends at 760 by 520 rather
    // than 300 by 200.
    window->resize(300, 200);
    EXPECT_EQ(window->size(), QSize(760, 520));
    // Moves the window off centre while it is still open, so the next show has something to
    // correct.
    window->move(0, 0);
    controller->show();
    const QRect screen = window->screen()->availableGeometry();
    // One pixel of slack, because QRect::center rounds to whole pixels and the frame and the
    // screen may round differently.
    EXPECT_LE(std::abs(window->frameGeometry().center().x() - screen.center().x()), 1);
    EXPECT_LE(std::abs(window->frameGeometry().center().y() - screen.center().y()), 1);
}

TEST_F(PreferencesWindowTest, AnEditFollowedAtOnceByClosingIsOnDisk)
{
    controller->show();
    Settings settings = state->settings();
    settings.stickyOverlay = !settings.stickyOverlay;
    // Nothing asks for a save between this edit and the close, so the value can reach the second
    // state below only if the edit or the close writes it out.
    state->setSettings(settings);
    controller->window()->close();
    EXPECT_EQ(makeState()->settings().stickyOverlay, settings.stickyOverlay);
}

// The pane of every tab holds two fields, named after the tab, for the Tab order to pass.
class PreferencesKeysTest : public PreferencesWindowTest {
protected:
    // Runs after the base constructor, so these builders take the place of the counting ones. The
    // built map therefore stays at zero in tests of this fixture.
    PreferencesKeysTest()
    {
        for (PreferencesTab tab : preferencesTab::all)
            controller->setPane(tab, [tab](AppState&) {
                auto* pane = new QWidget;
                pane->setObjectName(preferencesTab::rawValue(tab));
                auto* layout = new QVBoxLayout(pane);
                for (const char* field : {"first", "second"}) {
                    auto* box = new QCheckBox(QString::fromLatin1(field));
                    box->setObjectName(preferencesTab::rawValue(tab) + u'.' + QLatin1String(field));
                    layout->addWidget(box);
                }
                return pane;
            });
        controller->show();
        window = controller->window();
        // The lookup gives null when the window has no such child, which is why the first key test
        // asserts on it before use.
        keys = window->findChild<PreferencesTabKeys*>();
    }

    // Sends one key press to whatever holds the focus at that moment, or to the window when
    // nothing does. The focus is looked up anew for each press, because a press may have replaced
    // the pane that held it.
    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // As the event loop does between two presses: a new pane is shown by a posted event.
        QCoreApplication::processEvents();
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window, Qt::Key(key), modifiers);
        QCoreApplication::processEvents();
    }
    /// Which tab item holds the focus, by its tab's identifier; else the focused widget's name.
    [[nodiscard]] QString focused() const
    {
        QWidget* focus = QApplication::focusWidget();
        // The items share their index with preferencesTab::all, so item 3 belongs to the fourth
        // tab, triggers. The two orders must stay the same for this lookup to name the right tab.
        for (int i = 0; i < int(preferencesTab::all.size()); ++i)
            if (focus && focus == keys->item(i))
                return QStringLiteral("tab:") + preferencesTab::rawValue(preferencesTab::all[i]);
        return focus ? focus->objectName() : QString();
    }
    // True when the ring is visible and covers the focused widget exactly. The geometries compare
    // directly only when both widgets have the same parent, so a focused check box inside a pane
    // is not meant to match.
    [[nodiscard]] bool ringShown() const
    {
        const QWidget* ring = controller->toolbar()->findChild<QWidget*>(QStringLiteral("tabFocusRing"));
        return ring && ring->isVisible() && QApplication::focusWidget()
               && ring->geometry() == QApplication::focusWidget()->geometry();
    }

    QMainWindow* window = nullptr;
    PreferencesTabKeys* keys = nullptr;
};

TEST_F(PreferencesKeysTest, CtrlTabStepsThroughTheNineTabsAndRoundWithTheFocusOnTheItem)
{
    ASSERT_TRUE(keys);
    // Without an active window QApplication::focusWidget() is null, and the focus checks would
    // fail whatever the keys did.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QStringList titles;
    // The window opens on General, so nine steps visit the other eight tabs and wrap back to it,
    // which is why General comes last in the expected titles.
    for (int i = 0; i < 9; ++i) {
        press(Qt::Key_Tab, Qt::ControlModifier);
        titles.append(window->windowTitle());
        EXPECT_EQ(focused(), QStringLiteral("tab:") + preferencesTab::rawValue(controller->tab()));
        EXPECT_TRUE(ringShown()) << titles.last().toStdString();
    }
    EXPECT_EQ(titles, QStringList({"Appearance", "Actions", "Triggers", "Abbreviations", "Shortcuts", "Variables",
                                   "Sounds", "Advanced", "General"}));
    // Going backwards wraps too: General to Advanced here. Page Down then wraps forward to
    // General, and two Page Ups give Advanced and then Sounds.
    press(Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(controller->tab(), PreferencesTab::advanced);
    press(Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(controller->tab(), PreferencesTab::general);
    press(Qt::Key_PageUp, Qt::ControlModifier);
    press(Qt::Key_PageUp, Qt::ControlModifier);
    EXPECT_EQ(controller->tab(), PreferencesTab::sounds);
    EXPECT_EQ(focused(), "tab:sounds");

    // From inside a pane as well: the pane goes with its tab and the focus lands on the item.
    press(Qt::Key_Tab);
    EXPECT_EQ(focused(), "sounds.first");
    press(Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(controller->tab(), PreferencesTab::advanced);
    EXPECT_EQ(focused(), "tab:advanced");
}

TEST_F(PreferencesKeysTest, TheTabBarIsOneStopOfTheTabOrder)
{
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    controller->toolbarItem(QStringLiteral("triggers"))->trigger();
    keys->item(3)->setFocus(Qt::TabFocusReason);
    // Index 3 is triggers, the selected tab. It alone accepts Tab; if the others did too, Tab
    // would stop at each of them before reaching the pane.
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(keys->item(i)->focusPolicy(), i == 3 ? Qt::TabFocus : Qt::NoFocus) << i;
    // The focus starts on the tab item, so the order runs through both fields, back to the item
    // and into the first field again.
    const QStringList forward{"triggers.first", "triggers.second", "tab:triggers", "triggers.first"};
    for (const QString& expected : forward) {
        press(Qt::Key_Tab);
        EXPECT_EQ(focused(), expected);
    }
    press(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(focused(), "tab:triggers");
    EXPECT_TRUE(ringShown());
    press(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(focused(), "triggers.second");
    EXPECT_FALSE(ringShown()) << "the ring leaves with the focus";
}

TEST_F(PreferencesKeysTest, ArrowsHomeAndEndMoveAlongTheBarAndStopAtItsEnds)
{
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    keys->item(0)->setFocus(Qt::TabFocusReason);
    // General is the first tab, so Left has nowhere to go. Unlike Ctrl+Tab, the arrows do not
    // wrap.
    press(Qt::Key_Left);
    EXPECT_EQ(controller->tab(), PreferencesTab::general) << "no wrap at the start";
    press(Qt::Key_Right);
    press(Qt::Key_Right);
    EXPECT_EQ(controller->tab(), PreferencesTab::actions);
    EXPECT_EQ(focused(), "tab:actions");
    // The Tab stop moves along with the selection: two steps right take it from item 0 to item 2.
    EXPECT_EQ(keys->item(2)->focusPolicy(), Qt::TabFocus);
    EXPECT_EQ(keys->item(0)->focusPolicy(), Qt::NoFocus);
    press(Qt::Key_End);
    EXPECT_EQ(controller->tab(), PreferencesTab::advanced);
    press(Qt::Key_Right);
    EXPECT_EQ(controller->tab(), PreferencesTab::advanced) << "no wrap at the end";
    press(Qt::Key_Home);
    EXPECT_EQ(focused(), "tab:general");
    // A click leaves the keyboard focus where it was: the items take none from the mouse.
    QTest::mouseClick(keys->item(4), Qt::LeftButton);
    EXPECT_EQ(controller->tab(), PreferencesTab::abbreviations);
    // The focus was on the General item before the click, and it follows the selection to item 4.
    EXPECT_EQ(focused(), "tab:abbreviations");
}

} // namespace
