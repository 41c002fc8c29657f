#include "util/Fuzzy.h"
#include "util/Text.h"

#include <gtest/gtest.h>
#include <unicode/uchar.h>

#include <QRandomGenerator>

using namespace qb;
using fuzzy::Match;

namespace {

struct Case {
    const char* query;
    QString text;
    std::optional<Match> expected;
};

QString u8(const char* s) { return QString::fromUtf8(s); }

void expectCases(const std::vector<Case>& cases, std::optional<Match> (*function)(QStringView, QStringView))
{
    for (const Case& c : cases) {
        const auto actual = function(u8(c.query), c.text);
        EXPECT_EQ(actual.has_value(), c.expected.has_value()) << c.query << " in " << c.text.toStdString();
        if (actual && c.expected) {
            EXPECT_EQ(actual->score, c.expected->score) << c.query << " in " << c.text.toStdString();
            EXPECT_EQ(actual->positions, c.expected->positions) << c.query << " in " << c.text.toStdString();
        }
    }
}

} // namespace

TEST(Fuzzy, ScoresRunsAndSpreadMatches)
{
    const std::vector<Case> cases = {
        {"", "anything", Match{0, {}}},
        {"", "", Match{0, {}}},
        {"a", "", std::nullopt},
        // 16+1, 4+1+8, 4+1+8
        {"abc", "abc", Match{43, {0, 1, 2}}},
        // the same without the case points, even though the query was typed in upper case
        {"ABC", "ABC", Match{40, {0, 1, 2}}},
        // no run; spread over the word starts: 16+1 and 10+1
        {"fb", "foo bar", Match{28, {0, 4}}},
        // run at 1: 5 and 5+8, minus 1; o at 1 is no word start, so there is no spread
        {"oo", "foo", Match{17, {1, 2}}},
        {"ab", "xaxb", std::nullopt},
        // camel hump: b at 3 is a word start without the case point
        {"fb", "fooBar", Match{27, {0, 3}}},
        // a letter after a digit, and a digit after a letter, start words
        {"2b", "x2b", Match{29, {1, 2}}},
        // only the first run is scored, even when a later one would score higher
        {"ab", QString(25, u'x') + QString("XABxab"), Match{-4, {26, 27}}},
        // among equally good starts the later is taken before the start penalty
        {"ab", " a a b", Match{19, {3, 5}}},
        // a spread that beats the run
        {"ab", "xab a-b", Match{18, {4, 6}}},
        // the head earns more than any later placement can
        {"fb", "f b fb", Match{28, {0, 2}}},
        // a whole run of the query beats a later placement that breaks it
        {"todo", "xtodo todo to do", Match{44, {6, 7, 8, 9}}},
        // a run over a camel hump earns more than the same run in lower case further on
        {"xfb", "x fB fb", Match{46, {0, 2, 3}}},
    };
    expectCases(cases, fuzzy::match);
}

TEST(Fuzzy, CountsUserPerceivedCharactersUnderCanonicalEquivalence)
{
    const std::vector<Case> cases = {
        // a precomposed é in the query matches the decomposed é of the text, at character 3
        {"\u00e9", u8("cafe\u0301"), Match{2, {3}}},
        {"e", u8("cafe\u0301"), std::nullopt},
        // the emoji is one character of two code units
        {"ok", u8("\U0001F44D ok"), Match{22, {2, 3}}},
        // CR LF is one character, and starts the word after it
        {"b", "a\r\nb", Match{9, {2}}},
        // the Kelvin sign lower-cases to k but is no lower-case k itself
        {"k", u8("\u212Aelvin"), Match{16, {0}}},
        // capital sigma at the end of a word lower-cases to the final form, as the query does
        {"\u039F\u0394\u039F\u03A3", u8("\u039F\u0394\u039F\u03A3 \u039A\u0391\u0399"), Match{52, {0, 1, 2, 3}}},
        // upper-case non-ASCII text earns no case point, lower-case does
        {"\u00e4b", u8("\u00C4b"), Match{29, {0, 1}}},
        {"\u00e4b", u8("\u00e4b"), Match{30, {0, 1}}},
    };
    expectCases(cases, fuzzy::match);

    // Only the head of a long text takes part.
    const QString late = QString(5000, u'x').replace(4500, 3, QString("abc"));
    EXPECT_FALSE(fuzzy::match(u"abc", late));
    EXPECT_FALSE(fuzzy::matchContent(u"abc", late));
    const QString early = QString(5000, u'x').replace(4093, 3, QString("abc"));
    EXPECT_EQ(fuzzy::match(u"abc", early)->positions, (std::vector<int>{4093, 4094, 4095}));
    // The same cut counts characters, not code units.
    QString wide;
    for (int i = 0; i < 4094; ++i)
        wide += u8("e\u0301");
    wide += u"abc";
    EXPECT_EQ(fuzzy::match(u"ab", wide)->positions, (std::vector<int>{4094, 4095}));
    EXPECT_FALSE(fuzzy::match(u"abc", wide));
}

