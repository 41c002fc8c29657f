/*
 * Tests bringing a file's items into the app: which can be ticked, which clash with what is there,
 * and what apply then does. A test fills bundle and state, builds a model from both, adjusts ticks
 * or the replace setting, and checks the selection or the state after apply. Two rules link ticks:
 * ticking a trigger also ticks the file's actions it needs unless the app has them, and unticking
 * such an action unticks its triggers. Several tests hold two routes to the same selection against
 * each other, so bulk and single ticking cannot drift apart.
 */
#include "items/ItemImportModel.h"
#include "items/ShareFixture.h"
#include "models/NameLength.h"
#include "store/ConfigFile.h"

using namespace qb;

namespace {

class ItemImportModelTest : public qbtest::ShareTest {
protected:
    ItemBundle bundle;

    // Builds a new model on each call from bundle and state, so fill both before calling it. Tests
    // that need an untouched starting selection call it again.
    std::unique_ptr<ItemImportModel> model() { return std::make_unique<ItemImportModel>(bundle, "f.json", *state); }
    // Lists keywords in stored order with shipped actions left out, so a test can check which user
    // actions exist and where each one landed.
    std::vector<QString> userKeywords() const
    {
        std::vector<QString> out;
        for (const Action& a : ConfigFile::userActions(state->actions()))
            out.push_back(a.name);
        return out;
    }
};

TEST_F(ItemImportModelTest, ProblemsAndStartingTicks)
{
    // At the limit a name is taken; past it, refused with the limit and its own length.
    const QString longest(256, u'n');
    // One character past the limit: 257 against 256. Each kind of item gets both lengths, which
    // pins the limit from either side.
    const QString tooLong = longest + u'n';
    bundle.actions = {action(""), action(shippedKeyword()), action(longest), action(tooLong)};
    bundle.variables = {{"", "x"}, {"123", "x"}, {"!k", "x"}, {"!", "x"}, {"٣", "x"}, {longest, "x"}, {tooLong, "x"}};
    bundle.abbreviations = {abbreviation(""), abbreviation(longest), abbreviation(tooLong)};
    // Kept as named objects because a trigger's ref is made from its id, which the cases below
    // need.
    const Trigger namedLongest = trigger(longest, {});
    const Trigger namedTooLong = trigger(tooLong, {});
    bundle.triggers = {namedLongest, namedTooLong};
    auto m = model();
    // An empty problem means the item can be ticked. Digits in a variable name clash with
    // clipboard names even when they are not ASCII, as with "٣", while a lone "!" is an ordinary
    // name.
    struct Case {
        ItemRef ref;
        std::optional<QString> problem;
    };
    const Case cases[] = {
        {ItemRef::action(""), "No keyword — nothing could invoke it"},
        {ItemRef::action(shippedKeyword()), std::nullopt},
        {ItemRef::action(longest), std::nullopt},
        {ItemRef::action(tooLong), "A keyword can be at most 256 characters long — this one has 257."},
        {ItemRef::variable(""), "No name"},
        {ItemRef::variable(longest), std::nullopt},
        {ItemRef::variable(tooLong), "A name can be at most 256 characters long — this one has 257."},
        {ItemRef::variable("123"), "$\u2068123\u2069 is how the search bar names the clipboard"},
        {ItemRef::variable("٣"), "$\u2068٣\u2069 is how the search bar names the clipboard"},
        {ItemRef::variable("!k"), "A secret cannot be brought in from a file"},
        {ItemRef::variable("!"), std::nullopt},
        {ItemRef::abbreviation(""), "Nothing to type"},
        {ItemRef::abbreviation(longest), std::nullopt},
        {ItemRef::abbreviation(tooLong), "A typed text can be at most 256 characters long — this one has 257."},
        {ItemRef::trigger(namedLongest.id), std::nullopt},
        {ItemRef::trigger(namedTooLong.id), "A name can be at most 256 characters long — this one has 257."},
    };
    // For each item the problem decides the starting tick, and asking for the tick afterwards
    // cannot override it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ref.key().toStdString());
        EXPECT_EQ(m->problem(c.ref), c.problem);
        EXPECT_EQ(m->selection().contains(c.ref), !c.problem);
        m->setSelected(true, c.ref);
        EXPECT_EQ(m->selection().contains(c.ref), !c.problem);
    }
    EXPECT_FALSE(m->isAlreadyHere(ItemRef::action(shippedKeyword()))) << "a shipped action is not the user's";
    m->setEverySelected(true);
    EXPECT_FALSE(m->selection().contains(ItemRef::trigger(namedTooLong.id))) << "\"All\" ticks what cannot come in";
    m->apply();
    const std::vector<Trigger> triggers = state->triggers();
    // Looks triggers up by name, because an imported one need not keep the id it had in the file.
    auto has = [&](const QString& name) {
        return std::any_of(triggers.cbegin(), triggers.cend(), [&](const Trigger& t) { return t.name == name; });
    };
    EXPECT_TRUE(has(longest));
    EXPECT_FALSE(has(tooLong));
}

