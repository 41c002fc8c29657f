/*
 * Runs single actions through pipeline::apply and checks the text, formatting, paste shape,
 * warnings or error that come back. Many tests are tables: helpers build an action, check() passes
 * each case to result(), and a thrown error becomes text, so successes and failures are compared
 * alike. Each of those calls gets a new context with a fixed clock, so no case affects the next.
 * Tests that need more than the text call pipeline::apply themselves. The script cases run real
 * shell commands such as printf and awk.
 */
#include "EngineFixture.h"
#include "support/TestSupport.h"

#include "engine/PipelineEvaluation.h"
#include "util/Markdown.h"

#include <gtest/gtest.h>

#include <QTimeZone>

using namespace qbtest;
using qb::EngineError;
using qb::PasteShape;
using qb::ScriptOutput;

namespace {

// Adds a variable dot with the value "a.b", whose full stop would match any character if a pattern
// took it as regex. The clock stands at noon UTC on 10 March 2026, when Paris is still on winter
// time, so the Paris cases expect 13:00.
pipeline::Context kindsContext()
{
    pipeline::Context context = engineFixture();
    context.variables.push_back(textEntry(u"a.b"_qs, u"dot"_qs));
    context.now = QDateTime(QDate(2026, 3, 10), QTime(12, 0), QTimeZone::utc());
    return context;
}

/// The text an action makes of a text, or "error: " and the message of what it threw.
QString result(const Action& action, const QString& text, const QStringList& arguments = {})
{
    try {
        // Only the text is kept. Warnings, formatting and a pending secret are lost here, so a
        // test about those cannot go through this helper.
        return pipeline::apply(action, text, std::nullopt, arguments, kindsContext(), true).text;
    } catch (const std::exception& error) {
        return u"error: "_qs + EngineError::messageOf(error);
    }
}

// The expected string is either the resulting text or "error: " with the full message, as result()
// returns them.
struct Case {
    Action action;
    QString text;
    QStringList arguments;
    QString expected;
};

// A failed case does not stop the others. Many cases share an action name, so the text is printed
// too, to tell them apart.
void check(const std::vector<Case>& cases)
{
    for (const Case& c : cases)
        EXPECT_EQ(result(c.action, c.text, c.arguments), c.expected)
            << c.action.name.toStdString() << " on " << c.text.toStdString();
}

// With replaceAll false only the first match changes: "ann@home, bob@work" keeps "bob@work".
Action substitute(const QString& pattern, const QString& replacement, bool replaceAll = true)
{
    return action(u"sub"_qs, ActionKind::substitute, [&](Action& a) {
        a.pattern = pattern;
        a.replacement = replacement;
        a.replaceAll = replaceAll;
    });
}

// The operand here is the one stored in the action; left empty, the number has to come from the
// arguments.
Action arithmetic(const QString& op, const QString& operand = {})
{
    return action(u"calc"_qs, ActionKind::arithmetic, [&](Action& a) {
        a.arithmeticOperator = op;
        a.arithmeticOperand = operand;
    });
}

// Without adjust the action has no zone or offset of its own, and the case must supply them as
// arguments.
Action dated(ActionKind kind, const std::function<void(Action&)>& adjust = {})
{
    return action(u"date"_qs, kind, adjust);
}

// The output kind decides how the script's standard output is read: as HTML or RTF it yields both
// text and formatting.
Action richScript(const QString& script, ScriptOutput output)
{
    return action(u"rich"_qs, ActionKind::script, [&](Action& a) {
        a.script = script;
        a.scriptOutput = output;
    });
}

/// The machine zone's clock time written as that same instant in UTC, as the zone kinds do.
QString machineTimeInUtc(const QDate& date, const QTime& time)
{
    // The result depends on the zone of the machine running the test, so it is computed and not
    // written out. On a machine two hours ahead of UTC, 15:04:05 becomes 13:04:05Z.
    return QDateTime(date, time, QTimeZone::systemTimeZone())
               .toTimeZone(QTimeZone::utc())
               .toString(u"yyyy-MM-ddTHH:mm:ss'Z'"_qs);
}

} // namespace

