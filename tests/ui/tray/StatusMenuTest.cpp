/*
 * Checks the tray menu in two stages: first as plain `Item` lists built from an `AppState`, then
 * as the real `QMenu` that `StatusItemController` fills from the same state. The list tests change
 * the state and build again, since a list already built does not follow later changes. The
 * controller test triggers menu actions and reads what reached a fake overlay, a recording
 * clipboard and a tutorial. Items point at copies and actions by id, which is why an entry that
 * has since gone can be chosen without effect.
 */
#include "store/AppState.h"
#include "support/FakeOverlay.h"
#include "support/TestSupport.h"
#include "ui/tray/StatusItemController.h"
#include "ui/onboarding/TutorialController.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QMenu>
#include <QTemporaryDir>

using namespace qb;
using statusMenu::Command;
using statusMenu::Item;

namespace {

// Writes each separator as a dash, so one comparison covers titles, order and grouping. Submenus
// are not entered; tests call this again on them.
QStringList titles(const std::vector<Item>& items)
{
    QStringList out;
    for (const Item& item : items)
        out.append(item.separator ? QStringLiteral("—") : item.title);
    return out;
}

Action action(const QString& keyword, const QString& description = {}, const QString& folder = {})
{
    Action a;
    a.name = keyword;
    a.description = description;
    a.folder = folder;
    return a;
}

// Logs the calls in one list, so a test can check their order as well as their arguments. Reading
// `text()` is not logged, and an unset `clipboardText` stands for a clipboard without text.
class RecordingClipboard : public StatusItemController::Clipboard {
public:
    void toggleRecording() override { calls.append("toggleRecording"); }
    void toggleCollecting() override { calls.append("toggleCollecting"); }
    void use(const Entry& entry) override { calls.append("use " + entry.value()); }
    void run(const Action& action, const QString& text) override { calls.append("run " + action.name + " on " + text); }
    [[nodiscard]] std::optional<QString> text() const override { return clipboardText; }

    QStringList calls;
    std::optional<QString> clipboardText;
};

class StatusMenuTest : public ::testing::Test {
protected:
    // Declared before `state`, which takes its path while being constructed.
    QTemporaryDir folder;
    AppState state{AppState::Environment{.dataFolder = folder.path()}};

    void useActions(std::vector<Action> actions) { state.setActions(std::move(actions)); }
    void copyTexts(int count)
    {
        // Counts upwards so that the highest number is the newest copy.
        for (int i = 1; i <= count; ++i)
            state.recording().record(QStringLiteral("copy %1").arg(i));
    }
};

} // namespace

TEST_F(StatusMenuTest, TheTopLevelTellsTheStateAndItsChords)
{
    std::vector<Item> menu = statusMenu::build(state, {});
    EXPECT_EQ(titles(menu), (QStringList{"Show Overlay", "Pause Recording", "Gather Copies", "—", "Recent Items",
                                         "Apply Action", "—", "Preferences…", "Tutorial", "Quillbarrow Help",
                                         "Check for Updates…", "—", "Quit Quillbarrow"}));
    EXPECT_EQ(menu[0].badge, "Ctrl+Alt+C");
    EXPECT_EQ(menu[1].badge, "Ctrl+T");
    EXPECT_EQ(menu[2].badge, "Ctrl+Alt+A");
    // These two are keys of the menu itself. The chords above are badges, text shown beside the
    // title, and the two are kept in separate fields.
    EXPECT_EQ(menu[7].shortcut, QKeySequence(Qt::CTRL | Qt::Key_Comma));
    EXPECT_EQ(menu[12].shortcut, QKeySequence(Qt::CTRL | Qt::Key_Q));
    EXPECT_TRUE(menu[7].badge.isEmpty());

    struct Case {
        const char* why;
        std::function<void()> change;
        int row;
        QString title;
        QString badge;
    };
    // The changes add up, so the order matters: the last case still expects "Resume Recording"
    // because the first one paused it, and the new gathering chord still sees the one gathered
    // copy. A gathering without copies offers to stop, one with copies offers to paste them. Rows
    // count separators too.
    const std::vector<Case> cases{
        {"paused", [&] { state.setRecording(false); }, 1, "Resume Recording", "Ctrl+T"},
        {"a gathering just started", [&] { state.setCollected(Gathering{}); }, 2, "Stop Gathering", "Ctrl+Alt+A"},
        {"one copy gathered", [&] { state.setCollected(Gathering{{"x"}}); }, 2, "Paste 1 Gathered", "Ctrl+Alt+A"},
        {"a new gathering chord",
         [&] {
             Settings s = state.settings();
             // The modifiers are shown under other names here: control appears as Super, while
             // command appears as Ctrl and option as Alt.
             s.collectShortcut = Shortcut::make(5, {Shortcut::Modifier::control, Shortcut::Modifier::shift});
             state.setSettings(s);
         },
         2, "Paste 1 Gathered", "Super+Shift+G"},
        {"a pause chord of the user's",
         [&] {
             Settings s = state.settings();
             s.shortcuts["pauseRecording"] = Shortcut::make(35, {Shortcut::Modifier::command, Shortcut::Modifier::option});
             state.setSettings(s);
         },
         1, "Resume Recording", "Ctrl+Alt+P"},
    };
    for (const Case& c : cases) {
        c.change();
        menu = statusMenu::build(state, {});
        EXPECT_EQ(menu[std::size_t(c.row)].title, c.title) << c.why;
        EXPECT_EQ(menu[std::size_t(c.row)].badge, c.badge) << c.why;
    }
    EXPECT_EQ(statusMenu::build(state, {.tutorialShowing = true})[8].title, "End Tutorial");
}

