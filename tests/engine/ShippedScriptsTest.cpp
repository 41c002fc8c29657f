/*
 * Runs the scripts of the standard action library on fixed inputs and compares exit codes and
 * output with what is expected. One table of cases drives the main test, and a second test walks
 * the library itself, so a script added without a row fails there. The remaining tests cover what
 * a row can't express: output that differs on each run, failures and their messages, a trigger's
 * script condition, texts of megabytes and a changed locale.
 */
#include "engine/ScriptRunner.h"
#include "models/Action.h"
#include "models/Trigger.h"

#include "support/TestSupport.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <cstdlib>

using namespace qb;

namespace {

// Matches the kind as well as the name, so an action of another kind with the same name is passed
// over. An unknown keyword gives an empty string, which the table test turns into a failure before
// running anything.
QString scriptOf(const QString& keyword)
{
    // Built on the first call and kept, because each row of the table comes through here.
    static const std::vector<Action> library = Action::standardLibrary();
    for (const Action& action : library)
        if (action.name == keyword && action.kind == ActionKind::script)
            return action.script;
    return {};
}

// One run of one script. The strings are UTF-8 and are decoded as such before they are used or
// compared.
struct Case {
    const char* keyword;
    const char* input;
    QStringList arguments;
    const char* output; // standard output, exactly
};

// A keyword may have several rows, to cover its arguments or edge cases. The final line feed is
// part of the expectation: some scripts end with one and others don't. In the first "count" row
// the characters are 5 + 1 + 5 + 1 + 6 = 18, so the line feed counts and é is one character, and
// the last line counts without a line feed of its own. In "md-code", text holding three backticks
// gets a fence of four.
const Case cases[] = {
    {"sort-lines", "b\nB\na\nA", {}, "A\nB\na\nb\n"},
    {"unique-lines", "b\na\nb\nc\na", {}, "b\na\nc\n"},
    {"reverse-lines", "one\ntwo\nthree", {}, "three\ntwo\none\n"},
    {"number-lines", "x\n\ny", {}, "     1  x\n     2  \n     3  y\n"},
    {"join-lines", "a\nb\nc", {}, "a b c"},
    {"join-lines", "a\nb\nc", {", "}, "a, b, c"},
    {"count", "héllo wörld\nsecond", {}, "2 lines, 3 words, 18 characters"},
    {"md-quote", "a\n\n> b", {}, "> a\n>\n> > b\n"},
    {"md-bullet", "a\n\nb", {}, "- a\n\n- b\n"},
    {"md-numbered", "a\n\nb", {}, "1. a\n\n2. b\n"},
    {"md-code", "x ``` y", {"js"}, "````js\nx ``` y\n````\n"},
    {"md-code", "plain", {}, "```\nplain\n```\n"},
    {"md-table", "a\tb\nc|d\te\tf", {}, "| a | b |  |\n| --- | --- | --- |\n| c\\|d | e | f |\n"},
    {"md-table", "a;b\nc;d", {";"}, "| a | b |\n| --- | --- |\n| c | d |\n"},
    {"upper", "abc é", {}, "ABC é"},
    {"lower", "ABC É", {}, "abc É"},
    {"title", "hello WORLD  élan", {}, "Hello World  Élan\n"},
    {"snake", "helloWorld Foo-bar", {}, "hello_world_foo_bar"},
    {"kebab", "helloWorld Foo_bar", {}, "hello-world-foo-bar"},
    {"base64", "hello", {}, "aGVsbG8=\n"},
    {"base64-decode", "aGVs\nbG8=\n", {}, "hello"},
    {"url-encode", "a b&c=d/é?", {}, "a%20b%26c%3Dd%2F%C3%A9%3F\n"},
    {"url-decode", "a%20b%26c%3Dd%2F%C3%A9%3F", {}, "a b&c=d/é?\n"},
    {"md5", "hello", {}, "5d41402abc4b2a76b9719d911017c592\n"},
    {"sha256", "hello", {}, "2cf24dba5fb0a30e26e83b2ac5b9e29e1b161e5c1fa7425e73043362938b9824\n"},
    {"json", "{\"b\":1,\"a\":[1,{}]}", {}, "{\n  \"b\": 1,\n  \"a\": [\n    1,\n    {}\n  ]\n}\n"},
    {"json-compact", "{ \"a\" : [1, 2],\n \"b\": \"x\" }", {}, "{\"a\":[1,2],\"b\":\"x\"}\n"},
    // Numbers no double can hold mean what JavaScript makes of them: Infinity, written as
    // null, and 0.
    {"json", "{\"big\": [1e400, -1E+400], \"tiny\": 1e-400, \"small\": 1e-310, \"s\": \"1e400\"}", {},
     "{\n  \"big\": [\n    null,\n    null\n  ],\n  \"tiny\": 0,\n  \"small\": 1e-310,\n  \"s\": \"1e400\"\n}\n"},
    {"json-compact", "[ 1e400 , {\"a\": 2.5e-999} ]", {}, "[null,{\"a\":0}]\n"},
    {"json-compact", "{\"a\":1e400}", {}, "{\"a\":null}\n"},
    {"json-compact", "{\"p\":1e-400}", {}, "{\"p\":0}\n"},
    {"json-escape", "say \"hi\"\n\tnow", {}, "\"say \\\"hi\\\"\\n\\tnow\"\n"},
    {"slug", "Hello, World! 2026", {}, "hello-world-2026"},
    {"upside-down", "Hello, World!\nQ", {}, "Ò\n¡plɹoM 'ollǝH\n"},
};

} // namespace

