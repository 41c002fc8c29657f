/*
 * Checks how actions and triggers are filed in folders, and how those folders are looked up,
 * listed, moved and filled. A folder exists because an item's slash-separated path names it or
 * because it stands in a separate folder list, which is how empty ones are kept, so a move may
 * change either list or both. The fixture loads both collections and then counts change signals,
 * which lets the tests compare the resulting order and also how often each list was announced.
 */
#include "StateFixture.h"

#include "models/Outline.h"
#include "support/FiledText.h"

using namespace qb;
using qbtest::placed;
using qbtest::strings;

namespace {

using Strings = std::vector<std::string>;

// The first argument becomes the name; `shipped` sets isBuiltIn, as on the two library actions of
// the fixture.
Action action(const char* keyword, const char* folder, bool shipped = false)
{
    Action a;
    a.name = QString::fromUtf8(keyword);
    a.folder = QString::fromUtf8(folder);
    a.isBuiltIn = shipped;
    return a;
}

Trigger trigger(const char* name, const char* folder)
{
    Trigger t;
    t.name = QString::fromUtf8(name);
    t.folder = QString::fromUtf8(folder);
    return t;
}


// How often each collection announced a change.
struct Changes {
    int actions = 0, actionFolders = 0, triggers = 0, triggerFolders = 0;
};

class Folders : public qbtest::StateTest {
protected:
    void SetUp() override
    {
        state->setActions({action("w1", "Work"), action("h1", "Home"), action("o1", "Work/Old"),
                           action("upper", "Standard Library", true), action("slug", "Standard Library/Text", true)});
        state->setTriggers({trigger("t1", ""), trigger("w1", "Work"), trigger("w2", "Work"), trigger("w3", "Work"),
                            trigger("s1", "Work/Sub"), trigger("h1", "Home")});
        // Connected only after both lists are set, so loading them does not count as a change.
        QObject::connect(state.get(), &AppState::actionsChanged, [this] { ++changes.actions; });
        QObject::connect(state.get(), &AppState::actionFoldersChanged, [this] { ++changes.actionFolders; });
        QObject::connect(state.get(), &AppState::triggersChanged, [this] { ++changes.triggers; });
        QObject::connect(state.get(), &AppState::triggerFoldersChanged, [this] { ++changes.triggerFolders; });
    }

    // Gives the first trigger with that name, or a null identifier if there is none.
    QUuid triggerId(const char* name) const
    {
        for (const Trigger& t : state->triggers())
            if (t.name == QString::fromUtf8(name))
                return t.id;
        return {};
    }
    bool triggersInOutlineOrder() const
    {
        // Flattening walks the folder tree built from the stored lists. If the result equals the
        // trigger list, the triggers already stand in the order the outline gives them.
        return Outline<Trigger>::flattened(state->triggers(), state->triggerFolders()) == state->triggers();
    }

    Changes changes;
};

} // namespace

TEST_F(Folders, LookupsTakeTheFirstMatch)
{
    std::vector<Action> actions = state->actions();
    // Gives o1 at position 2 the identifier of h1 at position 1, so the lookup has two candidates
    // and must answer 1.
    actions[2].id = actions[1].id;
    state->setActions(actions);
    EXPECT_EQ(state->library().indexOfAction(actions[1].id), 1u);
    EXPECT_EQ(state->library().action(actions[1].id)->name, QStringLiteral("h1"));
    EXPECT_FALSE(state->library().action(std::nullopt));
    EXPECT_FALSE(state->library().action(QUuid::createUuid()));
    EXPECT_FALSE(state->library().indexOfAction(QUuid::createUuid()));

    EXPECT_EQ(state->library().indexOfTrigger(triggerId("w2")), 2u);
    EXPECT_EQ(state->library().trigger(triggerId("w2"))->name, QStringLiteral("w2"));
    EXPECT_FALSE(state->library().trigger(std::nullopt));
}

TEST_F(Folders, ActionFolderListsLeaveOutTheLibraryForWriting)
{
    // Work/Old comes right after Work although o1 stands behind h1 in the action list: subfolders
    // follow their parent.
    EXPECT_EQ(strings(state->library().allActionFolderPaths()),
              (Strings{"Work", "Work/Old", "Home", "Standard Library", "Standard Library/Text"}));
    EXPECT_EQ(strings(state->library().writableActionFolderPaths()), (Strings{"Work", "Work/Old", "Home"}));
    EXPECT_TRUE(LibraryFolders::isStandardLibraryPath(u"Standard Library/Text"));
    // Sharing the beginning of the name is not enough to belong to the library.
    EXPECT_FALSE(LibraryFolders::isStandardLibraryPath(u"Standard Library 2"));
}

