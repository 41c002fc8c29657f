/*
 * Drives the triggers, actions and abbreviations panes of the preferences window on a real X11
 * screen and checks what ends up in the application state. A fixture builds that state over a
 * temporary folder and in-memory services, and registers a factory for each pane with the
 * controller. Tests fill the state first, then show a tab, and then act through the pane's model,
 * its buttons or a real pointer drag run by xdotool. Work that finishes later is waited for by
 * spinning the event loop. Images are taken along the way, and two of them must also hold more
 * than 20 colours.
 */
#include "models/Abbreviation.h"
#include "platform/memory/MemoryKeychain.h"
#include "platform/memory/MemoryOwnerAuthenticator.h"
#include "platform/memory/MemoryPasteboard.h"
#include "store/AppState.h"
#include "store/SecretStore.h"
#include "support/TestSupport.h"
#include "ui/preferences/abbreviations/AbbreviationsPreferencesView.h"
#include "ui/preferences/actions/ActionsPreferencesView.h"
#include "ui/preferences/OutlineView.h"
#include "ui/preferences/PreferencesController.h"
#include "ui/preferences/triggers/TriggerEditor.h"
#include "ui/preferences/triggers/TriggersPreferencesView.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QWindow>

#include "Screenshots.h"
#include "X11Processes.h"

#include <gtest/gtest.h>

using namespace qb;

namespace {

using qbtest::colours;

/// The window once everything laid out meanwhile is drawn.
QImage shot(QWidget* window, const QString& name)
{
    QCoreApplication::processEvents();
    // The qualified name matters: a plain `shot` here would find this function again and recurse
    // without end.
    return qbtest::shot(window, name);
}
using qbtest::spinUntil;

// Builds a trigger with a single regex condition. The trigger's own id is not set here, so tests
// find it by name through `idOf` or keep the copy they stored.
Trigger trigger(const QString& name, const QString& folder, const QString& pattern, const QStringList& actions)
{
    Trigger t;
    t.name = name;
    t.folder = folder;
    t.conditions = {TriggerCondition{.id = QUuid::createUuid(), .kind = ConditionKind::regexMatch, .source = pattern}};
    t.actionNames = actions;
    return t;
}

// The kind defaults to plain text, so an expansion meant to run as a pipeline has to say so, as
// "!shout" does below.
Abbreviation abbreviation(const QString& typed, const QString& expansion, AbbreviationKind kind = AbbreviationKind::text)
{
    Abbreviation a;
    a.typed = typed;
    a.expansion = expansion;
    a.kind = kind;
    return a;
}

// Members are destroyed in reverse order of declaration: the controller goes first, then the
// state, then the pasteboard and the vault they were given as raw pointers, and the folder last.
// Keep that order when adding members.
class OutlinePanesOnScreenTest : public ::testing::Test {
protected:
    OutlinePanesOnScreenTest()
    {
        // The state gets only a raw pointer; the fixture keeps ownership of the vault.
        state = std::make_unique<AppState>(AppState::Environment{.dataFolder = folder.path(), .secrets = vault.get()});
        controller = std::make_unique<PreferencesController>(*state);
        controller->setPane(PreferencesTab::triggers,
                            [this](AppState& s) -> QWidget* { return new TriggersPreferencesView(s, &pasteboard); });
        controller->setPane(PreferencesTab::actions,
                            [this](AppState& s) -> QWidget* { return new ActionsPreferencesView(s, &pasteboard); });
        controller->setPane(PreferencesTab::abbreviations,
                            [](AppState& s) -> QWidget* { return new AbbreviationsPreferencesView(s, nullptr); });
    }

    // Waits until the window is exposed, not merely visible, because screenshots and pointer drags
    // need it really on screen. `windowHandle()` can be null before the window is first shown, so
    // the visibility check has to come first. It uses EXPECT because gtest's ASSERT macros cannot
    // be used in a function that returns a value.
    QMainWindow* showTab(PreferencesTab tab)
    {
        controller->show(tab);
        QMainWindow* window = controller->window();
        EXPECT_TRUE(spinUntil([&] { return window->isVisible() && window->windowHandle()->isExposed(); }));
        return window;
    }

