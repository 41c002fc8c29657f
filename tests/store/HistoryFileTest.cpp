#include "store/HistoryFile.h"

#include "store/ConfigFile.h"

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

/// A reading as text, with what it made up where the file has nothing (identifiers not in the
/// file, dates of the last hour) left out, so that two readings of one file compare equal and
/// a difference shows.
using Reading = std::optional<QStringList>;

Reading described(const std::optional<std::vector<Entry>>& entries, const QByteArray& file)
{
    if (!entries)
        return std::nullopt;
    const QDateTime recently = QDateTime::currentDateTimeUtc().addSecs(-3600);
    const auto madeUp = [&](const QUuid& id) { return !file.contains(json::writeUuid(id).toLatin1()); };
    QStringList out;
    for (Entry entry : *entries) {
        if (madeUp(entry.id))
            entry.id = QUuid();
        for (EntryVersion& version : entry.versions) {
            if (madeUp(version.id))
                version.id = QUuid();
            if (version.date > recently)
                version.date = QDateTime::fromSecsSinceEpoch(0, Qt::UTC);
        }
        out.append(QString::fromUtf8(json::writeCompact(entry.toJson())));
    }
    return out;
}

/// What reading the file as one parsed tree gives: the reader must answer exactly this.
Reading readAsOneTree(const QByteArray& bytes)
{
    const std::optional<json::Value> parsed = json::tryParse(bytes);
    if (!parsed || !parsed->is_array())
        return std::nullopt;
    return described(HistoryFile::collapsingDuplicates(ConfigFile::decodeEach<Entry>(parsed->get_array()).first), bytes);
}

Reading readWhole(const QByteArray& bytes)
{
    return described(HistoryFile::decode(bytes), bytes);
}

/// The entries of a reading of one whole JSON array; nothing for any other.
std::optional<std::vector<Entry>> whole(std::optional<HistoryFile::Reading> reading)
{
    if (!reading || !reading->complete)
        return std::nullopt;
    return std::move(reading->entries);
}

/// What a reader makes of the file handed to it in pieces of `size` bytes.
std::optional<HistoryFile::Reading> readingInPieces(const QByteArray& bytes, qsizetype size)
{
    HistoryFile::Reader reader;
    for (qsizetype at = 0; at < bytes.size(); at += size)
        if (!reader.feed(QByteArrayView(bytes).sliced(at, std::min(size, bytes.size() - at))))
            break;
    return reader.finish();
}

Reading readInPieces(const QByteArray& bytes, qsizetype size)
{
    return described(whole(readingInPieces(bytes, size)), bytes);
}

/// Elements whose ends are easy to mistake: brackets, commas and escaped quotes inside strings,
/// backslashes before closing quotes, nesting, escapes of every kind, space between elements,
/// an element that fails, a repeat to merge and the older flat form. Every identifier and date is
/// given, so that two readings of it are equal.
const QByteArray trickyFile = R"( [
  {"id":"6F1B2A3C-0000-4000-8000-000000000001","name":"","versions":[{"id":"6F1B2A3C-0000-4000-8000-0000000000A1","value":"a \"quoted\" ] , [ { text","date":"2026-01-02T03:04:05Z"}]} ,
  {"id":"6F1B2A3C-0000-4000-8000-000000000002","versions":[{"id":"6F1B2A3C-0000-4000-8000-0000000000A2","value":"ends in a backslash \\","date":"2026-01-02T03:04:05Z","app":{"name":"}{]["}}]},
  {"versions":{"value":"broken"}}, "no entry", 12, null, [[["deep"]]],
  {"id":"6F1B2A3C-0000-4000-8000-000000000003","pinnedAt":"2026-01-01T00:00:00Z","versions":[{"id":"6F1B2A3C-0000-4000-8000-0000000000A3","value":"caf\u00e9 \ud83d\ude00 \n\t\/ über","date":"2026-01-02T03:04:05+02:00"}]},
  {"id":"6F1B2A3C-0000-4000-8000-000000000004","text":"flat \\\"form","date":"2026-01-02T03:04:05Z"},
  {"id":"6F1B2A3C-0000-4000-8000-000000000005","versions":[{"id":"6F1B2A3C-0000-4000-8000-0000000000A5","value":"a \"quoted\" ] , [ { text","date":"2025-01-02T03:04:05Z"}],"pinnedAt":"2025-06-01T00:00:00Z"}
]
)";

} // namespace

// The reader must answer what one parsed tree of the whole file gives, however the bytes are cut.
TEST(HistoryFileRead, PiecesInAnyCutsReadAsOneTreeWould)
{
    const auto expected = readAsOneTree(trickyFile);
    ASSERT_TRUE(expected);
    ASSERT_EQ(expected->size(), 4u); // two failing elements, five non-entries, one repeat merged
    EXPECT_EQ(readWhole(trickyFile), expected);
    for (qsizetype size : {1, 2, 3, 5, 8, 13, 64, 1000})
        EXPECT_EQ(readInPieces(trickyFile, size), expected) << "pieces of " << size;
    // Two pieces, cut at every byte.
    for (qsizetype cut = 1; cut < trickyFile.size(); ++cut) {
        HistoryFile::Reader reader;
        ASSERT_TRUE(reader.feed(QByteArrayView(trickyFile).first(cut)));
        ASSERT_TRUE(reader.feed(QByteArrayView(trickyFile).sliced(cut)));
        ASSERT_EQ(described(whole(reader.finish()), trickyFile), expected) << "cut at " << cut;
    }
}

