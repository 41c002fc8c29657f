/*
 * Runs real patterns through Regex and RegexEngine to pin down how a substitution behaves.
 * Variables are first expanded into the pattern text, the result is compiled and matched, and each
 * match is then turned into its replacement from groups and variables. The helpers chain these
 * calls so that most tests state only pattern, replacement, text and result. The remaining tests
 * call the engine directly for name rules, error text, match positions and the time limit.
 */
#include "engine/EngineError.h"
#include "engine/RegexEngine.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace qb;

namespace {

// For patterns that must compile. A test of a pattern that fails to compile calls Regex::compile
// itself.
Regex compiled(const QString& pattern)
{
    QString error;
    auto regex = Regex::compile(pattern, &error);
    EXPECT_TRUE(regex) << error.toStdString();
    return *regex;
}

/// Every match replaced by its expansion, as the substitute action does.
QString replaceAll(const QString& pattern, const QString& replacement, const QString& text,
                   const VariableMap& variables = {})
{
    // The variables go in before compiling, but the group names are read from the pattern as it
    // was written.
    const Regex regex = compiled(RegexEngine::expandVariables(pattern, variables));
    const auto names = RegexEngine::captureGroupNames(pattern);
    QString out;
    qsizetype cursor = 0;
    for (const auto& match : regex.matches(text)) {
        // A match that starts inside text already replaced is passed over. One that starts exactly
        // at the cursor counts, even when it is empty.
        if (match.whole().start < cursor)
            continue;
        out += text.mid(cursor, match.whole().start - cursor);
        out += RegexEngine::expand(replacement, match, text, names, variables);
        // An empty match leaves the cursor where it is: "^" on "a\nb" adds "> " at 0, and the
        // whole text is then copied after it.
        cursor = match.whole().end();
    }
    // With no match the cursor is still 0, so the text comes back unchanged.
    return out + text.mid(cursor);
}

bool matches(const QString& pattern, const QString& text, const VariableMap& variables = {})
{
    return compiled(RegexEngine::expandVariables(pattern, variables)).firstMatch(text).has_value();
}

} // namespace

TEST(RegexEngine, ValidNames)
{
    // A name is all digits, or starts with a letter or underscore; a leading "!" may precede
    // either. Letters and digits outside ASCII count.
    for (const char* good : {"0", "12", "name", "_x1", "!mine", "!12", "año", "x١"})
        EXPECT_TRUE(RegexEngine::isValidName(QString::fromUtf8(good))) << good;
    for (const char* bad : {"", "1a", "!", "my-var", "a b", "-x", "$x"})
        EXPECT_FALSE(RegexEngine::isValidName(QString::fromUtf8(bad))) << bad;
    // A long run of "!" (as an API body may send) is read in one pass, not one split per "!".
    EXPECT_TRUE(RegexEngine::isValidName(QString(100000, u'!') + QStringLiteral("name")));
    // The part after the run of "!" decides: the space in "a b" makes it invalid.
    EXPECT_FALSE(RegexEngine::isValidName(QString(100000, u'!') + QStringLiteral("a b")));
}

TEST(RegexEngine, PatternFormExpandsOnlyBracedVariablesLiterally)
{
    // The values hold regex syntax on purpose, so a value inserted without escaping would change
    // what the pattern matches.
    const VariableMap vars{{"sep", "."}, {"!mine", "a+b"}, {"meta", "<x>#&-~[\\]"}};
    EXPECT_TRUE(matches("a${sep}b", "a.b", vars));
    EXPECT_FALSE(matches("a${sep}b", "axb", vars));
    EXPECT_EQ(RegexEngine::expandVariables("^x$", vars), "^x$");
    // In a pattern a bare "$" is the end anchor, so only the braced form can name a variable.
    EXPECT_EQ(RegexEngine::expandVariables("a$sep", vars), "a$sep");
    EXPECT_EQ(RegexEngine::expandVariables("a$$", vars), "a$");
    EXPECT_EQ(RegexEngine::expandVariables("${}", vars), "${}");
    EXPECT_EQ(RegexEngine::expandVariables("${1a}", vars), "${1a}");
    EXPECT_EQ(RegexEngine::expandVariables("${sep", vars), "${sep");
    EXPECT_EQ(RegexEngine::expandVariables("${nosuch}", vars), "${nosuch}");
    // An unclosed brace leaves its "$" to be read again: "$$" inside still becomes "$".
    EXPECT_EQ(RegexEngine::expandVariables("${a$$", vars), "${a$");
    EXPECT_TRUE(matches("^${!mine}$", "a+b", vars));
    // Unescaped, "a+b" would match "aab".
    EXPECT_FALSE(matches("^${!mine}$", "aab", vars));
    // The same value has to hold in both places: unescaped, "&-~" would be a range inside a class,
    // and "[" would open a class outside one.
    EXPECT_TRUE(matches("^[${meta}]+$", "<x>#&-~[\\]", vars));
    EXPECT_TRUE(matches("^${meta}$", "<x>#&-~[\\]", vars));
    const VariableMap masked{{"!mine", "••••••••"}};
    EXPECT_EQ(RegexEngine::expandVariables("${!mine}", masked), "••••••••");
}

