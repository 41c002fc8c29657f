/*
 * Pins what a trigger looks like when it is built in memory, read from JSON, written out, relinked
 * to actions and supplied as a sample. Most cases hand a JSON literal to read and compare the
 * fields that come out. A missing or wrong field falls back on its own, while a document of the
 * wrong type throws. Missing keys do not always give the in-memory default: stopsEvaluation is
 * false on a new trigger but true when absent from JSON. The sample checks look names up in
 * Action::standardLibrary, so samples and library have to change together.
 */
#include "models/Trigger.h"

#include "JsonKeys.h"

#include <gtest/gtest.h>

using namespace qb;

namespace {

Trigger read(std::string_view json) { return Trigger::fromJson(json::parse(json)); }

} // namespace

TEST(Trigger, NewTriggerDoesNotStopTheWalk)
{
    const Trigger trigger;
    EXPECT_EQ(trigger.name, "New Trigger");
    EXPECT_TRUE(trigger.enabled);
    EXPECT_EQ(trigger.matchMode, MatchMode::all);
    EXPECT_TRUE(trigger.conditions.empty());
    EXPECT_TRUE(trigger.actionNames.isEmpty());
    EXPECT_FALSE(trigger.stopsEvaluation);
    EXPECT_EQ(TriggerCondition().kind, ConditionKind::regexMatch);
}

TEST(Trigger, ReadsAnEmptyObjectAsAStoppingTrigger)
{
    const Trigger trigger = read("{}");
    // The object has no id, so reading has to supply one instead of leaving it null.
    EXPECT_FALSE(trigger.id.isNull());
    EXPECT_EQ(trigger.name, "New Trigger");
    EXPECT_TRUE(trigger.enabled);
    EXPECT_EQ(trigger.folder, "");
    EXPECT_EQ(trigger.matchMode, MatchMode::all);
    EXPECT_TRUE(trigger.conditions.empty());
    EXPECT_TRUE(trigger.actionNames.isEmpty());
    // Files from before the key existed meant every firing trigger to end the walk.
    EXPECT_TRUE(trigger.stopsEvaluation);
    // Nothing but a real JSON false turns the stop off. Null and the string "no" are treated like
    // a missing key and give true.
    EXPECT_TRUE(read(R"({"stopsEvaluation": null})").stopsEvaluation);
    EXPECT_TRUE(read(R"({"stopsEvaluation": "no"})").stopsEvaluation);
    EXPECT_FALSE(read(R"({"stopsEvaluation": false})").stopsEvaluation);
}

TEST(Trigger, FallsBackFieldByField)
{
    // The fields go wrong independently: the number 4 is no name, "ANY" fails because the match is
    // case-sensitive, and the unknown kind "shell" becomes regexMatch while its source survives.
    // The folder is trimmed part by part and loses its empty last part, so " Work / Copies/"
    // becomes "Work/Copies". Repeated action names are kept.
    const Trigger trigger = read(R"({"name": 4, "enabled": false, "matchMode": "ANY",
        "folder": " Work / Copies/", "conditions": [{"kind": "shell", "source": "x"}],
        "actionNames": ["trim", "trim"]})");
    EXPECT_EQ(trigger.name, "New Trigger");
    EXPECT_FALSE(trigger.enabled);
    EXPECT_EQ(trigger.matchMode, MatchMode::all);
    EXPECT_EQ(trigger.folder, "Work/Copies");
    ASSERT_EQ(trigger.conditions.size(), 1u);
    EXPECT_EQ(trigger.conditions[0].kind, ConditionKind::regexMatch);
    EXPECT_EQ(trigger.conditions[0].source, "x");
    EXPECT_EQ(trigger.actionNames, (QStringList{"trim", "trim"}));
    EXPECT_EQ(read(R"({"matchMode": "any"})").matchMode, MatchMode::any);
}

TEST(Trigger, ReadsListsWholeOrNotAtAll)
{
    // One element of the wrong type empties the whole list: the 5 discards the good condition
    // before it, and the 3 discards "trim". An unknown kind inside an object is milder and leaves
    // the condition in place.
    const Trigger trigger = read(R"({"conditions": [{"source": "a"}, 5], "actionNames": ["trim", 3]})");
    EXPECT_TRUE(trigger.conditions.empty());
    EXPECT_TRUE(trigger.actionNames.isEmpty());
    EXPECT_TRUE(read(R"({"conditions": {"source": "a"}})").conditions.empty());

    // A condition needs no kind or id of its own; both are filled in.
    const Trigger onlySource = read(R"({"conditions": [{"source": "^a"}]})");
    ASSERT_EQ(onlySource.conditions.size(), 1u);
    EXPECT_EQ(onlySource.conditions[0].kind, ConditionKind::regexMatch);
    EXPECT_FALSE(onlySource.conditions[0].id.isNull());
}

TEST(Trigger, RefusesOnlyAValueThatIsNotAnObject)
{
    // An empty array is valid JSON, so parsing succeeds and the exception comes from fromJson.
    EXPECT_THROW((void)read("[]"), JsonError);
    EXPECT_THROW((void)TriggerCondition::fromJson(json::parse(std::string_view("\"x\""))), JsonError);
}