TEST(Fuzzy, MatchesContentWordByWord)
{
    const std::vector<Case> cases = {
        {" \t\n ", "foo", Match{0, {}}},
        {"foo", "", std::nullopt},
        {"bar foo", "foo bar", std::nullopt},
        {"foo bar", "foo bar", Match{80, {0, 1, 2, 4, 5, 6}}},
        {"oo o", "foo", std::nullopt},
        // every word at its first occurrence after the previous one; one start penalty only
        {"o  BAR", "xfoo bar bar", Match{40, {2, 5, 6, 7}}},
        {"\u00e9 x", u8("cafe\u0301 x"), Match{13, {3, 5}}},
    };
    expectCases(cases, fuzzy::matchContent);
}

// An implementation that follows the rules as plainly as possible, character strings and full
// tables, to hold the fast one to the same answers on many small texts.
namespace {

struct Plain {
    QStringList lowered, own;
    std::vector<uint8_t> letter, number, lower, upper;

    explicit Plain(const QString& text)
    {
        own = text::characters(text);
        if (own.size() > fuzzy::characterLimit)
            own = own.mid(0, fuzzy::characterLimit);
        lowered = text::characters(text::lowercased(own.join(QString())));
        for (QString& c : lowered)
            c = text::canonical(c);
        for (const QString& c : own) {
            const char32_t first = c.toUcs4().front();
            const bool single = c.toUcs4().size() == 1;
            const QString l = text::canonical(text::lowercased(c)), u = text::canonical(text::uppercased(c)),
                          self = text::canonical(c);
            const bool cased = l != self || u != self;
            letter.push_back(u_hasBinaryProperty(UChar32(first), UCHAR_ALPHABETIC));
            number.push_back(text::isNumberCodePoint(first));
            lower.push_back(single ? u_hasBinaryProperty(UChar32(first), UCHAR_LOWERCASE) : cased && l == self);
            upper.push_back(single ? u_hasBinaryProperty(UChar32(first), UCHAR_UPPERCASE) : cased && u == self);
        }
    }
    int size() const { return int(own.size()); }
    bool wordStart(int i) const
    {
        if (i == 0)
            return true;
        const int p = i - 1;
        return !(letter[p] || number[p]) || (lower[p] && upper[i]) || letter[p] != letter[i];
    }
    int score(int i, const QString& q) const
    {
        return (i == 0 ? 16 : wordStart(i) ? 10 : 4) + (text::canonical(own[i]) == q ? 1 : 0);
    }
    int firstIndex(const QStringList& q, int from) const
    {
        for (int k = from; k + q.size() <= size(); ++k)
            if (lowered.mid(k, q.size()) == q)
                return k;
        return -1;
    }
    int run(const QStringList& q, int s) const
    {
        int total = 8 * int(q.size() - 1);
        for (int k = 0; k < q.size(); ++k)
            total += score(s + k, q[k]);
        return total;
    }
};

QStringList plainCharacters(const QString& s)
{
    QStringList out = text::characters(s);
    for (QString& c : out)
        c = text::canonical(c);
    return out;
}

std::optional<Match> plainMatch(const QString& query, const QString& text)
{
    const QStringList q = plainCharacters(text::lowercased(query));
    if (q.isEmpty())
        return Match{0, {}};
    const Plain t(text);
    const int n = int(q.size()), m = t.size();
    std::optional<Match> run;
    if (const int s = t.firstIndex(q, 0); s >= 0) {
        run = Match{t.run(q, s) - std::min(s, 20), {}};
        for (int k = s; k < s + n; ++k)
            run->positions.push_back(k);
    }
    const auto rows = static_cast<size_t>(n), columns = static_cast<size_t>(m);
    std::vector<std::vector<std::optional<int>>> S(rows, std::vector<std::optional<int>>(columns));
    std::vector<std::vector<int>> N(rows, std::vector<int>(columns, -1));
    std::vector<std::vector<std::optional<std::pair<int, int>>>> B(rows, std::vector<std::optional<std::pair<int, int>>>(columns + 1));
    for (int j = n - 1; j >= 0; --j) {
        for (int i = 0; i < m; ++i) {
            if (t.lowered[i] != q[j])
                continue;
            if (j == n - 1) {
                S[j][i] = t.score(i, q[j]);
                continue;
            }
            if (i == m - 1)
                continue;
            std::optional<int> contiguous = S[j + 1][i + 1] ? std::optional<int>(*S[j + 1][i + 1] + 8) : std::nullopt;
            const auto jump = B[j + 1][i + 1];
            if (jump && (!contiguous || jump->first > *contiguous)) {
                S[j][i] = jump->first + t.score(i, q[j]);
                N[j][i] = jump->second;
            } else if (contiguous) {
                S[j][i] = *contiguous + t.score(i, q[j]);
                N[j][i] = i + 1;
            }
        }
        for (int k = m - 1; k >= 0; --k) {
            B[j][k] = B[j][k + 1];
            if (t.wordStart(k) && S[j][k] && (!B[j][k] || *S[j][k] > B[j][k]->first))
                B[j][k] = std::pair(*S[j][k], k);
        }
    }
    std::optional<Match> spread;
    if (m > 0 && B[0][0]) {
        const int p0 = B[0][0]->second;
        spread = Match{B[0][0]->first - std::min(p0, 20), {}};
        for (int j = 0, p = p0; j < n; p = N[j][p], ++j)
            spread->positions.push_back(p);
    }
    if (run && (!spread || spread->score <= run->score))
        return run;
    return spread;
}

std::optional<Match> plainMatchContent(const QString& query, const QString& text)
{
    // The random queries separate their words with spaces only.
    const QStringList words = text::lowercased(query).split(u' ', Qt::SkipEmptyParts);
    if (words.isEmpty())
        return Match{0, {}};
    const Plain t(text);
    Match result;
    int total = 0, from = 0;
    for (const QString& word : words) {
        const QStringList q = plainCharacters(word);
        const int k = t.firstIndex(q, from);
        if (k < 0)
            return std::nullopt;
        total += t.run(q, k);
        for (int x = k; x < k + q.size(); ++x)
            result.positions.push_back(x);
        from = k + int(q.size());
    }
    result.score = total - std::min(result.positions.front(), 20);
    return result;
}

/// `matchContent` on the text as it stands and prepared, and the yes or no of the prepared text,
/// all answer as the plain rules do.
void expectContentAgrees(const QString& query, const QString& text)
{
    const auto expected = plainMatchContent(query, text);
    const FuzzyQuery prepared(query);
    const fuzzy::PreparedText preparedText(text);
    EXPECT_EQ(fuzzy::matchContent(query, text), expected) << query.toStdString() << " in " << text.toStdString();
    EXPECT_EQ(fuzzy::matchContent(prepared, preparedText), expected) << query.toStdString() << " in " << text.toStdString();
    EXPECT_EQ(fuzzy::containsContent(prepared, preparedText), expected.has_value())
        << query.toStdString() << " in " << text.toStdString();
}

} // namespace

