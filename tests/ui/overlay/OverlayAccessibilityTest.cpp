// What assistive technology reads of the overlay: the search field, the rows with their facts
// and the selected one, the pipeline band, a page's heading; through Qt's accessibility
// interfaces, as the desktop's bridge hands them on.
#include "clipboard/ClipboardCoordinator.h"
#include "clipboard/ClipboardMonitor.h"
#include "platform/memory/MemoryDesktopAppearance.h"
#include "platform/memory/MemoryListDealer.h"
#include "platform/memory/MemoryPasteboard.h"
#include "platform/memory/MemoryWorkspace.h"
#include "OverlayEntries.h"
#include "store/VaultStateFixture.h"
#include "support/AccessibleEvents.h"
#include "support/RecordingNotices.h"
#include "ui/overlay/OverlayController.h"
#include "ui/overlay/OverlayModel.h"
#include "ui/overlay/OverlayOperations.h"
#include "ui/overlay/OverlayPlacement.h"
#include "ui/overlay/RowValues.h"

#include <QAccessible>
#include <QGlyphRun>
#include <QQuickItem>
#include <QTextLayout>
#include <QKeyEvent>
#include <QQuickView>

#include <functional>

using namespace qb;
using namespace qbtest;

namespace {

const Workspace::Application editor{QStringLiteral("org.example.Editor"), QStringLiteral("Editor"), 4242, 77};

// Builds a real overlay over in-memory platform services and three known entries. A test shows the
// panel, drives it through key() or the model, and then reads the accessibility tree again. The
// model changes at once but the scene follows on later turns of the event loop, so most reads sit
// inside spinUntil.
class OverlayAccessibilityTest : public VaultStateTest {
protected:
    OverlayAccessibilityTest()
    {
        // The rows' ages are told from the wall clock.
        const QDateTime now = QDateTime::currentDateTimeUtc();
        // The ages of 5, 10 and 20 seconds are all read as "just now". The second entry alone
        // passes a third argument and is the one read as pinned: it is second in the history but
        // leads the rows.
        state->setHistory({textEntry(QStringLiteral("first copy"), now.addSecs(-5)),
                           textEntry(QStringLiteral("second\ncopy"), now.addSecs(-10), now),
                           textEntry(QStringLiteral("third"), now.addSecs(-20))});
        workspace.setActive(editor);
        monitor = std::make_unique<ClipboardMonitor>(pasteboard, state->imageStore());
        coordinator = std::make_unique<ClipboardCoordinator>(
            *state, ClipboardCoordinator::Services{.monitor = *monitor, .notices = notices});
        const QRectF screen(0, 0, 1440, 900);
        // The clock stands still at 1000, so no time passes after showing as far as the controller
        // can tell. A loss of the keyboard during a test thus falls within the grace in which the
        // overlay stays up.
        overlay = std::make_unique<OverlayController>(
            *state, OverlayController::Services{
                        .workspace = &workspace,
                        .appearance = &appearance,
                        .display = [screen] { return overlayPlacement::ScreenLayout{{{screen, screen}}, 0, {100, 100}}; },
                        .clock = [] { return qint64(1000); }});
        operations = std::make_unique<OverlayOperations>(
            *overlay, *state,
            OverlayOperations::Services{.coordinator = *coordinator, .lists = lists, .pasteboard = pasteboard,
                                        .notices = notices});
    }
    // A destructor's body runs before the members are destroyed, so the panel goes while the
    // operations, the coordinator and the state are still there.
    ~OverlayAccessibilityTest() override { overlay->deletePanel(); }

    // A failed ASSERT returns from this helper, not from the test that called it. The wait is for
    // both the keyboard and the rows, since the list has no rows to read until the panel is shown.
    void showAndSettle()
    {
        overlay->show();
        ASSERT_TRUE(spinUntil([&] { return overlay->panel()->isActive() && rows().size() == 3; }))
            << rows().size() << " rows read";
    }

