/*
 * Checks the rules for folders that exist just as slash-separated path strings. A path is split at
 * the slashes, its pieces are trimmed and empty ones dropped, and comparisons work on what is
 * left, so differently typed paths can mean the same folder. Names match under canonical
 * equivalence but not across case. The empty path is the root, and every path lies in it.
 */
#include "models/FolderPath.h"

#include <gtest/gtest.h>

using namespace qb;

namespace {
QString u8(const char* s) { return QString::fromUtf8(s); }
} // namespace

TEST(FolderPath, SplitsIntoTrimmedComponents)
{
    struct Case { QString path; QStringList components; };
    // The first path splits into " Work ", " ", "Reports" and an empty piece, of which two survive
    // trimming.
    const Case cases[] = {
        {" Work / /Reports/", {"Work", "Reports"}},
        {"", {}},
        {"/", {}},
        {"   ", {}},
        {u8(" / \u00A0"), {}},
        // a tab inside a name stays; a tab or (no-break) space at either end goes
        {"\tA\tB \t", {"A\tB"}},
        {u8("\u00A0Name\u2003"), {"Name"}},
        // line breaks are part of a name
        {"Work\n/x", {"Work\n", "x"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(folderPath::components(c.path), c.components) << c.path.toStdString();
    EXPECT_EQ(folderPath::tidied(u" Work / /Reports/"), "Work/Reports");
}

TEST(FolderPath, TidiesLists)
{
    // Four of these tidy to A/B, C or nothing more than once: duplicates keep their first position
    // and empty paths vanish.
    EXPECT_EQ(folderPath::tidied(QStringList{" A / B ", "A/B", "", "/", "C", "A//B"}), (QStringList{"A/B", "C"}));
    // canonically equivalent names are the same folder; case is not ignored
    EXPECT_EQ(folderPath::tidied(QStringList{u8("Caf\u00e9"), u8("Cafe\u0301"), "cafe"}),
              (QStringList{u8("Caf\u00e9"), "cafe"}));
}

TEST(FolderPath, NamesParentsAndChildren)
{
    EXPECT_EQ(folderPath::name(u""), "");
    EXPECT_EQ(folderPath::name(u"A/B/"), "B");
    EXPECT_EQ(folderPath::parent(u" A / B "), "A");
    EXPECT_EQ(folderPath::parent(u"A"), "");

    struct Case { QString parent, name, child; };
    // A name may itself contain slashes and then adds several levels. A blank name adds none, so
    // the parent comes back.
    const Case cases[] = {
        {"", "New Folder", "New Folder"},
        {"A", " x / y ", "A/x/y"},
        {"A", " ", "A"},
        {" A /", "B", "A/B"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(folderPath::child(c.parent, c.name), c.child) << c.parent.toStdString() << " + " << c.name.toStdString();
}

TEST(FolderPath, KnowsWhatLiesInAFolder)
{
    struct Case { QString path, ancestor; bool inside; };
    // A folder counts as lying in itself. Whole components are compared, not leading characters,
    // which is why Workshop is not in Work.
    const Case cases[] = {
        {"Work", "Work", true},
        {"Workshop", "Work", false},
        {"Work/Old", " Work ", true},
        {"", "Work", false},
        {"anything/at/all", "", true},
        {"anything", "/", true},
        {"work/a", "Work", false},
        {u8("Caf\u00e9/x"), u8("Cafe\u0301"), true},
        // the shipped library and everything beneath it
        {"Standard Library", folderPath::standardLibrary.toString(), true},
        {"Standard Library/Text", folderPath::standardLibrary.toString(), true},
        {" Standard Library /Text", folderPath::standardLibrary.toString(), true},
        {"Standard Library 2", folderPath::standardLibrary.toString(), false},
        {"standard library", folderPath::standardLibrary.toString(), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(folderPath::isDescendant(c.path, c.ancestor), c.inside)
            << c.path.toStdString() << " in " << c.ancestor.toStdString();
}

TEST(FolderPath, RewritesPathsFromOneFolderToAnother)
{
    struct Case { QString path, from, to, result; };
    // The components of from are replaced by those of to. An empty to lifts the contents to the
    // root, so A/B becomes B, and an empty from puts any path beneath to. The target may itself
    // contain the old name.
    const Case cases[] = {
        {"Work/Reports/2024", "Work", "Jobs", "Jobs/Reports/2024"},
        {"Work", "Work", "Archive/Work", "Archive/Work"},
        {"A/B", "A", "", "B"},
        {"A", "", "Top", "Top/A"},
        {"Home", "Work", "Jobs", "Home"},
        // a path outside the folder comes back byte for byte, a moved one tidied
        {" Home //x ", "Work", "Jobs", " Home //x "},
        {"Work//Old ", "Work", "Jobs", "Jobs/Old"},
        {"Work/Old", " Work/", " New / Place ", "New/Place/Old"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(folderPath::rewriting(c.path, c.from, c.to), c.result)
            << c.path.toStdString() << " from " << c.from.toStdString() << " to " << c.to.toStdString();
}

TEST(FolderPath, SameFolderWhenTheTidiedPathsAreEqual)
{
    EXPECT_TRUE(folderPath::same(u" Work //Old/", u"Work/Old"));
    EXPECT_TRUE(folderPath::same(u8("Caf\u00E9"), u8("Cafe\u0301")));
    // Both tidy to no components at all, so they are the root.
    EXPECT_TRUE(folderPath::same(u"", u" / "));
    EXPECT_FALSE(folderPath::same(u"work/old", u"Work/Old"));
    EXPECT_FALSE(folderPath::same(u"Work", u"Work/Old"));
}
