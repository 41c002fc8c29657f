/*
 * Checks the built-in action library as data and, for its substitutions, as behaviour. The early
 * tests fix the order, sections, kinds, parameters and script text of the 67 actions, so an edit
 * to the library must be matched by an edit here. The substitution tests run shipped patterns
 * through ICU by way of replaceAll, and shipped finds an action by keyword for most of the tests.
 * The remaining tests cover what happens around the library: fresh ids on each call, the JSON
 * round trip, switching actions off by name, and recognising superseded forms. Scripts are
 * compared as text and are not run.
 */
#include "models/Action.h"

#include <gtest/gtest.h>
#include <unicode/regex.h>

#include <QSet>

using namespace qb;

namespace {

// Runs a substitution the way the regular-expression engine family does, to show the
// shipped patterns compile and do what they are for.
QString replaceAll(const QString& pattern, const QString& replacement, const QString& input)
{
    // ICU calls return at once when handed a failed status, so it has to start out as
    // U_ZERO_ERROR.
    UErrorCode status = U_ZERO_ERROR;
    // QString and ICU both hold UTF-16, so the buffer is reinterpreted without conversion, and the
    // size counts code units, not characters.
    const icu::UnicodeString icuPattern(reinterpret_cast<const UChar*>(pattern.utf16()), int32_t(pattern.size()));
    icu::RegexMatcher matcher(icuPattern, 0, status);
    EXPECT_TRUE(U_SUCCESS(status)) << u_errorName(status);
    // EXPECT_TRUE records the failure but carries on, so this return is what keeps a matcher
    // without a valid pattern from being used.
    if (U_FAILURE(status))
        return {};
    // The matcher keeps a reference to its input and does not copy it. This has to be a named
    // variable that lives until replaceAll is done, not a temporary passed to reset.
    const icu::UnicodeString icuInput(reinterpret_cast<const UChar*>(input.utf16()), int32_t(input.size()));
    matcher.reset(icuInput);
    const icu::UnicodeString icuReplacement(reinterpret_cast<const UChar*>(replacement.utf16()),
                                            int32_t(replacement.size()));
    const icu::UnicodeString result = matcher.replaceAll(icuReplacement, status);
    EXPECT_TRUE(U_SUCCESS(status)) << u_errorName(status);
    // The length is passed explicitly because ICU's buffer need not end in a null. QString copies
    // the characters, so the result outlives the local string.
    return QString(reinterpret_cast<const QChar*>(result.getBuffer()), result.length());
}

// Returns a reference, so the vector passed in has to outlive its use. An unknown keyword records
// a failure and yields a static empty action, which lets the caller's remaining checks run instead
// of dereferencing null.
const Action& shipped(const std::vector<Action>& library, const char* keyword)
{
    const Action* action = Action::named(library, QString::fromUtf8(keyword));
    EXPECT_NE(action, nullptr) << keyword;
    static const Action none;
    return action ? *action : none;
}

} // namespace

TEST(StandardLibrary, HoldsSixtySevenActionsInTwelveSections)
{
    const std::vector<Action> library = Action::standardLibrary();
    ASSERT_EQ(library.size(), 67u);

    // The counts add up to the 67 checked above, and the order is the order in which the sections
    // appear in the library.
    const std::vector<std::pair<QString, int>> sections{
        {"General", 6}, {"Text", 12}, {"Markdown", 9}, {"Lists", 9}, {"Case", 5}, {"Encoding", 6},
        {"Math", 4}, {"JSON", 3}, {"Time", 6}, {"Web", 4}, {"Development", 2}, {"Fun", 1}};
    // Groups neighbouring actions into runs. A section whose actions were not all adjacent would
    // appear here twice with smaller counts, so the comparison tests contiguity as well as the
    // totals.
    std::vector<std::pair<QString, int>> found;
    for (const Action& action : library) {
        const QString folder = action.folder;
        // Stops before the prefix is cut off by length, since the cut would otherwise take
        // arbitrary characters from some other folder name.
        ASSERT_TRUE(folder.startsWith("Standard Library/")) << folder.toStdString();
        const QString title = folder.mid(QStringLiteral("Standard Library/").size());
        if (found.empty() || found.back().first != title)
            found.emplace_back(title, 0);
        ++found.back().second;
    }
    EXPECT_EQ(found, sections);

    QSet<QString> keywords;
    for (const Action& action : library) {
        EXPECT_TRUE(action.isBuiltIn) << action.name.toStdString();
        EXPECT_TRUE(action.enabled) << action.name.toStdString();
        EXPECT_FALSE(action.description.isEmpty()) << action.name.toStdString();
        keywords.insert(action.name);
    }
    // A set as large as the library means no keyword occurs twice, which lookup by name depends
    // on.
    EXPECT_EQ(keywords.size(), 67);
    EXPECT_EQ(library.front().name, "undo");
    EXPECT_EQ(library.back().name, "upside-down");
}

