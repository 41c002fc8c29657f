/*
 * Builds histories with known ages, sizes and pins, then checks which entries the retention rules
 * remove and which image files are left. Age limits run through expire(clock), which returns how
 * many entries went, while the limits on image count and total size act when an image is recorded
 * or pruneImages() is called. Removing an entry and sweeping its image file are separate results,
 * so several tests check both.
 */
#include "StateFixture.h"

using namespace qb;
using qbtest::StateTest;

namespace {

// In seconds, the unit ago() is given here, so day + 1 is one second past a day.
constexpr qint64 day = 86400;
constexpr qint64 mebibyte = 1024 * 1024;

} // namespace

TEST_F(StateTest, EachKindAgesOutByItsOwnPeriodCountedFromItsNewestVersion)
{
    reviewRetention(Retention{.text = RetentionPeriod::day, .image = RetentionPeriod::week, .files = RetentionPeriod::month});
    Entry filesOverText = textEntry("old text", ago(300 * day));
    // The newest version decides both kind and age: the text from 300 days ago is long past its
    // day, but the files version on top is 2 days old and has a month.
    filesOverText.addVersion(EntryVersion{.value = "/a", .date = ago(2 * day), .files = FileList{}});
    Entry listEntry = textEntry("a\nb", ago(2 * day));
    listEntry.current().list = ListValue{{"a", "b"}};
    Entry recopied = textEntry("recopied", ago(90 * day));
    recopied.touch(ago(3600), std::nullopt);
    state->setHistory({
        recopied,
        textEntry("exactly at the cutoff", ago(day)),
        textEntry("a second older", ago(day + 1)),
        textEntry("25 hours, pinned", ago(25 * 3600), ago(25 * 3600)),
        filesOverText,
        listEntry,
        imageEntry(storedImage(1), ago(6 * day)),
        imageEntry(storedImage(2), ago(8 * day)),
    });
    // Read before the expiry, because removing positions 2 and 5 moves this entry from 6 to 4.
    const QString keptImage = state->history()[6].current().image->file;

    // Position 1, exactly a day old, stays, and position 2 goes for one second more. Position 3 is
    // older still but pinned. Position 5 holds a list and goes by the text period; position 7 is
    // an image of 8 days against a week.
    EXPECT_EQ(HistoryRetention::expired(state->history(), state->settings().retention, clock, QTimeZone::utc()),
              (std::vector<qsizetype>{2, 5, 7}));
    EXPECT_EQ(state->retention().expire(clock), 3);
    // The empty text at the end is the image kept at 6 days.
    EXPECT_EQ(texts(), (QStringList{"recopied", "exactly at the cutoff", "25 hours, pinned", "/a", ""}));
    EXPECT_EQ(sweptImageFiles(), QStringList{keptImage});
}

TEST_F(StateTest, MonthsAreCalendarMonths)
{
    reviewRetention(Retention{.text = RetentionPeriod::month});
    // 10 March back one month is 10 February: 28 days in 2026.
    state->setHistory({textEntry("28 days", ago(28 * day)), textEntry("28 days and a second", ago(28 * day + 1))});
    // A fixed month of 30 days would keep both entries. Here the cutoff lies 28 days back, so the
    // entry one second older goes.
    EXPECT_EQ(state->retention().expire(clock), 1);
    EXPECT_EQ(texts(), QStringList{"28 days"});
}

TEST_F(StateTest, NothingAgesOutBeforeRetentionWasReviewedButTheImageLimitsStillApply)
{
    Settings settings;
    // With this flag off, the one-day periods below remove nothing, though the text is 365 days
    // old and the images are at least 100.
    settings.hasReviewedRetention = false;
    settings.retention = Retention{.text = RetentionPeriod::day, .image = RetentionPeriod::day};
    state->setSettings(settings);
    History history{textEntry("a year old", ago(365 * day))};
    for (int i = 0; i < 50; ++i)
        history.push_back(imageEntry(storedImage(i), ago(100 * day + i)));
    state->setHistory(history);

    EXPECT_EQ(state->retention().expire(clock), 0);
    state->retention().prune(clock);
    EXPECT_EQ(state->history().size(), 51u);

    // Taken before recording: the new image is the 51st, so the one at the back is dropped and the
    // size stays 51 with the text counted in.
    const QString oldest = state->history().back().current().image->file;
    state->recording().record(storedImage(100));
    EXPECT_EQ(state->history().size(), 51u);
    // The text is older than the images but just moves down one place, since the count limit
    // removes images only.
    EXPECT_EQ(state->history()[1].value(), "a year old");
    EXPECT_FALSE(sweptImageFiles().contains(oldest));
    EXPECT_EQ(imageFiles().size(), 50);
}