TEST(Fuzzy, AgreesWithThePlainRulesOnRandomTexts)
{
    const QStringList pieces = {u8("a"), u8("b"), u8("A"), u8("B"), u8(" "), u8("-"), u8("1"), u8("\u00e9"),
                                u8("e\u0301"), u8("e"), u8("\u212A"), u8("k"), u8("\r\n"), u8("\r"), u8("\u00C9"),
                                u8("\u2019"), u8("\u4E2D"), u8("\u0663"), u8("\u0416"), u8("\u00DF"),
                                u8("\u03A3"), u8("\u03C3"), u8("\U0001F44D"), u8("\u0130"), u8("\u1100\u1161")};
    const QStringList queryPieces = {u8("a"), u8("b"), u8("B"), u8("e"), u8("\u00e9"), u8("k"), u8("1"), u8("-"), u8(" "),
                                     u8("\u03A3"), u8("\u03C2"), u8("i")};
    QRandomGenerator random(20261214);
    auto pick = [&](const QStringList& from, int count) {
        QString s;
        for (int i = 0; i < count; ++i)
            s += from[int(random.bounded(from.size()))];
        return s;
    };
    for (int round = 0; round < 4000; ++round) {
        // Half the texts stay ASCII, so both ways through the matcher are held to the rules.
        const QString text = pick(round % 2 ? pieces : pieces.mid(0, 7), int(random.bounded(round % 4 ? 14 : 40)));
        const QString query = pick(queryPieces, 1 + int(random.bounded(4)));
        EXPECT_EQ(fuzzy::match(query, text), plainMatch(query, text))
            << query.toStdString() << " in " << text.toStdString();
        expectContentAgrees(query, text);
    }
}

