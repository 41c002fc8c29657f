#include "store/SaveSchedule.h"
#include "store/StateFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace qb;

namespace {

/// The times at which the saves run when a change comes every `everyMs` from 0 to `forMs`
/// (inclusive), the timer being started anew at each change as the state does.
std::vector<qint64> writesFor(qint64 everyMs, qint64 forMs)
{
    SaveSchedule schedule(2000, 5000);
    std::vector<qint64> writes;
    std::optional<qint64> timerAt;
    const auto fireUntil = [&](qint64 until) {
        if (timerAt && *timerAt <= until) {
            writes.push_back(*timerAt);
            schedule.saved();
            timerAt.reset();
        }
    };
    for (qint64 now = 0; now <= forMs; now += everyMs) {
        fireUntil(now - 1);
        timerAt = now + schedule.changed(now);
    }
    fireUntil(forMs + 60'000);
    return writes;
}

} // namespace

TEST(SaveScheduleTest, AStreamOfChangesIsWrittenAtLeastEveryFiveSeconds)
{
    struct Case {
        qint64 everyMs;
        qint64 forMs;
        std::vector<qint64> writes;
    };
    const std::vector<Case> cases{
        // A copy every 0.3 s for 20 s: the debounce never settles, the longest wait does.
        {300, 20'000, {5000, 10'100, 15'200, 20'300}},
        {100, 12'000, {5000, 10'100, 14'000}},
        // Changes further apart than the quiet interval are each written 2 s after.
        {2500, 7500, {2000, 4500, 7000, 9500}},
        // A single change: the debounce alone.
        {1000, 0, {2000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "every " << c.everyMs << " ms for " << c.forMs << " ms");
        const std::vector<qint64> writes = writesFor(c.everyMs, c.forMs);
        EXPECT_EQ(writes, c.writes);
        // Every change is on disk at most 5 s after it was made, the last at most 2 s after.
        for (qint64 change = 0; change <= c.forMs; change += c.everyMs) {
            const auto written = std::lower_bound(writes.begin(), writes.end(), change);
            ASSERT_NE(written, writes.end()) << "the change at " << change << " ms is never written";
            EXPECT_LE(*written - change, change + c.everyMs > c.forMs ? 2000 : 5000) << "the change at " << change;
        }
    }
}

TEST(SaveScheduleTest, DueFollowsTheFirstUnwrittenChange)
{
    SaveSchedule schedule(2000, 5000);
    EXPECT_EQ(schedule.due(), std::nullopt);
    EXPECT_EQ(schedule.changed(1000), 2000);
    EXPECT_EQ(schedule.changed(4500), 1500) << "5 s after the first change, not 2 s after this one";
    EXPECT_EQ(schedule.due(), 6000);
    EXPECT_EQ(schedule.changed(7000), 0) << "overdue: at once";
    schedule.saved();
    EXPECT_EQ(schedule.due(), std::nullopt);
    EXPECT_EQ(schedule.changed(8000), 2000) << "a change after a write waits anew";
}

// The history's own schedule, with a copy every 0.2 s for a minute and saves that take up to the
// write budget: each save snapshots the history when its timer fires and lands once it and
// every save before it (one queue) are written. No change is ever the limit or more behind.
TEST(SaveScheduleTest, TheHistoryFileIsNeverFiveSecondsBehindWhileCopiesKeepComing)
{
    for (const qint64 writeMs : {qint64(0), qint64(190), qint64(450), qint64(StateFiles::historyWriteBudgetMs - 1)}) {
        SCOPED_TRACE(testing::Message() << "each write takes " << writeMs << " ms");
        SaveSchedule schedule(StateFiles::historySaveDelayMs, StateFiles::historySaveLongestWaitMs);
        struct Save {
            qint64 snapshotAt;
            qint64 landedAt;
        };
        std::vector<Save> saves;
        std::optional<qint64> timerAt;
        const auto fireUntil = [&](qint64 until) {
            if (timerAt && *timerAt <= until) {
                const qint64 start = saves.empty() ? *timerAt : std::max(*timerAt, saves.back().landedAt);
                saves.push_back({*timerAt, start + writeMs});
                schedule.saved();
                timerAt.reset();
            }
        };
        constexpr qint64 everyMs = 200, forMs = 60'000;
        for (qint64 now = 0; now <= forMs; now += everyMs) {
            fireUntil(now - 1);
            timerAt = now + schedule.changed(now);
        }
        fireUntil(forMs + 60'000);
        qint64 worst = 0;
        for (qint64 change = 0; change <= forMs; change += everyMs) {
            const auto save = std::find_if(saves.begin(), saves.end(), [&](const Save& s) { return s.snapshotAt >= change; });
            ASSERT_NE(save, saves.end()) << "the change at " << change << " ms is never written";
            worst = std::max(worst, save->landedAt - change);
        }
        EXPECT_LT(worst, StateFiles::historyLagLimitMs);
        EXPECT_GE(worst, StateFiles::historySaveLongestWaitMs) << "a steady stream waits its longest";
    }
}