TEST(ActionKinds, Substitute)
{
    const QString addresses = u"ann@home, bob@work"_qs;
    // In the empty-match case "x*" matches at positions 0, 1 and 2 of "ab", hence three hyphens.
    // In the named-group case ${user} is filled from the match and ${name} from the variables, so
    // both kinds of name work in one replacement.
    check({
        {substitute(u"(\\w+)@(\\w+)"_qs, u"$2 at $1"_qs), addresses, {}, u"home at ann, work at bob"_qs},
        {substitute(u"(\\w+)@(\\w+)"_qs, u"$2 at $1"_qs, false), addresses, {}, u"home at ann, bob@work"_qs},
        {substitute(u"xyz"_qs, u"!"_qs), addresses, {}, addresses},
        // "^" anchors at the start of the whole text, not of each line.
        {substitute(u"^"_qs, u"> "_qs), u"a\nb"_qs, {}, u"> a\nb"_qs},
        // Empty matches insert where they stand; what was inserted is never searched again.
        {substitute(u"x*"_qs, u"-"_qs), u"ab"_qs, {}, u"-a-b-"_qs},
        {substitute(u"a"_qs, u"aa"_qs), u"aXa"_qs, {}, u"aaXaa"_qs},
        // A variable in the pattern matches its characters literally.
        {substitute(u"${dot}"_qs, u"X"_qs), u"a.b axb"_qs, {}, u"X axb"_qs},
        {substitute(u"(?<user>\\w+)@"_qs, u"${user} of ${name} at "_qs), u"ann@home"_qs, {}, u"ann of Ada at home"_qs},
        // Arguments are ignored.
        {substitute(u"a"_qs, u"b"_qs), u"a"_qs, {u"x"_qs}, u"b"_qs},
    });
    // The message quotes the pattern as it was written, with ${dot} still in it, and not the
    // expanded one that failed to compile.
    const QString invalid = result(substitute(u"(${dot}"_qs, u""_qs), u"a"_qs);
    EXPECT_TRUE(invalid.startsWith(u"error: Invalid regex “(${dot}”: "_qs)) << invalid.toStdString();
    // A longer message proves that a reason follows the colon. Its wording is not compared.
    EXPECT_GT(invalid.size(), u"error: Invalid regex “(${dot}”: "_qs.size());
}

TEST(ActionKinds, ShippedSubstitutionsFollowTheirVariables)
{
    pipeline::Context context = kindsContext();
    // The shipped actions replace the fixture's, so the keywords below find the definitions users
    // get.
    context.actions = Action::standardLibrary();
    // The context is captured by reference, so a variable added between two calls is seen by the
    // second.
    auto run = [&](const QString& keyword, const QString& text) {
        return pipeline::apply(actionNamed(context, keyword), text, std::nullopt, {}, context, true).text;
    };
    // A variable that does not exist stays in the result as written; it neither fails nor turns
    // into nothing.
    EXPECT_EQ(run(u"jira-link"_qs, u"ABC-12"_qs), u"${jiraBaseURL}/browse/ABC-12"_qs);
    context.variables.push_back(textEntry(u"https://jira.example"_qs, u"jiraBaseURL"_qs));
    EXPECT_EQ(run(u"jira-link"_qs, u"ABC-12"_qs), u"https://jira.example/browse/ABC-12"_qs);
    // The tracking parameter stands first, last and alone in these three cases. Each time the
    // right separator has to go with it: the "&" after it, the "&" before it, or the "?" itself.
    EXPECT_EQ(run(u"remove-url-tracking"_qs, u"https://x.com/?utm_source=news&id=7"_qs), u"https://x.com/?id=7"_qs);
    EXPECT_EQ(run(u"remove-url-tracking"_qs, u"https://x.com/?id=7&utm_source=news"_qs), u"https://x.com/?id=7"_qs);
    EXPECT_EQ(run(u"remove-url-tracking"_qs, u"https://x.com/?utm_source=news"_qs), u"https://x.com/"_qs);
    // Spaces, tabs and line feeds go from both ends, while the space inside stays.
    EXPECT_EQ(run(u"trim"_qs, u" \n a b \t"_qs), u"a b"_qs);
    EXPECT_EQ(run(u"md-escape"_qs, u"a*b_[c]"_qs), u"a\\*b\\_\\[c\\]"_qs);
}