    /// Every interface under the panel's, depth first, that `wanted` takes.
    QList<QAccessibleInterface*> all(const std::function<bool(QAccessibleInterface*)>& wanted) const
    {
        // The interfaces belong to Qt's accessibility cache: callers must not delete them, and one
        // goes stale when its item is destroyed. Ask again after the scene changes rather than
        // keep the list.
        QList<QAccessibleInterface*> found;
        // A std::function, as the lambda has to call itself by name; it captures itself by
        // reference and is not used beyond this call.
        std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* node) {
            if (!node)
                return;
            // A node is taken before its children, so rows come out in the order their list gives
            // them. Invisible nodes are not skipped: the pipeline band is found while it is still
            // hidden.
            if (wanted(node))
                found << node;
            for (int i = 0; i < node->childCount(); ++i)
                walk(node->child(i));
        };
        walk(QAccessible::queryAccessibleInterface(overlay->panel()));
        return found;
    }
    QList<QAccessibleInterface*> withRole(QAccessible::Role role) const
    {
        return all([role](QAccessibleInterface* node) { return node->role() == role; });
    }
    // Takes list items anywhere in the panel, so the filter menu's lines and the versions count as
    // rows too. That lets selectedNames() serve those pages as well.
    QList<QAccessibleInterface*> rows() const { return withRole(QAccessible::ListItem); }

    /// The names of the rows that are said to be selected (or, with `focused`, to have the focus).
    QStringList selectedNames(bool focused = false) const
    {
        QStringList names;
        for (QAccessibleInterface* row : rows())
            if (focused ? row->state().focused : row->state().selected)
                names << row->text(QAccessible::Name);
        return names;
    }
    QStringList focusedNames() const { return selectedNames(true); }

    // Sends a press with no text and no release straight to the panel, past the window system.
    // sendEvent returns once the press is handled, so the model's selection can be checked on the
    // next line.
    void key(int code)
    {
        QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier);
        QCoreApplication::sendEvent(overlay->panel(), &press);
    }

    // Members are destroyed in reverse order of declaration, so the operations go first, then the
    // overlay, the coordinator and the monitor, and the services they were given go last. Keep
    // this order when adding one; `lists` also needs `pasteboard` made before it.
    std::shared_ptr<RecordingNotices> notices = std::make_shared<RecordingNotices>();
    MemoryPasteboard pasteboard;
    MemoryListDealer lists{pasteboard};
    MemoryWorkspace workspace;
    MemoryDesktopAppearance appearance;
    std::unique_ptr<ClipboardMonitor> monitor;
    std::unique_ptr<ClipboardCoordinator> coordinator;
    std::unique_ptr<OverlayController> overlay;
    std::unique_ptr<OverlayOperations> operations;
};

} // namespace

TEST_F(OverlayAccessibilityTest, RowsAreNamedListItemsWithTheirFactsAndTheSelectionFollowsTheKeys)
{
    QAccessible::setActive(true);
    showAndSettle();

    const QList<QAccessibleInterface*> search = withRole(QAccessible::EditableText);
    ASSERT_EQ(search.size(), 1);
    EXPECT_EQ(search[0]->text(QAccessible::Name), "Search");
    EXPECT_FALSE(search[0]->text(QAccessible::Description).isEmpty()) << "the placeholder is told";
    EXPECT_TRUE(search[0]->state().focused);

    const QList<QAccessibleInterface*> lists = withRole(QAccessible::List);
    ASSERT_EQ(lists.size(), 1);
    EXPECT_EQ(lists[0]->text(QAccessible::Name), "Results");

    struct Row {
        const char* name;
        const char* facts;
    };
    // A line break in a name is read as the return sign and a space, while the length counts the
    // stored text: "second\ncopy" is 6 + 1 + 4 = 11 chars, though the name read out has 12.
    const Row expected[] = {
        // The pinned entry leads.
        {"second\u23CE copy", "text, just now, 11 chars, pinned"},
        {"first copy", "text, just now, 10 chars"},
        {"third", "text, just now, 5 chars"},
    };
    const QList<QAccessibleInterface*> items = rows();
    ASSERT_EQ(items.size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(items[i]->text(QAccessible::Name), QString::fromUtf8(expected[i].name)) << i;
        EXPECT_EQ(items[i]->text(QAccessible::Description), QString::fromUtf8(expected[i].facts)) << i;
        EXPECT_TRUE(items[i]->state().selectable) << i;
        EXPECT_EQ(items[i]->parent()->role(), QAccessible::List) << i;
    }
    EXPECT_EQ(selectedNames(), QStringList{QString::fromUtf8("second\u23CE copy")});
    // The search field says it is focused and so does the selected row: the field takes the
    // typing, the row is what the user is on.
    EXPECT_EQ(focusedNames(), selectedNames());

    key(Qt::Key_Down);
    ASSERT_EQ(overlay->model().selection(), 1);
    // The model has already moved from row 0 to row 1; the row's accessible state follows when the
    // view catches up, hence the wait.
    EXPECT_TRUE(spinUntil([&] { return selectedNames() == QStringList{"first copy"}; }))
        << selectedNames().join(u'|').toStdString();
    EXPECT_EQ(focusedNames(), selectedNames());

    // A query narrows the rows; what is left is read the same way.
    overlay->model().setQuery(QStringLiteral("third"));
    // The selection stood on row 1, which no longer exists with one row left, so it has to land on
    // the row that remains.
    EXPECT_TRUE(spinUntil([&] { return rows().size() == 1; }));
    EXPECT_EQ(selectedNames(), QStringList{"third"});
}