    // Three triggers sit in folders and "Shout" has none, which leaves it free to be dragged into
    // one. "Later" is listed as a folder although no trigger names it, so an empty folder is
    // covered too.
    void triggers()
    {
        state->setTriggers({trigger("Jira keys", "Work", "[A-Z]+-\\d+", {"jira-link"}),
                            trigger("Tidy URLs", "Work", "https?://", {"strip-tracking", "trim"}),
                            trigger("Phone numbers", "Personal", "\\+?\\d[\\d -]{7,}", {"trim"}),
                            trigger("Shout", "", "^[a-z ]+!$", {"upper"})});
        state->setTriggerFolders({"Work", "Personal", "Later"});
    }

    QTemporaryDir folder;
    // This initializer reads `folder.path()`, so `folder` must stay declared above it.
    std::unique_ptr<SecretStore> vault = std::make_unique<SecretStore>(SecretStore::Services{
        folder.path(), std::make_shared<MemoryKeychain>(), std::make_shared<MemoryOwnerAuthenticator>(), nullptr});
    MemoryPasteboard pasteboard;
    std::unique_ptr<AppState> state;
    std::unique_ptr<PreferencesController> controller;
};

// Returns the first match, or a null id when no trigger has the name.
QUuid idOf(const AppState& state, const QString& name)
{
    for (const Trigger& t : state.triggers())
        if (t.name == name)
            return t.id;
    return {};
}

/// Presses on one point of the list, moves to another in steps and lets go, as a hand would.
QProcess& dragWithPointer(OutlineListView* list, const QRect& from, const QRect& to, qbtest::X11Processes& processes)
{
    // Row rectangles are taken as viewport coordinates, while xdotool needs positions on the whole
    // screen.
    const QPoint start = list->viewport()->mapToGlobal(from.center());
    const QPoint end = list->viewport()->mapToGlobal(to.center());
    const auto at = [](const QPoint& p) { return QStringList{QString::number(p.x()), QString::number(p.y())}; };
    // The pointer moves in small steps so that the drag starts and the drop target hears it arrive.
    // The drag starts inside the list's own handling of a move, which blocks this thread, so the
    // gesture runs on its own; its pauses give a slow build the time to start the drag before the
    // button goes up.
    const auto pause = [](double seconds) { return QString::number(seconds * qbtest::timeScale()); };
    // One xdotool call carries the whole gesture. The first move goes 12 pixels down, just past
    // Qt's default drag start distance of 10. The next stops 4 pixels above the target's centre
    // and the last lands on it, so the target sees a move before the drop. The pauses add up to
    // 0.9 s at a time scale of 1.
    QStringList gesture{"mousemove"};
    gesture << at(start) << "mousedown" << "1" << "sleep" << pause(0.2) << "mousemove" << at(start + QPoint(0, 12))
            << "sleep" << pause(0.2) << "mousemove" << at(end + QPoint(0, -4)) << "sleep" << pause(0.2) << "mousemove"
            << at(end) << "sleep" << pause(0.3) << "mouseup" << "1";
    // The gesture may still be running on return, so callers wait for its effect or for the
    // process to end.
    return processes.start(QStringLiteral("xdotool"), gesture);
}

TEST_F(OutlinePanesOnScreenTest, DraggingATriggerOntoAFolderRowFilesItThere)
{
    triggers();
    QMainWindow* window = showTab(PreferencesTab::triggers);
    auto* pane = qobject_cast<TriggersPreferencesView*>(controller->pane());
    ASSERT_NE(pane, nullptr);
    // Row rectangles are read only after this refresh, so that they match the triggers just set.
    pane->refresh();
    OutlineListView* list = pane->list();
    const QUuid shout = idOf(*state, "Shout");
    const QRect from = list->rowRect(OutlineSelection::item(shout));
    const QRect to = list->rowRect(OutlineSelection::folder("Personal"));
    ASSERT_TRUE(from.isValid() && to.isValid());
    qbtest::X11Processes processes;
    dragWithPointer(list, from, to, processes);
    // "Shout" started with an empty folder, so only the drop can make this true.
    EXPECT_TRUE(spinUntil([&] { return state->library().trigger(shout)->folder == "Personal"; }, 10000));
    shot(window, "triggers-after-drag");
}

TEST_F(OutlinePanesOnScreenTest, TriggersPaneWithAnEditorShowingItsProblemsAndATest)
{
    triggers();
    // The pattern never closes its parenthesis, and "linkify" is the name the last check expects
    // to be reported as unknown.
    Trigger broken = trigger("Ticket links", "Work", "([A-Z]+-\\d+", {"jira-link", "linkify", "trim"});
    std::vector<Trigger> list = state->triggers();
    // Index 2 puts it right behind the two "Work" triggers; `triggers()` has stored four, so the
    // position exists.
    list.insert(list.begin() + 2, broken);
    state->setTriggers(list);
    QMainWindow* window = showTab(PreferencesTab::triggers);
    auto* pane = qobject_cast<TriggersPreferencesView*>(controller->pane());
    pane->model().setSelection(OutlineSelection::item(broken.id));
    pane->refresh();
    auto* editor = qobject_cast<TriggerEditor*>(pane->detail());
    ASSERT_NE(editor, nullptr);
    editor->model().setSampleInput("see QB-1234 for details");
    editor->runButton()->click();
    ASSERT_TRUE(spinUntil([&] { return !editor->model().testing(); }));
    const QImage image = shot(window, "triggers");
    EXPECT_GT(colours(image), 20);
    // Scrolls the editor so that the second image shows the area around the run button.
    editor->ensureWidgetVisible(editor->runButton());
    shot(window, "triggers-test");
    // The name is wrapped in U+2068 and U+2069, invisible marks that isolate text direction. The
    // expected string must contain them or it will not match.
    EXPECT_TRUE(editor->problems().contains("No action is called “\u2068linkify\u2069”. It will be skipped."));
}

TEST_F(OutlinePanesOnScreenTest, AbbreviationsPaneWithADuplicateAndAPreview)
{
    // Later lines pick entries by position: index 2 is the pipeline "!shout" and index 3 is "sig".
    // "!email" stands first and last to make the duplicate.
    state->setAbbreviations({abbreviation("!email", "ada@example.com"),
                             abbreviation("!addr", "12 Harbour Lane\nPortsmouth"),
                             abbreviation("!shout", "'quiet words' | upper", AbbreviationKind::pipeline),
                             abbreviation("sig", "Best,\nAda"), abbreviation("!email", "ada@work.example")});
    QMainWindow* window = showTab(PreferencesTab::abbreviations);
    auto* pane = qobject_cast<AbbreviationsPreferencesView*>(controller->pane());
    ASSERT_NE(pane, nullptr);
    pane->model().setSelection(state->abbreviations()[2].id);
    pane->runButton()->click();
    ASSERT_TRUE(spinUntil([&] { return !pane->model().previewing(); }));
    EXPECT_EQ(pane->previewLabel()->text(), "QUIET WORDS");
    // The selected entry is "!shout", which is not itself a duplicate, so the label must show for
    // a clash elsewhere in the list.
    EXPECT_FALSE(pane->duplicateLabel()->isHidden());
    shot(window, "abbreviations");
    pane->model().setSelection(state->abbreviations()[3].id);
    shot(window, "abbreviations-letters");
}

class ActionsOnScreenTest : public OutlinePanesOnScreenTest {
protected:
    // The base constructor has already run, so the state exists and can be filled here.
    ActionsOnScreenTest()
    {
        const auto action = [](const QString& name, const QString& description, const QString& folder) {
            Action a;
            a.name = name;
            a.description = description;
            a.folder = folder;
            return a;
        };
        std::vector<Action> actions{action("jira", "Jira ticket link", "Work"),
                                    action("standup", "Stand-up notes template", "Work"),
                                    action("reply-sig", "Reply signature", "Work/Mail"),
                                    action("unquote", "Strip quoted lines", "Work/Mail"),
                                    action("fwd-clean", "Clean forwarded headers", "Work/Mail"),
                                    action("slugify", "Title to URL slug", ""),
                                    action("md-link", "Markdown link from URL", ""),
                                    action("csv-table", "CSV to Markdown table", ""),
                                    action("phone", "Normalise phone number", "Personal"),
                                    action("shopping", "Shopping list bullets", "Personal")};
        // `setActions` takes the complete list, so the shipped actions are appended to the ten
        // made here.
        for (const Action& shipped : Action::standardLibrary())
            actions.push_back(shipped);
        state->setActions(actions);
        // "Work/Mail" gives a nested folder and "Someday" one without actions.
        state->setActionFolders({"Work", "Work/Mail", "Personal", "Someday"});
    }