TEST(ActionKinds, Arithmetic)
{
    // An argument wins over the stored operand: 0.1 with 1 stored and 0.2 given makes 0.3. In
    // doubles that sum is 0.30000000000000004, so the result must be rounded for display, just as
    // 1/3 stops after ten decimals. A bad text and a bad operand have different messages. 1e1000
    // is beyond the range of a double, yet it is accepted as a number, and only the product is
    // refused as too large.
    check({
        {arithmetic(u"+"_qs), u"2.5"_qs, {u"0.5"_qs}, u"3"_qs},
        {arithmetic(u"-"_qs), u" 10\n"_qs, {u"2.25"_qs}, u"7.75"_qs},
        {arithmetic(u"*"_qs, u"3"_qs), u"2"_qs, {}, u"6"_qs},
        {arithmetic(u"/"_qs), u"1"_qs, {u"3"_qs}, u"0.3333333333"_qs},
        {arithmetic(u"+"_qs, u"1"_qs), u"0.1"_qs, {u"0.2"_qs}, u"0.3"_qs},
        {arithmetic(u"/"_qs), u"1"_qs, {u"0.0"_qs}, u"error: Nothing divides by zero."_qs},
        {arithmetic(u"+"_qs), u"1"_qs, {}, u"error: What should I add? Write the number after the operator, as in $1 + 5."_qs},
        // The operator is checked before the text is read.
        {arithmetic(u"%"_qs), u"abc"_qs, {u"2"_qs}, u"error: “%” is not a sum I can do. The operators are +, -, * and /."_qs},
        {arithmetic(u"*"_qs), u"abc"_qs, {u"2"_qs}, u"error: “abc” is not a number."_qs},
        {arithmetic(u"*"_qs), u"2"_qs, {u"x"_qs}, u"error: “x” is not a number to multiply by."_qs},
        {arithmetic(u"/"_qs, u" y"_qs), u"2"_qs, {}, u"error: “ y” is not a number to divide by."_qs},
        {arithmetic(u"*"_qs), u"1e1000"_qs, {u"1e1000"_qs}, u"error: The result is too large a number to work with."_qs},
    });
}

TEST(ActionKinds, Concat)
{
    // The first argument joins the text directly and later ones follow after a space, so "a" with
    // "b" and "c" gives "ab c".
    const Action plain = action(u"++"_qs, ActionKind::concat);
    // The stored text is a default: an argument replaces it, giving "a?" and not "a !?".
    const Action bang = action(u"bang"_qs, ActionKind::concat, [](Action& a) { a.concatText = u" !"_qs; });
    check({
        {plain, u"a"_qs, {}, u"a"_qs},
        {plain, u"a"_qs, {u"b"_qs, u"c"_qs}, u"ab c"_qs},
        {bang, u"a"_qs, {}, u"a !"_qs},
        {bang, u"a"_qs, {u"?"_qs}, u"a?"_qs},
    });
}

