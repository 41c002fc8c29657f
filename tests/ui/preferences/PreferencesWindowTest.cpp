#include "store/StateFixture.h"
#include "ui/preferences/PreferencesController.h"

#include <QAction>
#include <QCheckBox>
#include <QMainWindow>
#include <QPointer>
#include <QScreen>
#include <QToolBar>

using namespace qb;

namespace {

class PreferencesWindowTest : public qbtest::StateTest {
protected:
    PreferencesWindowTest()
    {
        for (PreferencesTab tab : preferencesTab::all)
            controller->setPane(tab, [this, tab](AppState&) {
                ++built[tab];
                auto* pane = new QWidget;
                pane->setObjectName(preferencesTab::rawValue(tab));
                return pane;
            });
    }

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
    EXPECT_EQ(built[PreferencesTab::sounds], 1);
}

TEST_F(PreferencesWindowTest, OnlyTheSelectedTabsPaneExists)
{
    controller->show(PreferencesTab::shortcuts);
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
    window->resize(300, 200);
    EXPECT_EQ(window->size(), QSize(760, 520));
    window->move(0, 0);
    controller->show();
    const QRect screen = window->screen()->availableGeometry();
    EXPECT_LE(std::abs(window->frameGeometry().center().x() - screen.center().x()), 1);
    EXPECT_LE(std::abs(window->frameGeometry().center().y() - screen.center().y()), 1);
}

TEST_F(PreferencesWindowTest, AnEditFollowedAtOnceByClosingIsOnDisk)
{
    controller->show();
    Settings settings = state->settings();
    settings.stickyOverlay = !settings.stickyOverlay;
    state->setSettings(settings);
    controller->window()->close();
    EXPECT_EQ(makeState()->settings().stickyOverlay, settings.stickyOverlay);
}

} // namespace