// Whatever one parsed tree refuses, the reader refuses, whole or a byte at a time, and the other
// way round.
TEST(HistoryFileRead, WhatIsNoJsonArrayIsRefusedAsOneTreeWould)
{
    std::vector<QByteArray> cases{
        "", "  ", "[", "]", "[1,]", "[,1]", "[1 2]", "[1]x", "[1]]", "[1] [2]", "[{]", "[}", "[1}", "[{}}]", "[[]",
        "[\"a]", "[\"\\\"]", "[{\"a\":\"\\\"]\"}", "[\"\xff\"]", "[\"a\nb\"]", "[01]",
        // A byte-order mark before the array is read as nothing, and only there.
        "\xEF\xBB\xBF[]", "\xEF\xBB\xBF [1]", "\xEF\xBB", "\xEF\xBB\xBF", "\xEF[]", " \xEF\xBB\xBF[]",
        "\xEF\xBB\xBF\xEF\xBB\xBF[]", "[\xEF\xBB\xBF" "1]",
        "[{\"a\" 1}]", "[\"\\x\"]", "{\"versions\": []}", "[ ]", " [ 1 , \"x\" , {} ] \n\t", "[[],{}]", "[\"\\\\\"]"};
    // Nesting at the parser's limit and one past it, inside the array.
    for (std::size_t depth : {json::maxDepth - 2, json::maxDepth - 1, json::maxDepth})
        cases.push_back("[" + QByteArray(qsizetype(depth), '[') + QByteArray(qsizetype(depth), ']') + "]");
    for (const QByteArray& bytes : cases) {
        SCOPED_TRACE(bytes.left(40).toStdString());
        const auto expected = readAsOneTree(bytes);
        EXPECT_EQ(readWhole(bytes), expected);
        EXPECT_EQ(readInPieces(bytes, 1), expected);
    }
}

// A file cut short, or with bytes between two elements that belong to none, keeps the entries of
// every whole element before the damage and says how many it read and dropped, however it is cut.
TEST(HistoryFileRead, AFileCutShortOrDamagedPartWayKeepsEveryWholeEntryBeforeTheDamage)
{
    const QByteArray one = R"({"id":"6F1B2A3C-0000-4000-8000-000000000001","versions":[{"id":"6F1B2A3C-0000-4000-8000-0000000000A1","value":"one","date":"2026-01-02T03:04:05Z"}]})";
    const QByteArray two = R"({"id":"6F1B2A3C-0000-4000-8000-000000000002","versions":[{"id":"6F1B2A3C-0000-4000-8000-0000000000A2","value":"two \"] , [ {","date":"2026-01-02T03:04:05Z"}]})";
    const QByteArray bad = R"({"id":17,"versions":[{"value":"bad id","date":"2026-01-02T03:04:05Z"}]})";
    const QByteArray file = "[" + one + "," + bad + "," + two + "]";
    const auto reading = HistoryFile::read(file);
    ASSERT_TRUE(reading);
    EXPECT_TRUE(reading->complete);
    EXPECT_EQ(reading->read, 2u);
    EXPECT_EQ(reading->dropped, 1u);

    // Cut at every byte: what is whole before the cut is read, the last element too when the
    // cut falls right after it, and the reading is not complete.
    for (qsizetype cut = 1; cut < file.size(); ++cut) {
        const QByteArray cutShort = file.first(cut);
        const qsizetype wholeElements = (cut >= one.size() + 1) + (cut >= one.size() + bad.size() + 2)
            + (cut >= one.size() + bad.size() + two.size() + 3);
        const auto got = HistoryFile::read(cutShort);
        ASSERT_TRUE(got) << cut;
        EXPECT_FALSE(got->complete) << cut;
        ASSERT_EQ(got->read + got->dropped, std::size_t(wholeElements)) << cut;
        EXPECT_EQ(got->dropped, wholeElements >= 2 ? 1u : 0u) << cut;
        EXPECT_EQ(readingInPieces(cutShort, 7), got) << cut;
    }

    // Damage between elements, or an element that is no JSON, ends the reading there.
    for (const QByteArray& damaged : {QByteArray("[" + one + ",#@" + two + "," + one + "]"),
                                      QByteArray("[" + one + "," + "{\"a\" 1}," + two + "]"),
                                      QByteArray("[" + one + "]" + two)}) {
        SCOPED_TRACE(damaged.toStdString());
        const auto got = HistoryFile::read(damaged);
        ASSERT_TRUE(got);
        EXPECT_FALSE(got->complete);
        ASSERT_EQ(got->entries.size(), 1u);
        EXPECT_EQ(got->entries[0].value(), QStringLiteral("one"));
        EXPECT_EQ(readingInPieces(damaged, 3), got);
    }
    // Bytes that do not even begin as an array give nothing.
    EXPECT_FALSE(HistoryFile::read("{\"versions\": []}"));
    EXPECT_FALSE(HistoryFile::read(""));
}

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