TEST(ActionKinds, Dates)
{
    // Without arguments a default format is used. Several arguments are joined by spaces into one
    // format, so %d and %m give "06 08". The date is written in its own zone, not the machine's:
    // 15:04 at +02:00 stays 15:04.
    const Action strftime = dated(ActionKind::strftime);
    const Action now = dated(ActionKind::now);
    // The stored zone is a default as well. The argument " +05:30 " replaces it, spaces and all,
    // and moves noon UTC to 17:30.
    const Action paris = dated(ActionKind::now, [](Action& a) { a.dateZone = u"Europe/Paris"_qs; });
    const Action addtz = dated(ActionKind::addTimeZone);
    // Unlike addtz, which keeps the clock time, this kind keeps the instant: 15:04:05Z becomes
    // 17:04:05+02:00 in Paris. A date without a zone is taken as the machine's local time.
    const Action totz = dated(ActionKind::toTimeZone);
    const Action dateadd = dated(ActionKind::dateAdd);
    // The stored offset is used when no argument is given: 6 August and one week make 13 August.
    const Action weekLater = dated(ActionKind::dateAdd, [](Action& a) { a.dateOffset = u"1w"_qs; });
    const QString utcMoment = u"2026-08-06T15:04:05Z"_qs;
    // The two huge spans guard against overflow. 9223372036854775807 is the largest signed 64-bit
    // number, so it can be read, but turning that many hours into seconds would not fit. Such a
    // span must be refused like any unreadable one, not wrap round to a wrong date.
    check({
        {strftime, utcMoment, {}, u"2026-08-06 15:04:05"_qs},
        {strftime, utcMoment, {u"%d"_qs, u"%m"_qs}, u"06 08"_qs},
        {strftime, u"2026-08-06T15:04:05+02:00"_qs, {u"%H:%M %z"_qs}, u"15:04 +0200"_qs},
        {strftime, u"not a date"_qs, {}, u"error: “not a date” is not a date I can read."_qs},
        {strftime, utcMoment, {QString(9000, u'x')}, u"error: “"_qs + QString(9000, u'x') + u"” did not produce a date I could write out."_qs},

        // The text is not read; the moment is the snapshot's.
        {now, u"ignored"_qs, {u"UTC"_qs}, u"2026-03-10T12:00:00Z"_qs},
        {paris, {}, {}, u"2026-03-10T13:00:00+01:00"_qs},
        {paris, {}, {u" +05:30 "_qs}, u"2026-03-10T17:30:00+05:30"_qs},
        {now, {}, {u"Mars"_qs}, u"error: “Mars” is not a time zone. Try UTC, America/New_York, PST or +05:30."_qs},

        // The clock time stays and the zone is said; summer time is found for the date itself.
        {addtz, u"2026-08-06 15:04:05"_qs, {u"UTC"_qs}, u"2026-08-06T15:04:05Z"_qs},
        {addtz, u"2026-08-06 15:04:05"_qs, {u"Europe/Paris"_qs}, u"2026-08-06T15:04:05+02:00"_qs},
        {addtz, u"2026-01-06 15:04:05"_qs, {u"Europe/Paris"_qs}, u"2026-01-06T15:04:05+01:00"_qs},
        {addtz, utcMoment, {u"UTC"_qs}, u"error: “2026-08-06T15:04:05Z” already says which zone it is in — totz moves it to another."_qs},
        {addtz, u"2026-08-06 15:04:05"_qs, {u"Mars"_qs}, u"error: “Mars” is not a time zone. Try UTC, America/New_York, PST or +05:30."_qs},
        {addtz, u"soon"_qs, {u"UTC"_qs}, u"error: “soon” is not a date I can read."_qs},

        {totz, utcMoment, {u"Europe/Paris"_qs}, u"2026-08-06T17:04:05+02:00"_qs},
        {totz, u"2026-08-06 15:04:05"_qs, {u"UTC"_qs}, machineTimeInUtc(QDate(2026, 8, 6), QTime(15, 4, 5))},

        {dateadd, utcMoment, {u"1h30m"_qs}, u"2026-08-06T16:34:05Z"_qs},
        {dateadd, utcMoment, {u"-2d"_qs}, u"2026-08-04T15:04:05Z"_qs},
        {weekLater, utcMoment, {}, u"2026-08-13T15:04:05Z"_qs},
        // A zoneless date stays zoneless; a month on from the 31st is the end of the shorter month.
        {dateadd, u"2026-01-31 10:00:00"_qs, {u"+1mo"_qs}, u"2026-02-28T10:00:00"_qs},
        {dateadd, utcMoment, {u"3M"_qs}, u"error: “3M”: an uppercase M is minutes to some and months to others — write mo for months, m for minutes."_qs},
        {dateadd, utcMoment, {}, u"error: How far? Try +2d, -30min or 1h30m — s, min, h, d, w, mo, y."_qs},
        {dateadd, utcMoment, {u"99999999999y"_qs}, u"error: “99999999999y” is not a span of time. Try +2d, -30min or 1h30m — s, min, h, d, w, mo, y."_qs},
        {dateadd, utcMoment, {u"9223372036854775807h"_qs}, u"error: “9223372036854775807h” is not a span of time. Try +2d, -30min or 1h30m — s, min, h, d, w, mo, y."_qs},
    });
}

