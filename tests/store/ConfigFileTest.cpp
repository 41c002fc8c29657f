/*
 * Checks how the configuration is read back from damaged, partial or old bytes, how it is written,
 * and how the user's actions are joined with the shipped ones. Recovery yields usable values
 * together with phrases for what was lost, and damageSummary turns those phrases into one sentence
 * for the user. A marker key in the file tells whether list positions already count from zero,
 * which decides if recovery migrates them. Writing sets that marker, so a round trip leaves
 * positions alone. Composing puts the user's actions before the shipped ones, and userActions and
 * disabledStandardActions take the joined list apart again.
 */
#include "store/ConfigFile.h"

#include "util/Json.h"

#include <gtest/gtest.h>

using namespace qb;

namespace {

// Passes the length along, so the JSON need not end in a null character.
ConfigFile::Recovered recover(std::string_view json)
{
    return ConfigFile::recover(QByteArray(json.data(), qsizetype(json.size())));
}

QStringList names(const std::vector<Trigger>& triggers)
{
    QStringList out;
    for (const Trigger& trigger : triggers)
        out.append(trigger.name);
    return out;
}

// The names of the sample triggers in their order, which recovery is expected to supply when no
// trigger list can be read.
const QStringList sampleNames{QStringLiteral("JSON copied"), QStringLiteral("Jira ticket copied"),
                              QStringLiteral("Remove Tracking Parameters From URL")};

Action listAction(ActionKind kind, const QString& position)
{
    Action action;
    action.kind = kind;
    action.listPosition = position;
    return action;
}

} // namespace

TEST(ConfigFileRecover, AFileThatIsNoJsonObjectGivesDefaultsSamplesAndTheWholeFileAsDamaged)
{
    // In turn: no bytes, bytes that are not JSON, two valid JSON values that are not objects, and
    // an object cut off after a key. They must give the same result, so the reader may not stop at
    // a successful parse but has to check for an object.
    for (const QByteArray& bytes : {QByteArray(), QByteArray("\x93\x01\xfe garbage"), QByteArray("[1, 2]"),
                                    QByteArray("\"text\""), QByteArray("{\"settings\": ")}) {
        SCOPED_TRACE(bytes.toStdString());
        const ConfigFile::Recovered r = ConfigFile::recover(bytes);
        EXPECT_EQ(r.damaged, QStringList{QStringLiteral("config.json itself")});
        EXPECT_EQ(names(r.triggers), sampleNames);
        // The user's retention went with the rest: the defaults are no choice of theirs.
        Settings expected;
        // Set by hand because the whole settings value is compared, and recovery must leave this
        // flag false whatever the defaults say.
        expected.hasReviewedRetention = false;
        EXPECT_EQ(r.settings, expected);
        EXPECT_TRUE(r.retentionUnread);
        // Onboarding counts as finished even though no setting could be read, so losing the file
        // does not send the user through it again.
        EXPECT_TRUE(r.settings.hasFinishedOnboarding);
        EXPECT_TRUE(r.actions.empty());
        // Passing retentionUnread adds the second sentence, which tells the user that removal by
        // age is on hold until they choose.
        EXPECT_EQ(ConfigFile::damageSummary(r.damaged, r.retentionUnread),
                  QStringLiteral("Could not read config.json itself. Nothing will be removed from the history for its "
                                 "age until you choose how long to keep it in Preferences → General."));
    }
}

// A key that is absent is not damage, so nothing is reported. The samples still stand in for the
// triggers, and retention stays unreviewed because no choice was stored.
TEST(ConfigFileRecover, TheEmptyObjectIsNoDamageButLeavesRetentionUnreviewed)
{
    const ConfigFile::Recovered r = recover("{}");
    EXPECT_TRUE(r.damaged.isEmpty());
    EXPECT_EQ(names(r.triggers), sampleNames);
    EXPECT_FALSE(r.settings.hasReviewedRetention);
    EXPECT_TRUE(r.settings.hasFinishedOnboarding);
}

