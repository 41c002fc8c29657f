/*
 * Checks the Action record: its defaults, the rules for keywords, its JSON form, and lookup by
 * keyword. Reading is lenient, with a missing or unusable field falling back on its own, and only
 * a value that is not an object is refused. An object without a text description is taken as the
 * older form, whose name holds a title; the keyword is then worked out from that title. Keywords
 * in the current form are taken as written.
 */
#include "models/Action.h"

#include "JsonKeys.h"

#include <gtest/gtest.h>

using namespace qb;

namespace {

// Parses and converts in one step, so an exception from either reaches the test.
Action read(std::string_view json) { return Action::fromJson(json::parse(json)); }

} // namespace

TEST(Action, NewActionDefaults)
{
    const Action action;
    EXPECT_FALSE(action.id.isNull());
    // Each new action gets an id of its own, which is why later tests copy the id before comparing
    // whole records.
    EXPECT_NE(action.id, Action().id);
    EXPECT_EQ(action.name, "new-action");
    EXPECT_TRUE(action.enabled);
    EXPECT_FALSE(action.isBuiltIn);
    EXPECT_EQ(action.kind, ActionKind::substitute);
    EXPECT_TRUE(action.replaceAll);
    EXPECT_EQ(action.scriptOutput, ScriptOutput::text);
    EXPECT_EQ(action.arithmeticOperator, "+");
    EXPECT_EQ(action.listSeparator, ", ");
    EXPECT_EQ(action.listPosition, "0");
    EXPECT_EQ(action.dateFormat, "%Y-%m-%d %H:%M:%S");
    EXPECT_FALSE(action.allowsLivePreview);
}

TEST(ActionKind, RawValuesAreExactCaseNamesInOrder)
{
    const auto kinds = json::allCases<ActionKind>();
    // Fixes the number and the ends of the list, so a kind that is added, removed or moved to
    // either end shows up here.
    ASSERT_EQ(kinds.size(), 25u);
    EXPECT_EQ(kinds.front(), ActionKind::substitute);
    EXPECT_EQ(kinds.back(), ActionKind::markdownRichText);
    for (ActionKind kind : kinds) {
        // The raw value is the text stored in JSON, so each must lead back to its own kind. Case
        // counts, as the two refusals below show.
        EXPECT_EQ(json::fromRawValue<ActionKind>(json::rawValue(kind)), kind);
        EXPECT_FALSE(label(kind).isEmpty());
    }
    EXPECT_EQ(json::rawValue(ActionKind::markdownHTML), "markdownHTML");
    EXPECT_EQ(json::fromRawValue<ActionKind>(u"Script"), std::nullopt);
    EXPECT_EQ(json::fromRawValue<ActionKind>(u"markdownhtml"), std::nullopt);
    EXPECT_EQ(label(ActionKind::listContinue), "Carry on down a list");
    EXPECT_EQ(label(ActionKind::markdownRichText), "Convert Markdown to formatted text");
}

// Sanitizing lower-cases the text and turns each run of other characters into one hyphen. It drops
// a hyphen at the start but keeps one at the end: "Hello, World!" becomes "hello-world-". Deriving
// also removes the one at the end, giving "hello-world", and uses "action" when nothing is left.
TEST(Action, SanitizesAndDerivesKeywords)
{
    // The hyphen kept at the end matters for text that is still growing: "my " gives "my-", and
    // "my key" then gives "my-key". Hyphens in the text are part of a run, so "  --a--b--  "
    // shrinks to "a-b-". Digits and underscores are kept.
    struct Case { QString text; QString sanitized; QString derived; };
    const Case cases[] = {
        {"Hello, World!", "hello-world-", "hello-world"},
        {"  --a--b--  ", "a-b-", "a-b"},
        {"my_var 2", "my_var-2", "my_var-2"},
        {QString::fromUtf8("Ünïcode"), "n-code", "n-code"},
        {"", "", "action"},
        {"!!!", "", "action"},
        {"my ", "my-", "my"},
        {"my key", "my-key", "my-key"},
        {QString::fromUtf8("tea\u2615time"), "tea-time", "tea-time"},
        // The whole text is lower-cased first, so capitals are kept as letters.
        {"JSON2YAML", "json2yaml", "json2yaml"},
        // A combining mark makes the letter one non-ASCII character, which is dropped whole.
        {QString::fromUtf8("cafe\u0301 bar"), "caf-bar", "caf-bar"},
        {"line\nbreak", "line-break", "line-break"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Action::sanitizedKeyword(c.text), c.sanitized) << c.text.toStdString();
        EXPECT_EQ(Action::derivedKeyword(c.text), c.derived) << c.text.toStdString();
    }
}