TEST(ActionKinds, ScriptsWarnFailAndDiscard)
{
    // The script writes to standard error only, so its output is empty while the run still
    // succeeds.
    Action quiet = scriptAction(u"quiet"_qs, u"echo ' note ' >&2"_qs);
    const auto warned = applied(u"x"_qs, u"t"_qs);
    EXPECT_TRUE(warned.warnings.isEmpty());
    pipeline::Application onlyError = pipeline::apply(quiet, u"t"_qs, std::nullopt, {}, kindsContext(), true);
    EXPECT_EQ(onlyError.text, u""_qs);
    // What a successful script writes to standard error becomes a warning, trimmed of the spaces
    // and the line feed around it.
    EXPECT_EQ(onlyError.warnings, QStringList{u"note"_qs});

    quiet.discardsOutput = true;
    quiet.script = u"echo printed; echo ' note ' >&2"_qs;
    const pipeline::Application discarded = pipeline::apply(quiet, u"t"_qs, std::nullopt, {}, kindsContext(), true);
    // With the output discarded the input text passes on unchanged, so "printed" appears nowhere,
    // but the warning is still reported.
    EXPECT_EQ(discarded.text, u"t"_qs);
    EXPECT_EQ(discarded.warnings, QStringList{u"note"_qs});

    // The script gets the text as $1 and the arguments from $2 on, and the line feed echo adds is
    // dropped. A nonzero exit code turns the run into an error that carries standard error; the
    // "out" already printed is not part of it.
    check({
        {scriptAction(u"line"_qs, u"echo \"$1-$2\""_qs), u"a"_qs, {u"b"_qs}, u"a-b"_qs},
        {scriptAction(u"fail"_qs, u"echo out; echo boom >&2; exit 1"_qs), u"a"_qs, {}, u"error: Script exited with code 1: boom"_qs},
    });
}

TEST(ActionKinds, ScriptsThatWriteRichText)
{
    // The text is read from the HTML, while the formatting keeps the bytes as printed. Writing
    // rich text does not ask for a paste shape, so paste stays empty.
    const pipeline::Application html =
        pipeline::apply(richScript(u"printf '<b>hi</b> there'"_qs, ScriptOutput::html), u"t"_qs, std::nullopt, {},
                        kindsContext(), true);
    EXPECT_EQ(html.text, u"hi there"_qs);
    ASSERT_TRUE(html.formatting);
    EXPECT_EQ(html.formatting->shapes.at(u"public.html"_qs), QByteArray("<b>hi</b> there"));
    EXPECT_EQ(html.paste, std::nullopt);

    // The backslashes are escaped twice: C++ turns four into two and printf turns two into one, so
    // the output is {\rtf1 {\b bold} plain}. With fewer, printf would take \r and \b as control
    // characters.
    const pipeline::Application rtf = pipeline::apply(richScript(u"printf '{\\\\rtf1 {\\\\b bold} plain}'"_qs, ScriptOutput::rtf),
                                                      u"t"_qs, std::nullopt, {}, kindsContext(), true);
    EXPECT_EQ(rtf.text, u"bold plain"_qs);
    ASSERT_TRUE(rtf.formatting);
    EXPECT_TRUE(rtf.formatting->shapes.contains(u"public.rtf"_qs));

    // Too much to keep: the plain text, and a warning after the script's own.
    const pipeline::Application large = pipeline::apply(
        richScript(u"echo careful >&2; awk 'BEGIN { for (i = 0; i < 20000; i++) printf \"<p>paragraph</p>\" }'"_qs,
                   ScriptOutput::html),
        u"t"_qs, std::nullopt, {}, kindsContext(), true);
    // 20,000 paragraphs of 16 bytes each make 320,000 bytes of HTML. That costs the formatting
    // only; the run still succeeds with its text.
    EXPECT_EQ(large.warnings, (QStringList{u"careful"_qs, u"that is too much HTML to keep — pasting as plain text"_qs}));
    EXPECT_EQ(large.formatting, std::nullopt);
    EXPECT_TRUE(large.text.startsWith(u"paragraph"_qs));

    // Output that does not read as RTF is an error, whereas HTML that is too large only brings a
    // warning.
    EXPECT_EQ(result(richScript(u"printf 'plain words'"_qs, ScriptOutput::rtf), u"t"_qs),
              u"error: Script is set to write rich text and wrote something else."_qs);
}