TEST_F(ItemImportModelTest, AlreadyHereMatchesTriggersByNameAndCountsUntickedClashes)
{
    addUserActions({action("mine")});
    Trigger local = trigger("Local", {});
    state->setTriggers({local});
    addVariable("city", "Oslo");
    state->setAbbreviations({abbreviation(";a")});

    // Two near misses: one trigger shares only the name with the local one, the other only the id.
    // The name alone decides, so the second counts as new.
    Trigger sameName = trigger("Local", {});
    Trigger sameId = trigger("Other", {});
    sameId.id = local.id;
    bundle.actions = {action("mine"), action("new")};
    bundle.triggers = {sameName, sameId};
    bundle.variables = {{"city", "Bergen"}};
    bundle.abbreviations = {abbreviation(";a")};
    auto m = model();
    EXPECT_TRUE(m->isAlreadyHere(ItemRef::trigger(sameName.id)));
    EXPECT_FALSE(m->isAlreadyHere(ItemRef::trigger(sameId.id)));
    // One clash in each category: mine, the trigger called Local, city and ";a". The number
    // describes the file against the app and not the selection, so unticking city leaves it at
    // four.
    EXPECT_EQ(m->clashCount(), 4);
    m->setSelected(false, ItemRef::variable("city"));
    EXPECT_EQ(m->clashCount(), 4);

    const auto sections = m->sections();
    EXPECT_EQ(sections[0].rows[0].note, "Already here");
    EXPECT_TRUE(sections[0].rows[0].isSelectable);
    EXPECT_EQ(sections[0].rows[1].note, std::nullopt);
}

TEST_F(ItemImportModelTest, WhatTheWindowCallsAlreadyHereIsWhatTheImportLeavesAlone)
{
    // Two triggers of a file that share an id (one known here by its name, one new): each is
    // marked by its own name, and the import does to each what its row said.
    state->setTriggers({trigger("Known", {})});
    // A separate trigger from the one in state, with the same name; the clash has to be found
    // through the name.
    const Trigger known = trigger("Known", {});
    Trigger renamed = trigger("New name", {});
    renamed.id = known.id;
    bundle.triggers = {known, renamed};
    for (const bool replaces : {false, true}) {
        SCOPED_TRACE(replaces);
        // Put back for each pass. Otherwise "New name" from the first pass would already be here
        // in the second, and the clash count would be two.
        state->setTriggers({trigger("Known", {})});
        auto m = model();
        m->setReplacesExisting(replaces);
        const auto& rows = m->sections()[1].rows;
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[0].note, "Already here");
        EXPECT_EQ(rows[1].note, std::nullopt);
        EXPECT_EQ(m->clashCount(), 1);
        // With replacing off, Known is skipped and New name added; with it on, both count as
        // imported. Either way the state ends with the same two names, so the shared id neither
        // merges the triggers nor loses one.
        EXPECT_EQ(m->apply(), replaces ? "Imported 2 triggers."
                                       : "Imported 1 trigger. One was already here and was left as it was.");
        QStringList names;
        for (const Trigger& t : state->triggers())
            names.append(t.name);
        EXPECT_EQ(names, (QStringList{"Known", "New name"}));
    }
}

