/*
 * Tests the choice of what goes into an export file and the bundle built from it. The fixture
 * fills state with awkward items: an action without keyword, two actions sharing one, secrets, and
 * triggers that run user, shipped or unknown actions. Each test builds a model from that state,
 * changes ticks through setSelected, and checks the selection, the bundle and summary made from
 * it, or the rows shown. Ticks are linked: a trigger and the user actions it runs affect each
 * other.
 */
#include "items/ItemExportModel.h"
#include "items/ShareFixture.h"

using namespace qb;

namespace {

class ItemExportModelTest : public qbtest::ShareTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first, so the items below are added on top of what it prepares.
        ShareTest::SetUp();
        addUserActions({action("zz-tidy", "A/B"), action("wash"), action(""), action("zz-tidy")});
        state->setTriggers({trigger("Clean", {"zz-tidy", "wash"}), trigger("Shipped", {shippedKeyword()}),
                            trigger("Ghost", {"nowhere"})});
        addVariable("!", "bang");
        addVariable("city", "Oslo");
        state->variableEdits().setList("names", ListValue{{"a", "b"}});
        std::vector<Entry> variables = state->variables();
        // These two names start with "!" and go on, which makes them secrets. The variable "!"
        // added above is just that one character and counts as an ordinary one.
        variables.push_back(Entry{.name = "!pin"});
        variables.push_back(Entry{.name = "!key"});
        state->setVariables(variables);
        state->setAbbreviations({abbreviation(";a")});
    }
};

TEST_F(ItemExportModelTest, StartsWithEverythingExportableTicked)
{
    ItemExportModel model(*state);
    EXPECT_EQ(model.actions().size(), 4u) << "shipped actions are never listed";
    ItemRefs expected;
    // Expects each ref but the action without keyword and the secrets, using the same length test
    // that lets "!" through.
    for (const ItemRef& ref : model.refs()) {
        if (!(ref == ItemRef::action("") || (ref.text.startsWith(u"!") && ref.text.size() > 1)))
            expected.insert(ref);
    }
    EXPECT_EQ(model.selection(), expected);
    EXPECT_TRUE(model.selection().contains(ItemRef::variable("!")));
    EXPECT_EQ(model.problem(ItemRef::action("")), "No keyword");
    EXPECT_EQ(model.problem(ItemRef::variable("!pin")), "Kept encrypted on this computer — not exported");
    // Asking for a tick on an item with a problem has no effect.
    model.setSelected(true, ItemRef::variable("!pin"));
    EXPECT_FALSE(model.selection().contains(ItemRef::variable("!pin")));
}

TEST_F(ItemExportModelTest, TriggersTravelWithTheUserActionsTheyRun)
{
    ItemExportModel model(*state);
    const ItemRef clean = ItemRef::trigger(state->triggers()[0].id);
    const ItemRef shipped = ItemRef::trigger(state->triggers()[1].id);
    const ItemRef ghost = ItemRef::trigger(state->triggers()[2].id);

    // Clean runs both zz-tidy and wash, so losing either one unticks it. Shipped and Ghost depend
    // on no user action and stay.
    model.setSelected(false, ItemRef::action("wash"));
    EXPECT_FALSE(model.selection().contains(clean));
    EXPECT_TRUE(model.selection().contains(shipped));
    EXPECT_TRUE(model.selection().contains(ghost)) << "a keyword no user action has strands nothing";

    model.setSelected(false, ItemRef::action("zz-tidy"));
    // Both actions are unticked by now; ticking the trigger has to bring back the two it runs.
    model.setSelected(true, clean);
    EXPECT_TRUE(model.selection().contains(ItemRef::action("zz-tidy")));
    EXPECT_TRUE(model.selection().contains(ItemRef::action("wash")));
    model.setSelected(false, clean);
    EXPECT_TRUE(model.selection().contains(ItemRef::action("wash"))) << "unticking a trigger changes nothing else";
}

TEST_F(ItemExportModelTest, BundleCarriesTheTickedItemsAndTheSummaryCountsThem)
{
    ItemExportModel model(*state);
    // Leaves Clean and Shipped, hence two triggers in the bundle.
    model.setSelected(false, ItemRef::trigger(state->triggers()[2].id));
    const ItemBundle bundle = model.bundle();
    ASSERT_EQ(bundle.actions.size(), 2u) << "only the first of two actions with one keyword";
    EXPECT_EQ(bundle.actions[0].id, state->actions()[0].id);
    EXPECT_EQ(bundle.triggers.size(), 2u);
    const std::vector<ItemBundle::Variable> variables{{"!", "bang"}, {"city", "Oslo"}, {"names", "a\nb", QStringList{"a", "b"}}};
    EXPECT_EQ(bundle.variables, variables);
    // Just the file name is taken from the path. The two secrets are counted from the state, as
    // the bundle does not hold them.
    EXPECT_EQ(model.summary(bundle, "/tmp/x/f.json"),
              "Exported 2 actions, 2 triggers, 3 variables and 1 abbreviation to \u2068f.json\u2069. 2 secrets were left out.");

    ItemBundle one;
    one.actions.resize(1);
    std::vector<Entry> variables2 = state->variables();
    // Removes one of the two secrets to reach the singular wording. Categories with no items drop
    // out of the sentence.
    variables2.pop_back();
    state->setVariables(variables2);
    EXPECT_EQ(ItemExportModel(*state).summary(one, "g.json"), "Exported 1 action to \u2068g.json\u2069. One secret was left out.");
}

TEST_F(ItemExportModelTest, RowsAndSuggestedName)
{
    ItemExportModel model(*state);
    const auto sections = model.sections();
    ASSERT_EQ(sections.size(), 4u);
    EXPECT_EQ(sections[1].rows[0].detail, "zz-tidy → wash");
    // A list is titled with "@" and a single value with "$".
    EXPECT_EQ(sections[2].rows[2].title, "@\u2068names\u2069");
    EXPECT_EQ(sections[2].rows[1].title, "$\u2068city\u2069");
    const ItemChecklist::Row& secret = sections[2].rows[3];
    EXPECT_TRUE(secret.detail.isEmpty());
    EXPECT_FALSE(secret.isSelectable);
    EXPECT_TRUE(sections[1].footnote && sections[2].footnote && sections[0].footnote);
    EXPECT_EQ(ItemExportModel::suggestedFilename(QDate(2026, 3, 9)), "Quillbarrow Items 2026-03-09.json");

    EXPECT_EQ(abbreviationDetail(abbreviation(";t", "one\ntwo")), "one⏎ two");
    EXPECT_EQ(abbreviationDetail(abbreviation(";e", "")), "nothing yet");
    // The text is whitespace only, yet it counts as empty for a pipeline.
    Abbreviation pipeline = abbreviation(";p", " \n ");
    pipeline.kind = AbbreviationKind::pipeline;
    EXPECT_EQ(abbreviationDetail(pipeline), "no pipeline yet");
}

} // namespace
