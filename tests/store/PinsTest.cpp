/*
 * Checks how pinning, forgetting and clearing act on one shared history, and which image files
 * remain afterwards. The tests fill the history through recording() or setHistory(), change it
 * through pins() or clearing(), then read back the entries, the returned results or the image
 * files. pin() is a toggle: the same call pins a loose entry and unpins a pinned one, and its
 * result tells which happened.
 */
#include "StateFixture.h"

using namespace qb;
using qbtest::StateTest;

TEST_F(StateTest, SixPinsAtMostAndTheAnswersOfAPinRequest)
{
    std::vector<QUuid> ids;
    for (int i = 0; i < 8; ++i)
        ids.push_back(state->recording().record("entry " + QString::number(i)).id);

    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(state->pins().pin(ids[std::size_t(i)]), PinResult::pinned);
    const History before = state->history();
    EXPECT_EQ(state->pins().pin(ids[6]), PinResult::full);
    // An unknown id also gets full here, so a full result doesn't prove that the entry exists.
    EXPECT_EQ(state->pins().pin(QUuid::createUuid()), PinResult::full);
    EXPECT_EQ(state->history(), before);

    // Unpinning has to work while all six places are taken, as it is what frees one for ids[6].
    EXPECT_EQ(state->pins().pin(ids[0]), PinResult::unpinned);
    EXPECT_FALSE(state->recording().entry(ids[0])->isPinned());
    EXPECT_EQ(state->pins().pin(ids[6]), PinResult::pinned);
    EXPECT_EQ(state->recording().entry(ids[6])->pinnedAt, clock);
    // Pinning does not move the entry.
    EXPECT_EQ(state->history()[1].id, ids[6]);
}

TEST_F(StateTest, AHistoryWithMorePinsKeepsThemButTakesNoMore)
{
    History history;
    for (int i = 0; i < 8; ++i)
        history.push_back(textEntry("pinned " + QString::number(i), ago(i), ago(1000 + i)));
    history.push_back(textEntry("loose", ago(50)));
    state->setHistory(history);

    // setHistory() isn't bound by the limit of six, so all eight pins survive. The limit applies
    // only when pin() would add another.
    EXPECT_EQ(state->pins().pinnedEntries().size(), 8u);
    const QUuid loose = state->history().back().id;
    EXPECT_EQ(state->pins().pin(loose), PinResult::full);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(state->pins().pin(state->history()[std::size_t(i)].id), PinResult::unpinned);
    // Eight minus two leaves six, which is still full. Only the third unpinning, down to five,
    // makes room for the loose entry.
    EXPECT_EQ(state->pins().pin(loose), PinResult::full);
    EXPECT_EQ(state->pins().pin(state->history()[2].id), PinResult::unpinned);
    EXPECT_EQ(state->pins().pin(loose), PinResult::pinned);
}

TEST_F(StateTest, PinnedEntriesListTheFirstPinnedOnTop)
{
    state->setHistory({
        textEntry("newest", ago(1), ago(100)),
        textEntry("middle", ago(2)),
        textEntry("oldest", ago(3), ago(500)),
        textEntry("same instant, lower", ago(4), ago(100)),
    });
    QStringList pinned;
    for (const Entry& entry : state->pins().pinnedEntries())
        pinned.append(entry.value());
    // Order follows the pin date, earliest first: ago(500) comes before both ago(100). Equal pin
    // dates keep their history order, so "newest" precedes "same instant, lower".
    EXPECT_EQ(pinned, (QStringList{"oldest", "newest", "same instant, lower"}));
}

TEST_F(StateTest, UnpinningAnOutlivedEntryRemovesItAtOnce)
{
    reviewRetention(Retention{.text = RetentionPeriod::day});
    state->setHistory({textEntry("fresh", ago(60)), textEntry("old", ago(2 * 86400), ago(3 * 86400))});
    // The entry is two days old under a one-day retention, and only its pin kept it. Unpinning
    // still answers unpinned, although the entry is gone right after.
    EXPECT_EQ(state->pins().pin(state->history()[1].id), PinResult::unpinned);
    EXPECT_EQ(texts(), QStringList{"fresh"});
}