TEST_F(ItemImportModelTest, TicksKeepTriggersWithTheFileActionsTheyNeed)
{
    addUserActions({action("here")});
    // "here" is both in the file and in the app, "zz-new" only in the file. That difference
    // decides whether a trigger depends on the file's action.
    bundle.actions = {action("zz-new"), action("here")};
    const Trigger needs = trigger("Needs", {"zz-new"});
    const Trigger provided = trigger("Provided", {"here", shippedKeyword()});
    bundle.triggers = {needs, provided};
    auto m = model();

    // Strands Needs, which has no other source for zz-new. Provided runs "here" and a shipped
    // action, both present in the app, so it stays.
    m->setSelected(false, ItemRef::action("zz-new"));
    EXPECT_FALSE(m->selection().contains(ItemRef::trigger(needs.id)));
    EXPECT_TRUE(m->selection().contains(ItemRef::trigger(provided.id)));
    m->setSelected(true, ItemRef::action("zz-new"));
    EXPECT_FALSE(m->selection().contains(ItemRef::trigger(needs.id))) << "ticking the action does not tick the trigger";
    // Both file actions are unticked before the triggers are ticked again, so any action that
    // reappears was pulled in by a trigger.
    m->setSelected(false, ItemRef::action("zz-new"));
    m->setSelected(false, ItemRef::action("here"));
    m->setSelected(true, ItemRef::trigger(provided.id));
    EXPECT_FALSE(m->selection().contains(ItemRef::action("here"))) << "the app has it already";
    m->setSelected(true, ItemRef::trigger(needs.id));
    EXPECT_TRUE(m->selection().contains(ItemRef::action("zz-new")));
}