TEST_F(OverlayAccessibilityTest, ThePipelineBandAndAPagesHeadingAreNamed)
{
    QAccessible::setActive(true);
    showAndSettle();
    const QList<QAccessibleInterface*> bands = withRole(QAccessible::StatusBar);
    ASSERT_EQ(bands.size(), 1);
    QAccessibleInterface* band = bands[0];
    // The band stays in the tree and is marked invisible, so the same interface can be watched
    // below as it appears.
    EXPECT_TRUE(band->state().invisible) << "no band without a pipeline";

    overlay->model().setQuery(QStringLiteral("$1 | upper"));
    // $1 is the first entry of the history, "first copy", not the pinned one that leads the rows;
    // upper makes it FIRST COPY. The wait covers the result as well as the band's showing.
    EXPECT_TRUE(spinUntil([&] {
        return !band->state().invisible && band->text(QAccessible::Description).contains(QStringLiteral("FIRST COPY"));
    })) << band->text(QAccessible::Description).toStdString();
    EXPECT_EQ(band->text(QAccessible::Name), "Pipeline");

    overlay->model().setQuery({});
    overlay->model().setMode(OverlayModel::Mode::history(state->history().front()));
    QList<QAccessibleInterface*> headings;
    ASSERT_TRUE(spinUntil([&] {
        headings = withRole(QAccessible::Heading);
        return headings.size() == 1;
    }));
    EXPECT_FALSE(headings[0]->text(QAccessible::Name).isEmpty());
}


// The keyboard stays in the search field, so nothing moves the focus for the desktop to see:
// each move of the selection says the row it lands on, as a list says its current row.
TEST_F(OverlayAccessibilityTest, EachMoveOfTheSelectionSaysTheRowItLandsOn)
{
    QAccessible::setActive(true);
    showAndSettle();
    // Made after the panel has settled, so that focus events from showing it do not get into the
    // lists compared exactly below.
    const AccessibleEvents listening;

    key(Qt::Key_Down);
    EXPECT_TRUE(spinUntil([&] { return AccessibleEvents::names(QAccessible::Focus) == QStringList{"first copy"}; }))
        << AccessibleEvents::names(QAccessible::Focus).join(u'|').toStdString();
    key(Qt::Key_Down);
    key(Qt::Key_Up);
    // The names add up from the start of listening: row 1, then row 2, then row 1 again. Both keys
    // go out with no wait between them, so a passing stop on "third" must still be said, and
    // nothing said twice.
    EXPECT_TRUE(spinUntil([&] { return AccessibleEvents::names(QAccessible::Focus) == QStringList{"first copy", "third", "first copy"}; }))
        << AccessibleEvents::names(QAccessible::Focus).join(u'|').toStdString();

    // What is typed reaches the field through the model; the field says it changed, once.
    overlay->model().setQuery(QStringLiteral("th"));
    EXPECT_TRUE(spinUntil([&] { return AccessibleEvents::names(QAccessible::TextUpdated) == QStringList{"Search"}; }))
        << AccessibleEvents::names(QAccessible::TextUpdated).join(u'|').toStdString();
}

