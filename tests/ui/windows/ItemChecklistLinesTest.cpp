/*
 * Checks ItemChecklistLines, the model that lays a checklist out as header, folder and item lines
 * with counts on the groups. A tick goes from the lines to the host's callback, which changes its
 * own set and answers the refs that changed; the counts then move by that answer. The fixture
 * tallies both the questions and the changes, to show that a tick needs no fresh look at the rows.
 * The tests call rebuild() before they read any line, and again to compare a fresh listing with
 * the moved counts.
 */
#include "items/ItemChecklist.h"
#include "ui/windows/ItemChecklistView.h"

#include <gtest/gtest.h>

using namespace qb;

namespace {

using Kind = ItemChecklistLines::Kind;
using Row = ItemChecklist::Row;

// The keyword serves as both ref and title. A slash in the folder nests it, so "Text/Case" lies
// inside "Text".
Row action(const QString& keyword, const QString& folder = {}, bool selectable = true)
{
    return Row{ItemRef::action(keyword), keyword, {}, std::nullopt, selectable, folder};
}

/// A checklist whose host ticks "a1" along with "a3", as a trigger pulls in its action, and
/// which counts how often it is asked whether a row is ticked.
class ItemChecklistLinesTest : public ::testing::Test {
protected:
    static constexpr int variables = 500;
    ItemRefs ticked;
    int asked = 0;
    /// How many refs the host said changed.
    int changed = 0;
    // The first callback answers whether a row is ticked, the second carries out a tick. Both work
    // on the members above, and the lines below are built on this checklist, so the order of
    // declaration matters.
    ItemChecklist checklist{sections(),
                            [this](const ItemRef& ref) {
                                ++asked;
                                return ticked.contains(ref);
                            },
                            [this](const std::vector<ItemRef>& refs, bool on) {
                                // This set hides the member of the same name, which is why the
                                // tally below is written with this->.
                                ItemRefs changed;
                                auto set = [&](const ItemRef& one) {
                                    // For an untick, remove() both takes the ref out and tells
                                    // whether it was there; for a tick the insertion follows
                                    // inside. A ref already in the wanted state is left out of the
                                    // answer, and so out of the counts.
                                    if (on ? !ticked.contains(one) : ticked.remove(one)) {
                                        if (on)
                                            ticked.insert(one);
                                        changed.insert(one);
                                    }
                                };
                                // The host may change more than it was asked to: ticking a3 alone
                                // answers a3 and a1 if neither was ticked. In a list holding both,
                                // a1 is still answered once.
                                for (const ItemRef& ref : refs) {
                                    set(ref);
                                    if (on && ref == ItemRef::action("a3"))
                                        set(ItemRef::action("a1"));
                                }
                                this->changed += int(changed.size());
                                return changed;
                            }};
    ItemChecklistLines lines{checklist};

    static std::vector<ItemChecklist::Section> sections()
    {
        // Text holds a1, a4 and, through Text/Case, a3: 3 rows that can be ticked. a2 lies outside
        // any folder and makes 4 for the section; "locked" cannot be ticked and counts nowhere.
        ItemChecklist::Section actions{ItemCategory::actions,
                                       {action("a1", "Text"), action("a2"), action("a3", "Text/Case"),
                                        action("a4", "Text"), action("locked", "Text", false)}};
        ItemChecklist::Section names{ItemCategory::variables, {}};
        // The rows share one title but have refs of their own, from 0v to 499v.
        for (int i = 0; i < variables; ++i)
            names.rows.push_back(Row{ItemRef::variable(QString::number(i) + u'v'), QStringLiteral("$v"), {}, std::nullopt, true, {}});
        return {actions, names};
    }

    /// The count of the first group line of the kind with that fold key.
    ItemChecklist::Count count(const QString& foldKey) const
    {
        for (int at = 0; at < lines.rowCount(); ++at)
            if (lines.line(at).foldKey == foldKey)
                return lines.line(at).count;
        // The failure is recorded without ending the test, so an empty count is still answered.
        ADD_FAILURE() << "no line " << foldKey.toStdString();
        return {};
    }

    QModelIndex itemLine(const QString& title) const
    {
        // Only item lines are compared, as header and folder lines may have no row to read. A row
        // hidden by a fold has no line and is not found.
        for (int at = 0; at < lines.rowCount(); ++at)
            if (lines.line(at).kind == Kind::item && lines.line(at).row->title == title)
                return lines.index(at);
        ADD_FAILURE() << "no item " << title.toStdString();
        return {};
    }

