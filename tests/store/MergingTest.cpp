/*
 * Pins down how appending a text and importing entries change the history. An append adds a joined
 * version to an existing text entry and moves that entry to the front, so its id and older
 * versions survive. An import keeps one entry per text, orders by date, prunes by retention and
 * answers the net change in size. The fixture tests share one state and a clock moved by hand, so
 * the order of advance() and ago() calls decides how old each entry is.
 */
#include "StateFixture.h"

using namespace qb;
using qbtest::StateTest;

TEST_F(StateTest, ADoubleCopyJoinsTheEntryBeforeIt)
{
    state->recording().record("a");
    advance(1);
    state->recording().record("b");
    advance(1);

    // The newest entry already equals the appended text, so the join goes to the one before it:
    // "a" becomes "a\nb" and moves ahead of the untouched "b".
    const auto joined = state->merging().append("b");
    ASSERT_TRUE(joined);
    EXPECT_EQ(texts(), (QStringList{"a\nb", "b"}));
    EXPECT_EQ(state->history().front(), *joined);
    ASSERT_EQ(joined->versions.size(), 2u);
    const EntryVersion& version = joined->current();
    EXPECT_EQ(version.source, "Appended");
    EXPECT_EQ(version.date, clock);
    EXPECT_FALSE(version.formatting || version.files || version.list || version.image || version.app);
    EXPECT_EQ(joined->versions[1].value, "a");
}

TEST_F(StateTest, NothingIsAppendedWithoutATextToJoin)
{
    EXPECT_FALSE(state->merging().append("x"));
    // Neither an image nor an empty text can be joined, so a history holding just these refuses
    // the append. Both read as "" in the final list.
    state->setHistory({imageEntry(storedImage(1), ago(1)), textEntry("", ago(2))});
    EXPECT_FALSE(state->merging().append("x"));
    state->recording().record("text");
    EXPECT_FALSE(state->merging().append(""));
    EXPECT_EQ(texts(), (QStringList{"text", "", ""}));
}

TEST_F(StateTest, AnAppendDropsTheOldestOfTwentyVersionsAndAbsorbsTheJoinedTextsTwin)
{
    Entry full = textEntry("v0", ago(100));
    // Versions run newest first, from v19 down to v0. The append makes a twenty-first, so v0 falls
    // off and v1 becomes the last.
    for (int i = 1; i < 20; ++i)
        full.addVersion(EntryVersion{.value = "v" + QString::number(i), .date = ago(100 - i)});
    // This entry already holds the text the join will produce. It is absorbed, and its pin passes
    // to the joined entry, which had none.
    Entry twin = textEntry("v19\nz", ago(200), ago(500));
    state->setHistory({full, textEntry("other", ago(150)), twin});

    const auto joined = state->merging().append("z");
    ASSERT_TRUE(joined);
    EXPECT_EQ(texts(), (QStringList{"v19\nz", "other"}));
    EXPECT_EQ(joined->id, full.id);
    EXPECT_EQ(joined->versions.size(), 20u);
    EXPECT_EQ(joined->versions.back().value, "v1");
    EXPECT_EQ(joined->pinnedAt, ago(500));
}

TEST(Merging, KeepsTheFirstOfEachTextAndOrdersByTheNewestDates)
{
    const auto at = [](qint64 seconds) { return QDateTime::fromSecsSinceEpoch(1'700'000'000 + seconds, Qt::UTC); };
    const auto entry = [](const QString& text, const QDateTime& date, std::optional<QDateTime> pin = std::nullopt) {
        return Entry{.pinnedAt = pin, .versions = {EntryVersion{.value = text, .date = date}}};
    };
    const History existing{entry("kept", at(50)), entry("same date", at(30)), entry("old pin", at(10), at(10))};
    const std::vector<Entry> imported{
        entry("kept", at(90)),
        entry(QString::fromUtf8("caf\u00E9"), at(40)),
        entry(QString::fromUtf8("cafe\u0301"), at(60)),
        entry("same date", at(30)),
        entry("imported, same date", at(30)),
        entry("newest", at(100), at(5)),
    };

    const History merged = HistoryMerging::merging(existing, imported);
    QStringList texts;
    for (const Entry& e : merged)
        texts.append(e.value());
    // Pins don't affect the order: "old pin" comes last by its date. On equal dates the existing
    // entry precedes the imported one.
    EXPECT_EQ(texts, (QStringList{"newest", "kept", QString::fromUtf8("caf\u00E9"), "same date", "imported, same date",
                                  "old pin"}));
    EXPECT_EQ(merged[1].id, existing[0].id);
    EXPECT_EQ(merged[0], imported[5]);
}

TEST_F(StateTest, AnImportAnswersHowMuchTheHistoryGrewAfterThePrune)
{
    reviewRetention(Retention{.text = RetentionPeriod::week});
    state->setHistory({textEntry("known", ago(60)), textEntry("old one", ago(6 * 86400)),
                       textEntry("old two", ago(6 * 86400))});
    std::vector<Entry> imported;
    for (int i = 0; i < 5; ++i)
        imported.push_back(textEntry("new " + QString::number(i), ago(100 + i)));
    imported.push_back(textEntry("known", ago(10)));

    // Six entries arrive, but "known" is a repeat, so the history grows from 3 to 8.
    EXPECT_EQ(state->merging().importIntoHistory(imported), 5);

    imported.clear();
    for (int i = 0; i < 5; ++i)
        imported.push_back(textEntry("later " + QString::number(i), ago(200 + i)));
    // The imports were dated before this step, so they are about two days old, while the two old
    // entries reach eight days and pass the week: 5 added less 2 pruned gives 3.
    advance(2 * 86400);
    EXPECT_EQ(state->merging().importIntoHistory(imported), 3);
    EXPECT_FALSE(texts().contains("old one"));

    // Entries already past the retention go as they arrive.
    EXPECT_EQ(state->merging().importIntoHistory({textEntry("ancient", ago(30 * 86400))}), 0);
}
