/*
 * Tests how a row's title is cut from the beginning of a long text, and how the character count of
 * such a text reaches the views later. The first test calls rowValues::cutOf directly. The others
 * go through OverlayRowList, which holds places and asks a callback for the row at each one. The
 * late count arrives as a dataChanged signal, so the test that waits for it has to keep events
 * running.
 */
#include "support/TestSupport.h"
#include "ui/overlay/OverlayRowList.h"
#include "ui/overlay/RowValues.h"
#include "util/Text.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace qb;

namespace {

Entry textEntry(const QString& value)
{
    Entry entry;
    entry.current().value = value;
    entry.current().date = QDateTime::currentDateTimeUtc();
    return entry;
}

QString repeated(const QString& piece, qsizetype times)
{
    QString text;
    text.reserve(piece.size() * times);
    for (qsizetype i = 0; i < times; ++i)
        text += piece;
    return text;
}

} // namespace

TEST(RowCut, ARowsTitleIsThePreviewOfTheBeginningOfALongText)
{
    const QString emoji = QStringLiteral("\U0001F600");
    struct Case {
        const char* what;
        QString value;
        QString title;
    };
    // The cut is measured in UTF-16 units: 512 emoji are 1024 of them. Behind a one-unit x only
    // 511 pairs fit, 1 + 1022 = 1023, since one more pair would end at 1025.
    const Case cases[] = {
        {"a short text is its whole preview", QStringLiteral("  one\ttwo\nthree  "), QStringLiteral("one  two\u23CE three")},
        {"a million emoji: the first 512 of them", repeated(emoji, 1'000'000), repeated(emoji, 512)},
        {"a cut never splits a pair", QStringLiteral("x") + repeated(emoji, 1000), QStringLiteral("x") + repeated(emoji, 511)},
        {"blanks the preview trims do not use up the cut",
         repeated(QStringLiteral(" \t"), 5000) + QStringLiteral("word") + repeated(QStringLiteral("."), 5000),
         QStringLiteral("word") + repeated(QStringLiteral("."), 1020)},
        {"nothing but blanks", repeated(QStringLiteral(" "), 100'000), QStringLiteral("(whitespace)")},
        {"line feeds shown as in the preview", repeated(QStringLiteral("ab\n"), 2000),
         repeated(QStringLiteral("ab\u23CE "), 341) + QStringLiteral("a")},
    };
    for (const Case& c : cases) {
        const rowValues::RowCut cut = rowValues::cutOf(textEntry(c.value));
        EXPECT_EQ(cut.title, c.title) << c.what;
        // The title can be longer than the cut, because a tab or a line feed is shown as two
        // characters. In the line feed case 341 * 3 + 1 = 1024 units of text become 341 * 4 + 1 =
        // 1365.
        EXPECT_LE(cut.title.size(), 2 * rowValues::titleUnits) << c.what;
        if (c.value.size() <= rowValues::countedInPlace)
            EXPECT_EQ(cut.characters, text::characterCount(c.value)) << c.what;
        else
            EXPECT_EQ(cut.characters, std::nullopt) << c.what << ": counted off the main thread";
    }
}

TEST(RowCut, TheListCountsALongTextOffTheMainThreadAndTellsItsViews)
{
    std::vector<Entry> entries{textEntry(QStringLiteral("short")), textEntry(repeated(QStringLiteral("\U0001F600"), 200'000))};
    // The callback reads the vector by reference, so the entries are declared before the list and
    // outlive it.
    OverlayRowList rows([&](const RowPlace& place) -> std::optional<OverlayRow> {
        return OverlayRow::item(entries[size_t(place.index)]);
    });
    rows.reset({{OverlayRow::Case::item, 0}, {OverlayRow::Case::item, 1}});
    const auto values = [&](int row) { return rows.data(rows.index(row), OverlayRowList::ValuesRole).toMap(); };

    EXPECT_EQ(values(0).value("length").toString(), "5 chars");
    EXPECT_EQ(values(1).value("title").toString().size(), rowValues::titleUnits);
    EXPECT_FALSE(values(1).contains("length")) << "not counted yet";
    // Made before any events are run, so that the one expected change is not missed.
    QSignalSpy changed(&rows, &QAbstractItemModel::dataChanged);
    ASSERT_TRUE(qbtest::spinUntil([&] { return changed.count() == 1; }));
    EXPECT_EQ(changed.first().at(0).value<QModelIndex>().row(), 1);
    // Characters are counted, not units: the text is 400000 units long.
    EXPECT_EQ(values(1).value("length").toString(), "200000 chars");
    EXPECT_EQ(rows.data(rows.index(1), OverlayRowList::TitleRole).toString().size(), rowValues::titleUnits);
}

TEST(RowCut, AHiddenListTellsItsViewsOfNoRows)
{
    std::vector<Entry> entries{textEntry(QStringLiteral("one")), textEntry(QStringLiteral("two"))};
    OverlayRowList rows([&](const RowPlace& place) -> std::optional<OverlayRow> {
        return OverlayRow::item(entries[size_t(place.index)]);
    });
    rows.setShown(false);
    QSignalSpy resets(&rows, &QAbstractItemModel::modelReset);
    rows.reset({{OverlayRow::Case::item, 0}, {OverlayRow::Case::item, 1}});
    // While hidden, views see an empty model, yet count() and at() already answer for the new
    // rows.
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(rows.rowCount(), 0);
    EXPECT_EQ(rows.count(), 2);
    EXPECT_EQ(rows.at(1)->entry()->value(), "two");
    rows.setShown(true);
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(rows.rowCount(), 2);
}