TEST(Fuzzy, KnowsEveryCharacterThatLowerCasesToAsciiFromOutside)
{
    // The quick rejection looks for ASCII query characters among the code units; it must know
    // every character outside ASCII that lower-cases to one.
    for (char32_t c = 0x80; c <= 0x10FFFF; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF)
            continue;
        const QString character = QString::fromUcs4(&c, 1);
        const QString lowered = text::canonical(text::lowercased(character));
        if (lowered.size() == 1 && lowered[0].unicode() < 0x80) {
            ASSERT_LE(c, 0xFFFFu);
            EXPECT_EQ(FuzzyQuery::asciiLowercaseOfSpecial(char16_t(c)), lowered[0].unicode()) << std::hex << uint32_t(c);
        }
    }
}

TEST(Fuzzy, AgreesWithThePlainRulesOnLongTexts)
{
    // Long texts of words that hold the queries whole, in pieces, in other cases and over camel
    // humps, so that the walk from the end meets placements that no earlier one can beat (and
    // some that the head of the text still beats); some texts run past the character limit.
    const QStringList words = {u8("commit"), u8("Commit"), u8("comMit"), u8("co"), u8("mit"), u8("fooBar"),
                               u8("foo"), u8("bar"), u8("x2b"), u8("TODO"), u8("to"), u8("do"), u8("a-b"),
                               u8("e"), u8("ab"), u8("each"), u8("Xab"), u8("go"), u8("42"), u8("xtodo"),
                               u8("FIXME"), u8("fix")};
    const QStringList separators = {u8(" "), u8(" "), u8(" "), u8("-"), u8("\n"), u8(". "), u8("")};
    const QStringList foreign = {u8("\u00e9"), u8("e\u0301"), u8("\U0001F44D"), u8("\r\n"), u8("\u212A"), u8("\u00C9")};
    const QStringList queries = {u8("commit"), u8("co"), u8("cm"), u8("todo"), u8("fb"), u8("ab"), u8("e"), u8("x2b"),
                                 u8("a-b"), u8("mit"), u8("tdo"), u8("oo"), u8("b"), u8("2b"), u8("go"), u8("ea"),
                                 u8("fix")};
    QRandomGenerator random(4096);
    auto pick = [&](const QStringList& from) { return from[int(random.bounded(from.size()))]; };
    for (int round = 0; round < 240; ++round) {
        const int length = round % 8 == 0 ? 4080 + int(random.bounded(40)) : 16 + int(random.bounded(round % 3 ? 300 : 2000));
        // A third of the texts take characters outside ASCII, CR LF among them.
        const bool mixed = round % 3 == 0;
        QString query = pick(queries);
        if (round % 4 == 3) {
            query.clear();
            for (int k = 1 + int(random.bounded(6)); k > 0; --k)
                query += QChar(u"abcdemotx2-"[random.bounded(11)]);
        }
        // Some texts open with the query spread out, some with the query itself.
        QString text;
        if (round % 5 == 0)
            text = random.bounded(2) ? query.split(QString()).join(u' ').trimmed() + u' ' : query;
        while (text.size() < length) {
            text += pick(words);
            text += mixed && random.bounded(8) == 0 ? pick(foreign) : pick(separators);
        }
        EXPECT_EQ(fuzzy::match(query, text), plainMatch(query, text)) << query.toStdString() << " in " << text.toStdString();
        expectContentAgrees(query, text);
    }
}
