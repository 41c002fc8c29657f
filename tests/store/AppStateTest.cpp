/*
 * Checks the values a new state starts with, how its setters announce changes, which of them leave
 * the files alone, and the queue for history writes. Saves are observed through the timers of
 * files(): a running timer means a write is pending, so the tests need not look for files on disk.
 */
#include "StateFixture.h"

#include "support/TestSupport.h"
#include "util/Subscribe.h"

#include <QThread>

using namespace qb;
using qbtest::StateTest;

TEST_F(StateTest, StartsWithTheValuesOfCreation)
{
    EXPECT_TRUE(state->files().isLoaded());
    EXPECT_TRUE(state->isRecording());
    EXPECT_TRUE(state->history().empty());
    EXPECT_TRUE(state->variables().empty());
    // An empty data folder is a first run: the shipped actions and the sample triggers.
    EXPECT_EQ(state->actions().size(), Action::standardLibrary().size());
    EXPECT_EQ(state->triggers().size(), 3u);
    EXPECT_FALSE(state->settings().hasFinishedOnboarding);
    EXPECT_TRUE(state->abbreviations().empty());
    EXPECT_FALSE(state->loadWarning());
    EXPECT_FALSE(state->collected());
    EXPECT_EQ(state->imageStore().directory(), folder.filePath("images"));
}

TEST_F(StateTest, EveryAssignmentIsAnnouncedAndASubscriberHearsTheCurrentValueFirst)
{
    std::vector<bool> heard;
    subscribe(state.get(), &AppState::isRecordingChanged, state.get(),
              [&] { heard.push_back(state->isRecording()); });
    state->setRecording(false);
    // Setting the same value again is announced as well, so listeners must cope with repeats.
    state->setRecording(false);
    // The true comes from subscribe itself, which calls the lambda at once; each of the two
    // assignments then adds a false.
    EXPECT_EQ(heard, (std::vector<bool>{true, false, false}));

    int abbreviationChanges = 0;
    // A plain connect does not report the current value, so the count starts at 0 and one
    // assignment makes it 1.
    QObject::connect(state.get(), &AppState::abbreviationsChanged, [&] { ++abbreviationChanges; });
    state->setAbbreviations({Abbreviation{}});
    EXPECT_EQ(abbreviationChanges, 1);
    EXPECT_EQ(state->abbreviations().size(), 1u);

    // The properties are reachable through the meta-object as well, for the views.
    EXPECT_EQ(state->property("isRecording").toBool(), false);
    EXPECT_EQ(state->property("history").value<std::deque<Entry>>().size(), 0u);
}

TEST_F(StateTest, TheUnsavedPropertiesWriteNoFile)
{
    // Let the saves that follow start-up run first.
    ASSERT_TRUE(qbtest::spinUntil([&] { return !state->files().historySaveTimer()->isActive(); }));
    state->setLoadWarning(AppState::LoadWarning{.summary = "Damaged", .backupURL = QUrl::fromLocalFile("/x.json")});
    state->setRecording(false);
    state->setCollected(Gathering{.items = {"a"}});
    // No event loop runs between the setters and these checks, so a timer that a setter had
    // started would still be active here.
    EXPECT_FALSE(state->files().configSaveTimer()->isActive());
    EXPECT_FALSE(state->files().historySaveTimer()->isActive());
    EXPECT_FALSE(state->files().shellHistorySaveTimer()->isActive());
}

TEST(HistoryWriteQueue, RunsItsWorkInOrderOnANamedThreadOfItsOwn)
{
    SerialQueue& queue = StateFiles::historyWriteQueue();
    EXPECT_EQ(queue.label(), "app.quillbarrow.history-write");

    std::vector<int> order;
    QThread* ranOn = nullptr;
    // The index is captured by value because the loop has moved on by the time the work runs.
    for (int i = 0; i < 5; ++i)
        queue.post([&, i] {
            order.push_back(i);
            ranOn = QThread::currentThread();
        });
    // An exception must end neither the queue's thread nor the work behind it: the 5 posted next
    // still has to arrive.
    queue.post([] { throw std::runtime_error("dropped"); });
    queue.post([&] { order.push_back(5); });
    // The work writes to this test's locals from another thread without a lock. Draining waits
    // until it is done, and only then may they be read or go out of scope.
    queue.drain();
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_NE(ranOn, QThread::currentThread());
    EXPECT_EQ(ranOn->objectName(), "app.quillbarrow.history-write");
}