TEST_F(StatusMenuTest, RecentItemsListTheNineNewestWithTheirKeys)
{
    EXPECT_EQ(titles(statusMenu::historyMenu(state)), QStringList{"Nothing copied yet"});
    EXPECT_FALSE(statusMenu::historyMenu(state)[0].enabled);

    // Nine just fills the list and twelve overflows it, yet both give 11 rows: nine copies, a
    // separator and "Clear History".
    for (int count : {9, 12}) {
        // Without this the second round would start on top of the first round's copies.
        state.setHistory({});
        copyTexts(count);
        const std::vector<Item> items = statusMenu::historyMenu(state);
        ASSERT_EQ(items.size(), 11u) << count;
        for (int i = 0; i < 9; ++i) {
            // With twelve copies row 0 is "copy 12" and row 8 is "copy 4"; the three oldest are
            // left out.
            EXPECT_EQ(items[std::size_t(i)].title, QStringLiteral("copy %1").arg(count - i));
            // Key codes for the digits are consecutive, so adding the row gives Ctrl+1 to Ctrl+9.
            EXPECT_EQ(items[std::size_t(i)].shortcut, QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_1 + i)));
            EXPECT_EQ(items[std::size_t(i)].command, Command::useHistoryItem);
            EXPECT_EQ(items[std::size_t(i)].target, state.history()[std::size_t(i)].id);
        }
        EXPECT_TRUE(items[9].separator);
        EXPECT_EQ(items[10].title, "Clear History");
    }
}

TEST_F(StatusMenuTest, LongPreviewsAreCutAfterSixtyCharacters)
{
    const QString sixty(60, u'x');
    EXPECT_EQ(statusMenu::shortened(sixty), sixty);
    // The ellipsis comes on top of the sixty characters kept, and a text of exactly sixty is not
    // touched.
    EXPECT_EQ(statusMenu::shortened(sixty + "y"), sixty + "…");
    // Characters, not code units: an emoji counts once.
    const QString emoji = QString(59, u'a') + QStringLiteral("👍");
    // Sixty characters but 61 code units, as the emoji is a surrogate pair; a cut by code units
    // would split it.
    EXPECT_EQ(statusMenu::shortened(emoji), emoji);
    EXPECT_EQ(statusMenu::shortened(emoji + "b"), emoji + "…");
}

