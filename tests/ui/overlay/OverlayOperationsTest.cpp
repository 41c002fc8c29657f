/*
 * Sends key presses to the overlay's controller and checks what they lead to in the model, the
 * stored history, the clipboard and the notices. Each press goes through the controller's
 * keyHandler, whose result tells whether the key was taken. Most effects are there as soon as the
 * press returns; a pipeline's result is waited for with spinUntil. The fixture builds state,
 * monitor, coordinator, controller and operations in that order, because each later part is handed
 * earlier ones.
 */
#include "clipboard/ClipboardCoordinator.h"
#include "clipboard/ClipboardMonitor.h"
#include "models/KeyCodes.h"
#include "platform/memory/MemoryListDealer.h"
#include "platform/memory/MemoryPasteboard.h"
#include "store/VaultStateFixture.h"
#include "support/RecordingNotices.h"
#include "ui/overlay/OverlayController.h"
#include "ui/overlay/OverlayModel.h"
#include "ui/overlay/OverlayOperations.h"
#include "ui/overlay/OverlayPipeline.h"

using namespace qb;
using namespace qbtest;

namespace {

using Modifier = Shortcut::Modifier;
using Page = OverlayModel::Mode::Page;

// The overlay's keys over the real row actions, pipelines and copy coordinator, with the
// clipboard, the list dealer and the notices in memory. Nothing is shown on screen.
class OverlayOperationsTest : public VaultStateTest {
protected:
    OverlayOperationsTest()
    {
        // The clock is a function reading the fixture's own value, so the time a test sets is the
        // time the state sees. The vault is passed as a plain pointer and stays owned by the
        // fixture.
        state = std::make_unique<AppState>(AppState::Environment{
            .dataFolder = folder.path(), .clock = [this] { return clock; }, .secrets = vault.get()});
        Action shout;
        shout.name = QStringLiteral("shout");
        shout.kind = ActionKind::substitute;
        shout.pattern = QStringLiteral("hello");
        shout.replacement = QStringLiteral("HELLO");
        state->setActions({shout});
        // Listed newest first, which makes "hello" the first row and "$1" in a pipeline. It is
        // also the text that the action "shout" replaces.
        state->setHistory({textEntry("hello", ago(30)), textEntry("two", ago(60)), textEntry("three", ago(90))});

        monitor = std::make_unique<ClipboardMonitor>(pasteboard, state->imageStore());
        coordinator = std::make_unique<ClipboardCoordinator>(
            *state, ClipboardCoordinator::Services{.monitor = *monitor, .notices = notices});
        overlay = std::make_unique<OverlayController>(*state, OverlayController::Services{});
        operations = std::make_unique<OverlayOperations>(
            *overlay, *state,
            OverlayOperations::Services{.coordinator = *coordinator, .lists = lists, .pasteboard = pasteboard,
                                        .notices = notices});
    }

    // Returns true when the overlay took the key and false when it is left to whatever has the
    // focus. The text is what the key would type, given apart from the key code.
    bool press(std::uint32_t keyCode, std::initializer_list<Modifier> modifiers = {}, const QString& text = {})
    {
        return overlay->keyHandler(OverlayKeyPress{Shortcut::make(keyCode, modifiers), text});
    }
    OverlayModel& model() const { return overlay->model(); }
    QStringList noticeTexts() const
    {
        QStringList out;
        for (const auto& shown : notices->shown)
            out << shown.text;
        return out;
    }

    // Shared by the coordinator and the operations, so a test sees the notices of both in one
    // list, in the order they were shown.
    std::shared_ptr<RecordingNotices> notices = std::make_shared<RecordingNotices>();
    // Declared before the dealer and the monitor, which are both built on it, and therefore
    // destroyed after them.
    MemoryPasteboard pasteboard;
    MemoryListDealer lists{pasteboard};
    std::unique_ptr<ClipboardMonitor> monitor;
    std::unique_ptr<ClipboardCoordinator> coordinator;
    std::unique_ptr<OverlayController> overlay;
    std::unique_ptr<OverlayOperations> operations;
};

} // namespace