TEST(StandardLibrary, KeywordsKindsAndPreviewInLibraryOrder)
{
    using K = ActionKind;
    // One row per action, in library order. The kind does not settle the live flag: it is set only
    // on script actions, but not on all of them, as title, json and uuid show.
    struct Row { const char* keyword; ActionKind kind; bool live; };
    const Row rows[] = {
        {"undo", K::undo, false}, {"ocr", K::ocr, false}, {"forget", K::forget, false},
        {"unfmt", K::plainText, false}, {"html", K::html, false}, {"eval", K::eval, false},
        {"++", K::concat, false}, {"trim", K::substitute, false}, {"collapse-spaces", K::substitute, false},
        {"squeeze-blanks", K::substitute, false}, {"strip-html", K::substitute, false}, {"tidy", K::pipeline, false},
        {"sort-lines", K::script, true}, {"unique-lines", K::script, true}, {"reverse-lines", K::script, true},
        {"number-lines", K::script, true}, {"join-lines", K::script, true}, {"count", K::script, true},
        {"md-quote", K::script, true}, {"md-unquote", K::substitute, false}, {"md-bullet", K::script, true},
        {"md-numbered", K::script, true}, {"md-code", K::script, true}, {"md-table", K::script, true},
        {"md-escape", K::substitute, false}, {"md-html", K::markdownHTML, false}, {"md-rich", K::markdownRichText, false},
        {"split", K::split, false}, {"join", K::join, false}, {"item", K::listItem, false},
        {"reverse", K::listReverse, false}, {"continue", K::listContinue, false}, {"index", K::listFrom, false},
        {"map", K::listMap, false}, {"first", K::pipeline, false}, {"last", K::pipeline, false},
        {"upper", K::script, true}, {"lower", K::script, true}, {"title", K::script, false},
        {"snake", K::script, true}, {"kebab", K::script, true},
        {"base64", K::script, true}, {"base64-decode", K::script, true}, {"url-encode", K::script, false},
        {"url-decode", K::script, false}, {"md5", K::script, true}, {"sha256", K::script, true},
        {"+", K::arithmetic, false}, {"-", K::arithmetic, false}, {"*", K::arithmetic, false}, {"/", K::arithmetic, false},
        {"json", K::script, false}, {"json-compact", K::script, false}, {"json-escape", K::script, false},
        {"now", K::now, false}, {"utcnow", K::now, false}, {"strftime", K::strftime, false},
        {"addtz", K::addTimeZone, false}, {"totz", K::toTimeZone, false}, {"dateadd", K::dateAdd, false},
        {"remove-url-tracking", K::substitute, false}, {"host", K::substitute, false}, {"https", K::substitute, false},
        {"slug", K::script, true}, {"jira-link", K::substitute, false}, {"uuid", K::script, false},
        {"upside-down", K::script, false},
    };
    const std::vector<Action> library = Action::standardLibrary();
    // Guards the indexing of rows by library position. An action inserted in the middle shifts
    // every later row, so add its row in the same place.
    ASSERT_EQ(std::size(rows), library.size());
    for (std::size_t i = 0; i < library.size(); ++i) {
        EXPECT_EQ(library[i].name, rows[i].keyword) << i;
        EXPECT_EQ(library[i].kind, rows[i].kind) << rows[i].keyword;
        EXPECT_EQ(library[i].allowsLivePreview, rows[i].live) << rows[i].keyword;
        // Every help page is Markdown with its keyword as the heading and an example.
        EXPECT_TRUE(library[i].help.startsWith(QStringLiteral("# ") + library[i].name + u'\n')) << rows[i].keyword;
        EXPECT_TRUE(library[i].help.contains("\n```\n")) << rows[i].keyword;
    }
}

