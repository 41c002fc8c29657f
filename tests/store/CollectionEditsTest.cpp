/*
 * These tests drive the id-based edits of the abbreviation list, then the placing and reshaping of
 * triggers and their folders, through the state object that the fixture holds. The first is a
 * table: for each row the list is set to a, b, c, one edit runs, and its answer, the resulting
 * order and the number of change signals are compared. The second checks where a put trigger lands
 * and that a reshape announces the folder list without the trigger list. Signals are counted from
 * connections made after the starting data is set, so the setup does not count.
 */
#include "StateFixture.h"

#include <functional>

using namespace qb;
using qbtest::StateTest;

namespace {

// Leaves the id as the default constructor gives it. The cases need those ids to differ: b is
// looked up by id among a, b and c, and a put of "d" has to count as new.
Abbreviation abbreviation(const QString& typed)
{
    Abbreviation made;
    made.typed = typed;
    return made;
}

Trigger trigger(const QString& name, const QString& folder)
{
    Trigger made;
    made.name = name;
    made.folder = folder;
    return made;
}

// Takes a pointer to a member, such as &Abbreviation::typed, so one helper lists a text field of
// both abbreviations and triggers in list order.
template <class T, class Text> QStringList fields(const std::vector<T>& items, Text text)
{
    QStringList out;
    for (const T& item : items)
        out.append(item.*text);
    return out;
}

} // namespace

