/*
 * Checks Outline on a minimal record: building a tree from a flat item list and a folder list,
 * flattening it back, listing the visible rows, finding folders and ranking search results. It
 * also checks that the ids of tree nodes and the dragged text of OutlineSelection agree. Trees are
 * compared as one line of text, so a single expectation covers nesting and order together.
 */
#include "models/Outline.h"
#include "models/OutlineSelection.h"
#include "util/Fuzzy.h"

#include <gtest/gtest.h>

using namespace qb;

namespace {

/// The smallest thing a folder tree can hold.
struct Note {
    QUuid id = QUuid::createUuid();
    QString folder;
    QString name;
    // Ids take part in the comparison, so equal lists hold the very same notes and not just notes
    // that look alike.
    bool operator==(const Note&) const = default;
};

// Serves Tree::search, which is handed no scorer and finds this one through the namespace of Note.
// A missing match must be nullopt, not a low score, for the note to be left out.
std::optional<int> outlineSearchScore(QStringView query, const Note& note)
{
    if (const auto m = fuzzy::match(query, note.name))
        return m->score;
    return std::nullopt;
}

using Tree = Outline<Note>;

/// The tree written on one line: items by name, folders as [path: children].
QString render(const std::vector<Tree::Node>& level)
{
    QStringList parts;
    for (const Tree::Node& node : level) {
        if (!node.isFolder()) {
            parts.append(node.item().name);
            continue;
        }
        // An empty folder renders as "[path:]" without a space after the colon. The path is the
        // full one, so a subfolder repeats its parent's name.
        const QString inside = render(node.folder().children);
        parts.append(u'[' + node.folder().path + u':' + (inside.isEmpty() ? QString() : u' ' + inside) + u']');
    }
    return parts.join(u' ');
}

QStringList names(const std::vector<Note>& notes)
{
    QStringList out;
    for (const Note& n : notes)
        out.append(n.name);
    return out;
}

class OutlineTest : public ::testing::Test {
protected:
    // a1 is in Work, so Work precedes Home in the tree although the folder list names Home first.
    std::vector<Note> items = {
        {QUuid::createUuid(), "Work", "a1"},
        {QUuid::createUuid(), "", "a2"},
        {QUuid::createUuid(), "Home/Fun", "a3"},
        {QUuid::createUuid(), "Work/Old", "a4"},
        {QUuid::createUuid(), "Work", "a5"},
    };
    QStringList folders = {"Archive", "Home", "Work/Empty"};
};

} // namespace

TEST_F(OutlineTest, BuildsTheTreeFromTheListsInTheirOrder)
{
    // On each level items come first, then folders that hold items, then empty ones. That puts a2
    // ahead of Work and Work/Old ahead of Work/Empty.
    EXPECT_EQ(render(Tree::nodes(items, folders)),
              "a2 [Work: a1 a5 [Work/Old: a4] [Work/Empty:]] [Home: [Home/Fun: a3]] [Archive:]");
    EXPECT_EQ(Tree::paths(items, folders), (QStringList{"Work", "Work/Old", "Work/Empty", "Home", "Home/Fun", "Archive"}));
    EXPECT_EQ(names(Tree::flattened(items, folders)), (QStringList{"a2", "a1", "a5", "a4", "a3"}));
    // A list in outline order stays as it is.
    const auto flat = Tree::flattened(items, folders);
    EXPECT_EQ(Tree::flattened(flat, folders), flat);

    // The item list orders the folders that hold items; the folder list only the empty ones.
    std::vector<Note> homeFirst = items;
    // Moves a3 from index 2 to the front and shifts a1 and a2 back by one.
    std::rotate(homeFirst.begin(), homeFirst.begin() + 2, homeFirst.begin() + 3);
    EXPECT_EQ(render(Tree::nodes(homeFirst, {"Later", "Archive", "Home", "Work/Empty"})),
              "a2 [Home: [Home/Fun: a3]] [Work: a1 a5 [Work/Old: a4] [Work/Empty:]] [Later:] [Archive:]");

    // A deep path alone makes every folder on its way; untidy spellings name the same folders.
    EXPECT_EQ(render(Tree::nodes({}, {"X/Y/Z"})), "[X: [X/Y: [X/Y/Z:]]]");
    // All three spellings mean Work/Old, which must appear once.
    EXPECT_EQ(render(Tree::nodes({{QUuid::createUuid(), " Work //Old ", "b"}}, {"Work/ Old", "Work/Old/"})),
              "[Work: [Work/Old: b]]");
    EXPECT_EQ(render(Tree::nodes({}, {})), "");
}

TEST_F(OutlineTest, ShowsRowsOfExpandedFolders)
{
    // Writes a row as name@depth, using the full path for a folder, so the expected lists show
    // both order and indentation.
    auto describe = [](const std::vector<Tree::Row>& rows) {
        QStringList out;
        for (const Tree::Row& row : rows)
            out.append((row.node.isFolder() ? row.node.folder().path : row.node.item().name) + u'@' + QString::number(row.depth));
        return out;
    };
    const auto top = Tree::nodes(items, folders);
    // Only Work is open: its subfolders get rows at depth 1, but a4 inside Work/Old gets none.
    EXPECT_EQ(describe(Tree::rows(top, {"Work"})),
              (QStringList{"a2@0", "Work@0", "a1@1", "a5@1", "Work/Old@1", "Work/Empty@1", "Home@0", "Archive@0"}));
    EXPECT_EQ(describe(Tree::rows(top, {})), (QStringList{"a2@0", "Work@0", "Home@0", "Archive@0"}));
    // A folder inside a collapsed one stays hidden even when it is expanded itself.
    EXPECT_EQ(describe(Tree::rows(top, {"Home/Fun"})), (QStringList{"a2@0", "Work@0", "Home@0", "Archive@0"}));
    // a3 appears at depth 2 once both folders above it are open.
    EXPECT_EQ(describe(Tree::rows(top, {"Home", "Home/Fun"})),
              (QStringList{"a2@0", "Work@0", "Home@0", "Home/Fun@1", "a3@2", "Archive@0"}));
}