TEST_F(StatusMenuTest, AnImageEntryShowsItsThumbnail)
{
    // Larger than the thumbnail limits both ways, so the picture has to be scaled down to pass.
    QImage picture(64, 64, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    const std::optional<StoredImage> image = state.imageStore().store(png, "public.png");
    ASSERT_TRUE(image);
    state.recording().record(*image);
    const std::vector<Item> items = statusMenu::historyMenu(state);
    ASSERT_TRUE(items[0].image.has_value());
    EXPECT_LE(items[0].image->width(), 32);
    EXPECT_LE(items[0].image->height(), 16);
}

TEST_F(StatusMenuTest, ApplyActionListsSwitchedOnActionsInFolders)
{
    Action off = action("off");
    off.enabled = false;
    Action ocr = action("read");
    ocr.kind = ActionKind::ocr;
    useActions({off, ocr});
    // With a text to work on, the empty menu can only come from the actions: one is switched off,
    // the other is of the OCR kind.
    copyTexts(1);
    EXPECT_EQ(titles(statusMenu::actionsMenu(state)), QStringList{"No actions defined"});

    Action bound = action("shout", "Shout it");
    Action overlayOnly = action("quiet");
    useActions({bound, overlayOnly, action("trim", {}, "Text/Spaces"), off});
    Settings settings = state.settings();
    // Bindings name their action by keyword. Only the one that works everywhere gives a badge; the
    // overlay's chord would do nothing from the tray, so "quiet" shows none.
    settings.shortcutBindings = {
        ShortcutBinding{.shortcut = Shortcut::make(1, {Shortcut::Modifier::command, Shortcut::Modifier::option}),
                        .scope = ShortcutBinding::Scope::everywhere,
                        .kind = ShortcutBinding::Kind::action,
                        .keyword = "shout",
                        .command = {}},
        ShortcutBinding{.shortcut = Shortcut::make(2, {Shortcut::Modifier::command}),
                        .scope = ShortcutBinding::Scope::overlay,
                        .kind = ShortcutBinding::Kind::action,
                        .keyword = "quiet",
                        .command = {}},
    };
    state.setSettings(settings);
    const std::vector<Item> items = statusMenu::actionsMenu(state);
    EXPECT_EQ(titles(items), (QStringList{"Shout it", "quiet", "Text", "—", "Edit Actions…"}));
    EXPECT_EQ(items[0].badge, "Ctrl+Alt+S");
    EXPECT_EQ(items[0].target, bound.id);
    EXPECT_TRUE(items[1].badge.isEmpty());
    // The folder "Text/Spaces" becomes one submenu inside another, with the action in the inner
    // one.
    EXPECT_EQ(titles(items[2].submenu), QStringList{"Spaces"});
    EXPECT_EQ(titles(items[2].submenu[0].submenu), QStringList{"trim"});
    EXPECT_EQ(items[4].command, Command::showActions);

    // The newest copy an image: nothing to run an action on.
    state.recording().record(StoredImage{.type = "public.png", .file = "a.png"});
    EXPECT_EQ(titles(statusMenu::actionsMenu(state)), QStringList{"The clipboard holds an image"});
}

TEST_F(StatusMenuTest, TheTrayMenuDoublesAmpersandsGreysWhatHasNoServiceAndRunsTheRest)
{
    qbtest::FakeOverlay overlay;
    RecordingClipboard clipboard;
    TutorialController tutorial(state, {.ask = [] { return false; }});
    state.recording().record("Tom & Jerry");
    useActions({action("shout", "Loud & clear")});
    StatusItemController controller(state, {.overlay = &overlay, .clipboard = &clipboard, .tutorial = &tutorial});
    controller.setVisible(true);
    // Showing twice has to be harmless, as does the second hiding at the end.
    controller.setVisible(true);
    ASSERT_TRUE(controller.isVisible());
    QMenu* menu = controller.menu();
    ASSERT_NE(menu, nullptr);
    controller.rebuildMenu();

    const QList<QAction*> actions = menu->actions();
    ASSERT_EQ(actions.size(), 13);
    // Qt shows what follows the tab in the shortcut column without binding a key to it.
    EXPECT_EQ(actions[0]->text(), "Show Overlay\tCtrl+Alt+C");
    EXPECT_TRUE(actions[0]->shortcut().isEmpty()) << "a badge is no key of the menu";
    EXPECT_EQ(actions[7]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Comma));
    // A service missing from the controller's arguments greys its item, though the item keeps its
    // place and its key.
    EXPECT_FALSE(actions[7]->isEnabled()) << "no preferences window in this build";
    EXPECT_FALSE(actions[10]->isEnabled()) << "no update checks in this build";
    QMenu* recent = actions[4]->menu();
    ASSERT_NE(recent, nullptr);
    // Qt reads a single ampersand as a mnemonic mark, so it is doubled for display. The calls
    // checked further down carry the text with one.
    EXPECT_EQ(recent->actions()[0]->text(), "Tom && Jerry");
    EXPECT_EQ(recent->actions()[0]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_1));
    QMenu* apply = actions[5]->menu();
    ASSERT_NE(apply, nullptr);
    EXPECT_EQ(apply->actions()[0]->text(), "Loud && clear");

    actions[0]->trigger();
    EXPECT_EQ(overlay.shows, 1);
    actions[1]->trigger();
    actions[2]->trigger();
    recent->actions()[0]->trigger();
    apply->actions()[0]->trigger();
    EXPECT_EQ(clipboard.calls,
              (QStringList{"toggleRecording", "toggleCollecting", "use Tom & Jerry", "run shout on Tom & Jerry"}));

    // The tutorial item starts and ends it.
    actions[8]->trigger();
    EXPECT_TRUE(tutorial.isRunning());
    controller.rebuildMenu();
    // Fetched from the menu again, since the list taken earlier belongs to the contents before the
    // rebuild.
    EXPECT_EQ(menu->actions()[8]->text(), "End Tutorial");
    menu->actions()[8]->trigger();
    EXPECT_FALSE(tutorial.isRunning());

    // An entry gone while the menu was open does nothing.
    controller.rebuildMenu();
    // Held across the history change with no rebuild in between, as in a menu the user has open.
    // Triggering it looks up an id that is no longer there.
    QAction* gone = menu->actions()[4]->menu()->actions()[0];
    state.setHistory({});
    gone->trigger();
    EXPECT_EQ(clipboard.calls.size(), 4);

    // With no history the action runs on the clipboard's text, or on nothing.
    clipboard.clipboardText = "on the clipboard";
    controller.perform(Command::applyAction, state.actions()[0].id);
    clipboard.clipboardText.reset();
    controller.perform(Command::applyAction, state.actions()[0].id);
    // The doubled "on" is the log's own word followed by the clipboard text. Without any text the
    // action still runs, on an empty string.
    EXPECT_EQ(clipboard.calls.mid(4), (QStringList{"run shout on on the clipboard", "run shout on "}));

    controller.setVisible(false);
    EXPECT_FALSE(controller.isVisible());
    EXPECT_EQ(controller.menu(), nullptr);
    controller.setVisible(false);
}