// The filter menu's lines and the version history's versions are list items with their facts,
// the highlighted one said as the keys move to it; the key hints are read too.
TEST_F(OverlayAccessibilityTest, TheFilterMenuAndTheVersionHistoryAreReadAsLists)
{
    // The pinned entry held another value before.
    History history = state->history();
    // Changes a copy, which is set back before the panel is shown. The older value goes after the
    // current one, giving this entry two versions.
    history[1].versions.append(EntryVersion{.value = QStringLiteral("older copy"), .date = QDateTime::currentDateTimeUtc().addSecs(-60)});
    state->setHistory(history);
    QAccessible::setActive(true);
    showAndSettle();
    overlay->model().setMode(OverlayModel::Mode::filtering());
    QList<QAccessibleInterface*> lines;
    ASSERT_TRUE(spinUntil([&] {
        // The parent's name tells the menu's lines from other list items in the panel, such as the
        // results.
        lines = all([](QAccessibleInterface* node) {
            return node->role() == QAccessible::ListItem && node->parent() && node->parent()->text(QAccessible::Name) == "Show only";
        });
        return lines.size() == 6;
    })) << lines.size() << " lines read";
    for (QAccessibleInterface* line : lines) {
        EXPECT_FALSE(line->text(QAccessible::Name).isEmpty());
        EXPECT_FALSE(line->text(QAccessible::Description).isEmpty()) << line->text(QAccessible::Name).toStdString();
    }
    // Counted over all list items in the panel, so a result row still calling itself selected
    // behind the menu would make it two.
    EXPECT_EQ(selectedNames().size(), 1) << "the highlighted line";
    EXPECT_FALSE(all([](QAccessibleInterface* node) {
                     return node->role() == QAccessible::StaticText && !node->text(QAccessible::Name).isEmpty()
                         && node->parent() && node->parent()->text(QAccessible::Name) == "Keys";
                 }).isEmpty())
        << "the key hints";
    {
        const AccessibleEvents listening;
        const QString before = selectedNames().value(0);
        key(Qt::Key_Down);
        EXPECT_TRUE(spinUntil([&] { return !AccessibleEvents::names(QAccessible::Focus).isEmpty(); }));
        // Equal lists mean one focus event, naming the line now highlighted; a second event for
        // the same key would fail here.
        EXPECT_EQ(AccessibleEvents::names(QAccessible::Focus), selectedNames());
        EXPECT_NE(selectedNames().value(0), before);
    }

    // Found by its two versions, which no other entry here has.
    const auto pinned = std::find_if(state->history().begin(), state->history().end(),
                                     [](const Entry& entry) { return entry.versions.size() == 2; });
    ASSERT_NE(pinned, state->history().end());
    overlay->model().setMode(OverlayModel::Mode::history(*pinned));
    QList<QAccessibleInterface*> versions;
    ASSERT_TRUE(spinUntil([&] {
        versions = all([](QAccessibleInterface* node) {
            return node->role() == QAccessible::ListItem && node->parent() && node->parent()->text(QAccessible::Name) == "Versions";
        });
        return versions.size() == 2;
    })) << versions.size() << " versions read";
    EXPECT_EQ(selectedNames().size(), 1) << "the highlighted version";
    EXPECT_TRUE(versions[0]->text(QAccessible::Description).contains(QStringLiteral("current")))
        << versions[0]->text(QAccessible::Description).toStdString();
}

/// Whether every glyph the text is laid out in exists in the face chosen for it: a missing one
/// is glyph 0, the box.
bool drawsWithoutBoxes(const QString& text, const QFont& font)
{
    QTextLayout layout(text, font);
    // Lines can be created only between beginLayout and endLayout, and the glyph runs are there
    // once a line is laid out.
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    // Text that yields no glyphs at all counts as not drawn, so the check cannot pass on nothing.
    if (runs.isEmpty())
        return false;
    // A run holds glyphs of a single face, so mixed text such as Hebrew with Latin gives several,
    // and 0 is the missing glyph in each face.
    for (const QGlyphRun& run : runs)
        for (const quint32 glyph : run.glyphIndexes())
            if (glyph == 0)
                return false;
    return true;
}

