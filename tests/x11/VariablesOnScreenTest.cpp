#include "platform/memory/MemoryWorkspace.h"
#include "platform/memory/MemoryKeychain.h"
#include "platform/memory/MemoryOwnerAuthenticator.h"
#include "store/AppState.h"
#include "store/SecretStore.h"
#include "support/TestSupport.h"
#include "ui/preferences/general/GeneralPreferencesView.h"
#include "ui/preferences/variables/ListValueEditor.h"
#include "ui/preferences/variables/SecretValueEditor.h"
#include "ui/preferences/PreferencesController.h"
#include "ui/preferences/variables/VariablesPreferencesView.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QMainWindow>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QWindow>

#include "Screenshots.h"

#include <gtest/gtest.h>

using namespace qb;

namespace {

using qbtest::colours;
using qbtest::shot;

class PanesOnScreenTest : public ::testing::Test {
protected:
    PanesOnScreenTest()
    {
        // Set up front so that a reveal in a test completes without the test having to answer an
        // authentication request.
        authenticator->autoReply = OwnerAuthenticator::Reply{OwnerAuthenticator::Outcome::authenticated, {}};
        // The state gets the vault as a raw pointer, so the fixture keeps ownership. The fixed UTC
        // zone keeps dates independent of the machine's own zone.
        state = std::make_unique<AppState>(
            AppState::Environment{.dataFolder = folder.path(), .timeZone = QTimeZone::utc(), .secrets = vault.get()});
        controller = std::make_unique<PreferencesController>(*state);
        controller->setPane(PreferencesTab::variables, [](AppState& s) -> QWidget* { return new VariablesPreferencesView(s); });
        // The callback captures the fixture and hands out pointers to its vault and workspace, so
        // both must outlive the controller. The import source is a fixed list, whatever is
        // installed on the machine.
        controller->setPane(PreferencesTab::general, [this](AppState& s) -> QWidget* {
            return new GeneralPreferencesView(
                s, {.secrets = vault.get(),
                    .workspace = &workspace,
                    .importSources = [] { return QStringList{QStringLiteral("CopyQ")}; }});
        });
    }

    // Waits until the window is exposed, since a screenshot needs it on screen. Visibility is
    // tested first because the window handle can be null before the window is created. A timeout
    // is recorded as a failure, but the window is still returned and the test goes on.
    QMainWindow* showTab(PreferencesTab tab)
    {
        controller->show(tab);
        QMainWindow* window = controller->window();
        EXPECT_TRUE(qbtest::spinUntil([&] { return window->isVisible() && window->windowHandle()->isExposed(); }));
        return window;
    }

    // Declaration order matters: the vault's initializer reads the folder, keychain and
    // authenticator above it. Destruction runs in reverse, so the controller goes first, then the
    // state, and the vault they point to goes later.
    QTemporaryDir folder;
    std::shared_ptr<MemoryKeychain> keychain = std::make_shared<MemoryKeychain>();
    std::shared_ptr<MemoryOwnerAuthenticator> authenticator = std::make_shared<MemoryOwnerAuthenticator>();
    std::unique_ptr<SecretStore> vault =
        std::make_unique<SecretStore>(SecretStore::Services{folder.path(), keychain, authenticator, nullptr});
    MemoryWorkspace workspace;
    std::unique_ptr<AppState> state;
    std::unique_ptr<PreferencesController> controller;
};

TEST_F(PanesOnScreenTest, VariablesWithAListASecretAHistoryAndADuplicate)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    Entry greeting{.name = QStringLiteral("greeting"), .versions = {}};
    const QStringList values{"Good morning, team", "Hello there", "Hi all", "Morning!"};
    // Versions run newest first, 26 hours apart: index 0 is dated now and index 3 is 78 hours
    // back. Only index 1 carries a source, so the history mixes rows with and without one.
    for (int i = 0; i < values.size(); ++i)
        greeting.versions.append(EntryVersion{.value = values[i], .date = now.addSecs(-3600 * 26 * i),
                                              .source = i == 1 ? std::optional<QString>("API") : std::nullopt});
    Entry tasks{.name = QStringLiteral("tasks"),
                .versions = {EntryVersion{.value = "Write report\nCall Sam\nBook train",
                                          .list = ListValue{{"Write report", "Call Sam", "Book train"}}}}};
    Entry token{.name = QStringLiteral("!token"),
                .versions = {EntryVersion{.sealed = vault->seal(QStringLiteral("s3cr3t")).value()}}};
    Entry email{.name = QStringLiteral("email"), .versions = {EntryVersion{.value = "ada@example.org"}}};
    // A separate entry with the same name as the one before it, which is what brings up the
    // duplicate warning checked below.
    Entry twin{.name = QStringLiteral("email"), .versions = {EntryVersion{.value = "old@example.org"}}};
    state->setVariables({greeting, tasks, token, email, twin});