TEST(Action, ReadsAnEmptyObjectAsADefaultActionNamedAction)
{
    const Action action = read("{}");
    Action expected;
    // The id is made up on reading, so it is copied to let the rest be compared. The name is
    // "action", as derived from an empty title, and not the "new-action" of a new record.
    expected.id = action.id;
    expected.name = "action";
    EXPECT_EQ(action, expected);
    EXPECT_FALSE(action.id.isNull());
}

TEST(Action, ReadsTheOlderFormWhereNameHeldTheTitle)
{
    // A title that is known leads to the shipped keyword; derived by rule it would have been
    // "trim-whitespace". The title itself moves to the description.
    const Action known = read(R"({"name": "Trim whitespace"})");
    EXPECT_EQ(known.name, "trim");
    EXPECT_EQ(known.description, "Trim whitespace");

    // An unknown title goes through derivedKeyword, which drops the exclamation mark at the end.
    const Action unknown = read(R"({"name": "Make Title!"})");
    EXPECT_EQ(unknown.name, "make-title");
    EXPECT_EQ(unknown.description, "Make Title!");

    // More known titles, whose keywords do not follow from the rule: "Pretty print JSON" would
    // give "pretty-print-json". A description of null counts as none, so the older form still
    // applies.
    for (const auto& [title, keyword] : {std::pair{"Pretty print JSON", "json"},
                                         std::pair{"Strip URL tracking parameters", "remove-url-tracking"},
                                         std::pair{"Jira ticket to link", "jira-link"}}) {
        const std::string document = std::string(R"({"name": ")") + title + R"(", "description": null})";
        EXPECT_EQ(read(document).name, keyword);
    }

    // A description that is not text also marks the older form.
    const Action numbered = read(R"({"name": "Do Things", "description": 7})");
    EXPECT_EQ(numbered.name, "do-things");
    EXPECT_EQ(numbered.description, "Do Things");
}

TEST(Action, ReadsTheCurrentFormWithoutFillingInAKeyword)
{
    // A text description marks the current form, so the missing name stays empty instead of
    // becoming "action". Even an empty description is enough, as the next case shows.
    const Action onlyDescription = read(R"({"description": "Says hi"})");
    EXPECT_EQ(onlyDescription.name, "");
    EXPECT_EQ(onlyDescription.description, "Says hi");

    // A keyword read from a file stays as written, rules or not.
    const Action odd = read(R"({"name": "Odd Key!", "description": ""})");
    EXPECT_EQ(odd.name, "Odd Key!");
}

TEST(Action, FallsBackFieldByField)
{
    // Each bad value falls back alone, without any conversion: the text "false" and the number 0
    // are not booleans, the number 3 is not a text, and the enum names have the wrong case. The
    // good pattern is kept, the unknown key ignored. In the folder path the parts are trimmed and
    // empty ones dropped, leaving "Work/Reports".
    const Action action = read(R"({
        "id": "not-a-uuid", "name": "x", "description": "y", "kind": "Script",
        "replaceAll": "false", "scriptOutput": "HTML", "enabled": 0,
        "listPosition": 3, "pattern": "a+", "folder": "  Work / / Reports  ", "unknown": true})");
    EXPECT_FALSE(action.id.isNull());
    EXPECT_EQ(action.kind, ActionKind::substitute);
    EXPECT_TRUE(action.replaceAll);
    EXPECT_EQ(action.scriptOutput, ScriptOutput::text);
    EXPECT_TRUE(action.enabled);
    EXPECT_EQ(action.listPosition, "0");
    EXPECT_EQ(action.pattern, "a+");
    EXPECT_EQ(action.folder, "Work/Reports");

    EXPECT_EQ(read(R"({"kind": 3})").kind, ActionKind::substitute);
    // The output form is read whatever the kind is, so it is not lost on a kind other than script.
    EXPECT_EQ(read(R"({"kind": "markdownHTML", "scriptOutput": "rtf"})").scriptOutput, ScriptOutput::rtf);
    // A valid id is kept, and the case of its letters makes no difference.
    EXPECT_EQ(read(R"({"id": "0b6f6a66-1e4f-4d3b-9a53-5d2a1c8e7f90"})").id,
              QUuid(QStringLiteral("0B6F6A66-1E4F-4D3B-9A53-5D2A1C8E7F90")));
}

