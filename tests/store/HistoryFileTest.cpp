#include "store/HistoryFile.h"

#include <QTimeZone>

#include <gtest/gtest.h>

using namespace qb;

namespace {

QDateTime at(qint64 seconds)
{
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
}

Entry textEntry(const QString& text, std::optional<QDateTime> pinnedAt = std::nullopt)
{
    Entry entry;
    entry.versions = {EntryVersion{.value = text, .date = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC)}};
    entry.pinnedAt = pinnedAt;
    return entry;
}

Entry imageEntry(const QString& file)
{
    Entry entry;
    entry.versions = {EntryVersion{.date = at(1700000000),
                                   .image = StoredImage{.type = QStringLiteral("public.png"), .file = file, .byteCount = 3}}};
    return entry;
}

} // namespace

TEST(HistoryFileRead, AnElementThatFailsIsDroppedAndTheRestKeepTheirOrder)
{
    const auto entries = HistoryFile::decode(R"([
        {"versions": [{"value": "first"}]},
        {"versions": {"value": "broken"}},
        "not an entry",
        {"versions": [{"value": "third"}]}
    ])");
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->size(), 2u);
    EXPECT_EQ((*entries)[0].value(), QStringLiteral("first"));
    EXPECT_EQ((*entries)[1].value(), QStringLiteral("third"));
}

TEST(HistoryFileRead, BytesThatAreNoArrayGiveNothing)
{
    for (const char* bytes : {"", "{\"versions\": []}", "not json", "[{\"versions\": []}"})
        EXPECT_FALSE(HistoryFile::decode(bytes)) << bytes;
    EXPECT_EQ(HistoryFile::decode("[]"), std::vector<Entry>{});
}

TEST(HistoryFileRead, RepeatedNewestTextsMergeIntoTheFirstWithTheEarliestPin)
{
    struct Case {
        const char* name;
        std::optional<QDateTime> firstPin, secondPin, expected;
    };
    for (const Case& c : {
             Case{"neither pinned", std::nullopt, std::nullopt, std::nullopt},
             Case{"only the repeat pinned", std::nullopt, at(200), at(200)},
             Case{"both pinned, repeat earlier", at(300), at(200), at(200)},
             Case{"both pinned, first earlier", at(100), at(200), at(100)},
         }) {
        SCOPED_TRACE(c.name);
        Entry first = textEntry(QStringLiteral("same"), c.firstPin);
        first.versions.push_back(EntryVersion{.value = QStringLiteral("older")});
        const std::vector<Entry> out = HistoryFile::collapsingDuplicates(
            {first, textEntry(QStringLiteral("other")), textEntry(QStringLiteral("same"), c.secondPin)});
        ASSERT_EQ(out.size(), 2u);
        EXPECT_EQ(out[0].id, first.id);
        EXPECT_EQ(out[0].versions.size(), 2u);
        EXPECT_EQ(out[0].pinnedAt, c.expected);
        EXPECT_EQ(out[1].value(), QStringLiteral("other"));
    }
}

TEST(HistoryFileRead, ImagesEmptyTextsAndCanonicalTwinsAreTreatedApart)
{
    const std::vector<Entry> out = HistoryFile::collapsingDuplicates(
        {imageEntry(QStringLiteral("a.png")), imageEntry(QStringLiteral("b.png")), textEntry(QString()),
         textEntry(QString()), textEntry(QStringLiteral("caf\u00E9")), textEntry(QStringLiteral("cafe\u0301")),
         textEntry(QStringLiteral("Caf\u00E9"))});
    ASSERT_EQ(out.size(), 6u);
    EXPECT_EQ(out[4].value(), QStringLiteral("caf\u00E9"));
    EXPECT_EQ(out[5].value(), QStringLiteral("Caf\u00E9"));
}

TEST(HistoryFileWrite, CompactAndReadsBackToTheSecond)
{
    Entry entry = textEntry(QStringLiteral("line one\nline two"), at(1700000100));
    entry.versions.front().date = QDateTime::fromMSecsSinceEpoch(1700000000789, Qt::UTC);
    entry.versions.front().source = QStringLiteral("upper");
    entry.versions.push_back(EntryVersion{.value = QStringLiteral("older"), .date = at(1600000000)});
    const std::vector<Entry> history{entry, imageEntry(QStringLiteral("c.png"))};

    const QByteArray bytes = HistoryFile::encode(history);
    EXPECT_FALSE(bytes.contains('\n'));
    EXPECT_FALSE(bytes.contains(": "));
    EXPECT_TRUE(bytes.startsWith('['));

    const auto back = HistoryFile::decode(bytes);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->size(), 2u);
    Entry expected = entry;
    expected.versions.front().date = at(1700000000);
    EXPECT_EQ((*back)[0], expected);
    EXPECT_EQ((*back)[1], history[1]);
}

// A long file is read in slices side by side: the entries must come back in the file's order,
// with failing elements dropped and repeats merged across the slices' edges.
TEST(HistoryFileRead, ALongFileKeepsItsOrderAndMergesRepeatsAcrossSlices)
{
    constexpr int count = 40000;
    std::vector<Entry> written;
    written.reserve(count);
    for (int i = 0; i < count; ++i)
        written.push_back(textEntry(QStringLiteral("text %1").arg(i % 25000), i == 30000 ? std::optional(at(5)) : std::nullopt));
    QByteArray bytes = HistoryFile::encode(written);
    // An element that cannot be read, deep in a later slice.
    bytes.insert(bytes.lastIndexOf("{\"id\""), "\"not an entry\",");

    const auto read = HistoryFile::decode(bytes);
    ASSERT_TRUE(read);
    ASSERT_EQ(read->size(), 25000u);
    for (int i = 0; i < 25000; ++i) {
        ASSERT_EQ((*read)[std::size_t(i)].id, written[std::size_t(i)].id) << i;
        ASSERT_EQ((*read)[std::size_t(i)].value(), QStringLiteral("text %1").arg(i)) << i;
    }
    // Entry 30000 repeats entry 5000 and pins it.
    EXPECT_EQ((*read)[5000].pinnedAt, at(5));
    EXPECT_FALSE((*read)[4999].pinnedAt);
}
