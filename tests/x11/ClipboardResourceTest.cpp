#include "X11Processes.h"
#include "api/ResourceFixture.h"

#include "platform/linux/X11Pasteboard.h"

using namespace qb;
using namespace qbtest;

namespace {

class ClipboardResourceX11 : public ResourceTestOn<X11Pasteboard> {
protected:
    X11Processes processes;
    QStringList copies;

    void SetUp() override
    {
        ResourceTestOn<X11Pasteboard>::SetUp();
        monitor.onCopy = [this](const QString& text, auto&&...) { copies.append(text); };
    }
    void TearDown() override { leaveClipboardEmpty(pasteboard); }
};

TEST_F(ClipboardResourceX11, TextPutThroughTheAPIIsOnTheClipboardAndNeverACopy)
{
    const Reply quiet = call("PUT", "/v1/clipboard", R"({"text":"api-only","record":false})");
    EXPECT_EQ(quiet.status, 200);
    EXPECT_TRUE(quiet.object().empty());
    EXPECT_EQ(processes.paste(), "api-only");
    monitor.poll();
    EXPECT_TRUE(copies.isEmpty());
    EXPECT_TRUE(state.history().empty());

    // Recorded by the API once, and not a second time by the poll.
    EXPECT_EQ(str(call("PUT", "/v1/clipboard", R"({"text":"api-kept"})").at("entry.value")), "api-kept");
    EXPECT_EQ(processes.paste(), "api-kept");
    monitor.poll();
    EXPECT_TRUE(copies.isEmpty());
    ASSERT_EQ(state.history().size(), 1u);
    EXPECT_EQ(state.history().front().versions.size(), 1);

    // Another program's copy after it is seen.
    const qint64 before = pasteboard.changeCount();
    processes.start("xclip", {"-quiet", "-selection", "clipboard", "-i"}, "theirs");
    ASSERT_TRUE(spinUntil([&] { return pasteboard.changeCount() > before; }));
    monitor.poll();
    EXPECT_TRUE(spinUntil([&] { return !monitor.isReading(); }));
    EXPECT_EQ(copies, QStringList{"theirs"});
}

} // namespace