TEST(ActionKinds, Markdown)
{
    // Both kinds render Markdown but differ in what becomes the text: toHtml gives the HTML source
    // as plain text, rich gives the readable words with the HTML as formatting.
    const Action toHtml = action(u"md-html"_qs, ActionKind::markdownHTML);
    const Action rich = action(u"md-rich"_qs, ActionKind::markdownRichText);

    const pipeline::Application source = pipeline::apply(toHtml, u"# Title"_qs, std::nullopt, {}, kindsContext(), true);
    EXPECT_EQ(source.text, u"<h1>Title</h1>"_qs);
    EXPECT_EQ(source.formatting, std::nullopt);
    EXPECT_EQ(source.paste, std::nullopt);

    const QString markdown = u"**bold** and *soft*"_qs;
    const pipeline::Application rendered = pipeline::apply(rich, markdown, std::nullopt, {}, kindsContext(), true);
    EXPECT_EQ(rendered.text, u"bold and soft"_qs);
    ASSERT_TRUE(rendered.formatting);
    // The expected bytes use the same renderer, so this checks the charset tag in front and that
    // HTML is the only shape, not the rendering itself.
    EXPECT_EQ(rendered.formatting->shapes,
              (std::map<QString, QByteArray>{
                  {u"public.html"_qs, (u"<meta charset=\"utf-8\">"_qs + qb::markdown::html(markdown)).toUtf8()}}));
    EXPECT_TRUE(rendered.warnings.isEmpty());
    EXPECT_EQ(rendered.paste, std::nullopt);

    // Nothing rendered: the text as it came, with nothing else.
    const pipeline::Application blank = pipeline::apply(rich, u"\n  \n"_qs, std::nullopt, {}, kindsContext(), true);
    // The whole result is compared with a fresh one that has only its text set, so stray
    // formatting, warnings or a paste shape would fail too.
    pipeline::Application unchanged;
    unchanged.text = u"\n  \n"_qs;
    EXPECT_EQ(blank, unchanged);
}

TEST(ActionKinds, PasteShapesLeaveTheTextAlone)
{
    // These actions only record a wish in paste. The text is not converted here, not even for
    // html.
    const pipeline::Application plain = applied(u"plain"_qs, u"t"_qs);
    const pipeline::Application html = applied(u"html"_qs, u"t"_qs);
    EXPECT_EQ(plain.text, u"t"_qs);
    EXPECT_EQ(html.text, u"t"_qs);
    EXPECT_EQ(plain.paste, PasteShape::plain);
    EXPECT_EQ(html.paste, PasteShape::html);
}

TEST(ActionKinds, ALockedSecretInAnyFieldHoldsEveryKind)
{
    for (ActionKind kind : {ActionKind::substitute, ActionKind::arithmetic, ActionKind::dateAdd,
                            ActionKind::markdownRichText, ActionKind::script}) {
        // The secret is named in replacement whatever the kind, so the check cannot be limited to
        // the fields a kind uses. It must also come before the work: "text" is not a number, so
        // arithmetic would throw if it ran.
        const Action guarded = action(u"g"_qs, kind, [](Action& a) { a.replacement = u"uses $!pin"_qs; });
        const pipeline::Application waiting =
            pipeline::apply(guarded, u"text"_qs, std::nullopt, {}, kindsContext(), true);
        EXPECT_EQ(waiting.text, u"text"_qs);
        // The result names the secret it waits for, without the "$", and the text beside it is the
        // untouched input.
        EXPECT_EQ(waiting.pendingSecret, u"!pin"_qs);
    }
}

TEST(ActionKinds, DeeplyNestedSubstitutionsFailInsteadOfOverflowing)
{
    // Starts from a row of dollar signs and turns each into "$(", so a depth of 2 gives $($("x")).
    auto nested = [](int depth) {
        return QString(depth, u'$').replace(u"$"_qs, u"$("_qs) + u"\"x\""_qs + QString(depth, u')');
    };
    // Exactly the permitted depth must still run and bring the innermost x out, so the limit
    // itself is included.
    EXPECT_EQ(applied(u"ev"_qs, nested(pipeline::maxSubstitutionDepth)).text, u"x"_qs);

    // Deep enough to have overflowed the stack, the way a copied text can be.
    const QString deep = nested(8000);
    const auto error = engineErrorOf([&] { (void)applied(u"ev"_qs, deep); });
    // An assertion, because the checks below read the error and need one to be there.
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->errorDescription().endsWith(
        u"): $( … ) is written more than 32 levels deep inside itself, so it was not run."_qs));
    // The message begins with the text that was refused. Only its start and end are compared,
    // which leaves open how much of the 8000 levels it quotes.
    EXPECT_TRUE(error->errorDescription().startsWith(u"$($($("_qs));
}
