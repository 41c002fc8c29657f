/*
 * Tests a grouped tick list that leaves the ticks with its host: one callback asks whether a row
 * is ticked, another hands over the refs to change and gets back those that did. The fixture plays
 * that host, with ticked as its state and calls as a log of each ref requested. The tests cover
 * outline and folding, search, and bulk ticking over a set of rows; the closing one checks the
 * summary sentence without the fixture.
 */
#include "items/ItemChecklist.h"

#include <gtest/gtest.h>

using namespace qb;

namespace {

using Row = ItemChecklist::Row;
using Section = ItemChecklist::Section;

// The title doubles as the keyword in the ref, which is why ids such as "item:actions:a1" can be
// written out by hand below.
Row row(const QString& title, const QString& folder = {}, bool selectable = true, const QString& detail = {})
{
    return Row{ItemRef::action(title), title, detail, std::nullopt, selectable, folder};
}

class ItemChecklistTest : public ::testing::Test {
protected:
    // Declared ahead of list, whose callbacks reach them through this, so both are built before it
    // and destroyed after it.
    ItemRefs ticked;
    std::vector<ItemRef> calls;
    ItemChecklist list{{Section{ItemCategory::actions,
                                {row("a1", "Text"), row("a2"), row("a3", "Text/Case"), row("a4", "Text"),
                                 row("locked", "", false), row("café", "Web", true, "Fetches a page")},
                                "note"},
                        Section{ItemCategory::triggers, {}, "never shown"},
                        Section{ItemCategory::variables, {Row{ItemRef::variable("v"), "$v", "Oslo", std::nullopt, true, {}}}}},
                       [this](const ItemRef& r) { return ticked.contains(r); },
                       [this](const std::vector<ItemRef>& refs, bool on) {
                           ItemRefs changed;
                           for (const ItemRef& r : refs) {
                               calls.push_back(r);
                               // Must be tested before the set is altered: only a ref whose state
                               // flips belongs in the result. A repeated ref would be logged twice
                               // in calls but reported once.
                               if (on ? !ticked.contains(r) : ticked.contains(r))
                                   changed.insert(r);
                               // The casts to void give both branches of the conditional one type,
                               // whatever insert and remove return.
                               on ? void(ticked.insert(r)) : void(ticked.remove(r));
                           }
                           return changed;
                       }};

    QStringList lineIds(const Section& section) const
    {
        QStringList out;
        // With the depth in front of the id, a single list comparison checks order, nesting and
        // visibility together.
        for (const auto& line : list.lines(section))
            out.append(QString::number(line.depth) + u' ' + line.id());
        return out;
    }
};

TEST_F(ItemChecklistTest, OutlinePutsRowsBeforeFoldersAndFoldingHidesSubtrees)
{
    const auto shown = list.shown();
    ASSERT_EQ(shown.size(), 2u) << "a section without rows is not shown";
    EXPECT_EQ(lineIds(shown[0]), (QStringList{"0 item:actions:a2", "0 item:actions:locked", "0 folder:Text",
                                              "1 item:actions:a1", "1 item:actions:a4", "1 folder:Text/Case",
                                              "2 item:actions:a3", "0 folder:Web", "1 item:actions:café"}));
    // fold toggles. With both folders closed, nine lines shrink to five: a2, locked, Text, Web and
    // café. The later call for Text opens it again, while Text/Case keeps its own state.
    list.fold(ItemChecklist::foldKey(ItemCategory::actions, "Text/Case"));
    list.fold(ItemChecklist::foldKey(ItemCategory::actions, "Text"));
    EXPECT_EQ(lineIds(shown[0]).size(), 5);
    list.fold(ItemChecklist::foldKey(ItemCategory::actions, "Text"));
    EXPECT_FALSE(lineIds(shown[0]).contains("2 item:actions:a3")) << "the subfolder stays folded";
    EXPECT_EQ(list.lines(shown[0])[2].rows.size(), 3u) << "a folder line carries its whole subtree";
}

TEST_F(ItemChecklistTest, SearchListsFoundRowsFlatAndCountsThem)
{
    list.setQuery("  ");
    EXPECT_FALSE(list.isSearching());
    EXPECT_EQ(list.emptyText(), "There is nothing to list.");

    list.setQuery(" text ");
    ASSERT_TRUE(list.isSearching());
    auto shown = list.shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].rows.size(), 3u) << "the folder's name finds its rows";
    // Results keep the order of the section's rows, a1, a3, a4; the outline would put a3 last
    // because it sits in a subfolder.
    EXPECT_EQ(lineIds(shown[0]), (QStringList{"0 item:actions:a1", "0 item:actions:a3", "0 item:actions:a4"}));
    list.fold(ItemChecklist::foldKey(ItemCategory::actions));
    EXPECT_FALSE(list.isFolded(ItemChecklist::foldKey(ItemCategory::actions))) << "no folding while searching";

    list.setQuery("CAF");
    EXPECT_EQ(list.shown().at(0).rows.at(0).title, "café");
    list.setQuery("page");
    EXPECT_EQ(list.shown().at(0).rows.at(0).title, "café") << "the detail is searched by containment";
    list.setQuery("text ▸ ca");
    EXPECT_EQ(list.shown().at(0).rows.at(0).title, "a3");

    // Five rows contain an "a": a1 to a4 and café. The tick is set in the host's state directly,
    // so the count has to come from the callback.
    list.setQuery("a");
    ticked.insert(ItemRef::action("a1"));
    const auto count = list.count(list.shownRows());
    EXPECT_EQ(list.countText(count), "1 of 5 found");
    list.setQuery(" zq ");
    EXPECT_EQ(list.emptyText(), "Nothing here matches “\u2068 zq \u2069”.");
    EXPECT_FALSE(list.count(list.shownRows()).canTickAll());
    EXPECT_FALSE(list.count(list.shownRows()).canTickNone());
}

TEST_F(ItemChecklistTest, AllAndNoneCallTheHostForEverySelectableRowOfTheScope)
{
    list.fold(ItemChecklist::foldKey(ItemCategory::actions));
    list.tickAll(list.shownRows(), true);
    EXPECT_EQ(calls.size(), 6u) << "folded rows count; the locked row never";
    EXPECT_EQ(calls.front(), ItemRef::action("a1")) << "in display order";
    EXPECT_EQ(calls.back(), ItemRef::variable("v"));
    EXPECT_FALSE(ticked.contains(ItemRef::action("locked")));
    // The section has six rows, but one that cannot be ticked stays out of the total; otherwise a
    // full section could not read as full.
    EXPECT_EQ(list.countText(list.count(list.shown()[0].rows)), "5 of 5");
    EXPECT_FALSE(list.count(list.shown()[0].rows).canTickAll());

    list.setQuery("text");
    calls.clear();
    list.tickAll(list.shown()[0].rows, false);
    EXPECT_EQ(calls.size(), 3u) << "only the rows the search found";
    EXPECT_TRUE(ticked.contains(ItemRef::action("café")));
}

TEST(ItemChecklistSummary, TickedSummary)
{
    EXPECT_EQ(tickedSummary(0, "export"), "Nothing ticked.");
    EXPECT_EQ(tickedSummary(1, "export"), "1 item to export.");
    EXPECT_EQ(tickedSummary(12, "import"), "12 items to import.");
}

} // namespace