TEST(StandardLibrary, ParametersAreThoseOfANewActionUnlessSet)
{
    const std::vector<Action> library = Action::standardLibrary();
    const Action& trim = shipped(library, "trim");
    // The pattern matches one end at a time, so trimming both ends takes two matches. That is why
    // replaceAll is checked along with it.
    EXPECT_EQ(trim.pattern, R"(^\s+|\s+$)");
    EXPECT_EQ(trim.replacement, "");
    EXPECT_TRUE(trim.replaceAll);
    EXPECT_EQ(shipped(library, "collapse-spaces").replacement, " ");
    // Three or more newlines become two, which leaves one blank line between paragraphs.
    EXPECT_EQ(shipped(library, "squeeze-blanks").pattern, R"(\n{3,})");
    EXPECT_EQ(shipped(library, "squeeze-blanks").replacement, "\n\n");
    EXPECT_EQ(shipped(library, "md-escape").pattern, R"([\\`*_\[\]<>|])");
    EXPECT_EQ(shipped(library, "md-escape").replacement, R"(\$0)");
    EXPECT_EQ(shipped(library, "host").replacement, "$1");
    EXPECT_EQ(shipped(library, "jira-link").replacement, "${jiraBaseURL}/browse/${ticket}");
    // A pipeline is stored as text that names other actions by keyword, so renaming trim,
    // collapse-spaces or squeeze-blanks means changing this string too.
    EXPECT_EQ(shipped(library, "tidy").pipeline, "| trim | collapse-spaces | squeeze-blanks");
    // Positions count from 0, and negative ones count from the end, so -1 is the last item.
    EXPECT_EQ(shipped(library, "first").pipeline, "| item 0");
    EXPECT_EQ(shipped(library, "last").pipeline, "| item -1");
    // now and utcnow are of the same kind, and the zone is what tells them apart.
    EXPECT_EQ(shipped(library, "utcnow").dateZone, "UTC");
    EXPECT_EQ(shipped(library, "now").dateZone, "");
    EXPECT_EQ(shipped(library, "strftime").dateFormat, "%Y-%m-%d %H:%M:%S");
    // For these four the keyword and the operator are the same text, so one loop variable serves
    // as both the lookup key and the expected value. The operand is left empty.
    for (const char* op : {"+", "-", "*", "/"}) {
        EXPECT_EQ(shipped(library, op).arithmeticOperator, op);
        EXPECT_EQ(shipped(library, op).arithmeticOperand, "");
    }
    const Action& lists = shipped(library, "split");
    EXPECT_EQ(lists.listDelimiter, "");
    EXPECT_EQ(shipped(library, "join").listSeparator, ", ");
    EXPECT_EQ(shipped(library, "item").listPosition, "0");
    EXPECT_EQ(shipped(library, "++").concatText, "");
    // No shipped action departs from text output or throws its output away, so these two are
    // checked across the whole library.
    for (const Action& action : library) {
        EXPECT_EQ(action.scriptOutput, ScriptOutput::text) << action.name.toStdString();
        EXPECT_FALSE(action.discardsOutput) << action.name.toStdString();
    }
}

TEST(StandardLibrary, ScriptsAreWordForWord)
{
    const std::vector<Action> library = Action::standardLibrary();
    EXPECT_EQ(shipped(library, "sort-lines").script, "sort");
    EXPECT_EQ(shipped(library, "reverse-lines").script, R"(printf '%s\n' "$1" | tail -r)");
    // The doubled backslash puts a literal \n into the script for printf, while the single one
    // ends a script line. The line count adds a newline because wc -l counts newlines: "a\nb"
    // holds one but is two lines. Words and characters are counted without it, so the character
    // total is not one too high.
    EXPECT_EQ(shipped(library, "count").script,
              "lines=$(printf '%s\\n' \"$1\" | wc -l | tr -d ' ')\n"
              "words=$(printf '%s' \"$1\" | wc -w | tr -d ' ')\n"
              "chars=$(printf '%s' \"$1\" | wc -m | tr -d ' ')\n"
              "printf '%s lines, %s words, %s characters' \"$lines\" \"$words\" \"$chars\"");

    const QStringList table = shipped(library, "md-table").script.split(u'\n');
    // Long scripts are checked by their line count and a few telling lines. The count has to be
    // asserted first, as the indexing below relies on it.
    ASSERT_EQ(table.size(), 21);
    EXPECT_EQ(table[0], "awk -F\"${2:-\\t}\" '");
    // Once the C++ escapes are removed, the awk code turns each | in a cell into \|, which keeps
    // it from being read as a column border in a Markdown table.
    EXPECT_EQ(table[4], "      gsub(/\\|/, \"\\\\|\", cell)");
    EXPECT_EQ(table[20], "  }'");
    const QStringList code = shipped(library, "md-code").script.split(u'\n');
    ASSERT_EQ(code.size(), 16);
    // The script looks for runs of backticks in the text, and the line checked next lengthens the
    // fence to the required width.
    EXPECT_EQ(code[2], "    while (match(rest, /`+/)) {");
    EXPECT_EQ(code[11], "    while (length(fence) < width) fence = fence \"`\"");

    const QString kebab = shipped(library, "kebab").script;
    QString snake = shipped(library, "snake").script;
    // QString::replace changes the string in place, so snake cannot be const. Apart from the
    // separator the two scripts must stay identical, and an edit to one has to be made to the
    // other.
    EXPECT_EQ(snake.replace(u'_', u'-'), kebab);

    const QStringList flip = shipped(library, "upside-down").script.split(u'\n');
    ASSERT_EQ(flip.size(), 13);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(flip[i].startsWith("# ")) << i;
    // The JavaScript sits between this opening single quote and the closing one on the last line,
    // where the input is passed as an argument.
    EXPECT_EQ(flip[4], "osascript -l JavaScript -e '");
    EXPECT_EQ(flip[12], "}' \"$1\"");
    // The turned capital O is the precomposed letter, not O with a combining grave.
    EXPECT_TRUE(flip[7].contains(QChar(0x00D2)));
    EXPECT_FALSE(flip[7].contains(QChar(0x0300)));
    // Quotation marks are spelled as escapes inside the script, because a bare single quote would
    // end the shell's quoting early. The raw literal keeps the backslashes as they are.
    EXPECT_TRUE(flip[6].contains(R"(\u0027\u0022)"));
    EXPECT_EQ(shipped(library, "upside-down").description, QString::fromUtf8("uʍop ǝpᴉsdn"));
}