TEST_F(OutlineTest, FindsFoldersAndTheirSubfolders)
{
    EXPECT_EQ(Tree::childFolders("", items, folders), (QStringList{"Work", "Home", "Archive"}));
    // A path with no real parts is the top level, the same as an empty one.
    EXPECT_EQ(Tree::childFolders(" / ", items, folders), (QStringList{"Work", "Home", "Archive"}));
    EXPECT_EQ(Tree::childFolders("Work", items, folders), (QStringList{"Work/Old", "Work/Empty"}));
    // An unknown folder and an empty one give the same answer, so an empty result does not tell
    // whether the folder exists.
    EXPECT_EQ(Tree::childFolders("Nowhere", items, folders), QStringList());
    EXPECT_EQ(Tree::childFolders("Archive", items, folders), QStringList());

    const auto old = Tree::folder("Work/Old", items, folders);
    ASSERT_TRUE(old);
    EXPECT_EQ(old->path, "Work/Old");
    EXPECT_EQ(render(old->children), "a4");
    EXPECT_EQ(names(old->items()), QStringList{"a4"});
    // Folder paths are case-sensitive.
    EXPECT_FALSE(Tree::folder("work/old", items, folders));
    EXPECT_FALSE(Tree::folder("Work/Old/Deeper", items, folders));
    // The items of a folder include those of its subfolders, in outline order: a4 from Work/Old
    // follows a5, which is in Work itself.
    EXPECT_EQ(names(Tree::folder("Work", items, folders)->items()), (QStringList{"a1", "a5", "a4"}));
}

TEST_F(OutlineTest, NamesNodesRowsAndSelections)
{
    const auto top = Tree::nodes(items, folders);
    const QString upper = items[1].id.toString(QUuid::WithoutBraces).toUpper();
    EXPECT_EQ(top[0].id(), "item:" + upper);
    EXPECT_EQ(top[1].id(), "folder:Work");
    // A folder's own id is the bare path; the "folder:" prefix belongs to the node that wraps it.
    EXPECT_EQ(Tree::folder("Work/Old", items, folders)->id(), "Work/Old");
    const auto rows = Tree::rows(top, {"Work"});
    // Row 4 follows a2, Work, a1 and a5.
    EXPECT_EQ(rows[4].id(), "folder:Work/Old");
    EXPECT_EQ(rows[0].id(), top[0].id());

    const auto folder = OutlineSelection::folder("Work/Old");
    const auto item = OutlineSelection::item(items[1].id);
    EXPECT_EQ(folder.dragged(), "folder:Work/Old");
    EXPECT_EQ(item.dragged(), "item:" + upper);
    EXPECT_EQ(OutlineSelection::fromDragged(folder.dragged()), folder);
    EXPECT_EQ(OutlineSelection::fromDragged(item.dragged()), item);
    // Ids are written in upper case but read in either case.
    EXPECT_EQ(OutlineSelection::fromDragged(QString("item:" + upper.toLower())), item);
    EXPECT_FALSE(OutlineSelection::fromDragged(u"item:not-a-uuid"));
    // Without a prefix the text names neither a folder nor an item, even if it is a valid path.
    EXPECT_FALSE(OutlineSelection::fromDragged(u"Work/Old"));

    // The same payload in the other case is another selection.
    const QSet<OutlineSelection> set = {folder, item, OutlineSelection::folder("Work/Old"),
                                        OutlineSelection::folder(items[1].id.toString())};
    // Four entries give three members: the repeated folder counts once, and a folder named like an
    // item's id stays apart from that item.
    EXPECT_EQ(set.size(), 3);
    // The kind takes part in the comparison even when both payloads are empty.
    EXPECT_NE(OutlineSelection::item(QUuid()), OutlineSelection::folder(QString()));
}

TEST_F(OutlineTest, RanksItemsByScoreKeepingTheOrderOfTies)
{
    const std::vector<Note> notes = {
        {QUuid::createUuid(), "", "format"}, {QUuid::createUuid(), "", "xfo"}, {QUuid::createUuid(), "", "fold"},
        {QUuid::createUuid(), "", "bar"},    {QUuid::createUuid(), "", "fox"},
    };
    // "format", "fold" and "fox" score alike and keep their order; "bar" does not match.
    EXPECT_EQ(names(Tree::search(u"fo", notes)), (QStringList{"format", "fold", "fox", "xfo"}));
    EXPECT_EQ(names(Tree::search(u" \tfo ", notes)), names(Tree::search(u"fo", notes)));
    EXPECT_TRUE(Tree::search(u"  ", notes).empty());
    EXPECT_TRUE(Tree::search(u"", notes).empty());

    // The scorer sees the trimmed query.
    QStringList seen;
    // A scorer of its own replaces the default one: it records the query it is given and accepts
    // just names longer than three characters, scored by their length.
    const auto ranked = Tree::ranked(u"  q ", notes, [&](QStringView q, const Note& n) -> std::optional<int> {
        seen.append(q.toString());
        return n.name.size() > 3 ? std::optional<int>(int(n.name.size())) : std::nullopt;
    });
    // One call per note, five in all, each with the spaces already removed.
    EXPECT_EQ(seen, QStringList(5, "q"));
    // "format" scores 6 and "fold" 4; the three-letter names are dropped.
    EXPECT_EQ(names(ranked), (QStringList{"format", "fold"}));
}