TEST(Action, RefusesOnlyAValueThatIsNotAnObject)
{
    EXPECT_THROW((void)read("[]"), JsonError);
    EXPECT_THROW((void)read(R"("trim")"), JsonError);
    EXPECT_THROW((void)read("null"), JsonError);
}

TEST(Action, WritesAllKeysInOrderAndReadsBack)
{
    // Many fields are moved off their defaults, so that one lost in writing or reading shows in
    // the comparison.
    Action action;
    action.name = "wrap";
    action.description = "Wrap it";
    action.folder = "Work/Text";
    action.help = "Some *help*";
    action.enabled = false;
    action.isBuiltIn = true;
    action.kind = ActionKind::script;
    action.script = "printf '%s' \"$1\"";
    action.scriptOutput = ScriptOutput::html;
    action.discardsOutput = true;
    action.allowsLivePreview = true;
    action.replaceAll = false;
    action.listDelimiter = "/";

    const json::Value value = action.toJson();
    const std::vector<std::string> keys = keysInOrder(value);
    // The order is part of the check. The built-in flag is set above but has no key here.
    const std::vector<std::string> expected{
        "id", "name", "description", "folder", "help", "enabled", "kind", "pattern",
        "replacement", "replaceAll", "script", "pipeline", "scriptOutput", "discardsOutput",
        "dateFormat", "dateZone", "dateOffset", "allowsLivePreview", "arithmeticOperator",
        "arithmeticOperand", "concatText", "listDelimiter", "listSeparator", "listPosition"};
    EXPECT_EQ(keys, expected);
    EXPECT_EQ(value.at("id").as_string(), json::writeUuid(action.id).toStdString());
    EXPECT_EQ(value.at("kind").as_string(), "script");
    EXPECT_EQ(value.at("scriptOutput").as_string(), "html");

    // With no key for it, the built-in flag comes back as false. It is set again by hand so that
    // the other fields can be compared in one go.
    Action back = Action::fromJson(json::parse(json::writeCompact(value)));
    EXPECT_FALSE(back.isBuiltIn);
    back.isBuiltIn = true;
    EXPECT_EQ(back, action);

    // An untidy folder comes back tidied; everything else as it was.
    action.isBuiltIn = false;
    // Split at the slashes, this gives "A", an empty part, "B" and another empty part, of which
    // "A/B" remains.
    action.folder = " A // B /";
    back = Action::fromJson(action.toJson());
    EXPECT_EQ(back.folder, "A/B");
    // The untidy path is put back so that the folder, already checked, does not fail the
    // comparison of the rest.
    back.folder = action.folder;
    EXPECT_EQ(back, action);
}

TEST(Action, LooksUpByExactKeywordInListOrder)
{
    // Has the keyword of a shipped action and stands before it in the list; the description tells
    // which of the two was found.
    Action mine;
    mine.name = "trim";
    mine.description = "mine";
    std::vector<Action> actions{mine};
    for (const Action& shipped : Action::standardLibrary())
        actions.push_back(shipped);

    const Action* found = Action::named(actions, u"trim");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->description, "mine");
    // The keyword is compared as it stands, with no trimming or change of case, and a miss gives a
    // null pointer.
    EXPECT_EQ(Action::named(actions, u"Trim"), nullptr);
    EXPECT_EQ(Action::named(actions, u"trim "), nullptr);
    EXPECT_EQ(Action::named(actions, u"no-such-action"), nullptr);
    ASSERT_NE(Action::named(actions, u"++"), nullptr);
    EXPECT_TRUE(Action::named(actions, u"++")->isBuiltIn);
}

TEST(Action, JoinsTheFieldsThatCanNameSecrets)
{
    // Four fields are joined with three line breaks, and these stay when the fields are empty.
    EXPECT_EQ(Action().secretBearingText(), "\n\n\n");
    Action action;
    action.pattern = "p";
    action.replacement = "r";
    action.script = "s";
    action.pipeline = "| x";
    // Set to show that the joined text leaves this field out.
    action.concatText = "$!token";
    EXPECT_EQ(action.secretBearingText(), "p\nr\ns\n| x");
}