TEST_F(ItemImportModelTest, TickingManyAtOnceEndsWhereTickingThemOneAtATimeWould)
{
    addUserActions({action("here")});
    // The set mixes two actions new to the app, one it has, and one that cannot be ticked.
    // Together with the repeated abbreviation below, this covers the refs a bulk change has to
    // treat differently.
    bundle.actions = {action("zz-a"), action("zz-b"), action("here"), action("")};
    const Trigger a = trigger("Runs a", {"zz-a"});
    const Trigger bHere = trigger("Runs b and here", {"zz-b", "here"});
    const Trigger ab = trigger("Runs a and b", {"zz-a", "zz-b"});
    const Trigger shipped = trigger("Runs a shipped one", {shippedKeyword()});
    bundle.triggers = {a, bHere, ab, shipped};
    bundle.variables = {{"v", "x"}};
    bundle.abbreviations = {abbreviation(";x"), abbreviation(";x")};
    using R = ItemRef;
    // Taken from a throwaway model once the bundle is complete, so the list covers each item of
    // the file.
    const std::vector<ItemRef> everything = model()->refs();
    const std::vector<ItemRef> triggers{R::trigger(a.id), R::trigger(bHere.id), R::trigger(ab.id), R::trigger(shipped.id)};
    // before sets up the selection one ref at a time, then scope is switched to on as a whole.
    struct Case {
        const char* what;
        std::vector<std::pair<bool, ItemRef>> before;
        std::vector<ItemRef> scope;
        bool on;
    };
    // A new model starts with what it can tick already ticked, so the "All" cases first need every
    // ref switched off.
    std::vector<std::pair<bool, ItemRef>> noneTicked;
    for (const ItemRef& ref : everything)
        noneTicked.push_back({false, ref});
    // In the case with a trigger before its action, ticking ab already brings in zz-a and zz-b,
    // and the later request for zz-a finds nothing left to do. The cases with "elsewhere" tick a
    // ref that the file lacks, which setSelected accepts and a change over the file's items must
    // not touch.
    const Case cases[] = {
        {"None over everything", {}, everything, false},
        {"None over the actions strands the triggers that need them", {}, {R::action("zz-b"), R::action("zz-a")}, false},
        {"None over one action", {}, {R::action("zz-a")}, false},
        {"None over the triggers", {}, triggers, false},
        {"All over everything", noneTicked, everything, true},
        {"All over the triggers ticks the file's actions they need", noneTicked, triggers, true},
        {"a trigger before the action it needs", noneTicked, {R::trigger(ab.id), R::action("zz-a")}, true},
        {"All with a row that cannot be ticked and a repeated ref", noneTicked,
         {R::action(""), R::abbreviation(";x"), R::abbreviation(";x"), R::trigger(a.id)}, true},
        {"All over what is ticked already", {}, everything, true},
        {"All over everything with some ticked", {{false, R::action("zz-a")}, {false, R::abbreviation(";x")}},
         everything, true},
        {"None over everything keeps a tick from outside the file", {{true, R::variable("elsewhere")}}, everything,
         false},
        {"All over everything keeps a tick from outside the file",
         {{false, R::trigger(a.id)}, {true, R::variable("elsewhere")}}, everything, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto atOnce = model();
        auto oneByOne = model();
        for (const auto& [on, ref] : c.before) {
            atOnce->setSelected(on, ref);
            oneByOne->setSelected(on, ref);
        }
        const ItemRefs changed = atOnce->setSelected(c.on, c.scope);
        ItemRefs changedOneByOne;
        // Going one at a time, linked ticks show up in the step that causes them. Ticking only
        // adds and unticking only removes, so nothing flips back and the union of the steps can be
        // compared with the single bulk result.
        for (const ItemRef& ref : c.scope)
            changedOneByOne.unite(oneByOne->setSelected(c.on, ref));
        EXPECT_EQ(atOnce->selection(), oneByOne->selection());
        EXPECT_EQ(changed, changedOneByOne);
        if (c.scope != everything)
            continue;
        // The window's "All" and "None" with no search ask for every item at once.
        auto every = model();
        for (const auto& [on, ref] : c.before)
            every->setSelected(on, ref);
        int heard = 0;
        // Connected after the preparing ticks, so only the bulk call is heard. One signal is
        // expected for the whole change, however many refs it covers, and also when everything
        // tickable was ticked before.
        QObject::connect(every.get(), &ItemImportModel::selectionChanged, [&heard] { ++heard; });
        EXPECT_EQ(every->setEverySelected(c.on), changed);
        EXPECT_EQ(every->selection(), atOnce->selection());
        EXPECT_EQ(heard, 1);
    }
    // The cases above reach the rules: a trigger pulls its action in, an action strands its trigger.
    auto m = model();
    m->setSelected(false, everything);
    EXPECT_TRUE(m->selection().isEmpty());
    // The result names linked items as well as the requested one: ab brings both its actions.
    // Unticking zz-b then takes ab with it, but zz-a stays ticked, since unticking a trigger
    // leaves its actions alone.
    EXPECT_EQ(m->setSelected(true, {R::trigger(ab.id)}), (ItemRefs{R::trigger(ab.id), R::action("zz-a"), R::action("zz-b")}));
    EXPECT_EQ(m->setSelected(false, {R::action("zz-b")}), (ItemRefs{R::action("zz-b"), R::trigger(ab.id)}));
}

// Among many triggers an untick of one action looks only at those naming it: those it strands
// go, the rest stay, whatever they name.
TEST_F(ItemImportModelTest, UntickingAnActionAmongManyTriggersUnticksOnlyThoseItStrands)
{
    bundle.actions = {action("zz-a"), action("zz-b")};
    const Trigger a = trigger("Runs a", {"zz-a"});
    const Trigger ab = trigger("Runs a and b", {"zz-b", "zz-a"});
    const Trigger b = trigger("Runs b", {"zz-b"});
    bundle.triggers = {a, ab, b};
    // These thirty run a shipped action, which the file need not supply, so no untick of a file
    // action can strand them.
    for (int i = 0; i < 30; ++i)
        bundle.triggers.push_back(trigger(QStringLiteral("Shipped %1").arg(i), {shippedKeyword()}));
    auto m = model();
    using R = ItemRef;
    // Takes a and ab. When zz-b follows, ab is already gone and is not reported again; only b is
    // left to strand. Of 35 ticks, three go and then two, which leaves the thirty.
    EXPECT_EQ(m->setSelected(false, R::action("zz-a")), (ItemRefs{R::action("zz-a"), R::trigger(a.id), R::trigger(ab.id)}));
    EXPECT_EQ(m->setSelected(false, R::action("zz-b")), (ItemRefs{R::action("zz-b"), R::trigger(b.id)}));
    EXPECT_EQ(m->selection().size(), 30);
}

TEST_F(ItemImportModelTest, AllAndNoneOfEveryItemLeaveTicksOutsideTheFileAlone)
{
    // An action whose keyword is too long cannot be ticked, yet a trigger that needs it ticks it.
    const QString tooLong(nameLength::longest + 1, u'k');
    bundle.actions = {action(tooLong), action("zz-a")};
    const Trigger runs = trigger("Runs it", {tooLong});
    bundle.triggers = {runs};
    bundle.abbreviations = {abbreviation(";x")};
    using R = ItemRef;
    // Far more refs than the four items in the file, so the selection can be dominated by ticks
    // that do not belong to it.
    std::vector<ItemRef> elsewhere;
    for (int i = 0; i < 5000; ++i)
        elsewhere.push_back(R::variable(QStringLiteral("v%1").arg(i)));
    // before brings a model into its starting state; it runs on both models compared, so they
    // begin alike.
    struct Case {
        const char* what;
        std::function<void(ItemImportModel&)> before;
    };
    const Case cases[] = {
        {"a tick the trigger rule brought in", [](ItemImportModel& m) { m.setEverySelected(true); }},
        {"after None and All", [](ItemImportModel& m) { m.setEverySelected(false); m.setEverySelected(true); }},
        {"one tick from outside", [](ItemImportModel& m) { m.setSelected(true, R::variable("elsewhere")); }},
        {"more ticks from outside than are looked up one by one",
         [&elsewhere](ItemImportModel& m) { m.setSelected(true, elsewhere); }},
        {"ticks from outside, then All", [&elsewhere](ItemImportModel& m) {
             m.setSelected(true, elsewhere);
             m.setEverySelected(true);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto every = model();
        auto atOnce = model();
        c.before(*every);
        c.before(*atOnce);
        // Stops here if the two starting selections differ, because the comparisons that follow
        // would then prove nothing.
        ASSERT_EQ(every->selection(), atOnce->selection());
        // Covers None from the prepared state, All after None, and None after All. Both the
        // reported change and the selection must match at each step, so an error carried over from
        // one step shows in the next.
        for (const bool on : {false, true, false}) {
            EXPECT_EQ(every->setEverySelected(on), atOnce->setSelected(on, atOnce->refs()));
            EXPECT_EQ(every->selection(), atOnce->selection());
        }
    }
    auto m = model();
    m->setEverySelected(true);
    m->setEverySelected(false);
    // The trigger brought this action in. None passes over it because it cannot be ticked by
    // itself, and unticking the trigger does not take it along, so it is the one tick left.
    EXPECT_EQ(m->selection(), ItemRefs{R::action(tooLong)}) << "no \"None\" of what can be ticked unticks it";
}

TEST_F(ItemImportModelTest, SummaryTexts)
{
    using C = ItemCategory;
    // imported holds the number of items taken in per category. A category with a count of zero is
    // treated like one that is absent, so {actions: 0} reads "Nothing was imported."
    struct Case {
        std::map<C, qsizetype> imported;
        qsizetype skipped;
        QString text;
    };
    const Case cases[] = {
        {{}, 0, "Nothing was imported."},
        {{}, 1, "Nothing was imported — all 1 were already here."},
        {{{C::variables, 1}}, 1, "Imported 1 variable. One was already here and was left as it was."},
        {{{C::actions, 2}, {C::triggers, 1}}, 3, "Imported 2 actions and 1 trigger. 3 were already here and were left as they were."},
        {{{C::actions, 1}, {C::triggers, 2}, {C::abbreviations, 4}}, 0, "Imported 1 action, 2 triggers and 4 abbreviations."},
        {{{C::actions, 0}}, 0, "Nothing was imported."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ItemImportModel::summary(c.imported, c.skipped, false), c.text);
}

TEST_F(ItemImportModelTest, ApplyAddsReplacesOrSkipsByCategory)
{
    Action mine = action("mine");
    addUserActions({mine});
    Trigger local = trigger("Local", {});
    state->setTriggers({local});
    addVariable("city", "Oslo");
    Abbreviation localAbbreviation = abbreviation(";a", "old");
    state->setAbbreviations({localAbbreviation});

    // Shares its keyword with the user's action but differs in folder and description, so the test
    // can tell which version ended up in state.
    Action fileMine = action("mine", "Kept/Here");
    fileMine.description = QStringLiteral("from the file");
    bundle.actions = {fileMine, action("lib", "Standard Library/Text"), action(shippedKeyword())};
    Trigger fileLocal = trigger("Local", {"mine"});
    bundle.triggers = {fileLocal, trigger("New", {})};
    bundle.variables = {{"city", "Bergen"}, {"names", "a\nb", QStringList{"a", "b"}}};
    bundle.abbreviations = {abbreviation(";a", "new")};

    // The state is deliberately carried from the first pass into the second. That lets the
    // replacing pass meet both the original items and those the first pass added.
    for (const bool replaces : {false, true}) {
        SCOPED_TRACE(replaces);
        auto m = model();
        m->setReplacesExisting(replaces);
        const QString text = m->apply();
        if (!replaces) {
            // New are lib, the action with the shipped keyword, the trigger New and the list
            // names. Skipped are mine, Local, city and ";a", which makes four.
            EXPECT_EQ(text, "Imported 2 actions, 1 trigger and 1 variable. 4 were already here and were left as they were.");
            EXPECT_EQ(ConfigFile::userActions(state->actions())[0], mine);
        } else {
            // The second run meets everything of the first as already here.
            EXPECT_EQ(text, "Imported 3 actions, 2 triggers, 2 variables and 1 abbreviation.");
            // Replacing takes the content from the file but keeps the local id, here and for the
            // trigger and abbreviation below. Whatever refers to an item by its id still finds it.
            EXPECT_EQ(ConfigFile::userActions(state->actions())[0].id, mine.id);
            EXPECT_EQ(ConfigFile::userActions(state->actions())[0].description, "from the file");
            EXPECT_EQ(state->triggers()[0].id, local.id);
            // The conditions inside a replaced trigger do not carry over the ids they had in the
            // file.
            EXPECT_NE(state->triggers()[0].conditions[0].id, fileLocal.conditions[0].id);
            EXPECT_EQ(state->abbreviations()[0].id, localAbbreviation.id);
            EXPECT_EQ(state->abbreviations()[0].expansion, "new");
        }
        EXPECT_EQ(userKeywords(), (std::vector<QString>{"mine", "lib", shippedKeyword()}));
        EXPECT_EQ(ConfigFile::userActions(state->actions())[1].folder, "")
            << "a library folder comes in at the top level";
        // Three user actions sit beside the full shipped set, so the one with a shipped keyword is
        // added without displacing the shipped action.
        EXPECT_EQ(state->actions().size(), Action::standardLibrary().size() + 3);
        EXPECT_TRUE(state->actionFolders().isEmpty());
        EXPECT_EQ(state->triggers().size(), 2u);
        // An added trigger gets an id other than the one in the file.
        EXPECT_NE(state->triggers()[1].id, bundle.triggers[1].id);
        EXPECT_EQ(state->abbreviations().size(), 1u);
    }
    const Entry* city = named(state->variables(), u"city");
    ASSERT_TRUE(city);
    EXPECT_EQ(city->value(), "Bergen");
    EXPECT_EQ(city->current().source, "Import");
    // The first pass skipped city and the second added "Bergen", so there are two versions: "Oslo"
    // and the imported value.
    EXPECT_EQ(city->versions.size(), 2) << "the old value stays in its history";
    const Entry* names = named(state->variables(), u"names");
    // The bundle carries names both as joined text and as elements; it must arrive as a list, not
    // as the text "a\nb".
    ASSERT_TRUE(names && names->current().list);
    EXPECT_EQ(names->current().list->elements, (QStringList{"a", "b"}));
}

TEST_F(ItemImportModelTest, ApplyPutsTriggersInOutlineOrderAndTwoActionsOfOneKeywordMeet)
{
    state->setTriggers({trigger("T1", {}, "Work"), trigger("T2", {})});
    bundle.triggers = {trigger("T3", {}, "Work"), trigger("T4", {})};
    bundle.actions = {action("dup"), action("dup")};
    bundle.actions[1].description = QStringLiteral("second");
    auto m = model();
    // The second "dup" meets the first one, which this same import has just added, and is counted
    // as already here.
    EXPECT_EQ(m->apply(), "Imported 1 action and 2 triggers. One was already here and was left as it was.");
    QStringList names;
    for (const Trigger& t : state->triggers())
        names.append(t.name);
    // Triggers without a folder come before those in Work, and within each group the existing one
    // precedes the new one. The user's own T1 and T2 change places as well.
    EXPECT_EQ(names, (QStringList{"T2", "T4", "T1", "T3"}));

    // Removes the imported "dup", so the replacing run again starts without a user action of that
    // keyword.
    state->setActions(Action::standardLibrary());
    auto replacing = model();
    // T3 and T4 are in state by now and would count as replaced, so they are unticked to leave
    // only actions in the summary.
    replacing->setSelected(false, ItemRef::trigger(bundle.triggers[0].id));
    replacing->setSelected(false, ItemRef::trigger(bundle.triggers[1].id));
    replacing->setReplacesExisting(true);
    // Both entries count as imported, but the second replaces the first, so a single action
    // remains and carries the description "second".
    EXPECT_EQ(replacing->apply(), "Imported 2 actions.");
    ASSERT_EQ(ConfigFile::userActions(state->actions()).size(), 1u);
    EXPECT_EQ(ConfigFile::userActions(state->actions())[0].description, "second");
}

TEST_F(ItemImportModelTest, ApplyMatchesTextsUnderCanonicalEquivalenceAndRepeatsInTheFile)
{
    // Two spellings of one text: é as a single code point, and e followed by a combining acute
    // accent. A plain comparison of the strings would find them different.
    const QString composed = QString::fromUtf8("caf\xC3\xA9");
    const QString decomposed = QString::fromUtf8("cafe\xCC\x81");
    state->setAbbreviations({abbreviation(composed, "old")});
    addVariable(composed, "old");
    bundle.abbreviations = {abbreviation(decomposed, "new"), abbreviation(";x", "first"), abbreviation(";x", "second")};
    bundle.variables = {{decomposed, "new"}, {"fresh", "one"}, {"fresh", "two"}};

    auto leaving = model();
    // Counts the abbreviation and the variable that match under the other spelling. Repeats within
    // the file are not clashes yet, because nothing has been imported.
    EXPECT_EQ(leaving->clashCount(), 2);
    // Four are skipped: the two equivalent spellings, then the second ";x" and the second "fresh",
    // each meeting the first one just added. The first of a repeated pair therefore wins.
    EXPECT_EQ(leaving->apply(), "Imported 1 variable and 1 abbreviation. 4 were already here and were left as they were.");
    ASSERT_EQ(state->abbreviations().size(), 2u);
    EXPECT_EQ(state->abbreviations()[0].expansion, "old");
    EXPECT_EQ(state->abbreviations()[1].expansion, "first");
    EXPECT_EQ(named(state->variables(), u"fresh")->value(), "one");

    auto replacing = model();
    replacing->setReplacesExisting(true);
    // Each file entry is counted, three of each kind, though only two of each remain in state.
    // With replacing on, the last of a repeated pair wins.
    EXPECT_EQ(replacing->apply(), "Imported 3 variables and 3 abbreviations.");
    ASSERT_EQ(state->abbreviations().size(), 2u);
    EXPECT_EQ(state->abbreviations()[0].expansion, "new");
    EXPECT_EQ(state->abbreviations()[1].expansion, "second");
    EXPECT_EQ(state->variables().size(), 2u);
    EXPECT_EQ(named(state->variables(), composed)->value(), "new");
    EXPECT_EQ(named(state->variables(), u"fresh")->value(), "two");
}

} // namespace