TEST(StandardLibrary, TrackingParametersLeaveTheRestOfTheQuery)
{
    // Takes a copy, not a reference, because the library is a temporary that is gone after this
    // statement.
    const Action tracking = shipped(Action::standardLibrary(), "remove-url-tracking");
    struct Case { QString input; QString output; };
    // The delicate part is the separator. When the first parameter goes but others follow, the ?
    // must stay; when nothing is left, it must go too. The fragment after # and any text around
    // the addresses are untouched.
    const Case cases[] = {
        {"https://x.org/a?utm_source=news&id=7", "https://x.org/a?id=7"},
        {"https://x.org/a?id=7&utm_source=news", "https://x.org/a?id=7"},
        {"https://x.org/a?utm_source=news", "https://x.org/a"},
        {"https://x.org/a?utm_source=n&utm_medium=m&id=7&fbclid=z#top", "https://x.org/a?id=7#top"},
        {"see https://x.org/?gclid=1 and https://y.org/?a=1&utm_term=t done",
         "see https://x.org/ and https://y.org/?a=1 done"},
        {"https://x.org/a?id=7", "https://x.org/a?id=7"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(replaceAll(tracking.pattern, tracking.replacement, c.input), c.output) << c.input.toStdString();
}

TEST(StandardLibrary, SubstitutionsCompileAndDoTheirJob)
{
    const std::vector<Action> library = Action::standardLibrary();
    // Runs a shipped substitution with both its own pattern and its own replacement, unlike the
    // direct replaceAll calls below, which supply a test replacement.
    auto run = [&](const char* keyword, const QString& input) {
        const Action& action = shipped(library, keyword);
        return replaceAll(action.pattern, action.replacement, input);
    };
    EXPECT_EQ(run("trim", "  a b \n"), "a b");
    // Spaces and tabs collapse into one space, but the newline stays, so lines are not joined.
    EXPECT_EQ(run("collapse-spaces", "a  \t b\nc"), "a b\nc");
    // Four newlines shrink to two, and the existing pair between b and c is left alone.
    EXPECT_EQ(run("squeeze-blanks", "a\n\n\n\nb\n\nc"), "a\n\nb\n\nc");
    EXPECT_EQ(run("strip-html", "<p>Hi <b>there</b></p>"), "Hi there");
    // A quote mark may be indented by up to three spaces. Four make an indented code block in
    // Markdown, so the last line keeps its mark.
    EXPECT_EQ(run("md-unquote", "> a\n   >b\n    > c"), "a\nb\n    > c");
    // Replacement templates belong to the engine; here only what the pattern picks out counts.
    EXPECT_EQ(replaceAll(shipped(library, "md-escape").pattern, "!", R"(a*b_[c]|`<>\#-1.)"), "a!b!!c!!!!!!#-1.");
    // The port is kept as part of the host. In the next case there is no scheme, so nothing
    // matches and the text comes back whole.
    EXPECT_EQ(run("host", "https://example.com:8080/p?q=1"), "example.com:8080");
    EXPECT_EQ(run("host", "example.com/p"), "example.com/p");
    EXPECT_EQ(run("https", "http://a http://b"), "https://a https://b");
    // The shipped replacement also needs jiraBaseURL, which the pattern is not asked to supply
    // here, so a bracketed template shows just the captured ticket. The next case has text before
    // the ticket and must not match.
    EXPECT_EQ(replaceAll(shipped(library, "jira-link").pattern, "[${ticket}]", "ABC-123"), "[ABC-123]");
    EXPECT_EQ(replaceAll(shipped(library, "jira-link").pattern, "[${ticket}]", "see ABC-123"), "see ABC-123");
}

TEST(StandardLibrary, IsBuiltAfreshOnEveryCall)
{
    std::vector<Action> first = Action::standardLibrary();
    std::vector<Action> second = Action::standardLibrary();
    ASSERT_EQ(first.size(), second.size());
    for (std::size_t i = 0; i < first.size(); ++i) {
        // Ids are generated for each call, so an id from one call cannot be used to find the same
        // action in another. Use the keyword for that.
        EXPECT_NE(first[i].id, second[i].id);
        // Levels the ids so that the comparison after the loop tests everything else.
        second[i].id = first[i].id;
    }
    EXPECT_EQ(first, second);
}

TEST(StandardLibrary, EncodedActionsReadBackAsUserActions)
{
    for (const Action& action : Action::standardLibrary()) {
        Action back = Action::fromJson(action.toJson());
        // The built-in mark does not survive JSON, so stored data cannot declare itself part of
        // the library. Putting it back by hand shows that nothing else was lost.
        EXPECT_FALSE(back.isBuiltIn);
        back.isBuiltIn = true;
        EXPECT_EQ(back, action) << action.name.toStdString();
    }
}

TEST(StandardLibrary, SwitchesOffExactlyTheNamedActions)
{
    // Names are matched exactly. Only "trim" takes effect: the unknown name is ignored, "Upper"
    // does not reach the action upper, and a disabled action stays in the list, so the size is
    // unchanged.
    const std::vector<Action> library = Action::standardLibrary({"trim", "no-such-action", "Upper"});
    ASSERT_EQ(library.size(), 67u);
    for (const Action& action : library)
        EXPECT_EQ(action.enabled, action.name != "trim") << action.name.toStdString();
}

TEST(StandardLibrary, SupersededFormsAreRecognisedOnlyAsThemselves)
{
    const std::vector<Action>& superseded = Action::superseded();
    ASSERT_EQ(superseded.size(), 2u);

    const Action& oldTracking = superseded[0];
    EXPECT_EQ(oldTracking.name, "remove-url-tracking");
    EXPECT_EQ(oldTracking.kind, ActionKind::substitute);
    EXPECT_EQ(oldTracking.pattern, "[?&](utm_[a-z]+|fbclid|gclid)=[^&#]*");
    EXPECT_EQ(oldTracking.replacement, "");
    EXPECT_TRUE(oldTracking.replaceAll);
    const Action& oldFirst = superseded[1];
    EXPECT_EQ(oldFirst.name, "first");
    EXPECT_EQ(oldFirst.kind, ActionKind::pipeline);
    // Differs from the shipped "| item 0" only in the position.
    EXPECT_EQ(oldFirst.pipeline, "| item 1");
    // The forms carry only what determines behaviour, with no folder, description or help, so
    // matching against them cannot depend on those texts.
    for (const Action& form : superseded) {
        EXPECT_FALSE(form.isBuiltIn);
        EXPECT_TRUE(form.enabled);
        EXPECT_TRUE(form.folder.isEmpty());
        EXPECT_TRUE(form.description.isEmpty());
        EXPECT_TRUE(form.help.isEmpty());
    }

    const std::vector<Action> library = Action::standardLibrary();
    // A superseded form must not match its current namesake, or an up-to-date action would be
    // taken for an outdated one.
    EXPECT_FALSE(oldFirst.behavesTheSameAs(shipped(library, "first")));
    EXPECT_FALSE(oldTracking.behavesTheSameAs(shipped(library, "remove-url-tracking")));
    // A description is not behaviour, so a copy that differs only there is still recognised as the
    // superseded form.
    Action storedCopy = oldFirst;
    storedCopy.description = "The first item of a list";
    EXPECT_TRUE(storedCopy.behavesTheSameAs(oldFirst));
}
