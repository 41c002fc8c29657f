/*
 * Checks ItemChecklistView, with its search field, list and All and None buttons, against a plain
 * checklist listed in place. A search or a fold is listed on a queue off the main thread and its
 * lines come back through the event loop, so the tests wait until isListing() is false before they
 * read them. Ticks go at once through the host's callback into the fixture's set, which the view
 * and the reference both read. The later tests work the list by keys, follow what a screen reader
 * is told, compare line heights under two fonts and count calls to a whole-list callback.
 */
#include "items/ItemChecklist.h"
#include "support/AccessibleEvents.h"
#include "support/TestSupport.h"
#include "ui/windows/ItemChecklistView.h"
#include "util/SerialQueue.h"

#include <QApplication>
#include <QLineEdit>
#include <QAccessible>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

#include <map>

using namespace qb;

namespace {

using Kind = ItemChecklistLines::Kind;
using Row = ItemChecklist::Row;

/// Ticks or unticks the refs in a host's set; answers those whose tick changed.
ItemRefs tickIn(ItemRefs& ticks, const std::vector<ItemRef>& refs, bool on)
{
    ItemRefs changed;
    // The state is tested before it is changed, so a ref that already stands as wanted, or comes
    // twice, is not answered a second time.
    for (const ItemRef& ref : refs)
        if (on ? !ticks.contains(ref) : ticks.contains(ref)) {
            // The casts give both arms of the conditional the same type.
            on ? void(ticks.insert(ref)) : void(ticks.remove(ref));
            changed.insert(ref);
        }
    return changed;
}

/// A checklist view over a few filed actions and a few hundred abbreviations, whose host keeps
/// its ticks in a set; every row starts ticked.
class ItemChecklistViewTest : public ::testing::Test {
protected:
    static constexpr int abbreviations = 300;
    // The ticks are made from the sections, and the view's callbacks use both. Declared last, the
    // view is also destroyed first, while what it refers to still exists.
    ItemChecklist::SharedSections sections = makeSections();
    ItemRefs ticks = allRefs(*sections);
    // The view gets the sections, the ticks and the way to change them. The written return type
    // matters: without it the second lambda would answer a copy of the set instead of a reference
    // to it.
    std::unique_ptr<ItemChecklistView> view = std::make_unique<ItemChecklistView>(
        [this] { return sections; }, [this]() -> const ItemRefs& { return ticks; },
        [this](const std::vector<ItemRef>& refs, bool on) { return tickIn(ticks, refs, on); });

    static ItemChecklist::SharedSections makeSections()
    {
        // Two actions can be ticked, one in Text and one in the Case folder nested in it;
        // k-locked, outside any folder, cannot. With the 300 abbreviations that makes 302 possible
        // ticks.
        ItemChecklist::Section actions{ItemCategory::actions,
                                       {Row{ItemRef::action("k-case"), "k-case", "", std::nullopt, true, "Text/Case"},
                                        Row{ItemRef::action("trim"), "trim", "", std::nullopt, true, "Text"},
                                        Row{ItemRef::action("k-locked"), "k-locked", "", "No", false, ""}}};
        ItemChecklist::Section typed{ItemCategory::abbreviations, {}, "a footnote"};
        // The texts run from ;k0 to ;k299, so the size of a search can be worked out: "k29" finds
        // ;k29 and ;k290 to ;k299, which is 11 rows. The number is in the detail too, for searches
        // that miss the title.
        for (int i = 0; i < abbreviations; ++i) {
            const QString text = QStringLiteral(";k%1").arg(i);
            typed.rows.push_back(Row{ItemRef::abbreviation(text), text, QStringLiteral("kind regards %1").arg(i),
                                     std::nullopt, true, {}});
        }
        return std::make_shared<const std::vector<ItemChecklist::Section>>(
            std::vector<ItemChecklist::Section>{actions, typed});
    }

    static ItemRefs allRefs(const std::vector<ItemChecklist::Section>& all)
    {
        ItemRefs refs;
        for (const auto& section : all)
            for (const Row& row : section.rows)
                if (row.isSelectable)
                    refs.insert(row.ref);
        return refs;
    }