// A stored retention that reads counts as the user's choice even without the flag. An absent one
// is unreviewed without being damage, while one of the wrong type or with an unknown word is
// unreviewed and reported. A flag that does not read, such as "yes", is reported as retention
// damage too, even beside a valid retention.
TEST(ConfigFileRecover, RetentionCountsAsReviewedOnlyWhenTheSettingsStoreOneThatReads)
{
    struct Case {
        std::string_view json;
        QStringList damaged;
        bool reviewed;
    };
    const QString settings = QStringLiteral("the settings"), retention = QStringLiteral("the retention settings");
    for (const Case& c : {
             // Settings that are no object lose everything, so the wider phrase is reported alone,
             // without a second one for the retention inside them.
             Case{R"({"settings": "dark"})", {settings}, false},
             Case{R"({"settings": {"showMenuBarIcon": false}})", {}, false},
             Case{R"({"settings": {"retention": {"text": "week", "images": "day", "files": "forever"}}})", {}, true},
             // A kind left out takes its default, as a lenient record does.
             Case{R"({"settings": {"retention": {"text": "forever"}, "hasReviewedRetention": true}})", {}, true},
             // Stored, but not as anything the user could have chosen.
             Case{R"({"settings": {"retention": "forever", "hasReviewedRetention": true}})", {retention}, false},
             Case{R"({"settings": {"retention": null, "hasReviewedRetention": true}})", {retention}, false},
             Case{R"({"settings": {"retention": {"text": "forever", "image": "fortnight"}}})", {retention}, false},
             Case{R"({"settings": {"retention": {"text": 7}}})", {retention}, false},
             Case{R"({"settings": {"retention": {"text": "forever"}, "hasReviewedRetention": "yes"}})", {retention},
                  false},
         }) {
        SCOPED_TRACE(std::string(c.json));
        const ConfigFile::Recovered r = recover(c.json);
        EXPECT_EQ(r.damaged, c.damaged);
        EXPECT_EQ(r.settings.hasReviewedRetention, c.reviewed);
        // Both phrases in this table cover the retention, so here any damage means that it was
        // unread.
        EXPECT_EQ(r.retentionUnread, !c.damaged.isEmpty());
    }
    EXPECT_FALSE(recover(R"({"settings": {"showMenuBarIcon": false}})").settings.showMenuBarIcon);
    // What else the settings hold is read as ever beside a lost retention.
    EXPECT_FALSE(recover(R"({"settings": {"retention": 3, "showMenuBarIcon": false}})").settings.showMenuBarIcon);
    EXPECT_EQ(ConfigFile::damageSummary({retention}, true),
              QStringLiteral("Could not read the retention settings. Nothing will be removed from the history for "
                             "its age until you choose how long to keep it in Preferences → General."));
}

TEST(ConfigFileRecover, ADamagedElementCostsOnlyItself)
{
    // The 7 is dropped and its neighbours close up in order, so the summary gives a count and no
    // position. The marker keeps the migration of list positions out of this test.
    const ConfigFile::Recovered r =
        recover(R"({"actions": [{"name": "one"}, 7, {"name": "three"}], "listPositionsAreZeroBased": true})");
    ASSERT_EQ(r.actions.size(), 2u);
    EXPECT_EQ(r.actions[0].name, QStringLiteral("one"));
    EXPECT_EQ(r.actions[1].name, QStringLiteral("three"));
    EXPECT_EQ(ConfigFile::damageSummary(r.damaged), QStringLiteral("Could not read 1 of the actions."));
}

// Three cases to keep apart: a list of the wrong type gives the samples and a report, a missing
// one gives the samples silently, and an empty one is a valid choice that stays empty.
TEST(ConfigFileRecover, TriggersFallBackToTheSamplesAndAreReportedOnlyWhenPresent)
{
    const ConfigFile::Recovered wrongType = recover(R"({"triggers": {}})");
    EXPECT_EQ(names(wrongType.triggers), sampleNames);
    EXPECT_EQ(wrongType.damaged, QStringList{QStringLiteral("the triggers")});

    const ConfigFile::Recovered absent = recover(R"({"settings": {"retention": {}}})");
    EXPECT_EQ(names(absent.triggers), sampleNames);
    EXPECT_TRUE(absent.damaged.isEmpty());

    const ConfigFile::Recovered none = recover(R"({"triggers": []})");
    EXPECT_TRUE(none.triggers.empty());
}

TEST(ConfigFileRecover, FolderListsAreTidiedAndOnlyTriggerFoldersLoseRepeats)
{
    // Tidying turns "A/ B" into "A/B" and drops the empty name, and entries that are not strings
    // go without a report. Repeats must be sought after tidying: the two spellings are equal only
    // then, so the trigger folders end with one entry and the action folders keep two.
    const ConfigFile::Recovered r =
        recover(R"({"actionFolders": ["A/ B", "", "A/B", 4], "triggerFolders": ["A/ B", "", "A/B", null]})");
    EXPECT_EQ(r.actionFolders, (QStringList{QStringLiteral("A/B"), QStringLiteral("A/B")}));
    EXPECT_EQ(r.triggerFolders, QStringList{QStringLiteral("A/B")});
    EXPECT_TRUE(r.damaged.isEmpty());
}

