/*
 * Checks the JSON layer from parsing and writing whole documents down to single values such as
 * dates, identifiers and Base64. Many tests read a text, write the value back and compare the
 * bytes, so the reader and the writer hold each other to one form. Others pin what is refused and
 * how: the throwing functions raise JsonError, while the try and read functions return an empty
 * optional. The last tests cover typed access to the fields of an object, where strict and lenient
 * readers differ on bad or missing values.
 */
#include "util/Json.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QTimeZone>

#include <cmath>

using namespace qb;
using namespace qb::json;

TEST(Json, WritesCompactAndPrettyWithSortedKeys)
{
    const Value v = parse(std::string_view(R"({"b":[1,2.5,{"z":null,"a":true}],"a":"x/y\n\"q\"","c":{},"d":[]})"));
    // The true asks for sorted keys, inside nested objects as well; the order of array elements is
    // kept. The slash in x/y is not escaped.
    EXPECT_EQ(writeCompact(v, true), QByteArray(R"({"a":"x/y\n\"q\"","b":[1,2.5,{"a":true,"z":null}],"c":{},"d":[]})"));
    // The pretty form sorts without being asked. Empty objects and arrays stay on one line.
    EXPECT_EQ(writePretty(v), QByteArray("{\n  \"a\": \"x/y\\n\\\"q\\\"\",\n  \"b\": [\n    1,\n    2.5,\n    {\n      \"a\": true,\n"
                                         "      \"z\": null\n    }\n  ],\n  \"c\": {},\n  \"d\": []\n}"));
}

// A double with a whole value loses its fraction, so 2.0 is written as 2. The control character
// becomes an escape, while the accented letter and the dash go out as raw UTF-8 bytes.
TEST(Json, WritesNumbersAndControlCharactersPlainly)
{
    Array a;
    a.push_back(2.0);
    a.push_back(-0.1);
    a.push_back(1e21);
    a.push_back(std::int64_t(-7));
    a.push_back(fromString(QString::fromUtf8("\x01 é —")));
    EXPECT_EQ(writeCompact(a), QByteArray("[2,-0.1,1e+21,-7,\"\\u0001 \xC3\xA9 \xE2\x80\x94\"]"));
}

// A byte-order mark before the document is the file's and is read as nothing; one at the start
// of a string is a character of the value and comes back from a write and a read.
TEST(Json, AByteOrderMarkIsSkippedBeforeTheDocumentAndKeptInAString)
{
    const QString marked = QChar(0xFEFF) + QStringLiteral("notes");
    Object o;
    o["a"] = fromString(marked);
    o["b"] = fromString(QString(QChar(0xFEFF)));
    o["c"] = fromString(QStringLiteral("x") + QChar(0xFEFF));
    // Several marks in a row show that not even one is taken off the front of a string.
    const QString three = QString(3, QChar(0xFEFF)) + QStringLiteral("git status");
    o["d"] = fromString(three);
    const QByteArray written = writeCompact(o);
    // The same document is read bare and with a mark in front of it; both must give the same
    // strings.
    for (const QByteArray& bytes : {written, QByteArray(byteOrderMark.data(), qsizetype(byteOrderMark.size())) + written}) {
        const Value back = parse(bytes);
        EXPECT_EQ(toQString(back.at("a").get_string()), marked);
        EXPECT_EQ(toQString(back.at("b").get_string()), QString(QChar(0xFEFF)));
        EXPECT_EQ(toQString(back.at("c").get_string()), QStringLiteral("x") + QChar(0xFEFF));
        EXPECT_EQ(toQString(back.at("d").get_string()), three);
    }
}

// JSON has no spelling for NaN or infinity, so writing one would produce a document no strict
// reader accepts. Both writers are tried, with the number in an array and in an object.
TEST(Json, RefusesNonFiniteNumbers)
{
    Array a;
    a.push_back(std::nan(""));
    EXPECT_THROW((void)writeCompact(a), JsonError);
    Object o;
    o["x"] = INFINITY;
    EXPECT_THROW((void)writePretty(o), JsonError);
}

