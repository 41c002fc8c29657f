/*
 * Checks search and tree building on real Action and Trigger records. A record's own name is
 * scored first; if that fails, a match in an action's description or a trigger's action names
 * counts 1000 less, which puts it below the name matches here. Equal scores keep the order of the
 * list.
 */
#include "models/OutlineSearch.h"

#include <gtest/gtest.h>

using namespace qb;

namespace {

Action action(const QString& name, const QString& description = QString(), const QString& folder = QString())
{
    Action a;
    a.name = name;
    a.description = description;
    a.folder = folder;
    return a;
}

Trigger trigger(const QString& name, const QStringList& actionNames)
{
    Trigger t;
    t.name = name;
    t.actionNames = actionNames;
    return t;
}

template <class T> QStringList names(const std::vector<T>& items)
{
    QStringList out;
    for (const T& item : items)
        out.append(item.name);
    return out;
}

} // namespace

TEST(OutlineSearch, RanksActionsByKeywordThenDescription)
{
    const std::vector<Action> actions = {
        action("xtrim", "trim"),               // the keyword matches late: 4+1 + 3 * 13 - 1
        action("strip", "trim the ends"),      // only the description matches
        action("trim"),                        // 17 + 3 * 13
        action("untrim", ""),                  // later still, and off a word start: 44 - 2
        action("nothing", ""),                 // dropped
        action("trim-left"),                   // the same score as "trim", later in the list
    };
    EXPECT_EQ(outlineSearchScore(u"trim", actions[2]), 56);
    // "strip" has no m, so the description decides: it scores the same 56 as a full keyword match,
    // less 1000, which is -944.
    EXPECT_EQ(outlineSearchScore(u"trim", actions[1]), 56 - 1000);
    EXPECT_EQ(outlineSearchScore(u"trim", actions[4]), std::nullopt);
    // The scores are 56 twice, then 43, 42 and -944. The spaces around the query are trimmed
    // first.
    EXPECT_EQ(names(Outline<Action>::search(u" trim ", actions)),
              (QStringList{"trim", "trim-left", "xtrim", "untrim", "strip"}));
    // A blank query finds nothing rather than listing everything.
    EXPECT_TRUE(Outline<Action>::search(u" ", actions).empty());
}

TEST(OutlineSearch, RanksTriggersByNameThenTheirActions)
{
    const std::vector<Trigger> triggers = {
        trigger("Tidy links", {"strip-tracking", "trim"}),
        trigger("Clean", {"untrim", "trim"}),       // the better keyword counts: "trim"
        trigger("Nothing to see", {}),              // dropped
        trigger("Trim", {}),
    };
    // Taking the first matching name, "untrim" at 42, would give -958 instead.
    EXPECT_EQ(outlineSearchScore(u"trim", triggers[1]), 56 - 1000);
    EXPECT_EQ(outlineSearchScore(u"trim", triggers[0]), 56 - 1000);
    EXPECT_EQ(outlineSearchScore(u"trim", triggers[2]), std::nullopt);
    // "Trim" matches by its own name in spite of the capital. The other two tie at -944 and stay
    // in list order.
    EXPECT_EQ(names(Outline<Trigger>::search(u"trim", triggers)), (QStringList{"Trim", "Tidy links", "Clean"}));
}

TEST(OutlineSearch, BuildsTheTreeOfRealRecords)
{
    // The folder strings are untidy, yet they must lead to one Work folder with Old inside it.
    std::vector<Action> actions = {action("a1", "", " Work "), action("a2"), action("a3", "", "Work//Old")};
    const auto top = Outline<Action>::nodes(actions, {"Standard Library/Text"});
    // a2, Work and Standard Library; the last one comes just from the path of its subfolder.
    ASSERT_EQ(top.size(), 3u);
    EXPECT_EQ(top[0].id(), "item:" + actions[1].id.toString(QUuid::WithoutBraces).toUpper());
    EXPECT_EQ(Outline<Action>::paths(actions, {"Standard Library/Text"}),
              (QStringList{"Work", "Work/Old", "Standard Library", "Standard Library/Text"}));
    EXPECT_EQ(names(Outline<Action>::flattened(actions, {})), (QStringList{"a2", "a1", "a3"}));
    // The tree hands back the records as they are, untidy folder strings included.
    EXPECT_EQ(Outline<Action>::folder("Work", actions, {})->items().front(), actions[0]);
}
