/*
 * Checks the in-place edits that actionLibrary and triggerLibrary make to a flat list of records
 * and a list of folder paths: duplicating, removing, filing, stepping up and down, and adding,
 * renaming or removing folders. Each test starts from a fresh fixture, but the edits inside a test
 * build on one another, so moving or dropping a call changes what the later expectations should
 * be. Expected lists read as name@folder, with nothing after the @ at the top level. Actions keep
 * the "Standard Library" folders closed to edits, while triggers treat that name like any other.
 */
#include "models/ActionLibrary.h"
#include "models/Outline.h"
#include "models/TriggerLibrary.h"

#include "support/FiledText.h"

#include <gtest/gtest.h>

using namespace qb;
using qbtest::placed;
using qbtest::strings;

namespace {

using Strings = std::vector<std::string>;

Action action(const char* keyword, const char* folder = "", bool shipped = false)
{
    Action a;
    a.name = QString::fromUtf8(keyword);
    a.folder = QString::fromUtf8(folder);
    a.isBuiltIn = shipped;
    // Shipped actions start disabled, so the check that a copy of one is enabled cannot pass by
    // plain copying.
    a.enabled = !shipped;
    return a;
}

Trigger trigger(const char* name, const char* folder = "")
{
    Trigger t;
    t.name = QString::fromUtf8(name);
    t.folder = QString::fromUtf8(folder);
    // Two conditions let the duplicate test check that each one, not just the first, gets an id of
    // its own.
    t.conditions = {TriggerCondition{}, TriggerCondition{}};
    return t;
}



// User actions in Work, at the top and in Work/Reports, then two shipped ones.
struct Actions : ::testing::Test {
    // The four user actions stand before the two shipped ones. Expectations such as "last among
    // the user actions" and the index 4 used below rest on this order.
    std::vector<Action> list{action("strip", "Work"), action("top"), action("report", "Work/Reports"),
                             action("trim", "Work"), action("upper", "Standard Library/Text", true),
                             action("lower", "Standard Library/Text", true)};
    QStringList folders{"Empty"};

    // The keyword must name an action in the list at the time of the call, since the result is
    // dereferenced straight away.
    QUuid id(const char* keyword) const { return Action::named(list, QString::fromUtf8(keyword))->id; }
    // For edits that must be refused: runs the edit and compares both lists with copies taken
    // beforehand. The edit may hold expectations of its own about the return value.
    void expectUnchangedBy(const std::function<void()>& edit)
    {
        const auto listBefore = list;
        const auto foldersBefore = folders;
        edit();
        EXPECT_EQ(list, listBefore);
        EXPECT_EQ(folders, foldersBefore);
    }
};

// The list starts in outline order: t1 at the top level, then Work with its own triggers before
// those of Work/Old, then Home.
struct Triggers : ::testing::Test {
    std::vector<Trigger> list{trigger("t1"), trigger("w1", "Work"), trigger("w2", "Work"), trigger("o1", "Work/Old"),
                              trigger("h1", "Home")};
    QStringList folders{"Empty"};

    // Finds the first trigger of that name, which must exist because the iterator is dereferenced
    // without a comparison to end().
    QUuid id(const char* name) const
    {
        return std::find_if(list.begin(), list.end(), [&](const Trigger& t) { return t.name == QString::fromUtf8(name); })
            ->id;
    }
    // Flattening leaves a list that is already in outline order as it is, so equality with the
    // flattened list means the order holds.
    bool inOutlineOrder() const { return Outline<Trigger>::flattened(list, folders) == list; }
};

} // namespace

TEST(ActionLibrary, StandardLibraryPaths)
{
    // Spaces around the path parts do not matter, and subfolders count as part of the library.
    for (const char* path : {"Standard Library", "Standard Library/Text", " Standard Library / Text "})
        EXPECT_TRUE(actionLibrary::isStandardLibraryPath(QString::fromUtf8(path))) << path;
    // The first part must match whole and in the same case: a longer name, a lower-case spelling
    // or the same name deeper down is an ordinary folder.
    for (const char* path : {"", "Standard Library 2", "standard library", "Work/Standard Library"})
        EXPECT_FALSE(actionLibrary::isStandardLibraryPath(QString::fromUtf8(path))) << path;
}