TEST_F(OverlayOperationsTest, TheControllersKeysReachTheRealOperations)
{
    ASSERT_TRUE(overlay->keyHandler);
    const qint64 before = pasteboard.changeCount();

    // Shift+Return on the third row writes the pipeline that stores it.
    model().setSelection(2);
    // Rows count from 0 and references from 1, so the row at index 2 becomes "$3".
    EXPECT_TRUE(press(keyCodes::returnKey, {Modifier::shift}));
    EXPECT_EQ(model().query(), "$3 > $");

    // On a pipeline query it runs the pipeline, whose result goes on the clipboard.
    model().setQuery(QStringLiteral("$1 | shout"));
    EXPECT_TRUE(press(keyCodes::returnKey, {Modifier::shift}));
    // The pipeline may finish after the key press returns, so the event loop has to run until the
    // result arrives.
    EXPECT_TRUE(spinUntil([&] { return pasteboard.text() == QStringLiteral("HELLO"); })) << pasteboard.text().value_or(QString()).toStdString();

    // Ctrl+digit uses the row by its place; with no rows it is taken and does nothing.
    model().setQuery({});
    ASSERT_TRUE(model().row(1)) << model().rows()->count() << " rows, " << state->history().size() << " in the history, query " << model().query().toStdString() << " page " << int(model().mode().page);
    const QString second = model().row(1)->title();
    // Shows that the clipboard does not hold this text yet, so the match after the press must come
    // from the press.
    EXPECT_NE(pasteboard.text(), second);
    // The key types "&" here, not "2", and the second row is used all the same: the key code
    // decides.
    EXPECT_TRUE(press(keyCodes::digit2, {Modifier::command}, "&"));
    EXPECT_EQ(pasteboard.text(), second);
    model().setQuery(QStringLiteral("zzz"));
    ASSERT_EQ(model().rows()->count(), 0);
    const qint64 changes = pasteboard.changeCount();
    const std::size_t told = notices->shown.size();
    // Digit 1 names a row place and is taken even with no rows, whereas 0 names none and is passed
    // on. Neither may touch the clipboard or show a notice.
    EXPECT_TRUE(press(keyCodes::digit1, {Modifier::command}));
    EXPECT_FALSE(press(keyCodes::digit0, {Modifier::command}));
    EXPECT_EQ(pasteboard.changeCount(), changes);
    EXPECT_EQ(notices->shown.size(), told);
    // The change counter did move earlier in the test, so its standing still above means
    // something.
    EXPECT_GT(changes, before);
}

TEST_F(OverlayOperationsTest, TheFilterMenuAndTheEditorThroughTheKeys)
{
    EXPECT_TRUE(press(keyCodes::f, {Modifier::command}));
    ASSERT_EQ(model().mode().page, Page::filtering);
    operations->selectFilter(4);
    EXPECT_EQ(model().filterSelection(), 4);
    EXPECT_EQ(model().filter(), std::nullopt) << "a click only highlights";
    // The digit picks by place and ignores the highlight on 4: the third choice, index 2, is
    // links. The history has no link, hence the notice.
    EXPECT_TRUE(press(keyCodes::digit3, {}, "3"));
    EXPECT_EQ(model().filter(), OverlayFilter::link);
    EXPECT_EQ(noticeTexts().last(), "No links here");
    // Lifts the filter again, since the editor needs a row to open on.
    model().setFilter(std::nullopt);

    // Escape leaves the editor unsaved; Ctrl+Return saves.
    EXPECT_TRUE(press(keyCodes::e, {Modifier::command}));
    ASSERT_EQ(model().mode().page, Page::editing);
    model().setDraft(QStringLiteral("hello, world"));
    EXPECT_TRUE(press(keyCodes::escape));
    // The draft is dropped on Escape, so the stored value is still the old one.
    EXPECT_EQ(state->history().front().value(), "hello");
    EXPECT_TRUE(press(keyCodes::e, {Modifier::command}));
    model().setDraft(QStringLiteral("hello, world"));
    // Plain Return is not taken, which leaves it to the text field.
    EXPECT_FALSE(press(keyCodes::returnKey)) << "a new line in the draft";
    EXPECT_TRUE(press(keyCodes::returnKey, {Modifier::command}));
    EXPECT_EQ(state->history().front().value(), "hello, world");
    EXPECT_EQ(noticeTexts().last(), "Edited");
    EXPECT_EQ(model().mode().page, Page::browse);
}

TEST_F(OverlayOperationsTest, ASearchBarTextTooLongIsRefusedWholeWithANoticeAndOneThatFitsIsTakenWhole)
{
    model().setQuery(QStringLiteral("$1 | "));
    // Cut, it would be a command nobody wrote, and Return would run it.
    EXPECT_FALSE(model().editQuery(QStringLiteral("$1 | ") + QString(OverlayModel::longestQuery - 4, u'x')));
    EXPECT_EQ(model().query(), "$1 | ");
    EXPECT_EQ(noticeTexts(), QStringList{"The search bar takes at most 32,767 characters, and this would make 32,768: it "
                                         "was left as it was."});

    const QString fits = QStringLiteral("$1 | ") + QString(OverlayModel::longestQuery - 5, u'y');
    // This one comes to exactly 32,767 and is accepted; the notice count stays at one from the
    // refusal before.
    EXPECT_TRUE(model().editQuery(fits));
    EXPECT_EQ(model().query(), fits);
    EXPECT_EQ(notices->shown.size(), 1u);
}
