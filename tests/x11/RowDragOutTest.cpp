/*
 * Drags rows of a small QML list out to another process's window with xdotool and checks what
 * arrives there and what becomes of the list's window. The fixture fills a store with a text entry
 * and a file entry, shows them through the model, and starts a drop target that prints its window
 * number and what is dropped on it. A test calls showBoth() before anything else, because the
 * handles and the target exist only after it. The gesture runs in its own process while the test
 * spins the event loop, which lets the drag proceed and the target's output be read.
 */
#include "X11Processes.h"

#include "clipboard/ClipboardMonitor.h"
#include "clipboard/ResultWriter.h"
#include "platform/linux/X11Workspace.h"
#include "platform/memory/MemoryListDealer.h"
#include "platform/memory/MemoryPasteboard.h"
#include "store/AppState.h"
#include "support/RecordingNotices.h"
#include "ui/overlay/OverlayModel.h"
#include "ui/overlay/OverlayRowActions.h"
#include "ui/overlay/RowImages.h"
#include "ui/theme/ThemeValues.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

using namespace qb;
using namespace qbtest;

namespace {

/// A stand-in for the overlay: its rows in a list, each with the drag handle over it, the row
/// actions behind a click, and a hide that gives the focus back to where the user came from.
const char* harnessQml = R"(
    import QtQuick
    import Quillbarrow
    Rectangle {
        id: harness
        property themeValues theme
        property var rows
        width: 480
        height: 240
        color: theme.groundColor
        ListView {
            anchors.fill: parent
            anchors.margins: 8
            model: harness.rows
            delegate: Item {
                width: ListView.view.width
                height: content.implicitHeight
                RowContent {
                    id: content
                    width: parent.width
                    theme: harness.theme
                    row: model.values
                    index: model.index
                }
                RowDragHandle {
                    anchors.fill: parent
                    payload: model.payload
                    row: model.values
                    index: model.index
                }
            }
        }
    })";

// Member order matters on destruction, which runs from the last member up: relay goes first and
// takes its connections with it, root goes before the window and engine it lives in, and the
// actions, writer, monitor and model go before the state they were made from.
class RowDragOut : public ::testing::Test {
protected:
    RowDragOut()
    {
        state = std::make_unique<AppState>(AppState::Environment{.dataFolder = folder.path()});
        state->setActions({});
        Entry text;
        text.current().value = QStringLiteral("hello from the overlay");
        // The blank in the name is deliberate: it has to arrive percent-encoded in the URI list,
        // as "report%20one.txt".
        filePath = folder.filePath(QStringLiteral("report one.txt"));
        EXPECT_TRUE(writeFile(filePath, "x"));
        Entry files;
        files.current().value = filePath;
        files.current().files = FileList{{filePath}};
        // The order fixes the row numbers the tests use: row 0 is the text, row 1 the file.
        state->setHistory({text, files});
        model = std::make_unique<OverlayModel>(*state);

        monitor = std::make_unique<ClipboardMonitor>(pasteboard, state->imageStore());
        writer = std::make_unique<ResultWriter>(*monitor, *state, notices);
        // A used row is only noted in `used`, so a test can tell a click by its text. The previous
        // application is looked up at each call, since showBoth() sets it long after this
        // constructor has run.
        actions = std::make_unique<OverlayRowActions>(OverlayRowActions::Services{
            .state = *state,
            .model = *model,
            .monitor = *monitor,
            .writer = *writer,
            .lists = dealer,
            .pasteboard = pasteboard,
            .copying = {.use = [this](const Entry& e, bool, const OverlayRowActions::Application&) { used << e.value(); },
                        .run = nullptr},
            .notices = notices,
            .previousApp = [this] { return previous; },
            .hide = [this](bool returningFocus) { hide(returningFocus); },
        });

        rowImages::install(engine, &state->imageStore());
        RowDragHandle::setServices(rowImages::dragServices(engine, state->imageStore(), notices));
    }
    // The services are set on the class, not on one handle, so they would outlast this fixture.
    // The destructor's body runs before the members go, so they are cleared while the engine and
    // the state still exist.
    ~RowDragOut() override { RowDragHandle::setServices({}); }

    // Counts each call, then hides the window before it activates the previous application, so
    // that the focus moves with the harness already gone. Without a previous application it only
    // hides.
    void hide(bool returningFocus)
    {
        ++hides;
        window.hide();
        if (returningFocus && previous)
            workspace.activate(*previous);
    }