    QMainWindow* window = showTab(PreferencesTab::variables);
    auto* view = qobject_cast<VariablesPreferencesView*>(controller->pane());
    ASSERT_TRUE(view);
    view->model().setSelection(greeting.id);
    view->table()->selectRow(0);
    EXPECT_TRUE(view->historyBox()->isVisible());
    // Four rows and the button, once the layout has taken them in.
    EXPECT_TRUE(qbtest::spinUntil([&] { return view->historyBox()->height() > 100; }));
    // The title wraps the name in Unicode isolate characters (U+2068 and U+2069), so a
    // right-to-left name cannot reorder the text around it. They are invisible but count in the
    // comparison.
    EXPECT_EQ(view->historyBox()->title(), "History of $\u2068greeting\u2069");
    EXPECT_EQ(view->nameWarningLabel()->text(), "Two variables are named “\u2068email\u2069”. The lower one is ignored.");
    // The ignored duplicate is counted too: four distinct names, five variables.
    EXPECT_EQ(view->countLabel()->text(), "5 variables");
    EXPECT_GT(colours(shot(window, QStringLiteral("variables"))), 20);
}

TEST_F(PanesOnScreenTest, SecretAndListPopupsOpenUnderTheirCells)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    Entry token{.name = QStringLiteral("!token"),
                .versions = {EntryVersion{.date = now, .sealed = vault->seal(QStringLiteral("s3cr3t-value")).value()},
                             EntryVersion{.date = now.addDays(-3), .source = QStringLiteral("API"),
                                          .sealed = vault->seal(QStringLiteral("older")).value()}}};
    Entry tasks{.name = QStringLiteral("tasks"),
                .versions = {EntryVersion{.value = "Write report\nCall Sam\nBook train\nWater plants",
                                          .list = ListValue{{"Write report", "Call Sam", "Book train", "Water plants"}}}}};
    Entry greeting{.name = QStringLiteral("greeting"), .versions = {EntryVersion{.value = "Hello there"}}};
    state->setVariables({token, tasks, greeting});

    QMainWindow* window = showTab(PreferencesTab::variables);
    auto* view = qobject_cast<VariablesPreferencesView*>(controller->pane());
    ASSERT_TRUE(view);
    view->model().setSelection(token.id);
    view->table()->selectRow(0);
    // A lower bound than in the test above, as this history has two versions instead of four.
    EXPECT_TRUE(qbtest::spinUntil([&] { return view->historyBox()->height() > 60; }));
    EXPECT_GT(colours(shot(window, QStringLiteral("variables-versions"))), 20);

    // Each popup is its own window right under its cell, and draws more than a blank frame.
    const auto underItsCell = [](QWidget* popup, QWidget* cell) {
        // Polled, because the popup is placed and exposed some time after the click. Only the
        // vertical position is compared: a cell 24 pixels high whose top is at screen y 200 needs
        // a popup whose top is at 224.
        return qbtest::spinUntil([&] {
            return popup->isVisible() && popup->windowHandle() && popup->windowHandle()->isExposed()
                && popup->geometry().top() == cell->mapToGlobal(QPoint(0, cell->height())).y();
        });
    };
    // Value cells follow the order given to setVariables, so row 0 is the secret and row 1 the
    // list. The cast gives null if the row holds another kind of editor.
    auto* secret = qobject_cast<SecretValueEditor*>(view->valueCell(0));
    ASSERT_TRUE(secret);
    secret->cell()->click();
    ASSERT_TRUE(underItsCell(secret->popup(), secret->cell()));
    secret->reveal();
    ASSERT_TRUE(qbtest::spinUntil([&] { return secret->revealedLabel()->isVisible(); }));
    // The current version is revealed, not the older sealed one.
    EXPECT_EQ(secret->revealedLabel()->text(), "s3cr3t-value");
    secret->draftField()->setText(QStringLiteral("new one"));
    EXPECT_GT(colours(shot(secret->popup(), QStringLiteral("variables-secret"))), 8);
    // Closing the popup must also clear the label, so the plain text does not linger in a hidden
    // widget.
    secret->setShowing(false);
    EXPECT_EQ(secret->revealedLabel()->text(), "");

    auto* list = qobject_cast<ListValueEditor*>(view->valueCell(1));
    ASSERT_TRUE(list);
    // The first two of the four items are named and the remaining two are only counted.
    EXPECT_EQ(list->cell()->summary(), "Write report, Call Sam and 2 more");
    list->cell()->click();
    ASSERT_TRUE(underItsCell(list->popup(), list->cell()));
    EXPECT_EQ(list->rowCount(), 4);
    EXPECT_GT(colours(shot(list->popup(), QStringLiteral("variables-list"))), 8);
    list->setShowing(false);
    EXPECT_GT(colours(shot(window, QStringLiteral("variables-cells"))), 20);
}

