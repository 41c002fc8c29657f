/*
 * Checks the two ways OutlineMoves moves a folder: into another folder, given by path, and up or
 * down among its siblings, given by a signed step. The order of folders is not stored in one
 * place: those that hold items follow the item list, and empty ones follow the folder list after
 * them. A step therefore reorders one of the two lists, and neighbours must be of the same kind.
 * Refused moves return nothing and leave both lists as they were.
 */
#include "models/OutlineMoves.h"

#include "support/FiledText.h"

#include <gtest/gtest.h>

using namespace qb;
using qbtest::strings;

namespace {

// Plain string ids keep the expectations readable, and the default comparison lets a whole list be
// checked for being unchanged.
struct Item {
    QString id;
    QString folder;
    bool operator==(const Item&) const = default;
};

using Moves = OutlineMoves<Item>;


// The example library: a1 in Work, a2 at the top, a3 in Home/Fun, a4 in Work/Old, a5 in Work.
struct FolderTree : ::testing::Test {
    // a1 comes first and so puts Work ahead of Home, although the folder list names only Home and
    // Work/Empty. Archive holds nothing and comes last.
    std::vector<Item> items{{"a1", "Work"}, {"a2", ""}, {"a3", "Home/Fun"}, {"a4", "Work/Old"}, {"a5", "Work"}};
    QStringList folders{"Archive", "Home", "Work/Empty"};

    std::vector<std::string> placed() const
    {
        std::vector<std::string> out;
        for (const Item& item : items)
            out.push_back((item.id + QLatin1Char('@') + item.folder).toStdString());
        return out;
    }
    std::vector<std::string> ids() const
    {
        std::vector<std::string> out;
        for (const Item& item : items)
            out.push_back(item.id.toStdString());
        return out;
    }
    // Reads the order back through Outline, as neither list alone gives it.
    std::vector<std::string> topLevel() const { return strings(Outline<Item>::childFolders({}, items, folders)); }
};

} // namespace

TEST_F(FolderTree, MovesAFolderIntoAnother)
{
    EXPECT_EQ(Moves::moveFolder("Work/Old", "Home", items, folders), QStringLiteral("Home/Old"));
    EXPECT_EQ(placed(), (std::vector<std::string>{"a1@Work", "a2@", "a3@Home/Fun", "a4@Home/Old", "a5@Work"}));
    // Work/Old had no entry of its own, since a4 alone made it exist; after the move its new path
    // is added at the end.
    EXPECT_EQ(strings(folders), (std::vector<std::string>{"Archive", "Home", "Work/Empty", "Home/Old"}));
}

TEST_F(FolderTree, MovesAnEmptyFolderByRewritingItsEntryInPlace)
{
    const auto before = placed();
    EXPECT_EQ(Moves::moveFolder("Work/Empty", "Archive", items, folders), QStringLiteral("Archive/Empty"));
    EXPECT_EQ(placed(), before);
    EXPECT_EQ(strings(folders), (std::vector<std::string>{"Archive", "Home", "Archive/Empty"}));
}

TEST_F(FolderTree, MovedSubtreeTakesItsPlaceFromTheItemList)
{
    // Both paths are tidied before use, so the spaces and the trailing slash do not matter.
    EXPECT_EQ(Moves::moveFolder(" Work ", "Archive/", items, folders), QStringLiteral("Archive/Work"));
    EXPECT_EQ(placed(), (std::vector<std::string>{"a1@Archive/Work", "a2@", "a3@Home/Fun", "a4@Archive/Work/Old",
                                                  "a5@Archive/Work"}));
    // Archive was empty and last. It now leads because a1, the first item, lies below it.
    EXPECT_EQ(strings(Outline<Item>::paths(items, folders)),
              (std::vector<std::string>{"Archive", "Archive/Work", "Archive/Work/Old", "Archive/Work/Empty", "Home",
                                        "Home/Fun"}));
}

TEST_F(FolderTree, RefusedMovesChangeNothing)
{
    // Gives Archive a folder named Fun, so that moving Home/Fun there meets a taken name.
    folders.append("Archive/Fun");
    const auto itemsBefore = items;
    const auto foldersBefore = folders;
    for (const auto& [folder, target] : std::vector<std::pair<QString, QString>>{
             {"Work", ""},              // already there
             {"Work", "Work/Old"},      // into itself
             {"Work", "Work"},
             {"Home/Fun", "Archive"},   // Archive/Fun exists: never merged
             {"", "Archive"},           // the top level
             {"Nowhere", "Archive"},    // no such folder
         }) {
        EXPECT_FALSE(Moves::moveFolder(folder, target, items, folders)) << folder.toStdString();
        EXPECT_EQ(items, itemsBefore);
        EXPECT_EQ(folders, foldersBefore);
    }
}