TEST_F(Folders, NothingMovesIntoOutOfOrPastTheLibrary)
{
    const auto before = state->actions();
    // The first three pairs take the library or a part of it out, the last two put user folders
    // in.
    for (const auto& [folder, target] : std::vector<std::pair<QString, QString>>{
             {"Standard Library", "Work"},
             {"Standard Library/Text", "Work"},
             {"Standard Library/Text", ""},
             {"Work", "Standard Library"},
             {"Work/Old", "Standard Library/Text"},
         })
        EXPECT_FALSE(state->library().moveActionFolder(folder, target))
            << folder.toStdString() << " into " << target.toStdString();
    EXPECT_EQ(state->actions(), before);
    EXPECT_EQ(changes.actions + changes.actionFolders, 0);

    EXPECT_FALSE(state->library().canMoveActionFolder("Home", +1)) << "its next sibling is the library";
    EXPECT_TRUE(state->library().canMoveActionFolder("Home", -1));
    EXPECT_FALSE(state->library().canMoveActionFolder("Work", -1));
    for (int step : {-1, +1, -2})
        EXPECT_FALSE(state->library().canMoveActionFolder("Standard Library", step));
    // Given a number instead of a path, the call steps the folder among its siblings.
    // canMoveActionFolder refuses both of these steps, so they change nothing and raise no signal.
    state->library().moveActionFolder("Home", +1);
    state->library().moveActionFolder("Standard Library", -1);
    EXPECT_EQ(state->actions(), before);
    EXPECT_EQ(changes.actions, 0);
}

TEST_F(Folders, MovingUserActionFolders)
{
    // An empty target means the top level, and the folder's new path is returned. o1 stays third
    // in the list; only its folder changes.
    EXPECT_EQ(state->library().moveActionFolder("Work/Old", ""), QStringLiteral("Old"));
    EXPECT_EQ(placed(state->actions()), (Strings{"w1@Work", "h1@Home", "o1@Old", "upper@Standard Library",
                                                 "slug@Standard Library/Text"}));
    // The moved folder is entered in the folder list too, although it holds an action.
    EXPECT_EQ(strings(state->actionFolders()), (Strings{"Old"}));
    EXPECT_EQ(changes.actions, 1);
    EXPECT_EQ(changes.actionFolders, 1);

    state->library().moveActionFolder("Home", -1);
    EXPECT_EQ(placed(state->actions()), (Strings{"h1@Home", "w1@Work", "o1@Old", "upper@Standard Library",
                                                 "slug@Standard Library/Text"}));
    EXPECT_EQ(changes.actions, 2);
    EXPECT_EQ(changes.actionFolders, 1) << "a folder holding actions reorders the action list only";
}

TEST_F(Folders, EmptyActionFoldersNeverMeetTheLibrary)
{
    state->setActionFolders({"Empty 1", "Empty 2"});
    // Clears what setting the folder list may have counted, so only the steps below are measured.
    changes = {};
    EXPECT_FALSE(state->library().canMoveActionFolder("Empty 1", -1))
        << "its previous sibling, the library, holds actions";
    // Folders without items come after those that hold some, so the top level reads Work, Home,
    // Standard Library, Empty 1, Empty 2. The two empty ones can trade places, which touches the
    // folder list and leaves the actions alone.
    EXPECT_TRUE(state->library().canMoveActionFolder("Empty 2", -1));
    const auto actionsBefore = state->actions();
    state->library().moveActionFolder("Empty 2", -1);
    EXPECT_EQ(strings(state->actionFolders()), (Strings{"Empty 2", "Empty 1"}));
    EXPECT_EQ(state->actions(), actionsBefore);
    EXPECT_EQ(changes.actions, 0);
    EXPECT_EQ(changes.actionFolders, 1);
}

TEST_F(Folders, AddingATriggerPlacesItInItsFolder)
{
    // The trailing slash is dropped from the folder, and the new trigger goes directly behind w2,
    // ahead of w3.
    const Trigger added = state->library().addTrigger("New Trigger", "Work/", triggerId("w2"));
    EXPECT_EQ(added.folder, QStringLiteral("Work"));
    EXPECT_EQ(placed(state->triggers()), (Strings{"t1@", "w1@Work", "w2@Work", "New Trigger@Work", "w3@Work",
                                                  "s1@Work/Sub", "h1@Home"}));
    EXPECT_EQ(changes.triggers, 1);

    // After a trigger of another folder, or after none, it goes last among the folder's own.
    for (const std::optional<QUuid>& after : {std::optional(triggerId("h1")), std::optional<QUuid>()}) {
        const Trigger last = state->library().addTrigger("Last", "Work", after);
        const auto& triggers = state->triggers();
        // Being followed by s1 shows that a folder's own triggers come before those of its
        // subfolder. The second round adds behind the first round's trigger, so s1 still comes
        // next.
        EXPECT_EQ(triggers[*state->library().indexOfTrigger(last.id) + 1].name, QStringLiteral("s1"));
        EXPECT_TRUE(triggersInOutlineOrder());
    }

    const Trigger top = state->library().addTrigger("Top", "");
    EXPECT_EQ(*state->library().indexOfTrigger(top.id), 1u) << "after the top-level triggers, before every folder's";
}

