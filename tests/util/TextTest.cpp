/*
 * Pins down how text is compared, counted, cut, trimmed, cased, searched and joined where Unicode
 * makes this differ from plain work on UTF-16 units. Many inputs are accented letters built from
 * separate marks or emoji built from several code points, because there the number of units and
 * the number of characters part ways. The functions are called without any shared state, so the
 * tests do not depend on their order.
 */
#include "util/Text.h"

#include <gtest/gtest.h>

using namespace qb;

TEST(Text, ComparesUnderCanonicalEquivalence)
{
    const QString precomposed = QString::fromUtf8("caf\u00e9");
    const QString combining = QString::fromUtf8("cafe\u0301");
    // The ordinary comparison goes unit by unit and sees four units against five, though both read
    // as the same word.
    EXPECT_NE(precomposed, combining);
    EXPECT_TRUE(text::canonicallyEqual(precomposed, combining));
    EXPECT_EQ(text::canonical(combining), precomposed);
    // Case, the number of spaces and a trailing newline still make a difference; only the way a
    // character is encoded does not.
    EXPECT_FALSE(text::canonicallyEqual(u"Cafe", u"cafe"));
    EXPECT_FALSE(text::canonicallyEqual(u"a b", u"a  b"));
    EXPECT_FALSE(text::canonicallyEqual(u"a\n", u"a"));
    // Compatibility forms are not canonical equivalents.
    EXPECT_FALSE(text::canonicallyEqual(QString::fromUtf8("\uFB01"), u"fi"));
}

// A long history keys every text by its canonical form: one already canonical must come back as
// the same string, not a copy, and one that is not must still be composed.
TEST(Text, CanonicalSharesATextThatIsCanonicalAlready)
{
    const QString canonicalTexts[] = {QStringLiteral("plain ASCII"), QString::fromUtf8("caf\u00e9 \u201cquoted\u201d"),
                                      QString::fromUtf8("\ud55c\uad6d\uc5b4"), QString()};
    for (const QString& text : canonicalTexts) {
        // Equal addresses show that both strings share one buffer, which equal text alone would
        // not. A view has no buffer to share, so that overload is checked only for its text.
        EXPECT_EQ(text::canonical(text).constData(), text.constData()) << text.toStdString();
        EXPECT_EQ(text::canonical(QStringView(text)), text);
    }
    // The second text is three Hangul letters that compose to one syllable; the third needs two
    // marks joined to the same base letter.
    const QString decomposed[] = {QString::fromUtf8("cafe\u0301"), QString::fromUtf8("\u1112\u1161\u11ab"),
                                  QString::fromUtf8("A\u030a\u0301")};
    for (const QString& text : decomposed) {
        const QString composed = text::canonical(text);
        EXPECT_NE(composed, text);
        EXPECT_EQ(composed, text::canonical(QStringView(text)));
        // Composing twice changes nothing: the second call finds canonical text and hands back the
        // same buffer.
        EXPECT_EQ(text::canonical(composed).constData(), composed.constData());
    }
}

TEST(Text, CountsUserPerceivedCharacters)
{
    struct Case { QString text; qsizetype count; };
    // CR LF counts as one character, a lone CR or LF as one each, so "a\r\nb\r\r\n\n" has six: a,
    // CR LF, b, CR, CR LF, LF. The family is three emoji held together by joiners, and two
    // regional indicators form one flag.
    const Case cases[] = {
        {"", 0},
        {"abc", 3},
        {QString::fromUtf8("e\u0301"), 1},
        {QString::fromUtf8("\U0001F468\u200D\U0001F469\u200D\U0001F467"), 1},
        {QString::fromUtf8("\U0001F1E9\U0001F1EA!"), 2},
        {"\r\n", 1},
        {"a\r\nb\r\r\n\n", 6},
        {QString::fromUtf8("caf\u00e9 \u01c6"), 6},
    };
    for (const auto& c : cases)
        EXPECT_EQ(text::characterCount(c.text), c.count) << c.text.toStdString();
    // Two characters here are three units, as the e takes its accent along.
    EXPECT_EQ(text::prefixCharacters(QString::fromUtf8("e\u0301xyz"), 2), QString::fromUtf8("e\u0301x"));
    EXPECT_EQ(text::suffixCharacters(QString::fromUtf8("abe\u0301"), 1), QString::fromUtf8("e\u0301"));
    // Asking for more characters than there are gives the whole text.
    EXPECT_EQ(text::prefixCharacters(u"ab", 5), "ab");
}