// Damage here is passed over quietly: entries that are not strings are skipped, and a value that
// is no list at all gives an empty one.
TEST(ConfigFileRecover, SwitchedOffNamesKeepOnlyStrings)
{
    const ConfigFile::Recovered r = recover(R"({"disabledStandardActions": ["upper", 3, null]})");
    EXPECT_EQ(r.disabledStandardActions, QStringList{QStringLiteral("upper")});
    EXPECT_TRUE(r.damaged.isEmpty());
    EXPECT_TRUE(recover(R"({"disabledStandardActions": "upper"})").disabledStandardActions.isEmpty());
}

TEST(ConfigFileRecover, DamagePhrasesComeInFileOrderAsOneSentence)
{
    // The second variable is lost because its versions are a number, which costs that one record
    // and not the list. With the settings and the themes this makes three phrases, joined by a
    // comma and a final "and". The keys left out, such as the actions, add none.
    const ConfigFile::Recovered r = recover(R"({
        "settings": [],
        "variables": [{"name": "ok", "versions": [{"value": "1"}]},
                      {"name": "bad", "versions": 5}],
        "themes": "none",
        "abbreviations": [{"trigger": ";a", "expansion": "b"}]
    })");
    EXPECT_EQ(ConfigFile::damageSummary(r.damaged),
              QStringLiteral("Could not read the settings, 1 of the variables and the themes."));
    ASSERT_EQ(r.variables.size(), 1u);
    EXPECT_EQ(r.variables[0].name, QStringLiteral("ok"));
    EXPECT_EQ(r.abbreviations.size(), 1u);
}

TEST(ConfigFileRecover, ListPositionsOfAnOldFileCountFromZero)
{
    // Without the marker key the position counts from one, so the stored "2" means the second item
    // and becomes "1".
    const QByteArray old = R"({"actions": [{"name": "second", "kind": "listItem", "listPosition": "2"}]})";
    const ConfigFile::Recovered r = ConfigFile::recover(old);
    ASSERT_EQ(r.actions.size(), 1u);
    EXPECT_EQ(r.actions[0].listPosition, QStringLiteral("1"));

    // Its presence, even as false, says the positions already count from 0.
    const ConfigFile::Recovered marked = recover(
        R"({"actions": [{"kind": "listItem", "listPosition": "2"}], "listPositionsAreZeroBased": false})");
    EXPECT_EQ(marked.actions[0].listPosition, QStringLiteral("2"));
}

// A position moves down by one when it is a whole number of at least 1 on an action of a list
// kind. Spaces, tabs and no-break spaces around it are allowed, as is a plus sign, but a line
// break is not. Text that does not move comes back exactly as it was, so " 0 " keeps its spaces.
// The largest signed 64-bit number still moves; one more does not fit and stays.
TEST(ConfigFileMigrate, OnlyWholeNumbersFromOneMove)
{
    struct Case {
        ActionKind kind;
        QString before;
        QString after;
    };
    const std::vector<Case> cases{
        {ActionKind::listItem, QStringLiteral("1"), QStringLiteral("0")},
        {ActionKind::listFrom, QStringLiteral("3"), QStringLiteral("2")},
        {ActionKind::listItem, QStringLiteral(" 2\u00A0"), QStringLiteral("1")},
        {ActionKind::listItem, QStringLiteral("\t+4"), QStringLiteral("3")},
        {ActionKind::listItem, QStringLiteral("-1"), QStringLiteral("-1")},
        {ActionKind::listItem, QStringLiteral("0"), QStringLiteral("0")},
        {ActionKind::listItem, QStringLiteral(" 0 "), QStringLiteral(" 0 ")},
        {ActionKind::listItem, QString(), QString()},
        {ActionKind::listItem, QStringLiteral("two"), QStringLiteral("two")},
        {ActionKind::listItem, QStringLiteral("2\n"), QStringLiteral("2\n")},
        {ActionKind::listItem, QStringLiteral("1.5"), QStringLiteral("1.5")},
        {ActionKind::listItem, QStringLiteral("+"), QStringLiteral("+")},
        {ActionKind::listItem, QStringLiteral("9223372036854775807"), QStringLiteral("9223372036854775806")},
        {ActionKind::listItem, QStringLiteral("9223372036854775808"), QStringLiteral("9223372036854775808")},
        {ActionKind::substitute, QStringLiteral("2"), QStringLiteral("2")},
    };
    std::vector<Action> actions;
    for (const Case& c : cases)
        actions.push_back(listAction(c.kind, c.before));
    // The actions are migrated in one call, and the loop below relies on the result keeping their
    // order and number.
    const std::vector<Action> moved = ConfigFile::migrateListPositions(actions);
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(moved[i].listPosition, cases[i].after) << cases[i].before.toStdString();
}

