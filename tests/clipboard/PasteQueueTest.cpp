/*
 * Drives a queue that puts the elements of a list on the clipboard one at a time, moving on after
 * each paste. The fixture replaces the queue's services with lambdas that record writes and keep
 * the paste callback, so a test pastes by calling onPaste. The step to the next element is delayed
 * and also waits until the current one has been read, so tests must wait for it before they look
 * at what was written.
 */
#include "clipboard/PasteQueue.h"
#include "support/RecordingNotices.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace qb;
using namespace qbtest;

namespace {

class PasteQueueTest : public ::testing::Test {
protected:
    QStringList written;
    bool canWatch = true;
    int unwatched = 0;
    std::function<void()> onPaste;
    /// Whether the application has read the element on the clipboard.
    bool read = true;
    std::shared_ptr<RecordingNotices> notices = std::make_shared<RecordingNotices>();
    // The queue comes last because its services use the members above, which therefore exist
    // before it and outlive it.
    PasteQueue queue{PasteQueue::Services{
        .write = [this](const QString& element, bool) { written.append(element); },
        .watch =
            [this](std::function<void()> callback) {
                // A refused watch keeps no callback, so an empty onPaste means that nobody is
                // listening.
                onPaste = canWatch ? std::move(callback) : nullptr;
                return canWatch;
            },
        .unwatch =
            [this] {
                onPaste = nullptr;
                ++unwatched;
            },
        .wasRead = [this] { return read; },
        .notices = notices}};

    /// The user pastes, and the step it schedules is waited for.
    void pasteAndStep()
    {
        ASSERT_TRUE(onPaste);
        onPaste();
        ASSERT_TRUE(spinUntil([&] { return !queue.isStepPending(); }));
    }
};

TEST_F(PasteQueueTest, DealsAListOnePerPasteAndSaysWhereItIs)
{
    // Beginning writes the first element at once and returns true while more are left to deal.
    // Progress therefore starts at 1, not 0.
    EXPECT_TRUE(queue.begin(ListValue{{"a", "b", "c"}}));
    EXPECT_EQ(written, QStringList{"a"});
    EXPECT_EQ(queue.progress(), (ListProgress{{"a", "b", "c"}, 1}));
    EXPECT_EQ(queue.total(), 3);

    pasteAndStep();
    EXPECT_EQ(written, (QStringList{"a", "b"}));
    EXPECT_EQ(notices->shown.back(), (RecordingNotices::Shown{"Item 2 of 3 on the clipboard", Notices::Tone::plain, 1.2}));
    EXPECT_EQ(queue.progress(), (ListProgress{{"a", "b", "c"}, 2}));

    pasteAndStep();
    EXPECT_EQ(written, (QStringList{"a", "b", "c"}));
    EXPECT_EQ(notices->shown.back(), (RecordingNotices::Shown{"Item 3 of 3 — the last", Notices::Tone::plain, 1.2}));
    EXPECT_FALSE(queue.progress());
    EXPECT_FALSE(onPaste) << "the watcher is let go after the last element";
    EXPECT_FALSE(queue.isStepping());
}

TEST_F(PasteQueueTest, AQuickDoublePasteStepsOnce)
{
    queue.begin(ListValue{{"a", "b", "c"}});
    onPaste();
    // The second paste arrives while the first one's step is still pending and must not schedule
    // another, or b would be skipped.
    onPaste();
    ASSERT_TRUE(spinUntil([&] { return !queue.isStepPending(); }));
    EXPECT_EQ(written, (QStringList{"a", "b"}));
    EXPECT_EQ(notices->shown.size(), 1u);
}

TEST_F(PasteQueueTest, BeginningShortListsAndInterrupting)
{
    queue.begin(ListValue{{"a", "b", "c"}});
    pasteAndStep();
    queue.interrupt();
    EXPECT_TRUE(queue.remaining().isEmpty());
    EXPECT_EQ(queue.total(), 0);
    EXPECT_FALSE(onPaste);
    EXPECT_EQ(queue.progress(), (ListProgress{{"a", "b", "c"}, 2})) << "how far it got stays readable";

    written.clear();
    // Begin returns false in three cases: an empty list writes nothing, a single element is
    // written but leaves nothing to deal, and a list without a watcher gets its first element
    // written while the rest stay in remaining().
    EXPECT_FALSE(queue.begin(ListValue{}));
    EXPECT_TRUE(written.isEmpty());

    EXPECT_FALSE(queue.begin(ListValue{{"one"}}));
    EXPECT_EQ(written, QStringList{"one"});
    EXPECT_EQ(queue.progress(), (ListProgress{{"one"}, 1}));
    EXPECT_FALSE(onPaste);

    canWatch = false;
    EXPECT_FALSE(queue.begin(ListValue{{"x", "y"}}));
    EXPECT_EQ(queue.remaining(), QStringList{"y"}) << "the rest wait without a watcher";

    canWatch = true;
    queue.begin(ListValue{{"p", "q", "r"}});
    queue.begin(ListValue{{"s", "t"}});
    // One paste gives t, the second element of the new list; q would mean that the old list was
    // still being dealt.
    pasteAndStep();
    EXPECT_EQ(written.back(), "t") << "a new list replaces the one being dealt";
}

TEST_F(PasteQueueTest, TheNextElementWaitsForTheApplicationToReadThePastedOne)
{
    // A busy application reads the clipboard long after its paste key: the element stays until
    // it has. One that never reads does not hold the list for good.
    queue.begin(ListValue{{"a", "b", "c"}});
    read = false;
    onPaste();
    // Three step delays are ample for an ordinary step, so an unchanged clipboard shows that the
    // unread element is what holds it back.
    spinFor(3 * PasteQueue::stepDelayMs);
    EXPECT_EQ(written, QStringList{"a"});
    EXPECT_TRUE(queue.isStepPending());
    read = true;
    ASSERT_TRUE(spinUntil([&] { return written.size() == 2; }));
    EXPECT_EQ(written.back(), "b");

    read = false;
    onPaste();
    // With read still false, the step has to go ahead once the wait for reading runs out, so the
    // timeout is twice that wait.
    ASSERT_TRUE(spinUntil([&] { return written.size() == 3; }, 2 * PasteQueue::readWaitMs));
    EXPECT_EQ(written.back(), "c");
}

} // namespace