TEST_F(Actions, UserActionCountAndUniqueKeywords)
{
    // Six actions less the two shipped ones.
    EXPECT_EQ(actionLibrary::userActionCount(list), 4u);
    EXPECT_EQ(actionLibrary::userActionCount({}), 0u);
    EXPECT_EQ(actionLibrary::userActionCount({action("a"), action("b")}), 2u);

    // The text is turned into a keyword first, lower case with a hyphen for the space and no
    // punctuation, and only then checked against the list. A taken keyword gets a number starting
    // at 2, and empty text falls back to "action".
    EXPECT_EQ(actionLibrary::uniqueKeyword(u"Strip it!", list), QStringLiteral("strip-it"));
    EXPECT_EQ(actionLibrary::uniqueKeyword(u"strip", list), QStringLiteral("strip-2"));
    EXPECT_EQ(actionLibrary::uniqueKeyword(u"", list), QStringLiteral("action"));
}

TEST_F(Actions, DuplicatingAUserActionNumbersTheCopyAfterItsSource)
{
    // Takes the plain "-copy" name in advance, so the first duplicate has to be numbered 2 and the
    // next one 3.
    list.insert(list.begin() + 1, action("strip-copy", "Work"));
    const auto first = actionLibrary::duplicate(id("strip"), list);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->name, QStringLiteral("strip-copy-2"));
    EXPECT_NE(first->id, id("strip"));
    const auto second = actionLibrary::duplicate(id("strip"), list);
    EXPECT_EQ(second->name, QStringLiteral("strip-copy-3"));
    // A copy goes directly behind its source, so the newer strip-copy-3 stands before
    // strip-copy-2.
    EXPECT_EQ(placed(list), (Strings{"strip@Work", "strip-copy-3@Work", "strip-copy-2@Work", "strip-copy@Work", "top@",
                                     "report@Work/Reports", "trim@Work", "upper@Standard Library/Text",
                                     "lower@Standard Library/Text"}));
}

TEST_F(Actions, DuplicatingAShippedActionMakesAUserActionAtTheTop)
{
    const auto copy = actionLibrary::duplicate(id("lower"), list);
    ASSERT_TRUE(copy);
    EXPECT_FALSE(copy->isBuiltIn);
    EXPECT_TRUE(copy->enabled);
    EXPECT_TRUE(copy->folder.isEmpty());
    // The copy cannot stay beside its source, which is shipped. It goes behind the last user
    // action, trim, and ahead of the first shipped one.
    EXPECT_EQ(placed(list), (Strings{"strip@Work", "top@", "report@Work/Reports", "trim@Work", "lower-copy@",
                                     "upper@Standard Library/Text", "lower@Standard Library/Text"}));
    EXPECT_EQ(list[4].id, copy->id);
    expectUnchangedBy([&] { EXPECT_FALSE(actionLibrary::duplicate(QUuid::createUuid(), list)); });
}

TEST_F(Actions, RemovingSparesShippedActions)
{
    // Neither a shipped action nor an unknown id is an error; the call just does nothing.
    expectUnchangedBy([&] { actionLibrary::remove(id("upper"), list); });
    expectUnchangedBy([&] { actionLibrary::remove(QUuid::createUuid(), list); });
    actionLibrary::remove(id("top"), list);
    EXPECT_EQ(placed(list), (Strings{"strip@Work", "report@Work/Reports", "trim@Work", "upper@Standard Library/Text",
                                     "lower@Standard Library/Text"}));
}