TEST_F(StateTest, WithEveryPeriodForeverNothingExpires)
{
    reviewRetention(Retention{.text = RetentionPeriod::forever, .image = RetentionPeriod::forever,
                              .files = RetentionPeriod::forever});
    state->setHistory({textEntry("ancient", ago(3650 * day))});
    EXPECT_TRUE(
        HistoryRetention::expired(state->history(), state->settings().retention, clock, QTimeZone::utc()).empty());
    EXPECT_EQ(state->retention().expire(clock), 0);
    EXPECT_EQ(state->history().size(), 1u);
}

TEST_F(StateTest, PinnedImagesAreOutsideTheCountOfFifty)
{
    History history;
    for (int i = 0; i < 6; ++i)
        history.push_back(imageEntry(storedImage(1000 + i), ago(i), ago(i)));
    // 6 pinned and 49 unpinned images make 55 entries. One more recording brings the unpinned ones
    // to exactly 50 and nothing goes; the next makes 51 and pushes out the oldest unpinned one,
    // leaving 56 again.
    for (int i = 0; i < 49; ++i)
        history.push_back(imageEntry(storedImage(i), ago(10 + i)));
    state->setHistory(history);

    state->recording().record(storedImage(200));
    EXPECT_EQ(state->history().size(), 56u);
    EXPECT_TRUE(HistoryRetention::overflowingImages(state->history()).empty());

    const QString oldest = state->history().back().current().image->file;
    state->recording().record(storedImage(201));
    EXPECT_EQ(state->history().size(), 56u);
    EXPECT_FALSE(sweptImageFiles().contains(oldest));
}

TEST_F(StateTest, UnpinnedImagesPastTwoHundredMebibytesGoWithEveryOlderOne)
{
    History history;
    for (int i = 0; i < 7; ++i) {
        StoredImage image = storedImage(i);
        image.byteCount = 30 * mebibyte;
        history.push_back(imageEntry(image, ago(10 + i)));
    }
    history.push_back(imageEntry(storedImage(7), ago(100)));
    StoredImage pinnedLarge = storedImage(8);
    pinnedLarge.byteCount = 30 * mebibyte;
    history.push_back(imageEntry(pinnedLarge, ago(200), ago(1)));
    state->setHistory(history);

    // Six images of 30 MiB add up to 180 and the seventh to 210, so position 6 passes the limit of
    // 200. Position 7 goes too because it is older, whatever its own size. The pinned image at
    // position 8 is not counted.
    EXPECT_EQ(HistoryRetention::overflowingImages(state->history()), (std::vector<qsizetype>{6, 7}));
    const std::vector<Entry> removed = state->retention().pruneImages();
    ASSERT_EQ(removed.size(), 2u);
    EXPECT_EQ(removed[0].id, history[6].id);
    EXPECT_EQ(state->history().size(), 7u);
    EXPECT_TRUE(state->history().back().isPinned());
}

TEST_F(StateTest, AChangedRetentionExpiresAtOnceAndAnEqualOneDoesNothing)
{
    state->setHistory({imageEntry(storedImage(1), ago(2 * day)), textEntry("text", ago(2 * day))});
    int expiries = 0;
    // Connected after setHistory, so the counter sees only changes caused by the settings.
    QObject::connect(state.get(), &AppState::historyChanged, [&] { ++expiries; });

    Settings same = state->settings();
    same.showMenuBarIcon = false;
    state->setSettings(same);
    EXPECT_EQ(state->history().size(), 2u);

    Settings shorter = state->settings();
    shorter.retention.image = RetentionPeriod::day;
    // No call to expire is needed: setSettings itself removes the image in a single history
    // change. The text of the same age stays, as only the image period was shortened.
    state->setSettings(shorter);
    EXPECT_EQ(texts(), QStringList{"text"});
    EXPECT_TRUE(sweptImageFiles().isEmpty());
    EXPECT_EQ(expiries, 1);
}

TEST_F(StateTest, AnImageFileAVariableShowsSurvivesItsEntry)
{
    reviewRetention(Retention{.image = RetentionPeriod::day});
    const StoredImage image = storedImage(1);
    // The variable holds the same stored image as the first entry below. Both entries expire, but
    // the sweep must leave this file because the variable still refers to it.
    state->setVariables({Entry{.name = "picture", .versions = {EntryVersion{.image = image}}}});
    state->setHistory({imageEntry(image, ago(3 * day)), imageEntry(storedImage(2), ago(3 * day))});
    EXPECT_EQ(state->retention().expire(clock), 2);
    EXPECT_EQ(sweptImageFiles(), QStringList{image.file});
}

TEST_F(StateTest, TheSweepRunsEveryFiveMinutes)
{
    // Ends the test on a null timer, which the next lines would dereference.
    ASSERT_NE(state->retention().expiryTimer(), nullptr);
    EXPECT_TRUE(state->retention().expiryTimer()->isActive());
    EXPECT_EQ(state->retention().expiryTimer()->interval(), 300 * 1000);
}