// What the user types, and a title naming what they wrote, draws in every script the installed
// fonts have, though the light face the search field prefers has fewer scripts than the regular.
TEST_F(OverlayAccessibilityTest, WhatIsTypedDrawsInEveryScriptTheFontsCover)
{
    showAndSettle();
    QQuickItem* search = overlay->panel()->rootObject()->findChild<QQuickItem*>(QStringLiteral("searchField"));
    ASSERT_NE(search, nullptr);
    const char* const typings[] = {"hello", "שלום", "مرحبا", "שלום hello"};
    // The index also numbers the pictures: with QB_OVERLAY_SHOT set to "shot" they are
    // shot-typed-0.png to shot-typed-3.png.
    for (int i = 0; i < int(std::size(typings)); ++i) {
        const QString text = QString::fromUtf8(typings[i]);
        overlay->model().setQuery(text);
        // The field's font can change with its text, so it is read after the new text has arrived.
        ASSERT_TRUE(spinUntil([&] { return search->property("text").toString() == text; }));
        EXPECT_TRUE(drawsWithoutBoxes(text, search->property("font").value<QFont>())) << typings[i];
        // A picture of each, to look at, when QB_OVERLAY_SHOT names where they go.
        if (!qEnvironmentVariableIsEmpty("QB_OVERLAY_SHOT"))
            overlay->panel()->grabWindow().save(QStringLiteral("%1-typed-%2.png").arg(qEnvironmentVariable("QB_OVERLAY_SHOT")).arg(i));
    }
    // Latin keeps the light face.
    overlay->model().setQuery(QStringLiteral("hello"));
    // The last text typed was mixed Hebrew and Latin, so this also checks that the light face
    // comes back once the other script is gone.
    ASSERT_TRUE(spinUntil([&] { return search->property("text").toString() == "hello"; }));
    EXPECT_EQ(search->property("font").value<QFont>().weight(), QFont::Light);

    overlay->model().setQuery({});
    const Entry named = qbtest::variable(QString::fromUtf8("שלום"), QStringLiteral("v"));
    state->setVariables({named});
    overlay->model().setMode(OverlayModel::Mode::editing(named));
    QQuickItem* title = nullptr;
    // The title is looked up again on each turn, as the editing page may not be loaded yet; the
    // name in its text shows that it is the page for this variable.
    ASSERT_TRUE(spinUntil([&] {
        title = overlay->panel()->rootObject()->findChild<QQuickItem*>(QStringLiteral("headerTitle"));
        return title && title->isVisible() && title->property("text").toString().contains(named.name);
    }));
    EXPECT_TRUE(drawsWithoutBoxes(title->property("text").toString(), title->property("font").value<QFont>()));
}

TEST(RowFactsTest, SayWhatEachKindOfRowShows)
{
    struct Case {
        QVariantMap values;
        const char* facts;
    };
    // Eight bullets, the way a hidden value is shown in a row. They are spoken as "secret value",
    // not read out as characters.
    const QString mask(8, QChar(0x2022));
    // The order of the facts is set by spokenFacts, since a QVariantMap sorts by key and would put
    // "age" before "layout". Keys that are absent add nothing, not even a comma, and a variable
    // with a listCount is called a list.
    const Case cases[] = {
        {{{"layout", "text"}, {"age", "just now"}, {"appName", "Editor"}, {"source", "$name"}, {"versions", "3"},
          {"length", "12 chars"}, {"pinned", true}},
         "text, just now, copied in Editor, from $name, 3 versions, 12 chars, pinned"},
        {{{"layout", "image"}, {"age", "2 hr. ago"}, {"label", "Image 20×10"}, {"bytes", "12 kB"}, {"snippet", "Total 42"}},
         "image, 2 hr. ago, Image 20×10, 12 kB, Total 42"},
        {{{"layout", "files"}, {"age", "just now"}, {"names", "a.txt, b.txt"}, {"count", "2 files"}, {"missing", "1 missing"}},
         "files, just now, a.txt, b.txt, 2 files, 1 missing"},
        {{{"layout", "action"}, {"detail", "Makes the text upper case"}}, "action, Makes the text upper case"},
        {{{"layout", "variable"}, {"detail", "a, b, c"}, {"listCount", "3 items"}}, "list, a, b, c, 3 items"},
        {{{"layout", "variable"}, {"detail", mask}}, "variable, secret value"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rowValues::spokenFacts(c.values), QString::fromUtf8(c.facts)) << c.facts;
}