    /// Each line as its kind, title or key, and count, from any lines model.
    static QStringList described(const ItemChecklistLines& lines)
    {
        QStringList out;
        for (int at = 0; at < lines.rowCount(); ++at) {
            const QModelIndex index = lines.index(at);
            // The kind comes first so that lines with the same text but of different kinds do not
            // compare equal.
            out.append(QString::number(int(lines.line(at).kind)) + u' ' + index.data(Qt::DisplayRole).toString() +
                       u' ' + index.data(ItemChecklistLines::countRole).toString());
        }
        return out;
    }

    /// What today's checklist lists for the query and the folding, with the host's ticks as
    /// they stand, listed here and now.
    QStringList expected(const QString& query, const QSet<QString>& folded = {}) const
    {
        // Uses the same sections and ticks but neither the view nor its queue, so a difference
        // points to how the view lists. The tick callback is empty because this checklist is only
        // read.
        ItemChecklist reference(sections, [this](const ItemRef& ref) { return ticks.contains(ref); }, {});
        reference.setQuery(query);
        reference.setFolded(folded);
        ItemChecklistLines lines(reference);
        lines.rebuild();
        return described(lines);
    }

    // A failed assertion here leaves this helper alone; the test that called it goes on with the
    // lines it has.
    void awaitLines() const { ASSERT_TRUE(qbtest::spinUntil([&] { return !view->isListing(); })); }

    QPushButton* button(const QString& text) const
    {
        // Matches the whole text. With no match the failure is recorded and null is answered.
        for (QPushButton* b : view->findChildren<QPushButton*>())
            if (b->text() == text)
                return b;
        ADD_FAILURE() << "no button " << text.toStdString();
        return nullptr;
    }

    QModelIndex itemLine(const QString& title) const
    {
        // The index holds for the present listing, so it is looked up anew after each search or
        // fold.
        const ItemChecklistLines& lines = *view->lines();
        for (int at = 0; at < lines.rowCount(); ++at)
            if (lines.line(at).kind == Kind::item && lines.line(at).row->title == title)
                return lines.index(at);
        ADD_FAILURE() << "no item " << title.toStdString();
        return {};
    }