TEST_F(FolderTree, NeighboursAreSiblingsOfTheSameKind)
{
    EXPECT_EQ(Moves::neighbourFolder("Home", -1, items, folders), QStringLiteral("Work"));
    EXPECT_FALSE(Moves::neighbourFolder("Work", -1, items, folders));
    EXPECT_FALSE(Moves::neighbourFolder("Home", +1, items, folders)) << "Archive is empty, Home is not";
    EXPECT_FALSE(Moves::neighbourFolder("Archive", -1, items, folders));
    // The next sibling, Work/Empty, holds nothing while Work/Old holds a4, so they are not
    // neighbours.
    EXPECT_EQ(Moves::neighbourFolder("Work/Old", +1, items, folders), std::nullopt);
    EXPECT_FALSE(Moves::neighbourFolder("Home", 0, items, folders));

    // Items in subfolders count: Home has none of its own, just a3 in Home/Fun.
    EXPECT_TRUE(Moves::holdsAnything("Home", items));
    EXPECT_FALSE(Moves::holdsAnything("Archive", items));
    EXPECT_TRUE(Moves::holdsAnything("", items));
    EXPECT_FALSE(Moves::holdsAnything("", {}));
}

TEST_F(FolderTree, MovingUpAndDownReordersTheItemList)
{
    const auto foldersBefore = folders;
    ASSERT_TRUE(Moves::moveFolder("Home", -1, items, folders));
    // The items of Home and Work are gathered where the earlier of the two blocks began, Home's
    // first. a2 belongs to neither and ends up behind them.
    EXPECT_EQ(ids(), (std::vector<std::string>{"a3", "a1", "a4", "a5", "a2"}));
    EXPECT_EQ(topLevel(), (std::vector<std::string>{"Home", "Work", "Archive"}));
    // a2 is last in the list but first in the tree, where items come before the folders of their
    // level.
    EXPECT_EQ(Outline<Item>::nodes(items, folders).front().id(), QStringLiteral("item:a2"));
    EXPECT_EQ(folders, foldersBefore) << "one list changes per move";

    ASSERT_TRUE(Moves::moveFolder("Home", +1, items, folders));
    // Stepping back restores the order of the folders, not the original list: a2 stays last.
    EXPECT_EQ(ids(), (std::vector<std::string>{"a1", "a4", "a5", "a3", "a2"}));
    EXPECT_EQ(topLevel(), (std::vector<std::string>{"Work", "Home", "Archive"}));
}

TEST_F(FolderTree, MovingEmptyFoldersReordersTheFolderList)
{
    folders.append("Later");
    EXPECT_EQ(topLevel(), (std::vector<std::string>{"Work", "Home", "Archive", "Later"}));
    const auto itemsBefore = items;
    ASSERT_TRUE(Moves::moveFolder("Later", -1, items, folders));
    // Later is placed right before Archive, its neighbour among the empty folders, and the entries
    // of Home and Work/Empty just shift along.
    EXPECT_EQ(strings(folders), (std::vector<std::string>{"Later", "Archive", "Home", "Work/Empty"}));
    EXPECT_EQ(topLevel(), (std::vector<std::string>{"Work", "Home", "Later", "Archive"}));
    EXPECT_EQ(items, itemsBefore);

    const auto foldersBefore = folders;
    EXPECT_FALSE(Moves::moveFolder("Later", -1, items, folders)) << "its neighbour Home holds items";
    // Home is the last folder that holds items, Work the first, and Archive the last empty one, so
    // none of these steps has a neighbour to pass.
    EXPECT_FALSE(Moves::moveFolder("Home", +1, items, folders));
    EXPECT_FALSE(Moves::moveFolder("Work", -1, items, folders));
    EXPECT_FALSE(Moves::moveFolder("Archive", +1, items, folders));
    EXPECT_EQ(folders, foldersBefore);
    EXPECT_EQ(items, itemsBefore);
}

TEST_F(FolderTree, LargerStepsGatherBothBlocksAtTheEarlierOne)
{
    items = {{"w", "Work"}, {"h", "Home"}, {"x", ""}, {"z", "Zoo"}};
    folders.clear();
    ASSERT_TRUE(Moves::moveFolder("Zoo", -2, items, folders));
    // Two steps up from Zoo is Work. Their items meet at the front, z before w, while h stays
    // behind them and Home becomes third.
    EXPECT_EQ(ids(), (std::vector<std::string>{"z", "w", "h", "x"}));
    EXPECT_EQ(topLevel(), (std::vector<std::string>{"Zoo", "Work", "Home"}));
}