TEST_F(Actions, FilingAnActionElsewhere)
{
    // The trailing slash is tidied away, and top lands behind trim, the last action of Work.
    actionLibrary::move(id("top"), QStringLiteral("Work/"), list);
    EXPECT_EQ(placed(list), (Strings{"strip@Work", "report@Work/Reports", "trim@Work", "top@Work",
                                     "upper@Standard Library/Text", "lower@Standard Library/Text"}));

    // Where no user action is filed yet, it goes last among the user actions.
    actionLibrary::move(id("strip"), QStringLiteral("Home"), list);
    EXPECT_EQ(placed(list), (Strings{"report@Work/Reports", "trim@Work", "top@Work", "strip@Home",
                                     "upper@Standard Library/Text", "lower@Standard Library/Text"}));

    // The library is never a destination: the action lands at the top level instead.
    actionLibrary::move(id("trim"), QStringLiteral("Standard Library/Text"), list);
    actionLibrary::move(id("report"), QStringLiteral("Standard Library"), list);
    // No user action is at the top level when trim arrives, so it goes last among them; report
    // then follows it.
    EXPECT_EQ(placed(list), (Strings{"top@Work", "strip@Home", "trim@", "report@", "upper@Standard Library/Text",
                                     "lower@Standard Library/Text"}));

    // Filing an action where it already is, filing a shipped one and filing an unknown id all
    // leave the list alone.
    expectUnchangedBy([&] { actionLibrary::move(id("top"), QStringLiteral("Work"), list); });
    expectUnchangedBy([&] { actionLibrary::move(id("upper"), QStringLiteral("Work"), list); });
    expectUnchangedBy([&] { actionLibrary::move(QUuid::createUuid(), QStringLiteral("Work"), list); });
}

TEST_F(Actions, MovingUpAndDownAmongSiblings)
{
    // The answer is an index into the whole list, not a position among siblings: trim is the next
    // action in Work, at 3, past top at 1 and report at 2.
    EXPECT_EQ(actionLibrary::neighbour(id("strip"), +1, list), 3u) << "skips actions of other folders";
    EXPECT_FALSE(actionLibrary::neighbour(id("strip"), -1, list));
    EXPECT_FALSE(actionLibrary::neighbour(id("trim"), +1, list));
    // The action lower does follow in the same folder, so it is the shipped state that rules a
    // neighbour out here.
    EXPECT_FALSE(actionLibrary::neighbour(id("upper"), +1, list)) << "shipped actions never move";
    EXPECT_FALSE(actionLibrary::neighbour(std::nullopt, +1, list));

    expectUnchangedBy([&] { actionLibrary::move(id("strip"), -1, list); });
    expectUnchangedBy([&] { actionLibrary::move(id("upper"), +1, list); });
    // The two siblings swap places, 0 with 3, and the actions between them stay where they are.
    actionLibrary::move(id("strip"), +1, list);
    EXPECT_EQ(placed(list), (Strings{"trim@Work", "top@", "report@Work/Reports", "strip@Work",
                                     "upper@Standard Library/Text", "lower@Standard Library/Text"}));
}

TEST_F(Actions, AddingFoldersNumbersTheirNames)
{
    // The leading space in the second entry must not hide it: both names count as taken, which
    // makes the next one number 3.
    folders = {"Work/New Folder", " Work/New Folder 2"};
    EXPECT_EQ(actionLibrary::addFolder("New Folder", "Work", list, folders), QStringLiteral("Work/New Folder 3"));
    // A parent inside the library is replaced by the top level, where "New Folder" is still free.
    EXPECT_EQ(actionLibrary::addFolder("New Folder", "Standard Library/Text", list, folders),
              QStringLiteral("New Folder"));
    // Work has no entry in the folder list; it exists through the actions filed in it, and that is
    // enough to make the name taken.
    EXPECT_EQ(actionLibrary::addFolder("Work", "", list, folders), QStringLiteral("Work 2"));
    EXPECT_EQ(strings(folders),
              (Strings{"Work/New Folder", " Work/New Folder 2", "Work/New Folder 3", "New Folder", "Work 2"}))
        << "appended without tidying the list";
}