TEST(ShippedScripts, GiveTheResultTheirHelpDescribes)
{
    for (const Case& c : cases) {
        const QString script = scriptOf(c.keyword);
        // A missing script ends the whole test here, while the checks below let the remaining rows
        // run.
        ASSERT_FALSE(script.isEmpty()) << c.keyword;
        const ScriptResult result = ScriptRunner::run(script, QString::fromUtf8(c.input), c.arguments, {});
        EXPECT_EQ(result.exitCode, 0) << c.keyword << ": " << result.standardError.toStdString();
        EXPECT_EQ(result.standardOutput(), QString::fromUtf8(c.output)) << c.keyword;
    }
}

TEST(ShippedScripts, EveryShippedScriptHasACase)
{
    int scripts = 0;
    for (const Action& action : Action::standardLibrary()) {
        if (action.kind != ActionKind::script)
            continue;
        // Counted before uuid is skipped, so the total below includes it.
        ++scripts;
        if (action.name == "uuid")
            continue; // its output is new every time: see below
        EXPECT_TRUE(std::any_of(std::begin(cases), std::end(cases), [&](const Case& c) { return action.name == c.keyword; }))
            << action.name.toStdString();
    }
    // The loop can't notice a script that vanished from the library; this total does. It has to
    // change with every script added or removed.
    EXPECT_EQ(scripts, 28);
}

TEST(ShippedScripts, UuidIsFreshAndLowerCase)
{
    // The pattern contains the line feed itself, so output without one fails, as do capital hex
    // digits.
    const QRegularExpression shape("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\n$");
    const QString first = ScriptRunner::run(scriptOf("uuid"), "ignored", {}, {}).standardOutput();
    const QString second = ScriptRunner::run(scriptOf("uuid"), "ignored", {}, {}).standardOutput();
    EXPECT_TRUE(shape.match(first).hasMatch()) << first.toStdString();
    EXPECT_TRUE(shape.match(second).hasMatch()) << second.toStdString();
    EXPECT_NE(first, second);
}

TEST(ShippedScripts, FailuresFailAndSayWhy)
{
    const ScriptResult badBase64 = ScriptRunner::run(scriptOf("base64-decode"), "not base64!", {}, {});
    EXPECT_NE(badBase64.exitCode, 0);
    const ScriptResult badJson = ScriptRunner::run(scriptOf("json"), "{\"a\": 1,\n \"b\": }", {}, {});
    EXPECT_NE(badJson.exitCode, 0);
    // Columns count from 1 within the line: in ` "b": }` the brace, where a value should stand, is
    // the seventh character.
    EXPECT_TRUE(badJson.standardError.contains("line 2, column 7")) << badJson.standardError.toStdString();
    // A number out of a double's range before the fault moves no column.
    const ScriptResult badBigJson = ScriptRunner::run(scriptOf("json"), "[1e400,\n 1e-400, ]", {}, {});
    EXPECT_NE(badBigJson.exitCode, 0);
    // The bracket after the comma is the tenth character as written: a space, six for `1e-400`, a
    // comma, a space, then `]`. Had the number been replaced by a shorter one before the position
    // was worked out, the column would be smaller.
    EXPECT_TRUE(badBigJson.standardError.contains("line 2, column 10")) << badBigJson.standardError.toStdString();
    // The engine reads 1,024 levels of arrays and objects and says so beyond them.
    const auto nested = [](int levels) { return QString(levels, u'[') + QString(levels, u']'); };
    EXPECT_EQ(ScriptRunner::run(scriptOf("json-compact"), nested(1024), {}, {}).standardOutput(), nested(1024) + "\n");
    // Far beyond the limit, the script must still end with a message of its own.
    const ScriptResult tooDeep = ScriptRunner::run(scriptOf("json-compact"), nested(100000), {}, {});
    EXPECT_NE(tooDeep.exitCode, 0);
    EXPECT_TRUE(tooDeep.standardError.contains("nested too deeply")) << tooDeep.standardError.left(300).toStdString();
}