TEST(RegexEngine, ReplacementGroupsByNumberAndName)
{
    // Group 2 exists but took no part in the match, so it gives empty text. It is not left as
    // written, as a missing group is.
    EXPECT_EQ(replaceAll("(a)(b)?", "[$1|$2|${2}|$0]", "a"), "[a|||a]");
    // There is no group 12, so the unbraced form falls back to group 1 followed by a literal "2".
    // In braces the whole number is the name, and "${12}" stays as written when there are too few
    // groups.
    EXPECT_EQ(replaceAll("(a)", "$12", "a"), "a2");
    EXPECT_EQ(replaceAll("(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)(l)", "${12}", "abcdefghijkl"), "l");
    EXPECT_EQ(replaceAll("(a)", "${12}", "a"), "${12}");
    EXPECT_EQ(replaceAll("(a)", "$9", "a"), "$9");
    // An unbraced name is read as far as it goes: "$yearly" is not the group "year" followed by
    // "ly".
    EXPECT_EQ(replaceAll("(?<year>\\d{4})", "${year}/$year/$yearly", "2026"), "2026/2026/$yearly");
    EXPECT_EQ(replaceAll("(?<year>\\d{4})", "$yearly", "2026", {{"yearly", "Y"}}), "Y");
    // Only "$" is special in a replacement. A backslash and a "$" at the end stay as they are.
    EXPECT_EQ(replaceAll("x", "$$ \\1 $", "x"), "$ \\1 $");
    EXPECT_EQ(replaceAll("(\\w+)@(\\w+)", "$2 at $1", "me@here, you@there"), "here at me, there at you");
    EXPECT_EQ(replaceAll("^", "> ", "a\nb"), "> a\nb");
}

TEST(RegexEngine, NamedGroupOutsideTheMatchFallsBackToAVariable)
{
    const QString pattern = "(?<a>x)|(?<b>y)";
    // Group b exists without having matched: a variable of that name is used if there is one,
    // otherwise the result is empty.
    EXPECT_EQ(replaceAll(pattern, "[${b}]", "x"), "[]");
    EXPECT_EQ(replaceAll(pattern, "[${b}]", "x", {{"b", "B"}}), "[B]");
    // A number beyond the groups reads a variable; an unknown name too.
    EXPECT_EQ(replaceAll("(x)", "$jira/${ticket}", "x", {{"jira", "J"}}), "J/${ticket}");
}

TEST(RegexEngine, JiraLinkTemplate)
{
    const QString pattern = "^(?<ticket>[A-Z]+-\\d+)$";
    const QString replacement = "${jiraBaseURL}/browse/${ticket}";
    // A name that is neither group nor variable stays visible in the result, while the rest is
    // still filled in.
    EXPECT_EQ(replaceAll(pattern, replacement, "QB-12"), "${jiraBaseURL}/browse/QB-12");
    EXPECT_EQ(replaceAll(pattern, replacement, "QB-12", {{"jiraBaseURL", "https://j.example"}}),
              "https://j.example/browse/QB-12");
}

TEST(RegexEngine, CaptureGroupNames)
{
    // Both spellings of a named group count, but the lookbehinds "(?<=" and "(?<!" also begin with
    // "(?<" and must not be taken for names.
    EXPECT_EQ(RegexEngine::captureGroupNames("(?<a>x)(?P<b_2>y)(?<=z)(?<!w)"), (QSet<QString>{"a", "b_2"}));
}

TEST(RegexEngine, PositionsAreUtf16AndAnchorsTakeTheWholeText)
{
    const QString text = QString::fromUtf8("😀é x");
    const auto match = compiled("x").firstMatch(text);
    ASSERT_TRUE(match);
    // The emoji takes two UTF-16 units, "é" and the space one each, so "x" starts at 4 with length
    // 1.
    EXPECT_EQ(match->whole(), (Regex::Range{4, 1}));
    EXPECT_FALSE(compiled("^b$").firstMatch("a\nb\nc"));
    EXPECT_FALSE(compiled("a.b").firstMatch("a\nb"));
    EXPECT_FALSE(compiled("A").firstMatch("a"));
}

TEST(RegexEngine, CompileFailureIsDescribed)
{
    QString error;
    EXPECT_FALSE(Regex::compile("(unclosed", &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(EngineError::invalidPattern("(unclosed", error).errorDescription(),
              QString::fromUtf8("Invalid regex “(unclosed”: ") + error);
}

TEST(RegexEngine, RunawayPatternIsStoppedByTheTimeLimit)
{
    // The nested "+" can divide 64 letters in exponentially many ways, and without a "b" each of
    // them fails.
    const Regex regex = compiled("(a+)+b");
    const QString text = QString(64, QLatin1Char('a')) + "c";
    try {
        (void)regex.matches(text);
        FAIL() << "the match should have run out of time";
    } catch (const EngineError& error) {
        EXPECT_EQ(error.kind(), EngineError::Case::regexTimedOut);
        EXPECT_EQ(error.errorDescription(), "The regular expression took too long on this text, so it was stopped.");
    }
    // The same pattern on a text it can settle quickly still works.
    EXPECT_TRUE(regex.firstMatch("aaab"));
}

TEST(RegexEngine, ManyQuickMatchesOnALongTextAreNotCutShort)
{
    QString text;
    for (int i = 0; i < 200000; ++i)
        text += "word  more\n";
    // Each 11-character line holds one run of two spaces, so 200000 lines give 200000 matches. The
    // time limit must not cut off a long text whose single matches are all quick.
    EXPECT_EQ(compiled("[ \\t]+").matches(text).size(), 200000u);
}