// The error text is filled on failure, and the pointer for it may be left out. A bare string
// counts as a whole document.
TEST(Json, ParseErrorsCarryADescription)
{
    QString error;
    EXPECT_FALSE(tryParse("{\"a\":", &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(tryParse("\"top-level scalar\"").has_value());
}

TEST(Json, ReadsAndWritesDownToOneDepthAndRefusesDeeperAsTooDeep)
{
    for (const int depth : qbtest::jsonDepths) {
        SCOPED_TRACE(depth);
        const QByteArray text = qbtest::nestedArrays(depth);
        if (std::size_t(depth) <= maxDepth) {
            const Value v = parse(text);
            // The writer goes as deep as the reader.
            EXPECT_EQ(writeCompact(v), text);
            // The pretty text differs from the input by its line breaks and indentation, so the
            // brackets are counted instead.
            EXPECT_EQ(writePretty(v).count('['), depth);
            continue;
        }
        try {
            (void)parse(text);
            // Reached when nothing was thrown; it records the failure and lets the remaining
            // depths run.
            ADD_FAILURE() << "parsed";
        } catch (const JsonError& error) {
            // The kind lets a caller tell excessive depth from malformed text without searching
            // the message.
            EXPECT_EQ(error.kind(), JsonError::Kind::tooDeep);
            EXPECT_NE(std::string(error.what()).find("nested too deeply"), std::string::npos) << error.what();
        }
        EXPECT_FALSE(tryParse(text));
    }
    // Objects count as levels too, and so does a value built in code rather than read.
    EXPECT_NO_THROW((void)parse(QByteArray(999, '[') + "{}" + QByteArray(999, ']')));
    // The object inside a thousand arrays is level 1001, one past the limit, while 999 arrays and
    // the object make exactly 1000 above.
    EXPECT_THROW((void)parse(QByteArray(1000, '[') + "{}" + QByteArray(1000, ']')), JsonError);
    Value built = Array();
    // The value starts as one empty array and gains maxDepth more around it, so it ends one level
    // too deep for the writer.
    for (std::size_t level = 1; level <= maxDepth; ++level) {
        Array outer;
        outer.push_back(std::move(built));
        built = std::move(outer);
    }
    try {
        (void)writeCompact(built);
        ADD_FAILURE() << "written";
    } catch (const JsonError& error) {
        EXPECT_EQ(error.kind(), JsonError::Kind::tooDeep);
    }
    EXPECT_THROW((void)writePretty(built), JsonError);
    // Taking off the outermost array leaves exactly maxDepth levels, which must still be written:
    // one opening and one closing bracket per level, hence twice maxDepth bytes.
    EXPECT_EQ(writeCompact(built.get_array().front()).size(), qsizetype(2 * maxDepth));
}

TEST(Json, DatesAreWrittenInUtcToTheSecond)
{
    // At +02:00, 11:30:00.750 is 09:30:00.750 UTC; the milliseconds are dropped, as rounding would
    // give 09:30:01.
    const QDateTime d(QDate(2025, 6, 18), QTime(11, 30, 0, 750), QTimeZone(7200));
    EXPECT_EQ(writeDate(d), "2025-06-18T09:30:00Z");
    // The year is padded to four digits, which the fixed-width reader needs.
    EXPECT_EQ(writeDate(QDateTime(QDate(999, 1, 2), QTime(3, 4, 5), Qt::UTC)), "0999-01-02T03:04:05Z");
}

TEST(Json, ReadsOnlyTheWrittenDateForm)
{
    struct Case { const char* text; const char* utc; };
    // Offsets are accepted on reading but not kept: the second before midnight on 29 February at
    // -01:00 comes back as 00:59:59Z on 1 March.
    const Case accepted[] = {
        {"2025-06-18T09:30:00Z", "2025-06-18T09:30:00Z"},
        {"2025-06-18T11:30:00+02:00", "2025-06-18T09:30:00Z"},
        {"2024-02-29T23:59:59-01:00", "2024-03-01T00:59:59Z"},
    };
    for (const auto& c : accepted) {
        auto d = readDate(QString::fromLatin1(c.text));
        ASSERT_TRUE(d) << c.text;
        EXPECT_EQ(writeDate(*d), c.utc) << c.text;
    }
    // The refused texts each miss the form by a little: no zone, a fraction, a day that does not
    // exist, a space for the T, hour 24, a one-digit month or a short offset.
    const char* refused[] = {"2025-06-18T09:30:00", "2025-06-18T09:30:00.5Z", "2025-02-30T00:00:00Z",
                             "2025-06-18 09:30:00Z", "2025-06-18T24:00:00Z", "2025-6-18T09:30:00Z", "", "yesterday",
                             "2025-06-18T09:30:00+2:00"};
    for (const char* text : refused)
        EXPECT_FALSE(readDate(QString::fromLatin1(text))) << text;
}

TEST(Json, UuidsAreWrittenUpperAndReadInEitherCase)
{
    const QString lower = "0f8fad5b-d9cb-469f-a165-70867728950e";
    auto id = readUuid(lower);
    ASSERT_TRUE(id);
    EXPECT_EQ(writeUuid(*id), lower.toUpper());
    EXPECT_EQ(readUuid(lower.toUpper()), id);
    // Braces, a missing last digit and a letter in place of a hyphen are refused, so the layout
    // has to match exactly and not just the digits.
    EXPECT_FALSE(readUuid("{" + lower + "}"));
    EXPECT_FALSE(readUuid(lower.left(35)));
    EXPECT_FALSE(readUuid(u"0f8fad5bxd9cb-469f-a165-70867728950e"));
}

// The file's dates and identifiers are read straight from the parsed bytes: that reader must
// answer as the one for text does, for what is accepted and for what is refused.
TEST(Json, FileValuesReadAsTheirTextDoes)
{
    const char* dates[] = {"2025-06-18T09:30:00Z", "2024-02-29T23:59:59-01:00", "2023-02-29T00:00:00Z",
                           "0001-01-01T00:00:00Z", "0000-01-01T00:00:00Z", "9999-12-31T23:59:59+14:00",
                           "1969-12-31T23:59:59Z", "2100-02-29T00:00:00Z", "2000-02-29T12:00:00Z",
                           "2025-13-01T00:00:00Z", "2025-06-18T09:30:60Z", "2025-06-18T09:30:00+24:00", "2025-06-18"};
    for (const char* text : dates) {
        // Stays empty when decode throws, so a refusal can be compared directly with the empty
        // optional from readDate.
        std::optional<QDateTime> fromFile;
        try {
            fromFile = json::decode<QDateTime>(Value(text));
        } catch (const JsonError&) {
        }
        EXPECT_EQ(fromFile, readDate(QString::fromLatin1(text))) << text;
    }
    // The calendar as QDate keeps it: century leap years, no year zero.
    for (const char* text : dates) {
        const QString date = QString::fromLatin1(text);
        // Keeps the 20-character UTC form, which Qt's parser can judge as well; dates with an
        // offset and the bare date are left out of this comparison.
        if (date.size() != 20 || !date.endsWith(u'Z'))
            continue;
        const QDateTime byQt = QDateTime::fromString(date, Qt::ISODate);
        // The year is checked separately so that year zero counts as refused whatever the parser
        // says of it.
        const bool valid = byQt.isValid() && byQt.date().year() > 0;
        EXPECT_EQ(readDate(date).has_value(), valid) << text;
        if (valid) {
            EXPECT_EQ(readDate(date)->toMSecsSinceEpoch(), byQt.toMSecsSinceEpoch()) << text;
        }
    }

    // Besides both cases, the list holds a letter that is no hex digit, a hyphen moved by one
    // place, braces and a text one digit short.
    const char* ids[] = {"0f8fad5b-d9cb-469f-a165-70867728950e", "0F8FAD5B-D9CB-469F-A165-70867728950E",
                         "0f8fad5b-d9cb-469f-a165-70867728950g", "0f8fad5bd-9cb-469f-a165-70867728950e",
                         "{0f8fad5b-d9cb-469f-a165-70867728950}", "0f8fad5b-d9cb-469f-a165-70867728950"};
    for (const char* text : ids) {
        std::optional<QUuid> fromFile;
        try {
            fromFile = json::decode<QUuid>(Value(text));
        } catch (const JsonError&) {
        }
        EXPECT_EQ(fromFile, readUuid(QString::fromLatin1(text))) << text;
    }
    EXPECT_EQ(readUuid(u"0f8fad5b-d9cb-469f-a165-70867728950e"), QUuid("{0f8fad5b-d9cb-469f-a165-70867728950e}"));
    // Outside ASCII nothing is a digit, however the bytes fall.
    EXPECT_THROW((void)json::decode<QUuid>(Value("0f8fad5b-d9cb-469f-a165-7086772895\u00e9")), JsonError);
    // Both texts have the right length in their own units, so length alone cannot reject them: é
    // takes two bytes of the 36 in UTF-8 above, but one of the 36 characters here, where a further
    // e fills the place.
    EXPECT_FALSE(readUuid(QString::fromUtf8("0f8fad5b-d9cb-469f-a165-7086772895\u00e9e")));
}

TEST(Json, Base64NeedsPadding)
{
    EXPECT_EQ(writeBase64("ab"), "YWI=");
    EXPECT_EQ(readBase64(QStringLiteral("YWI=")), QByteArray("ab"));
    // A null string decodes to an empty byte array, which is a success and not the empty optional
    // of a refusal.
    EXPECT_EQ(readBase64(QString()), QByteArray());
    EXPECT_FALSE(readBase64(QStringLiteral("YWI")));
    EXPECT_FALSE(readBase64(u"YW I="));
    // Padding is allowed at the end only, and a space inside is refused rather than skipped.
    EXPECT_FALSE(readBase64(QStringLiteral("Y=I=")));
}

// A strict reader throws on a value of the wrong type, where a lenient one falls back. Of the
// strict pair, required also throws on a missing or null field, while ifPresent returns an empty
// optional for null.
TEST(Json, StrictAndLenientFieldReaders)
{
    const Object o = parse(std::string_view(R"({"n":3,"s":"x","bad":"3","nul":null,"f":2.0,"half":2.5})")).get_object();
    EXPECT_EQ(required<int>(o, "n"), 3);
    // A double converts to int when it is whole: 2.0 gives 2, and 2.5 throws instead of being cut.
    EXPECT_EQ(required<int>(o, "f"), 2);
    EXPECT_THROW((void)required<int>(o, "half"), JsonError);
    EXPECT_THROW((void)required<int>(o, "bad"), JsonError);
    EXPECT_THROW((void)required<int>(o, "missing"), JsonError);
    EXPECT_THROW((void)required<int>(o, "nul"), JsonError);
    EXPECT_EQ(ifPresent<int>(o, "nul"), std::nullopt);
    EXPECT_THROW((void)ifPresent<int>(o, "bad"), JsonError);

    // A wrong type, a missing key and null all end in the given default, so a caller cannot tell
    // them apart.
    EXPECT_EQ(value<int>(o, "bad", 9), 9);
    EXPECT_EQ(value<int>(o, "missing", 9), 9);
    EXPECT_EQ(value<int>(o, "nul", 9), 9);
    EXPECT_EQ(value<QString>(o, "s", "d"), "x");
    EXPECT_EQ(optional<QString>(o, "n"), std::nullopt);
    EXPECT_EQ(optional<double>(o, "n"), 3.0);
}

// The date reader knows nothing of the field it reads for, so the key has to be added to the
// message on the way out for the failure to be found in a large document.
TEST(Json, ReportsTheKeyOfAFailure)
{
    const Object o = parse(std::string_view(R"({"when":"soon"})")).get_object();
    try {
        (void)required<QDateTime>(o, "when");
        FAIL();
    } catch (const JsonError& e) {
        EXPECT_NE(std::string(e.what()).find("\"when\""), std::string::npos);
    }
}