TEST_F(StateTest, ListEditsFindByIdAndReplaceWritingOnlyWhatChanged)
{
    struct Case {
        const char* name;
        /// Given the list a, b, c and b's id; answers the write's answer.
        std::function<bool(AbbreviationEdits&, const QUuid& b)> write;
        QStringList after;
        // The answer and the writing are separate facts: an edit of a known id that changes
        // nothing answers true yet sets no list. That row spells out false for writes; the others
        // take the default, which copies answer.
        bool answer;
        /// Whether the list was set (and announced) once; else not at all.
        bool writes = answer;
    };
    const QUuid unknown = QUuid::createUuid();
    // Same id, different text: to the list this is a replacement and not a new entry.
    const auto renamed = [](const QUuid& id, const QString& typed) {
        Abbreviation changed = abbreviation(typed);
        changed.id = id;
        return changed;
    };
    const std::vector<Case> cases{
        {"a new one goes at the end", [](auto& e, auto&) { return e.put(abbreviation("d")); }, {"a", "b", "c", "d"}, true},
        {"or where it is put", [](auto& e, auto&) { return e.put(abbreviation("d"), 1); }, {"a", "d", "b", "c"}, true},
        {"put past the end goes last", [](auto& e, auto&) { return e.put(abbreviation("d"), 99); }, {"a", "b", "c", "d"}, true},
        {"one of a known id replaces it where it stands",
         [&](auto& e, auto& b) { return e.put(renamed(b, "B"), 0); }, {"a", "B", "c"}, true},
        {"the same again writes nothing", [&](auto& e, auto& b) { return e.put(*e.find(b)); }, {"a", "b", "c"}, false},
        {"many at once: replaced in place, new ones in their order",
         [&](auto& e, auto& b) {
             // The position 0 applies to the new entries d and e, which go to the front in the
             // order given. B carries a known id, so it stays between a and c, giving d, e, a, B,
             // c.
             return e.putAll({abbreviation("d"), renamed(b, "B"), abbreviation("e")}, 0);
         },
         {"d", "e", "a", "B", "c"}, true},
        {"a second of one id in a write replaces the first",
         [&](auto& e, auto&) {
             // Both entries share an id that the list does not hold yet, so the write must match
             // them against each other as well as against the list. One entry results, with the
             // later text D.
             const Abbreviation d = abbreviation("d");
             return e.putAll({d, renamed(d.id, "D")});
         },
         {"a", "b", "c", "D"}, true},
        {"an edit by id", [](auto& e, auto& b) { return e.edit(b, [](Abbreviation& x) { x.typed = "B"; }); },
         {"a", "B", "c"}, true},
        {"an edit that changes nothing", [](auto& e, auto& b) { return e.edit(b, [](Abbreviation&) {}); },
         {"a", "b", "c"}, true, false},
        {"remove", [](auto& e, auto& b) { return e.remove(b).has_value(); }, {"a", "c"}, true},
        {"move to the front", [](auto& e, auto& b) { return e.move(b, 0); }, {"b", "a", "c"}, true},
        {"move past the end goes last", [](auto& e, auto& b) { return e.move(b, 99); }, {"a", "c", "b"}, true},
        {"move to where it stands", [](auto& e, auto& b) { return e.move(b, 1); }, {"a", "b", "c"}, false},
        {"edit of an unknown id", [&](auto& e, auto&) { return e.edit(unknown, [](Abbreviation& x) { x.typed = "x"; }); },
         {"a", "b", "c"}, false},
        {"remove of an unknown id", [&](auto& e, auto&) { return e.remove(unknown).has_value(); }, {"a", "b", "c"}, false},
        {"move of an unknown id", [&](auto& e, auto&) { return e.move(unknown, 0); }, {"a", "b", "c"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        state->setAbbreviations({abbreviation("a"), abbreviation("b"), abbreviation("c")});
        // A copy, because the edit changes the list and the ids from before are needed afterwards,
        // both to name b and to check what was kept.
        const std::vector<Abbreviation> before = state->abbreviations();
        int changes = 0;
        // Connected after the list is set, so the count starts at zero for the edit alone.
        const auto connection =
            QObject::connect(state.get(), &AppState::abbreviationsChanged, state.get(), [&] { ++changes; });
        EXPECT_EQ(c.write(state->abbreviationEdits(), before[1].id), c.answer);
        // The state outlives the iteration while the lambda refers to its local counter, so the
        // connection has to end here.
        QObject::disconnect(connection);
        EXPECT_EQ(fields(state->abbreviations(), &Abbreviation::typed), c.after);
        EXPECT_EQ(changes, c.writes ? 1 : 0);
        // Whatever stayed or was replaced kept its id.
        for (const Abbreviation& old : before) {
            // An entry is looked up by its old id where its old text is still expected, so a
            // removed b is not asked for.
            if (c.after.contains(old.typed)) {
                EXPECT_TRUE(state->abbreviationEdits().find(old.id).has_value()) << old.typed.toStdString();
            }
        }
    }
}

TEST_F(StateTest, APutTriggerJoinsItsFolderAndReshapingWritesWhatItChanged)
{
    state->setTriggerFolders({"X", "Y"});
    state->setTriggers({trigger("a", "X"), trigger("b", "Y")});
    // A plain append would give a, b, c. The put trigger goes behind the last one of its folder X
    // instead, ahead of b in Y.
    state->triggerEdits().put(trigger("c", "X"));
    EXPECT_EQ(fields(state->triggers(), &Trigger::name), (QStringList{"a", "c", "b"}));

    int triggerChanges = 0;
    int folderChanges = 0;
    QObject::connect(state.get(), &AppState::triggersChanged, state.get(), [&] { ++triggerChanges; });
    QObject::connect(state.get(), &AppState::triggerFoldersChanged, state.get(), [&] { ++folderChanges; });
    // The callback gets both lists to change in place, and reshape hands back what the callback
    // returns. Appending a folder leaves the triggers equal, so one signal is due and not two.
    const QString added = state->triggerEdits().reshape([](std::vector<Trigger>&, QStringList& folders) {
        folders.append("Z");
        return QStringLiteral("Z");
    });
    EXPECT_EQ(added, "Z");
    EXPECT_EQ(state->triggerFolders(), (QStringList{"X", "Y", "Z"}));
    EXPECT_EQ(folderChanges, 1);
    EXPECT_EQ(triggerChanges, 0);
    // A callback that returns nothing is accepted too. It changes neither list, so the total stays
    // at the one signal counted above.
    state->triggerEdits().reshape([](std::vector<Trigger>&, QStringList&) {});
    EXPECT_EQ(folderChanges + triggerChanges, 1);
}