TEST_F(StateTest, ForgettingRemovesTheEntryAndAnImageFileNothingElseUses)
{
    const StoredImage shared = storedImage(1);
    const StoredImage own = storedImage(2);
    Entry variable{.name = "kept", .versions = {EntryVersion{.image = shared}}};
    state->setVariables({variable});
    const QUuid sharedEntry = state->recording().record(shared).id;
    // The image sits in the older version beneath newer text, so a check of the top version alone
    // would miss that its file is in use.
    Entry mixed = imageEntry(own, ago(5));
    mixed.addVersion(EntryVersion{.value = "text on top now", .date = ago(1)});
    state->recording().promote(mixed);
    const QUuid text = state->recording().record("text").id;
    ASSERT_EQ(imageFiles().size(), 2u);

    state->clearing().forget(text);
    EXPECT_EQ(imageFiles().size(), 2u);
    // A variable still shows the one image, and an older version of an entry the other.
    state->clearing().forget(sharedEntry);
    EXPECT_EQ(imageFiles().size(), 2u);
    state->clearing().forget(mixed.id);
    EXPECT_EQ(sweptImageFiles(), QStringList{shared.file});
    EXPECT_TRUE(state->history().empty());

    // Forgetting an id that isn't in the history does nothing.
    state->clearing().forget(QUuid::createUuid());
    EXPECT_TRUE(state->history().empty());
}

TEST_F(StateTest, ClearingTheHistoryKeepsThePinsAndDeletesTheFilesThatWent)
{
    const StoredImage pinnedImage = storedImage(1);
    const StoredImage looseImage = storedImage(2);
    Entry pinnedText = textEntry("pinned", ago(10), ago(20));
    pinnedText.addVersion(EntryVersion{.value = "pinned, edited", .date = ago(5)});
    state->setHistory({
        textEntry("loose", ago(1)),
        imageEntry(looseImage, ago(2)),
        pinnedText,
        imageEntry(pinnedImage, ago(3), ago(30)),
    });

    state->clearing().clearHistory();
    EXPECT_EQ(texts(), (QStringList{"pinned, edited", ""}));
    // Comparing the whole entry, not just its text, shows that clearing leaves a pinned entry
    // unaltered, its earlier version included.
    EXPECT_EQ(state->history().front(), pinnedText);
    EXPECT_EQ(sweptImageFiles(), QStringList{pinnedImage.file});

    state->clearing().clearHistoryAndPins();
    EXPECT_TRUE(state->history().empty());
    EXPECT_TRUE(sweptImageFiles().isEmpty());
}

TEST_F(StateTest, ClearingOlderEntriesGoesByTheNewestVersionWhateverTheKind)
{
    const StoredImage oldImage = storedImage(1);
    Entry recopied = textEntry("copied long ago", ago(90 * 86400));
    // The repeated copy brings the newest date to an hour ago, so this entry outlasts a week's
    // limit despite being first copied 90 days ago.
    recopied.touch(ago(3600), std::nullopt);
    state->setHistory({
        recopied,
        textEntry("eight days", ago(8 * 86400)),
        textEntry("pinned last year", ago(365 * 86400), ago(365 * 86400)),
        imageEntry(oldImage, ago(10 * 86400)),
        textEntry("exactly a week", ago(7 * 86400)),
    });

    EXPECT_EQ(state->clearing().clearHistory(RetentionPeriod::forever, clock), 0);
    EXPECT_EQ(state->history().size(), 5u);
    // The two removed are the eight-day text and the ten-day image. An age of exactly seven days
    // isn't past the limit, and the pin exempts the year-old entry.
    EXPECT_EQ(state->clearing().clearHistory(RetentionPeriod::week, clock), 2);
    EXPECT_EQ(texts(), (QStringList{"copied long ago", "pinned last year", "exactly a week"}));
    EXPECT_TRUE(sweptImageFiles().isEmpty());

    state->setHistory({});
    EXPECT_EQ(state->clearing().clearHistory(RetentionPeriod::day, clock), 0);
}