    ActionsPreferencesView* showActions()
    {
        window = showTab(PreferencesTab::actions);
        auto* pane = qobject_cast<ActionsPreferencesView*>(controller->pane());
        EXPECT_NE(pane, nullptr);
        pane->refresh();
        return pane;
    }

    // Hides the free `idOf` inside these tests. The lookup result is dereferenced unchecked, so
    // the name must exist.
    QUuid idOf(const QString& name) const { return Action::named(state->actions(), name)->id; }
    QMainWindow* window = nullptr;
};

TEST_F(ActionsOnScreenTest, DraggingAUserActionOntoAFolderRowFilesItAndTheLibraryTakesNothing)
{
    ActionsPreferencesView* pane = showActions();
    OutlineListView* list = pane->list();
    const QUuid slugify = idOf("slugify");
    qbtest::X11Processes processes;
    dragWithPointer(list, list->rowRect(OutlineSelection::item(slugify)), list->rowRect(OutlineSelection::folder("Personal")),
                    processes);
    EXPECT_TRUE(spinUntil([&] { return state->library().action(slugify)->folder == "Personal"; }, 10000));

    // Onto the library: refused, so the drag ends and nothing moved.
    pane->refresh();
    // "slugify" has just moved, which can shift the rows, so the rectangles for this drag are
    // measured again after the refresh.
    const QUuid mdLink = idOf("md-link");
    const std::vector<Action> before = state->actions();
    // A refused drop leaves no change in the state to wait for, so this time the process itself is
    // watched.
    QProcess& gesture = dragWithPointer(list, list->rowRect(OutlineSelection::item(mdLink)),
                                        list->rowRect(OutlineSelection::folder("Standard Library")), processes);
    // The gesture ends once the button is up, and the drop is answered with the release.
    ASSERT_TRUE(spinUntil([&] { return gesture.state() == QProcess::NotRunning; }, 10000));
    // The press selected the row; the release, which ends the drag, lets go of the button.
    ASSERT_TRUE(spinUntil([&] {
        return pane->model().selection() == OutlineSelection::item(mdLink) && QGuiApplication::mouseButtons() == Qt::NoButton;
    }));
    // Compares the whole list, so a change in order would fail as well as a change of folder.
    EXPECT_EQ(state->actions(), before);
}

TEST_F(ActionsOnScreenTest, ActionsPaneWithFoldersTheLibraryAndAnEditorAndWhileSearching)
{
    ActionsPreferencesView* pane = showActions();
    pane->model().setSelection(OutlineSelection::item(idOf("reply-sig")));
    pane->refresh();
    EXPECT_GT(colours(shot(window, "actions")), 20);
    pane->model().setSelection(OutlineSelection::folder("Work"));
    pane->refresh();
    shot(window, "actions-folder");
    pane->searchField()->setText("link");
    // `setText` does not emit `textEdited`, which Qt sends only for edits by the user, so the
    // signal is raised by hand.
    Q_EMIT pane->searchField()->textEdited("link");
    pane->refresh();
    shot(window, "actions-search");
    pane->searchField()->setText("zzqx ");
    Q_EMIT pane->searchField()->textEdited("zzqx ");
    pane->refresh();
    shot(window, "actions-nomatch");
}

} // namespace