TEST_F(Actions, RenamingFolders)
{
    folders = {"Work/Old", "Work/Reports/2024"};
    // The new name is a single path part, so its slash becomes a space instead of making a
    // subfolder.
    EXPECT_EQ(actionLibrary::renameFolder("Work/Old", "x/y", list, folders), QStringLiteral("Work/x y"));
    EXPECT_EQ(strings(folders), (Strings{"Work/x y", "Work/Reports/2024"}));

    // The name is trimmed, and the change reaches everything below the folder: Work/Reports
    // becomes Jobs/Reports in the actions and in the folder list alike.
    EXPECT_EQ(actionLibrary::renameFolder("Work", " Jobs ", list, folders), QStringLiteral("Jobs"));
    EXPECT_EQ(placed(list), (Strings{"strip@Jobs", "top@", "report@Jobs/Reports", "trim@Jobs",
                                     "upper@Standard Library/Text", "lower@Standard Library/Text"}));
    EXPECT_EQ(strings(folders), (Strings{"Jobs/x y", "Jobs/Reports/2024"}));

    // Keeping the name still returns the path, unlike the refusals that follow.
    expectUnchangedBy([&] { EXPECT_EQ(actionLibrary::renameFolder("Jobs", "Jobs", list, folders), QStringLiteral("Jobs")); });
    // Nothing is left of this name once slashes and spaces are gone.
    expectUnchangedBy([&] { EXPECT_FALSE(actionLibrary::renameFolder("Jobs", " / / ", list, folders)); });
    // Jobs/Reports exists already, and a rename does not merge two folders.
    expectUnchangedBy([&] { EXPECT_FALSE(actionLibrary::renameFolder("Jobs/x y", "Reports", list, folders)); });
    expectUnchangedBy([&] { EXPECT_FALSE(actionLibrary::renameFolder("Standard Library", "Mine", list, folders)); });
    expectUnchangedBy([&] { EXPECT_FALSE(actionLibrary::renameFolder("Standard Library/Text", "T", list, folders)); });
    expectUnchangedBy([&] { EXPECT_FALSE(actionLibrary::renameFolder("", "Everything", list, folders)); });
}

TEST_F(Actions, RemovingAFolderLiftsWhatItHolds)
{
    list = {action("b", "A/B"), action("c", "A/B/C"), action("other", "A/C"), action("x", "X"),
            action("upper", "Standard Library/Text", true)};
    folders = {"A/B/C", "A/B", "A/C", "A/B/D"};
    // Only the A/B part drops out of each path: A/B/C becomes A/C and A/B/D becomes A/D, while the
    // entry for A/B itself disappears.
    actionLibrary::removeFolder("A/B", list, folders);
    EXPECT_EQ(placed(list), (Strings{"b@A", "c@A/C", "other@A/C", "x@X", "upper@Standard Library/Text"}));
    EXPECT_EQ(strings(folders), (Strings{"A/C", "A/D"})) << "A/B/C merges with A/C";

    actionLibrary::removeFolder("X", list, folders);
    EXPECT_EQ(list[3].folder, QString());

    expectUnchangedBy([&] { actionLibrary::removeFolder("Standard Library", list, folders); });
    expectUnchangedBy([&] { actionLibrary::removeFolder("Standard Library/Text", list, folders); });
    // A path of nothing but a slash and spaces means the top level, which cannot be removed.
    expectUnchangedBy([&] { actionLibrary::removeFolder(" / ", list, folders); });
}

TEST_F(Triggers, DuplicateSharesNoIdentifier)
{
    const auto copy = triggerLibrary::duplicate(list[1].id, list);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->name, QStringLiteral("w1 copy"));
    // The copy takes the place right behind its source, from index 1 to index 2.
    EXPECT_EQ(list[2], *copy);
    EXPECT_NE(copy->id, list[1].id);
    ASSERT_EQ(copy->conditions.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        // The conditions are copied with their content but under new ids.
        EXPECT_NE(copy->conditions[i].id, list[1].conditions[i].id);
        EXPECT_EQ(copy->conditions[i].source, list[1].conditions[i].source);
    }
    EXPECT_EQ(copy->folder, QStringLiteral("Work"));
    EXPECT_FALSE(triggerLibrary::duplicate(QUuid::createUuid(), list));
}