    /// Shows the target, makes it the application the user came from, then shows the harness.
    bool showBoth()
    {
        target = &processes.start(QStringLiteral(QB_DROP_TARGET), {"600", "100", "300", "200"});
        QByteArray said;
        // The output may come in pieces, so it is gathered across reads; the closing newline shows
        // that the number after "window " is whole.
        if (!spinUntil([&] {
                said += target->readAllStandardOutput();
                return said.contains("window ") && said.endsWith('\n');
            }))
            return false;
        // "window " is seven characters long, so "window 4194311" leaves 4194311.
        targetWindow = said.mid(said.indexOf("window ") + 7).trimmed().toULongLong();
        workspace.activate({QStringLiteral("qb_x11_drop_target"), {}, target->processId()});
        if (!spinUntil([&] { return workspace.activeApplication().has_value(); }))
            return false;
        // Taken before the harness is shown, because from then on the harness itself is the active
        // window.
        previous = workspace.activeApplication();

        QQmlComponent component(&engine);
        // The address is the base for resolving types and relative paths, as if the text were a
        // file in the module's folder.
        component.setData(harnessQml, QUrl(QStringLiteral("qrc:/qt/qml/Quillbarrow/DragHarness.qml")));
        // The theme and rows are given at creation, so the bindings find them the first time they
        // are evaluated. A null result means the QML did not load, and the component's error text
        // says why.
        root.reset(qobject_cast<QQuickItem*>(component.createWithInitialProperties(
            {{"theme", QVariant::fromValue(themeValues::of(Theme::paper(), ThemeAppearance::light, themeValues::desktopAccent()))},
             {"rows", QVariant::fromValue(static_cast<QObject*>(model->rows()))}})));
        if (!root) {
            ADD_FAILURE() << component.errorString().toStdString();
            return false;
        }
        // The visual parent makes the item appear in the window; `root` still owns it.
        root->setParentItem(window.contentItem());
        // Without a frame and placed at 0,0, the window's scene coordinates serve as screen
        // coordinates, which is how the tests hand a mapToScene() result to xdotool.
        window.setFlags(Qt::FramelessWindowHint);
        window.setGeometry(0, 0, 480, 240);
        return showHarness();
    }

    /// Shows the harness and makes it the active window, as the overlay is while it is up.
    bool showHarness()
    {
        window.show();
        window.requestActivate();
        return spinUntil([&] { return window.isExposed() && window.isActive(); });
    }

    /// Presses on the row, moves in steps to the target and lets go there (or presses Escape first).
    QProcess& dragTo(int rowY, bool cancel)
    {
        // The gesture runs on its own, at a hand's pace stretched to the build's, so that a slow
        // build has started the drag before the hand lets go.
        const auto pause = [](double seconds) { return QString::number(seconds * timeScale()); };
        // One xdotool process runs all the steps in order. The call returns while they run, so the
        // caller has to keep events spinning for the drag to happen.
        QStringList steps{"mousemove", "60", QString::number(rowY), "mousedown", "1"};
        // The y values are offsets from the row: with rowY 30 the path ends at 720,220. From x 500
        // on the pointer has left the harness, which is 480 wide.
        for (const auto& [x, y] : std::vector<std::pair<int, int>>{{70, 0}, {200, 40}, {500, 120}, {700, 180}, {720, 190}})
            steps << "sleep" << pause(0.15) << "mousemove" << QString::number(x) << QString::number(rowY + y);
        if (cancel)
            steps << "sleep" << pause(0.2) << "key" << "Escape";
        // Released after Escape too, or the button would stay down for whatever runs next.
        steps << "sleep" << pause(0.3) << "mouseup" << "1";
        return processes.start(QStringLiteral("xdotool"), steps);
    }

    /// Waits until the gesture has let go of the button, so the next test starts with it up.
    static bool finished(QProcess& gesture)
    {
        return spinUntil([&] { return gesture.state() == QProcess::NotRunning; }, 10000);
    }

    /// The next drop the target reports: its formats, text and URI list.
    QList<QByteArray> nextDrop()
    {
        // Starts empty, and reading consumes the output, so a second call sees only what was
        // printed after the first drop was read.
        QByteArray seen;
        spinUntil([&] {
            seen += target->readAllStandardOutput();
            return seen.contains("dropped ") && seen.endsWith('\n');
        });
        const qsizetype at = seen.indexOf("dropped ");
        // Field 0 is the word "dropped", 1 the formats parted by commas, 2 the text and 3 the URI
        // list, both in base64. An empty last field is trimmed away, and a timeout gives an empty
        // list, so callers check the size before they index.
        return at < 0 ? QList<QByteArray>{} : seen.mid(at).trimmed().split(' ');
    }

    /// The drag handle of the row at the index, found through the items drawn.
    QQuickItem* handleOf(int index) const
    {
        // Walks the visual tree with a stack of its own, through childItems(), since that is where
        // a list view's delegates hang. Gives null when the row has no item yet.
        std::vector<QQuickItem*> walk{root.get()};
        while (!walk.empty()) {
            QQuickItem* item = walk.back();
            walk.pop_back();
            if (qobject_cast<RowDragHandle*>(item) && item->property("index").toInt() == index)
                return item;
            for (QQuickItem* child : item->childItems())
                walk.push_back(child);
        }
        return nullptr;
    }

