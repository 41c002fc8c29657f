// What assistive technology reads of the overlay: the search field, the rows with their facts
// and the selected one, the pipeline band, a page's heading; through Qt's accessibility
// interfaces, as the desktop's bridge hands them on.
#include "clipboard/ClipboardCoordinator.h"
#include "clipboard/ClipboardMonitor.h"
#include "platform/memory/MemoryDesktopAppearance.h"
#include "platform/memory/MemoryListDealer.h"
#include "platform/memory/MemoryPasteboard.h"
#include "platform/memory/MemoryWorkspace.h"
#include "store/VaultStateFixture.h"
#include "support/RecordingNotices.h"
#include "ui/overlay/OverlayController.h"
#include "ui/overlay/OverlayModel.h"
#include "ui/overlay/OverlayOperations.h"
#include "ui/overlay/OverlayPlacement.h"
#include "ui/overlay/RowValues.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QQuickView>

#include <functional>

using namespace qb;
using namespace qbtest;

namespace {

const Workspace::Application editor{QStringLiteral("org.example.Editor"), QStringLiteral("Editor"), 4242, 77};

class OverlayAccessibilityTest : public VaultStateTest {
protected:
    OverlayAccessibilityTest()
    {
        // The rows' ages are told from the wall clock.
        const QDateTime now = QDateTime::currentDateTimeUtc();
        state->setHistory({textEntry(QStringLiteral("first copy"), now.addSecs(-5)),
                           textEntry(QStringLiteral("second\ncopy"), now.addSecs(-10), now),
                           textEntry(QStringLiteral("third"), now.addSecs(-20))});
        workspace.setActive(editor);
        monitor = std::make_unique<ClipboardMonitor>(pasteboard, state->imageStore());
        coordinator = std::make_unique<ClipboardCoordinator>(
            *state, ClipboardCoordinator::Services{.monitor = *monitor, .notices = notices});
        const QRectF screen(0, 0, 1440, 900);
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
    ~OverlayAccessibilityTest() override { overlay->deletePanel(); }

    void showAndSettle()
    {
        overlay->show();
        ASSERT_TRUE(spinUntil([&] { return overlay->panel()->isActive() && rows().size() == 3; }))
            << rows().size() << " rows read";
    }

    /// Every interface under the panel's, depth first, that `wanted` takes.
    QList<QAccessibleInterface*> all(const std::function<bool(QAccessibleInterface*)>& wanted) const
    {
        QList<QAccessibleInterface*> found;
        std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* node) {
            if (!node)
                return;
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

    void key(int code)
    {
        QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier);
        QCoreApplication::sendEvent(overlay->panel(), &press);
    }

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
    EXPECT_EQ(focusedNames(), selectedNames());

    key(Qt::Key_Down);
    ASSERT_EQ(overlay->model().selection(), 1);
    EXPECT_TRUE(spinUntil([&] { return selectedNames() == QStringList{"first copy"}; }))
        << selectedNames().join(u'|').toStdString();
    EXPECT_EQ(focusedNames(), selectedNames());

    // A query narrows the rows; what is left is read the same way.
    overlay->model().setQuery(QStringLiteral("third"));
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
    EXPECT_TRUE(band->state().invisible) << "no band without a pipeline";

    overlay->model().setQuery(QStringLiteral("$1 | upper"));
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

TEST(RowFactsTest, SayWhatEachKindOfRowShows)
{
    struct Case {
        QVariantMap values;
        const char* facts;
    };
    const QString mask(8, QChar(0x2022));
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