TEST_F(Triggers, FilingElsewhereKeepsOutlineOrder)
{
    // h1 goes behind w2 but ahead of o1, because a folder's own triggers come before those of its
    // subfolders.
    triggerLibrary::move(id("h1"), QStringLiteral("Work"), list);
    EXPECT_EQ(placed(list), (Strings{"t1@", "w1@Work", "w2@Work", "h1@Work", "o1@Work/Old"}));
    EXPECT_TRUE(inOutlineOrder());

    triggerLibrary::move(id("w1"), QStringLiteral("Standard Library"), list);
    EXPECT_EQ(placed(list), (Strings{"t1@", "w2@Work", "h1@Work", "o1@Work/Old", "w1@Standard Library"}))
        << "triggers know no library";
    // An empty path files at the top level, so o1 moves up behind t1, ahead of all folders.
    triggerLibrary::move(id("o1"), QString(), list);
    EXPECT_EQ(placed(list), (Strings{"t1@", "o1@", "w2@Work", "h1@Work", "w1@Standard Library"}));
    EXPECT_TRUE(inOutlineOrder());
}

TEST_F(Triggers, UpDownAndRenamingDoNotResort)
{
    // This list is not in outline order, which would put t1 first, so a sort by the move or the
    // rename would show in the expectations.
    list = {trigger("w1", "Work"), trigger("t1"), trigger("w2", "Work")};
    EXPECT_EQ(triggerLibrary::neighbour(id("w1"), +1, list), 2u);
    triggerLibrary::move(id("w1"), +1, list);
    EXPECT_EQ(placed(list), (Strings{"w2@Work", "t1@", "w1@Work"}));
    EXPECT_EQ(triggerLibrary::renameFolder("Work", "Jobs", list, folders), QStringLiteral("Jobs"));
    EXPECT_EQ(placed(list), (Strings{"w2@Jobs", "t1@", "w1@Jobs"}));
    EXPECT_FALSE(triggerLibrary::neighbour(QUuid::createUuid(), +1, list));
}

TEST_F(Triggers, FolderEditsWithoutALibraryRule)
{
    // The parent is kept here, where actionLibrary would fall back to the top level.
    EXPECT_EQ(triggerLibrary::addFolder("New Folder", "Standard Library", list, folders),
              QStringLiteral("Standard Library/New Folder"));
    list.push_back(trigger("s1", "Standard Library/Text"));
    EXPECT_EQ(triggerLibrary::renameFolder("Standard Library", "Library", list, folders), QStringLiteral("Library"));
    EXPECT_EQ(strings(folders), (Strings{"Empty", "Library/New Folder"}));

    // The triggers of Work rise to the top level and Work/Old becomes Old.
    triggerLibrary::removeFolder("Work", list, folders);
    EXPECT_EQ(placed(list), (Strings{"t1@", "w1@", "w2@", "o1@Old", "h1@Home", "s1@Library/Text"}));
    EXPECT_TRUE(inOutlineOrder());
    triggerLibrary::removeFolder("Library", list, folders);
    EXPECT_EQ(placed(list), (Strings{"t1@", "w1@", "w2@", "o1@Old", "h1@Home", "s1@Text"}));
    EXPECT_EQ(strings(folders), (Strings{"Empty", "New Folder"}));
}

TEST_F(Triggers, RemovingAFolderPutsTheListInOutlineOrder)
{
    // Work leads A because o1 comes first in the list, even though o1 itself is in a subfolder.
    // After the sort t1 is first and w1 precedes o1.
    list = {trigger("o1", "Work/Old"), trigger("t1"), trigger("w1", "Work"), trigger("b1", "A/B")};
    folders = {"A/B", "A"};
    triggerLibrary::removeFolder("A/B", list, folders);
    EXPECT_EQ(placed(list), (Strings{"t1@", "w1@Work", "o1@Work/Old", "b1@A"}));
    EXPECT_EQ(strings(folders), (Strings{"A"}));
    EXPECT_TRUE(inOutlineOrder());

    list = {trigger("w1", "Work"), trigger("t1")};
    const auto unsorted = list;
    // A refused removal does not sort the list either.
    triggerLibrary::removeFolder("", list, folders);
    EXPECT_EQ(list, unsorted) << "the top level is no folder to remove";
}