TEST(Text, APrefixWithinBoundsIsCutBetweenCharactersByWhicheverBoundComesFirst)
{
    // One character of 64 units: the letter and 63 marks on it.
    const QString accented = QStringLiteral("e") + QString(63, QChar(0x0301));
    // One character of 8 units: three emoji of two units each and two joiners of one.
    const QString family = QString::fromUtf8("\U0001F468\u200D\U0001F469\u200D\U0001F467");
    // The expected values are units, characters and whole, in that order. The last is true only
    // when nothing was cut off, which includes the empty text.
    struct Case {
        const char* what;
        QString text;
        qsizetype characters;
        qsizetype units;
        text::Prefix expected;
    };
    // With a bound of 200 units, three accented letters fit at 3 × 64 = 192, and a fourth would
    // end at 256. After the "a" the family would end at unit 9, past the bound of 8, so the cut
    // falls at 1. A first character longer than the bound gives an empty prefix that is not whole,
    // so a caller cannot count on moving forward.
    const Case cases[] = {
        {"empty", "", 5, 5, {0, 0, true}},
        {"within both", "abc", 5, 5, {3, 3, true}},
        {"characters first", "abcdef", 4, 100, {4, 4, false}},
        {"units first, never inside an accented letter", accented.repeated(100), 100, 200, {192, 3, false}},
        {"exactly at the unit bound", accented.repeated(2), 5, 128, {128, 2, true}},
        {"a joined emoji stays whole", QStringLiteral("a") + family + QStringLiteral("b"), 10, 8, {1, 1, false}},
        {"one character longer than the bound", QStringLiteral("e") + QString(10'000, QChar(0x0301)), 5, 100, {0, 0, false}},
        {"a high surrogate at the bound", QStringLiteral("ab\U0001F600c"), 10, 3, {2, 2, false}},
    };
    for (const Case& c : cases) {
        const text::Prefix prefix = text::prefixWithin(c.text, c.characters, c.units);
        EXPECT_EQ(prefix.units, c.expected.units) << c.what;
        EXPECT_EQ(prefix.characters, c.expected.characters) << c.what;
        EXPECT_EQ(prefix.whole, c.expected.whole) << c.what;
    }
}

TEST(Text, KnowsNumberCharacters)
{
    EXPECT_TRUE(text::isAllNumbers(u"12"));
    EXPECT_TRUE(text::isAllNumbers(QString::fromUtf8("\u0661\u0662")));  // Arabic-Indic digits
    EXPECT_TRUE(text::isAllNumbers(QString::fromUtf8("\u216B\u00BD")));  // Roman twelve, one half
    // An empty text is not a number, although a plain test of every character would find nothing
    // to object to.
    EXPECT_FALSE(text::isAllNumbers(u""));
    EXPECT_FALSE(text::isAllNumbers(u"1a"));
    EXPECT_FALSE(text::isAllNumbers(u"-1"));
    EXPECT_FALSE(text::isAllNumbers(u"1.5"));
}

TEST(Text, Trims)
{
    const QString s = QString::fromUtf8("\u00A0\t a b \n\u2028");
    EXPECT_EQ(text::trimmed(s), "a b");
    // Removes the no-break space and the tab but stops at line breaks, so the space before the
    // newline stays as well.
    EXPECT_EQ(text::trimmedSpaces(s), QString::fromUtf8("a b \n\u2028"));
    EXPECT_EQ(text::trimmedTrailingNewlines(u"x \n\r\n"), "x ");
    EXPECT_EQ(text::trimmed(u" \n "), "");
}

TEST(Text, ChangesCaseWithoutTheLocale)
{
    // The sharp s becomes two letters, so the result can be longer than the input. Under Turkish
    // rules the i would get a dotted capital.
    EXPECT_EQ(text::uppercased(QString::fromUtf8("stra\u00DFe i")), QString::fromUtf8("STRASSE I"));
    EXPECT_EQ(text::lowercased(u"ÄI"), QString::fromUtf8("\u00E4i"));
}

TEST(Text, SearchesIgnoringCaseAndOptionallyDiacritics)
{
    EXPECT_TRUE(text::containsIgnoringCase(u"Greeting", u"GREET"));
    // Ignoring case alone still tells é from E.
    EXPECT_FALSE(text::containsIgnoringCase(u"café", u"CAFE"));
    EXPECT_TRUE(text::containsIgnoringCase(u"CAFÉ au lait", u"café"));
    EXPECT_TRUE(text::containsIgnoringCaseAndDiacritics(u"le café", u"CAFE"));
    // The accent is a separate mark here and must be ignored just like a precomposed one.
    EXPECT_TRUE(text::containsIgnoringCaseAndDiacritics(u"cafe\u0301", u"Café"));
    EXPECT_TRUE(text::containsIgnoringCaseAndDiacritics(u"Straße", u"STRASSE"));
    EXPECT_FALSE(text::containsIgnoringCaseAndDiacritics(u"coffee", u"cafe"));
    EXPECT_TRUE(text::containsIgnoringCase(u"anything", u""));
}

TEST(Text, JoinsNamesWithoutACommaBeforeTheLast)
{
    // The single name holds a comma to show that names pass through as they are, without quoting.
    const std::vector<std::pair<QStringList, QString>> cases{
        {{}, ""},
        {{"Only, one"}, "Only, one"},
        {{"A", "B"}, "A and B"},
        {{"A", "B", "C"}, "A, B and C"},
        {{"A", "B", "C", "D"}, "A, B, C and D"},
    };
    for (const auto& [names, joined] : cases)
        EXPECT_EQ(text::joinedWithAnd(names), joined) << names.join('|').toStdString();
}