TEST(ShippedScripts, TheJsonTriggerConditionTakesNumbersOutOfADoublesRange)
{
    const std::vector<Trigger> samples = Trigger::samples();
    const auto json = std::find_if(samples.begin(), samples.end(), [](const Trigger& trigger) {
        // The emptiness check has to come first, since `back()` on an empty vector is undefined.
        return !trigger.conditions.empty() && trigger.conditions.back().kind == ConditionKind::script;
    });
    ASSERT_NE(json, samples.end());
    const QString condition = json->conditions.back().source;
    // The condition answers through its exit code: 0 for this text, another value for the one
    // below, whose trailing comma makes it invalid JSON.
    EXPECT_EQ(ScriptRunner::run(condition, "{\"a\": 1e400, \"b\": [1e-400]}", {}, {}).exitCode, 0);
    EXPECT_NE(ScriptRunner::run(condition, "{\"a\": 1e400,}", {}, {}).exitCode, 0);
}

TEST(ShippedScripts, LongTextsKeepTheirShape)
{
    // Base64 stays on one line, and the text-reading scripts take several megabytes whole.
    QString big;
    // Whole lines are added until the size is reached, so the text ends with a line feed, which
    // the reversal below relies on.
    for (int i = 0; big.size() < 2 * 1024 * 1024; ++i)
        big += QStringLiteral("line %1\n").arg(i);
    const QByteArray bytes = big.toUtf8();
    // `toBase64` puts in no line breaks, so equality also shows that the script wrapped nothing.
    EXPECT_EQ(ScriptRunner::run(scriptOf("base64"), big, {}, {}).standardOutputData, bytes.toBase64() + '\n');
    EXPECT_EQ(ScriptRunner::run(scriptOf("md5"), big, {}, {}).standardOutputData,
              QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex() + '\n');
    const QString reversed = ScriptRunner::run(scriptOf("reverse-lines"), big, {}, {}).standardOutput();
    EXPECT_TRUE(reversed.startsWith("\n")); // the text's final line feed makes an empty last line
    // Each piece is written with a line feed, the empty last one too: "a\nb\n" becomes "\nb\na\n",
    // 5 characters from 4.
    EXPECT_EQ(reversed.size(), big.size() + 1);

    // Too long for a command line, the text still reaches the JavaScript stand-in.
    QString json = "[";
    for (int i = 0; json.size() < 400 * 1024; ++i)
        json += QStringLiteral("{ \"n\": %1, \"s\": \"it's\" },\n").arg(i);
    // Drops the comma and line feed after the last object, as a trailing comma would make the JSON
    // invalid.
    json.chop(2);
    json += "]";
    const ScriptResult compact = ScriptRunner::run(scriptOf("json-compact"), json, {}, {});
    EXPECT_EQ(compact.standardError, QString());
    // Stripping spaces and line feeds gives the compact form only because no string value contains
    // either.
    EXPECT_EQ(compact.standardOutput(), QString(json).remove(' ').remove('\n') + '\n');
}

TEST(ShippedScripts, ByteOrderAndCharacterCountsWhateverTheUsersLocale)
{
    const QByteArray saved = qgetenv("LC_ALL");
    // `qgetenv` gives an empty array both for an unset variable and for an empty one, so this flag
    // decides whether to restore or unset it. The environment belongs to the whole process, and
    // later tests would otherwise run with the changed value.
    const bool hadAll = qEnvironmentVariableIsSet("LC_ALL");
    qputenv("LC_ALL", "POSIX");
    const QString count = ScriptRunner::run(scriptOf("count"), "é", {}, {}).standardOutput();
    const QString sorted = ScriptRunner::run(scriptOf("sort-lines"), "b\nB", {}, {}).standardOutput();
    if (hadAll)
        qputenv("LC_ALL", saved);
    else
        qunsetenv("LC_ALL");
    // é is two bytes in UTF-8, so a count of bytes would say 2.
    EXPECT_EQ(count, "1 lines, 1 words, 1 characters");
    // Byte order puts B (0x42) before b (0x62).
    EXPECT_EQ(sorted, "B\nb\n");
}