    QTemporaryDir folder;
    QString filePath;
    std::unique_ptr<AppState> state;
    std::unique_ptr<OverlayModel> model;
    MemoryPasteboard pasteboard;
    MemoryListDealer dealer{pasteboard};
    std::shared_ptr<RecordingNotices> notices = std::make_shared<RecordingNotices>();
    std::unique_ptr<ClipboardMonitor> monitor;
    std::unique_ptr<ResultWriter> writer;
    std::unique_ptr<OverlayRowActions> actions;
    X11Workspace workspace;
    std::optional<Workspace::Application> previous;
    X11Processes processes;
    QProcess* target = nullptr;
    quint64 targetWindow = 0;
    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QQuickItem> root;
    // The context of the tests' connections and of the delayed hide.
    QObject relay;
    QStringList used;
    int hides = 0;
};

TEST_F(RowDragOut, ATextAndAFileRowArriveAndTheOverlayHidesForTheApplicationTheUserCameFrom)
{
    ASSERT_TRUE(showBoth());
    std::vector<bool> ended;
    auto* handle = qobject_cast<RowDragHandle*>(handleOf(0));
    ASSERT_NE(handle, nullptr);
    const auto onEnd = [&](bool delivered) {
        ended.push_back(delivered);
        // The hiding waits for the next turn, after the drag has let go of the pointer.
        if (delivered)
            QTimer::singleShot(0, &relay, [&] { hide(true); });
    };
    QObject::connect(handle, &RowDragHandle::dragEnded, &relay, onEnd);

    const int textY = int(handle->mapToScene({0, handle->height() / 2}).y());
    QProcess& first = dragTo(textY, false);
    const QList<QByteArray> text = nextDrop();
    ASSERT_GE(text.size(), 3);
    EXPECT_EQ(QByteArray::fromBase64(text[2]), "hello from the overlay");
    // Has to be waited for: the hide is queued from the drag's end and may run after the drop was
    // already reported.
    EXPECT_TRUE(spinUntil([&] { return hides == 1; }));
    EXPECT_EQ(ended, std::vector<bool>{true});
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(processes.run("xdotool", {"getwindowfocus"}).trimmed().toULongLong(), targetWindow);
    // Both gestures move the same pointer, so the first must have ended before the second starts.
    ASSERT_TRUE(finished(first));

    // Back up for the file row.
    ASSERT_TRUE(showHarness());
    auto* fileHandle = qobject_cast<RowDragHandle*>(handleOf(1));
    ASSERT_NE(fileHandle, nullptr);
    QObject::connect(fileHandle, &RowDragHandle::dragEnded, &relay, onEnd);
    QProcess& second = dragTo(int(fileHandle->mapToScene({0, fileHandle->height() / 2}).y()), false);
    const QList<QByteArray> files = nextDrop();
    ASSERT_GE(files.size(), 4);
    EXPECT_TRUE(files[1].split(',').contains("text/uri-list")) << files[1].toStdString();
    // In a URI list each line ends with a carriage return and a newline, the last one included.
    EXPECT_EQ(QByteArray::fromBase64(files[3]), QUrl::fromLocalFile(filePath).toEncoded() + "\r\n");
    EXPECT_TRUE(spinUntil([&] { return hides == 2; }));
    EXPECT_TRUE(finished(second));
    EXPECT_TRUE(used.isEmpty()) << "a drag is no click";
}

TEST_F(RowDragOut, EscapeDuringADragLeavesTheOverlayOpen)
{
    ASSERT_TRUE(showBoth());
    auto* handle = qobject_cast<RowDragHandle*>(handleOf(0));
    ASSERT_NE(handle, nullptr);
    std::vector<bool> ended;
    QObject::connect(handle, &RowDragHandle::dragEnded, &relay, [&](bool delivered) { ended.push_back(delivered); });
    QProcess& gesture = dragTo(int(handle->mapToScene({0, handle->height() / 2}).y()), true);
    EXPECT_TRUE(spinUntil([&] { return !ended.empty(); }, 10000));
    EXPECT_TRUE(finished(gesture));
    // Exactly one end, reported as not delivered; that value is what keeps the handler in the test
    // above from hiding.
    EXPECT_EQ(ended, std::vector<bool>{false});
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(hides, 0);
    EXPECT_TRUE(used.isEmpty());
}

TEST_F(RowDragOut, AClickUsesTheRow)
{
    ASSERT_TRUE(showBoth());
    auto* handle = qobject_cast<RowDragHandle*>(handleOf(0));
    ASSERT_NE(handle, nullptr);
    QObject::connect(handle, &RowDragHandle::clicked, &relay, [&] { actions->activate(*model->row(0)); });
    const int y = int(handle->mapToScene({0, handle->height() / 2}).y());
    // Pressed and released at one point, with no movement between that could begin a drag.
    processes.run("xdotool", {"mousemove", "60", QString::number(y), "click", "1"});
    EXPECT_TRUE(spinUntil([&] { return !used.isEmpty(); }));
    EXPECT_EQ(used, QStringList{"hello from the overlay"});
    // The hide comes from activate() through the service given in the constructor; nothing in this
    // test calls it directly.
    EXPECT_EQ(hides, 1);
}

} // namespace