TEST_F(PanesOnScreenTest, GeneralHistoryAndExcludedApps)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    History history;
    // Entries are ten minutes apart, the last one 41 × 600 seconds, or 6 hours 50 minutes, before
    // now. The first two are pinned, which gives the pins row something to show.
    for (int i = 0; i < 42; ++i)
        history.push_back(Entry{.pinnedAt = i < 2 ? std::optional(now) : std::nullopt,
                                .versions = {EntryVersion{.value = QStringLiteral("copy %1").arg(i), .date = now.addSecs(-600 * i)}}});
    state->setHistory(history);
    Settings settings = state->settings();
    settings.hasReviewedRetention = false;
    settings.excludedApps = {{"org.keepassxc.KeePassXC", "KeePassXC"}, {"org.gnome.Terminal", "Terminal"},
                             {"com.example.Gone", "Old Password Tool"}};
    state->setSettings(settings);
    // The third excluded app is left out here on purpose: an app that is not installed must still
    // get its row, hence three rows below.
    workspace.installed = {"org.keepassxc.KeePassXC", "org.gnome.Terminal"};

    QMainWindow* window = showTab(PreferencesTab::general);
    auto* view = qobject_cast<GeneralPreferencesView*>(controller->pane());
    ASSERT_TRUE(view);
    EXPECT_TRUE(view->reviewNotice()->isVisible());
    EXPECT_TRUE(view->pinsRow()->isVisible());
    EXPECT_EQ(view->excludedRows().size(), 3u);
    auto* scroll = view->findChild<QScrollArea*>();
    ASSERT_TRUE(scroll);
    scroll->ensureWidgetVisible(view->reviewNotice(), 0, 40);
    // Sets the exact offset, leaving the notice 40 pixels below the top of the view: a notice at y
    // 500 scrolls to 460. The scroll bar clamps values outside its range.
    scroll->verticalScrollBar()->setValue(view->reviewNotice()->mapTo(scroll->widget(), QPoint()).y() - 40);
    // Lets pending layout and paint events run, so that the screenshot shows the new scroll
    // position.
    QCoreApplication::processEvents();
    EXPECT_GT(colours(shot(window, QStringLiteral("general-history"))), 20);
    // The wider 160 pixel margin keeps what stands above the first excluded row in the picture.
    scroll->verticalScrollBar()->setValue(view->excludedRows().front()->mapTo(scroll->widget(), QPoint()).y() - 160);
    QCoreApplication::processEvents();
    EXPECT_GT(colours(shot(window, QStringLiteral("general-excluded"))), 20);
}

} // namespace