    std::vector<ItemRef> headerRefs(ItemCategory category) const
    {
        // The refs come from the header's rows, not from the lines below it, so rows hidden by a
        // fold are among them while those that cannot be ticked are not.
        for (int at = 0; at < lines.rowCount(); ++at)
            if (lines.line(at).kind == Kind::header && lines.line(at).category == category)
                return ItemChecklist::selectableRefs(*lines.line(at).rows);
        ADD_FAILURE() << "no header";
        return {};
    }
};

TEST_F(ItemChecklistLinesTest, ATickMovesOnlyTheCountsOfItsGroupsWithoutAskingAfterAnyRow)
{
    const QString actions = ItemChecklist::foldKey(ItemCategory::actions);
    const QString text = ItemChecklist::foldKey(ItemCategory::actions, "Text");
    const QString textCase = ItemChecklist::foldKey(ItemCategory::actions, "Text/Case");
    const QString names = ItemChecklist::foldKey(ItemCategory::variables);
    lines.rebuild();
    EXPECT_EQ(count(actions), (ItemChecklist::Count{0, 4})) << "a row that cannot be ticked is not counted";
    EXPECT_EQ(count(text), (ItemChecklist::Count{0, 3})) << "a folder counts its whole subtree";
    EXPECT_EQ(count(names), (ItemChecklist::Count{0, variables}));

    // One action and what it should leave: the number of refs the host changed, the counts of the
    // three action groups, and the ticked variables. The steps run on the same ticks, so each
    // starts where the one before ended; ticking the whole section changes 3 refs, not 4, because
    // a3 is ticked already.
    struct Step {
        const char* what;
        std::function<void()> act;
        int changed;
        ItemChecklist::Count actions, text, textCase;
        qsizetype names;
    };
    const std::vector<Step> steps{
        {"tick a3, which ticks a1 along", [&] { lines.setData(itemLine("a3"), Qt::Checked, Qt::CheckStateRole); }, 2,
         {2, 4}, {2, 3}, {1, 1}, 0},
        {"untick a1", [&] { lines.setData(itemLine("a1"), Qt::Unchecked, Qt::CheckStateRole); }, 1,
         {1, 4}, {1, 3}, {1, 1}, 0},
        {"tick the actions section", [&] { lines.tickAll(headerRefs(ItemCategory::actions), true); }, 3,
         {4, 4}, {3, 3}, {1, 1}, 0},
        {"tick the variables section", [&] { lines.tickAll(headerRefs(ItemCategory::variables), true); }, variables,
         {4, 4}, {3, 3}, {1, 1}, variables},
        {"untick an already unticked row: nothing changes",
         [&] {
             // The first untick changes a2 and takes the section from 4 to 3; the second finds it
             // unticked and must not take it to 2. Text stays at 3, as a2 is not in it.
             lines.setData(itemLine("a2"), Qt::Unchecked, Qt::CheckStateRole);
             lines.setData(itemLine("a2"), Qt::Unchecked, Qt::CheckStateRole);
         },
         1, {3, 4}, {3, 3}, {1, 1}, variables},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        // Cleared before each step, so that questions asked by the listing or by an earlier step
        // are not charged to this one.
        asked = 0;
        changed = 0;
        step.act();
        // What changed moved the way the tick went: no row is asked about, let alone every row.
        EXPECT_EQ(asked, 0);
        EXPECT_EQ(changed, step.changed);
        EXPECT_EQ(count(actions), step.actions);
        EXPECT_EQ(count(text), step.text);
        EXPECT_EQ(count(textCase), step.textCase);
        EXPECT_EQ(count(names).ticked, step.names);
        EXPECT_EQ(lines.shownCount(), (ItemChecklist::Count{step.actions.ticked + step.names, 4 + variables}));
    }
}

TEST_F(ItemChecklistLinesTest, AFoldedGroupCountsTheRowsItHides)
{
    const QString text = ItemChecklist::foldKey(ItemCategory::actions, "Text");
    // Folding Text hides its nested Case folder and the locked row along with the rest. The folds
    // are set before the first listing, so these lines never show the groups open.
    checklist.fold(text);
    checklist.fold(ItemChecklist::foldKey(ItemCategory::variables));
    lines.rebuild();
    EXPECT_EQ(lines.rowCount(), 4) << "the actions header, a2, the folded folder, the folded variables header";
    // The folded folder has to move from 0 to 3 though none of its rows has a line.
    lines.tickAll(headerRefs(ItemCategory::actions), true);
    EXPECT_EQ(count(text), (ItemChecklist::Count{3, 3}));
    EXPECT_EQ(count(ItemChecklist::foldKey(ItemCategory::actions)), (ItemChecklist::Count{4, 4}));
    lines.tickAll(headerRefs(ItemCategory::variables), true);
    EXPECT_EQ(count(ItemChecklist::foldKey(ItemCategory::variables)), (ItemChecklist::Count{variables, variables}));
    // A listing made afresh counts what the ticks moved to.
    lines.rebuild();
    EXPECT_EQ(count(text), (ItemChecklist::Count{3, 3}));
    EXPECT_EQ(lines.shownCount(), (ItemChecklist::Count{4 + variables, 4 + variables}));
}

} // namespace

// A line that draws no title (an abbreviation with nothing to type, a trigger left unnamed) is
// still named to a screen reader, which otherwise says nothing for it.
TEST(ItemChecklistLinesNames, ALineWithNoTitleIsStillNamed)
{
    ItemChecklist::Section typed{ItemCategory::abbreviations,
                                 {Row{ItemRef::abbreviation({}), {}, QStringLiteral("kind regards"), std::nullopt, true, {}}}};
    ItemChecklist::Section triggers{ItemCategory::triggers,
                                    {Row{ItemRef::trigger(QUuid::createUuid()), {}, {}, std::nullopt, true, {}}}};
    // Triggers are passed first, which sets the order of the expected names. The tick callback is
    // left empty, as nothing is ticked here.
    ItemChecklist checklist{std::vector<ItemChecklist::Section>{triggers, typed}, [](const ItemRef&) { return true; }, {}};
    ItemChecklistLines lines{checklist};
    lines.rebuild();
    QStringList names;
    for (int at = 0; at < lines.rowCount(); ++at)
        if (lines.line(at).kind == Kind::item)
            names << lines.index(at).data(Qt::AccessibleTextRole).toString();
    EXPECT_EQ(names, QStringList({"Trigger with no name", "Abbreviation with nothing to type"}));
}