    ItemChecklist::Count abbreviationsCount() const
    {
        // Under a search the header counts only the rows found, so the total shrinks with the
        // query as well.
        const ItemChecklistLines& lines = *view->lines();
        for (int at = 0; at < lines.rowCount(); ++at)
            if (lines.line(at).kind == Kind::header && lines.line(at).category == ItemCategory::abbreviations)
                return lines.line(at).count;
        ADD_FAILURE() << "no abbreviations header";
        return {};
    }
};

TEST_F(ItemChecklistViewTest, SearchesAndFoldsListOffTheMainThreadWhatTheChecklistListsInPlace)
{
    // Read without waiting: the first listing is there as soon as the view is built.
    EXPECT_EQ(described(*view->lines()), expected({}));
    const QString abbreviationsKey = ItemChecklist::foldKey(ItemCategory::abbreviations);
    const QString textKey = ItemChecklist::foldKey(ItemCategory::actions, "Text");
    // The action works on the view, while the query and the folded keys say what the reference
    // should be given to match it.
    struct Step {
        const char* what;
        std::function<void()> act;
        QString query;
        QSet<QString> folded;
    };
    // The steps build on one another. Folds outlast a search but do not apply during it, and a
    // fold asked for while searching is ignored: had it counted, Text would be unfolded in the
    // last step, where it must still be folded.
    const std::vector<Step> steps{
        {"a search by title", [&] { view->searchField()->setText(" k1 "); }, " k1 ", {}},
        {"a search by detail and by folder path", [&] { view->searchField()->setText("CASE"); }, "CASE", {}},
        {"a search that finds nothing", [&] { view->searchField()->setText("zzq"); }, "zzq", {}},
        {"no search", [&] { view->searchField()->clear(); }, "", {}},
        {"a folder folded", [&] { view->fold(textKey); }, "", {textKey}},
        {"a section folded", [&] { view->fold(abbreviationsKey); }, "", {textKey, abbreviationsKey}},
        {"a search over folded groups", [&] { view->searchField()->setText("regards 29"); }, "regards 29",
         {textKey, abbreviationsKey}},
        {"no fold while searching", [&] { view->fold(textKey); }, "regards 29", {textKey, abbreviationsKey}},
        {"the folding back once the search is cleared", [&] { view->searchField()->clear(); }, "",
         {textKey, abbreviationsKey}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        awaitLines();
        EXPECT_EQ(described(*view->lines()), expected(step.query, step.folded));
        // A query of nothing but blanks is no search, and the blanks around " k1 " do not matter
        // to the result.
        EXPECT_EQ(view->lines()->isSearching(), !step.query.trimmed().isEmpty());
    }
}

TEST_F(ItemChecklistViewTest, AnOvertakenListingIsDroppedAndOnlyTheNewestShows)
{
    QStringList shownAtEachReset;
    // Notes what the lines show each time they are replaced, so a listing that appears only for a
    // moment is caught too. It is connected after the view's first listing, which is therefore not
    // in the notes.
    const QMetaObject::Connection resets =
        QObject::connect(view->lines(), &QAbstractItemModel::modelReset, view.get(),
                         [&] { shownAtEachReset.append(described(*view->lines()).join('|')); });
    view->searchField()->setText("k1");
    // That search's lines are made and on their way to the main thread when the next key comes.
    ItemChecklistView::listingQueue().drain();
    view->searchField()->setText("k12");
    // The first search's lines are finished, but taking them in would need the event loop, which
    // has not run since. The view has to go on waiting for the second.
    EXPECT_TRUE(view->isListing());
    awaitLines();
    ASSERT_TRUE(qbtest::spinUntil([&] { return !shownAtEachReset.isEmpty(); }));
    // The newest lines are in; the extra time lets a late listing for "k1" show itself. The
    // comparison below then demands exactly one reset, with the lines of "k12".
    qbtest::spinFor(50);
    EXPECT_EQ(shownAtEachReset, QStringList{expected("k12").join('|')});

    // A window closed while its lines are on the way takes nothing in.
    QObject::disconnect(resets);
    // The recorder is off by now, so this last search leaves the notes alone.
    view->searchField()->setText("k2");
    view.reset();
    // The queue finishes its work for the destroyed view, then the event loop runs whatever was
    // posted. Nothing is compared afterwards: the test is that it gets through this.
    ItemChecklistView::listingQueue().drain();
    qbtest::spinFor(20);
}

TEST_F(ItemChecklistViewTest, TicksMadeWhileTheLinesAreOnTheirWayAreInTheirCounts)
{
    view->searchField()->setText("k2");
    // Through the lines still shown, after the queue took its copy of the ticks.
    ASSERT_TRUE(view->lines()->setData(itemLine(";k2"), Qt::Unchecked, Qt::CheckStateRole));
    // Unticked and ticked again, ;k21 must end where it began. A count that took in just one of
    // the two changes would be off by one.
    ASSERT_TRUE(view->lines()->setData(itemLine(";k21"), Qt::Unchecked, Qt::CheckStateRole));
    ASSERT_TRUE(view->lines()->setData(itemLine(";k21"), Qt::Checked, Qt::CheckStateRole));
    // ;k5 does not match "k2", so its change must not reach the counts of the lines on their way.
    ASSERT_TRUE(view->lines()->setData(itemLine(";k5"), Qt::Unchecked, Qt::CheckStateRole));
    awaitLines();
    EXPECT_EQ(described(*view->lines()), expected("k2"));
    const ItemChecklist::Count found = abbreviationsCount();
    // "k2" finds ;k2, ;k20 to ;k29 and ;k200 to ;k299, 111 rows, of which ;k2 alone stays
    // unticked: 110 of 111.
    EXPECT_EQ(found.ticked, found.total - 1);
    // No action matches the query, so the abbreviations are all that is shown.
    EXPECT_EQ(view->lines()->shownCount(), found);
}

TEST_F(ItemChecklistViewTest, AllAndNoneUnderASearchTickWhatItFoundAndNothingElse)
{
    view->searchField()->setText("k29");
    awaitLines();
    const ItemChecklist::Count found = abbreviationsCount();
    ASSERT_EQ(found, (ItemChecklist::Count{11, 11})) << ";k29 and ;k290 to ;k299";
    // Everything found is ticked already, which leaves All with nothing to do.
    EXPECT_FALSE(button("All")->isEnabled());
    button("None")->click();
    EXPECT_EQ(abbreviationsCount(), (ItemChecklist::Count{0, 11}));
    EXPECT_FALSE(button("None")->isEnabled());
    // 302 ticks less the 11 found leave 291; the rows the search hid keep theirs.
    EXPECT_EQ(ticks.size(), allRefs(*sections).size() - 11);
    EXPECT_FALSE(ticks.contains(ItemRef::abbreviation(";k295")));
    EXPECT_TRUE(ticks.contains(ItemRef::abbreviation(";k28")));

    view->searchField()->clear();
    awaitLines();
    // Without the search the header counts the whole section again, with the 11 unticked rows
    // missing: 289 of 300.
    EXPECT_EQ(abbreviationsCount(), (ItemChecklist::Count{abbreviations - 11, abbreviations}));
    EXPECT_EQ(described(*view->lines()), expected({}));
    button("All")->click();
    EXPECT_EQ(ticks, allRefs(*sections)) << "the row that cannot be ticked stays out";
    // The 2 are k-case and trim, as k-locked is not counted.
    EXPECT_EQ(view->lines()->shownCount(), (ItemChecklist::Count{abbreviations + 2, abbreviations + 2}));
    EXPECT_EQ(described(*view->lines()), expected({})) << "every group's count, folders too";
    button("None")->click();
    EXPECT_TRUE(ticks.isEmpty());
    EXPECT_EQ(described(*view->lines()), expected({}));
    EXPECT_FALSE(button("None")->isEnabled());
}

// The list by the keys alone: ↓ from the search into the list, ↑ from its first line back;
// Space turns a row's tick over, and a folder's or a section's rows all at once; ← goes up to
// a row's folder and folds it, staying on it once the lines are listed again; → unfolds it.
TEST_F(ItemChecklistViewTest, TheListIsWorkedByTheKeys)
{
    view->show();
    view->activateWindow();
    // The keyboard focus checked below is given to widgets of the active window, so activation is
    // waited for first.
    ASSERT_TRUE(qbtest::spinUntil([&] { return view->isActiveWindow(); }));
    QTreeView* list = view->list();
    // Reads the current line by its accessible text, which for a section or folder includes the
    // count. One comparison thus checks both where the keys landed and what the ticks came to.
    const auto current = [&] {
        const QModelIndex at = list->currentIndex();
        return at.isValid() ? at.data(Qt::AccessibleTextRole).toString() : QString();
    };
    const auto key = [&](QWidget* to, Qt::Key k) { QTest::keyClick(to, k); };
    const ItemRef trim = ItemRef::action("trim");
    const ItemRef kcase = ItemRef::action("k-case");

    key(view->searchField(), Qt::Key_Down);
    ASSERT_TRUE(qbtest::spinUntil([&] { return list->hasFocus(); }));
    // Lines: Actions, k-locked, Text, trim, Case, k-case, Abbreviations, …
    EXPECT_EQ(current(), QStringLiteral("Actions, 2 of 2 ticked"));
    key(list, Qt::Key_Up);
    EXPECT_TRUE(view->searchField()->hasFocus());
    key(view->searchField(), Qt::Key_Down);

    key(list, Qt::Key_Down);
    EXPECT_EQ(current(), QStringLiteral("k-locked")) << "a row that cannot be ticked is still read";
    // Space on a row that cannot be ticked leaves the ticks as they were.
    key(list, Qt::Key_Space);
    EXPECT_EQ(ticks, allRefs(*sections));
    // Two steps down: the first lands on the Text folder, the second on trim inside it.
    key(list, Qt::Key_Down);
    key(list, Qt::Key_Down);
    EXPECT_EQ(current(), QStringLiteral("trim"));
    key(list, Qt::Key_Space);
    EXPECT_FALSE(ticks.contains(trim));
    EXPECT_EQ(list->currentIndex().data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    // From a row, ← moves to its folder and folds nothing yet. The folder counts 1 of 2 because
    // k-case, in the nested Case, belongs to it as well.
    key(list, Qt::Key_Left);
    EXPECT_EQ(current(), QStringLiteral("Text, 1 of 2 ticked"));
    // Some of its rows ticked: Space ticks them all; then, all ticked, none.
    key(list, Qt::Key_Space);
    EXPECT_TRUE(ticks.contains(trim) && ticks.contains(kcase));
    key(list, Qt::Key_Space);
    EXPECT_FALSE(ticks.contains(trim) || ticks.contains(kcase));
    EXPECT_EQ(current(), QStringLiteral("Text, 0 of 2 ticked"));

    // On the open folder itself the same key folds it. The lines are then listed anew, so the
    // current line has to be found again among the new ones.
    key(list, Qt::Key_Left);
    awaitLines();
    EXPECT_EQ(current(), QStringLiteral("Text, 0 of 2 ticked"));
    EXPECT_EQ(list->currentIndex().data(Qt::AccessibleDescriptionRole).toString(), QStringLiteral("Folded"));
    key(list, Qt::Key_Down);
    EXPECT_EQ(current(), QStringLiteral("Abbreviations, 300 of 300 ticked")) << "the folded folder's rows are passed";
    key(list, Qt::Key_Space);
    // Text's two rows were unticked before, and Space on this header has now taken the 300
    // abbreviations.
    EXPECT_EQ(ticks.size(), 0);
    key(list, Qt::Key_Up);
    // On a folded folder → unfolds it and stays there, which needs a new listing too; only the
    // next ↓ enters it.
    key(list, Qt::Key_Right);
    awaitLines();
    EXPECT_EQ(current(), QStringLiteral("Text, 0 of 2 ticked"));
    key(list, Qt::Key_Down);
    EXPECT_EQ(current(), QStringLiteral("trim"));
    // → on an open folder goes to its first line; ← comes back to the folder.
    key(list, Qt::Key_Up);
    key(list, Qt::Key_Right);
    EXPECT_EQ(current(), QStringLiteral("trim"));
    key(list, Qt::Key_Left);
    EXPECT_EQ(current(), QStringLiteral("Text, 0 of 2 ticked"));
}

// Coming back into the list, by Tab or after "None", lands on the line the keyboard left: a
// screen reader is told of that line, not only of the list.
TEST_F(ItemChecklistViewTest, TheLineLandedOnIsToldWhenTheListTakesTheKeyboardBack)
{
    // Made before the window is shown, so that it is recording when the focus first moves.
    qbtest::AccessibleEvents events;
    view->show();
    view->activateWindow();
    ASSERT_TRUE(qbtest::spinUntil([&] { return view->isActiveWindow(); }));
    QTreeView* list = view->list();
    QTest::keyClick(view->searchField(), Qt::Key_Down);
    ASSERT_TRUE(qbtest::spinUntil([&] { return list->hasFocus(); }));
    // From the Actions header: k-locked, the Text folder, then trim.
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(list, Qt::Key_Down);
    ASSERT_EQ(list->currentIndex().data(Qt::AccessibleTextRole).toString(), QStringLiteral("trim"));

    button(QStringLiteral("None"))->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(qbtest::spinUntil([&] { return !list->hasFocus(); }));
    // Focus events so far. The next one recorded takes this position in the list, so the last
    // check reads the first thing told after the return, which has to be the line's name and not
    // the list's.
    const qsizetype before = events.names(QAccessible::Focus).size();
    list->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(qbtest::spinUntil([&] { return events.names(QAccessible::Focus).size() > before; }))
        << "nothing told of the line landed on";
    EXPECT_EQ(events.names(QAccessible::Focus).value(before), QStringLiteral("trim"));
}

// A desktop font of 12 points: the lines grow with it, where they kept the heights drawn for 9.
TEST_F(ItemChecklistViewTest, TheLinesTakeTheirHeightsFromTheDesktopFont)
{
    const QFont desktop = QApplication::font();
    // Builds a new view under a font of the given size and takes the height of the first line of
    // each kind; emplace() ignores later lines of a kind it already has.
    const auto heights = [&](double points) {
        // The desktop's font, as the program finds it at launch.
        QFont font = desktop;
        font.setPointSizeF(points);
        // Set before the view is made, and for the whole application, so the test has to put the
        // old font back.
        QApplication::setFont(font);
        auto larger = std::make_unique<ItemChecklistView>(
            [this] { return sections; }, [this]() -> const ItemRefs& { return ticks; },
            [this](const std::vector<ItemRef>& refs, bool on) { return tickIn(ticks, refs, on); });
        larger->resize(560, 400);
        larger->show();
        std::map<Kind, int> out;
        for (int at = 0; at < larger->lines()->rowCount(); ++at)
            out.emplace(larger->lines()->line(at).kind, larger->list()->sizeHintForRow(at));
        return out;
    };
    const std::map<Kind, int> nine = heights(9);
    const std::map<Kind, int> twelve = heights(12);
    // Put back before the checks, since a failed assertion below would leave the test at once and
    // later tests would run with the wrong font.
    QApplication::setFont(desktop);
    for (const Kind kind : {Kind::header, Kind::folder, Kind::item}) {
        SCOPED_TRACE(int(kind));
        ASSERT_TRUE(nine.contains(kind) && twelve.contains(kind));
        // A third more text; the line's margins stay as they are.
        EXPECT_GT(twelve.at(kind), nine.at(kind) * 1.1) << "at 9 pt " << nine.at(kind);
    }
}

} // namespace

namespace {

// A file of one kind: its one section's All and None are the whole list's, taken whole.
TEST(ItemChecklistViewOneKind, TheOneSectionsAllAndNoneTickTheWholeListAtOnce)
{
    ItemChecklist::Section typed{ItemCategory::abbreviations, {}};
    // The row numbered 7 cannot be ticked, which leaves 49 of the 50.
    for (int i = 0; i < 50; ++i)
        typed.rows.push_back(Row{ItemRef::abbreviation(QStringLiteral(";t%1").arg(i)), QStringLiteral(";t%1").arg(i), {},
                                 std::nullopt, i != 7, {}});
    const auto sections = std::make_shared<const std::vector<ItemChecklist::Section>>(std::vector{typed});
    ItemRefs ticks;
    int wholeCalls = 0;
    const auto setOn = [&](const std::vector<ItemRef>& refs, bool on) { return tickIn(ticks, refs, on); };
    // The whole-list callback is told only on or off, so the host has to know for itself which
    // rows can be ticked.
    std::vector<ItemRef> selectable;
    for (const Row& row : typed.rows)
        if (row.isSelectable)
            selectable.push_back(row.ref);
    // The fourth callback stands for a host that can tick everything in one go. Its calls are
    // counted to tell that path from the one that passes refs, since both lead to the same ticks.
    ItemChecklistView view([&] { return sections; }, [&]() -> const ItemRefs& { return ticks; }, setOn,
                           [&](bool on) {
                               ++wholeCalls;
                               return setOn(selectable, on);
                           });
    const ItemChecklistLines& lines = *view.lines();
    ASSERT_GT(lines.rowCount(), 0);
    ASSERT_EQ(lines.line(0).kind, Kind::header);
    // Good for the listing of this moment; after the search below the rows are read from the
    // header again.
    const std::vector<Row>& rows = *lines.line(0).rows;

    // The header's rows are the whole list here, so a single call of the whole-list callback does
    // the work, and the count still follows from the refs it answers.
    view.tickAll(rows, true);
    EXPECT_EQ(wholeCalls, 1);
    EXPECT_EQ(ticks.size(), 49) << "the row that cannot be ticked stays out";
    EXPECT_EQ(lines.line(0).count, (ItemChecklist::Count{49, 49}));
    view.tickAll(rows, false);
    EXPECT_EQ(wholeCalls, 2);
    EXPECT_TRUE(ticks.isEmpty());
    EXPECT_EQ(lines.line(0).count, (ItemChecklist::Count{0, 49}));

    // Under a search the section holds only what was found: those alone are ticked.
    view.searchField()->setText(";t4");
    ASSERT_TRUE(qbtest::spinUntil([&] { return !view.isListing(); }));
    view.tickAll(*lines.line(0).rows, true);
    // Still 2: the found rows went through the callback that takes refs. The ticks were empty
    // before, so the 11 are exactly what the search found.
    EXPECT_EQ(wholeCalls, 2);
    EXPECT_EQ(ticks.size(), 11) << ";t4 and ;t40 to ;t49";
}

} // namespace