TEST_F(Folders, ANewTriggerMatchesOneEmptyPattern)
{
    const Trigger t = state->library().addTrigger("New Trigger", "");
    EXPECT_EQ(t.name, QStringLiteral("New Trigger"));
    EXPECT_TRUE(t.enabled);
    EXPECT_EQ(t.matchMode, MatchMode::all);
    // Ends the test on any other count, so that reading conditions[0] below is valid.
    ASSERT_EQ(t.conditions.size(), 1u);
    EXPECT_EQ(t.conditions[0].kind, ConditionKind::regexMatch);
    EXPECT_TRUE(t.conditions[0].source.isEmpty());
    EXPECT_TRUE(t.actionNames.isEmpty());
    EXPECT_FALSE(t.stopsEvaluation);
    // Compares the whole trigger, so the copy handed back must match the stored one in the fields
    // not checked above as well.
    EXPECT_EQ(state->library().trigger(t.id), t);
}

TEST_F(Folders, MovingTriggerFoldersKeepsOutlineOrder)
{
    // Home/Sub holds no trigger and exists only through this list, yet that is enough to block
    // moving Work/Sub to the same path.
    state->setTriggerFolders({"Home/Sub"});
    changes = {};
    EXPECT_FALSE(state->library().moveTriggerFolder("Work/Sub", "Home")) << "Home/Sub exists";
    EXPECT_EQ(changes.triggers + changes.triggerFolders, 0);

    // The triggers of Work move as a block behind h1, since a subfolder follows its parent's own
    // triggers. Deeper paths are rewritten too: Work/Sub becomes Home/Work/Sub.
    EXPECT_EQ(state->library().moveTriggerFolder("Work", "Home"), QStringLiteral("Home/Work"));
    EXPECT_EQ(placed(state->triggers()), (Strings{"t1@", "h1@Home", "w1@Home/Work", "w2@Home/Work", "w3@Home/Work",
                                                  "s1@Home/Work/Sub"}));
    EXPECT_EQ(strings(state->triggerFolders()), (Strings{"Home/Sub", "Home/Work"}));
    EXPECT_TRUE(triggersInOutlineOrder());
}

TEST_F(Folders, MovingTriggerFoldersUpAndDown)
{
    state->setTriggerFolders({"Empty"});
    changes = {};
    // The top level reads Work, Home, Empty. Work and Home both hold triggers and can trade
    // places, while Home cannot step past the empty folder.
    EXPECT_TRUE(state->library().canMoveTriggerFolder("Work", +1));
    EXPECT_FALSE(state->library().canMoveTriggerFolder("Home", +1)) << "its next sibling is empty";
    EXPECT_FALSE(state->library().canMoveTriggerFolder("Empty", +1)) << "it has no next sibling";
    EXPECT_FALSE(state->library().canMoveTriggerFolder("Work", -1));

    // The subfolder goes along, so s1 ends up last. The order of folders that hold triggers comes
    // from the trigger list, so the folder list is not announced.
    state->library().moveTriggerFolder("Work", +1);
    EXPECT_EQ(placed(state->triggers()), (Strings{"t1@", "h1@Home", "w1@Work", "w2@Work", "w3@Work", "s1@Work/Sub"}));
    EXPECT_TRUE(triggersInOutlineOrder());
    EXPECT_EQ(changes.triggers, 1);
    EXPECT_EQ(changes.triggerFolders, 0);

    state->library().moveTriggerFolder("Home", -1);
    EXPECT_EQ(changes.triggers, 1) << "Home is already first";
}

TEST_F(Folders, ANewTriggerFollowsOneInTheSameFolderSpeltInAnotherNormalisation)
{
    state->setTriggers({trigger("c1", "Caf\u00e9"), trigger("c2", "Caf\u00e9"), trigger("c3", "Caf\u00e9")});
    // Here the accent is a separate combining character, while the fixture triggers use the single
    // character. Both spell one folder, so the new trigger follows c2 at position 1 and lands at
    // 2.
    const Trigger added = state->library().addTrigger("New Trigger", "Cafe\u0301", triggerId("c2"));
    EXPECT_EQ(*state->library().indexOfTrigger(added.id), 2u);
}