TEST(Trigger, WritesAllKeysAndReadsBackEqual)
{
    // The fields get values that differ from what reading falls back to, so a key dropped by
    // toJson would come back changed and break the final comparison.
    Trigger trigger;
    trigger.name = "Links";
    trigger.enabled = false;
    trigger.folder = "Web/Links";
    trigger.matchMode = MatchMode::any;
    TriggerCondition regex;
    regex.kind = ConditionKind::regexNotMatch;
    regex.source = "^https?://";
    TriggerCondition script;
    script.kind = ConditionKind::script;
    script.source = "test -n \"$1\"";
    trigger.conditions = {regex, script};
    trigger.actionNames = {"trim", "https"};
    // False is the telling value here: if the key were not written, reading would give true.
    trigger.stopsEvaluation = false;

    const json::Value value = trigger.toJson();
    // The comparison includes the order of the keys, so moving one in toJson fails here as well as
    // losing one.
    const std::vector<std::string> keys = keysInOrder(value);
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "name", "enabled", "folder", "matchMode", "conditions",
                                              "actionNames", "stopsEvaluation"}));
    EXPECT_EQ(value.at("matchMode").as_string(), "any");
    EXPECT_EQ(value.at("conditions").as_array()[1].at("kind").as_string(), "script");

    // Going through text, not just the value, also covers the escaping of the quotes in the script
    // source.
    const Trigger back = Trigger::fromJson(json::parse(json::writeCompact(value)));
    EXPECT_EQ(back, trigger);
    EXPECT_EQ(back.conditions[0].id, regex.id);
}

TEST(Trigger, RelinksTitlesToKeywords)
{
    Action mine;
    mine.name = "my-trim";
    mine.description = "Trim whitespace";
    // An action with an empty title is the trap for the "" entry below, which must stay empty and
    // not become "untitled".
    Action untitled;
    untitled.name = "untitled";
    untitled.description = "";
    std::vector<Action> actions{untitled};
    for (const Action& shipped : Action::standardLibrary())
        actions.push_back(shipped);

    Trigger trigger;
    // Titles turn into names ("Pretty print JSON" becomes "json"), a name already in place stays,
    // and unknown or empty entries pass through. The first two both end as "trim" and are not
    // merged.
    trigger.actionNames = {"Trim whitespace", "trim", "Nothing like it", "", "Pretty print JSON"};
    Trigger empty;
    std::vector<Trigger> triggers{trigger, empty};
    Trigger::relinkActionNames(triggers, actions);
    EXPECT_EQ(triggers[0].actionNames, (QStringList{"trim", "trim", "Nothing like it", "", "json"}));
    EXPECT_TRUE(triggers[1].actionNames.isEmpty());

    // A title shared by a user action and a shipped one links to the user's, which comes first.
    actions.insert(actions.begin(), mine);
    // Starts again from the original trigger, because relinking changed the copies in triggers in
    // place and their titles are gone.
    std::vector<Trigger> again{trigger};
    Trigger::relinkActionNames(again, actions);
    EXPECT_EQ(again[0].actionNames.front(), "my-trim");
}

TEST(Trigger, ThreeSamples)
{
    const std::vector<Trigger> samples = Trigger::samples();
    ASSERT_EQ(samples.size(), 3u);
    EXPECT_EQ(samples[0].name, "JSON copied");
    EXPECT_EQ(samples[1].name, "Jira ticket copied");
    EXPECT_EQ(samples[2].name, "Remove Tracking Parameters From URL");
    EXPECT_EQ((std::vector<bool>{samples[0].enabled, samples[1].enabled, samples[2].enabled}),
              (std::vector<bool>{true, false, false}));
    EXPECT_EQ(samples[0].actionNames, QStringList{"json"});
    EXPECT_EQ(samples[1].actionNames, QStringList{"jira-link"});
    EXPECT_EQ(samples[2].actionNames, (QStringList{"trim", "remove-url-tracking"}));

    ASSERT_EQ(samples[0].conditions.size(), 2u);
    EXPECT_EQ(samples[0].conditions[0].kind, ConditionKind::regexMatch);
    EXPECT_EQ(samples[0].conditions[0].source, R"(^\s*[\[{])");
    EXPECT_EQ(samples[0].conditions[1].kind, ConditionKind::script);
    // Length and ending stand in for the full script text, so an edit that changes the length has
    // to update the number here.
    const QString parses = samples[0].conditions[1].source;
    EXPECT_EQ(parses.size(), 67);
    EXPECT_TRUE(parses.endsWith(R"( "$1")"));
    // The number of conditions was asserted for the first sample alone, so at() is used here: it
    // throws on an empty list where [] would read out of bounds.
    EXPECT_EQ(samples[1].conditions.at(0).source, R"(^[A-Z]+-\d+$)");
    EXPECT_EQ(samples[2].conditions.at(0).source, "^https?://");

    const std::vector<Action> library = Action::standardLibrary();
    for (const Trigger& sample : samples) {
        EXPECT_TRUE(sample.folder.isEmpty());
        EXPECT_EQ(sample.matchMode, MatchMode::all);
        EXPECT_FALSE(sample.stopsEvaluation);
        for (const QString& name : sample.actionNames)
            EXPECT_NE(Action::named(library, name), nullptr) << name.toStdString();
    }
    // A second call must hand out new ids, for triggers and conditions alike, so that two sets of
    // samples can be told apart.
    EXPECT_NE(Trigger::samples()[0].id, samples[0].id);
    EXPECT_NE(Trigger::samples()[0].conditions[0].id, samples[0].conditions[0].id);
}