TEST(ConfigFileWrite, TheDocumentHasTheTenKeysSortedAndReadsBack)
{
    ConfigFile::Config config;
    config.settings.showMenuBarIcon = false;
    Action mine;
    mine.name = QStringLiteral("mine");
    mine.kind = ActionKind::listItem;
    // Chosen to expose a second migration: if reading back took this file for an old one, "1"
    // would turn into "0".
    mine.listPosition = QStringLiteral("1");
    config.actions = {mine};
    config.actionFolders = {QStringLiteral("Work")};
    config.disabledStandardActions = {QStringLiteral("upper")};
    config.triggers = Trigger::samples();
    config.triggerFolders = {QStringLiteral("Mail")};

    const QByteArray bytes = config.encoded();
    const json::Value parsed = json::parse(bytes);
    std::vector<std::string> keys;
    // Collected in the order the parsed object gives them, so the comparison covers the sequence
    // as well as the names.
    for (const auto& member : parsed.as_object())
        keys.emplace_back(member.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"abbreviations", "actionFolders", "actions",
                                              "disabledStandardActions", "listPositionsAreZeroBased",
                                              "settings", "themes", "triggerFolders", "triggers", "variables"}));
    EXPECT_TRUE(parsed.as_object().at("listPositionsAreZeroBased").as_bool());
    // Pins the layout: two spaces of indent, and an empty list that is written out instead of left
    // away.
    EXPECT_TRUE(bytes.contains("\n  \"abbreviations\": []"));

    const ConfigFile::Recovered r = ConfigFile::recover(bytes);
    EXPECT_TRUE(r.damaged.isEmpty());
    EXPECT_EQ(r.settings, config.settings);
    EXPECT_EQ(r.actions, config.actions); // the position is not moved a second time
    EXPECT_EQ(r.triggers, config.triggers);
    EXPECT_EQ(r.actionFolders, config.actionFolders);
    EXPECT_EQ(r.triggerFolders, config.triggerFolders);
    EXPECT_EQ(r.disabledStandardActions, config.disabledStandardActions);
}

// An action is dropped when it does what a shipped one does, whether a current or a superseded
// one. Title and folder do not count in that comparison, but the pattern does. Of the four passed
// in, the renamed copy and the superseded one vanish, which leaves two in front of the library.
TEST(ConfigFileCompose, UserActionsThatRepeatAShippedOneVanish)
{
    const std::vector<Action> library = Action::standardLibrary();
    Action repeat = *Action::named(library, u"trim");
    repeat.description = QStringLiteral("My own title");
    repeat.folder = QStringLiteral("Mine");
    Action different = repeat;
    different.pattern = QStringLiteral("x");
    Action older = Action::superseded().front();
    Action fresh;
    fresh.name = QStringLiteral("fresh");
    // Composing has to clear this, or the action would be mistaken for a shipped one and be
    // missing from userActions.
    fresh.isBuiltIn = true; // a stored record never says it is shipped

    const std::vector<Action> all = ConfigFile::compose({repeat, different, older, fresh}, {});
    ASSERT_EQ(all.size(), library.size() + 2);
    // The user's actions come first in the order given, so index 0 is the changed copy, 1 is the
    // fresh one and 2 is where the library starts.
    EXPECT_EQ(all[0].pattern, QStringLiteral("x"));
    EXPECT_FALSE(all[0].isBuiltIn);
    EXPECT_EQ(all[1].name, QStringLiteral("fresh"));
    EXPECT_FALSE(all[1].isBuiltIn);
    EXPECT_TRUE(all[2].isBuiltIn);
    EXPECT_EQ(ConfigFile::userActions(all).size(), 2u);
}

TEST(ConfigFileCompose, SwitchedOffShippedActionsComeBackOffAndUnknownNamesAreForgotten)
{
    const std::vector<Action> all =
        ConfigFile::compose({}, {QStringLiteral("upper"), QStringLiteral("no-such-action")});
    EXPECT_FALSE(Action::named(all, u"upper")->enabled);
    EXPECT_TRUE(Action::named(all, u"lower")->enabled);
    // The names are worked out from the composed actions, so one that matches no shipped action
    // has nowhere to be kept and drops out on the way.
    EXPECT_EQ(ConfigFile::disabledStandardActions(all), QStringList{QStringLiteral("upper")});
    EXPECT_TRUE(ConfigFile::userActions(all).empty());
}
