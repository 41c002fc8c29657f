/*
 * Tests how X11Workspace tells which application is active and which one a copy is credited to.
 * Helper processes put up windows of a chosen class, and each test compares what the workspace
 * answers with the pid and window id the helper reported. One test gives focus by hand, one writes
 * the root window's properties itself as a window manager would, and the last relies on a window
 * manager that is running. X events arrive late, so most checks poll through spinUntil rather than
 * look once.
 */
#include "X11Processes.h"

#include "clipboard/ClipboardMonitor.h"
#include "platform/linux/X11Pasteboard.h"
#include "platform/linux/X11Workspace.h"

#include <QGuiApplication>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>
#include <functional>

using namespace qb;
using namespace qbtest;

namespace {

/// Windows of two other applications: one an installed desktop file claims, one nothing claims.
class WorkspaceX11Base : public ::testing::Test {
protected:
    X11Processes processes;
    // The identifier is the desktop file's base name, not the window's class: SetUp writes the
    // file whose StartupWMClass ties the two together.
    const Workspace::Application editor{"org.example.Editor", "Example Editor", std::nullopt};
    // No desktop file claims this class, so the class itself is expected as both identifier and
    // name.
    const Workspace::Application scratchpad{"Scratchpad", "Scratchpad", std::nullopt};

    void SetUp() override
    {
        const QString applications = QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation);
        ASSERT_TRUE(writeFile(applications + "/org.example.Editor.desktop",
                              "[Desktop Entry]\nType=Application\nName=Example Editor\nExec=true\n"
                              "StartupWMClass=QuillbarrowTestEditor\n"));
    }

    /// Starts a window of that class; answers its X id, with the pid filled into `app`.
    quint64 window(const QString& instance, const QString& className, Workspace::Application& app)
    {
        QProcess& helper = processes.helper({"--window", instance, className}, "window");
        app.pid = helper.processId();
        // The helper prints a line such as "window 4194311"; the second word is the id. Should
        // that word be missing, value(1) is empty and the id becomes 0.
        app.window = processes.lastOutput().trimmed().split(' ').value(1).toULongLong();
        return app.window;
    }
};

using WorkspaceX11 = WorkspaceX11Base;

TEST_F(WorkspaceX11, WithoutAWindowManagerTheFocusedWindowIsActive)
{
    X11Workspace workspace;
    EXPECT_EQ(workspace.activeApplication(), std::nullopt);

    Workspace::Application expected = editor;
    const quint64 id = window("quillbarrow-test-editor", "QuillbarrowTestEditor", expected);
    // Focus can be given once the window is mapped; ask again until it is.
    EXPECT_TRUE(spinUntil([&] {
        processes.run("xdotool", {"windowfocus", QString::number(id)});
        return workspace.activeApplication() == expected;
    }));
    EXPECT_EQ(workspace.sourceApp(), (SourceApp{"org.example.Editor", "Example Editor"}));
}

// A window manager may go on naming our overlay as the active window once it is hidden (seen
// with openbox): a copy made then by a program without a window is not credited to us. Here the
// test plays that window manager on the root window. A window of ours on screen still counts.
TEST_F(WorkspaceX11, OurOwnHiddenWindowIsNeverTheActiveApplication)
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    ASSERT_TRUE(x11);
    xcb_connection_t* connection = x11->connection();
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const auto atom = [&](const char* name) {
        // The 0 asks the server to create the atom if nobody has yet. The reply is malloc'd by xcb
        // and is ours to free.
        xcb_intern_atom_reply_t* reply =
            xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, quint16(qstrlen(name)), name), nullptr);
        const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return value;
    };
    const xcb_atom_t supported = atom("_NET_SUPPORTED"), active = atom("_NET_ACTIVE_WINDOW");
    const auto nameActive = [&](quint64 id) {
        // The property holds 32-bit items read through a pointer, so the 64-bit id is narrowed
        // into a local first.
        const auto window = xcb_window_t(id);
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, root, active, XCB_ATOM_WINDOW, 32, 1, &window);
        xcb_flush(connection);
    };
    // Announces support for just the one property. It stays queued on the connection until
    // something flushes it, at the latest nameActive.
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, root, supported, XCB_ATOM_ATOM, 32, 1, &active);
    // Root window properties outlive the test, so they are removed in a destructor, which also
    // runs when an ASSERT returns early. Being declared before the workspace and the window, it
    // runs after both are gone.
    struct Cleanup {
        std::function<void()> run;
        ~Cleanup() { run(); }
    } cleanup{[&] {
        xcb_delete_property(connection, root, active);
        xcb_delete_property(connection, root, supported);
        xcb_flush(connection);
    }};

    X11Workspace workspace;
    QWindow ours;
    ours.resize(120, 80);
    ours.show();
    ASSERT_TRUE(spinUntil([&] { return ours.isExposed(); }));
    nameActive(ours.winId());
    std::optional<Workspace::Application> shown;
    ASSERT_TRUE(spinUntil([&] { return (shown = workspace.activeApplication()).has_value(); }));
    EXPECT_EQ(shown->pid, QCoreApplication::applicationPid()) << "a window of ours on screen is active";

    ours.hide();
    xcb_window_t id = xcb_window_t(ours.winId());
    // Asks the server itself, since hide() returning does not prove the unmap has been processed.
    // A missing reply counts as still mapped and the wait goes on.
    EXPECT_TRUE(spinUntil([&] {
        xcb_get_window_attributes_reply_t* attributes =
            xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, id), nullptr);
        const bool unmapped = attributes && attributes->map_state != XCB_MAP_STATE_VIEWABLE;
        std::free(attributes);
        return unmapped;
    }));
    nameActive(ours.winId());
    EXPECT_EQ(workspace.activeApplication(), std::nullopt);
    EXPECT_EQ(workspace.sourceApp(), std::nullopt);

    // Another program's window named active is credited as before.
    Workspace::Application expected = editor;
    // The call to window() fills in pid and window id, so it has to come before the comparison
    // below.
    nameActive(window("quillbarrow-test-editor", "QuillbarrowTestEditor", expected));
    EXPECT_EQ(workspace.activeApplication(), expected);
}

using WorkspaceX11WithWindowManager = WorkspaceX11Base;

TEST_F(WorkspaceX11WithWindowManager, TheActiveWindowNamesTheApplicationAndItsChangesAreAnnounced)
{
    X11Workspace workspace;
    int announced = 0;
    QObject::connect(&workspace, &Workspace::activeApplicationChanged, [&] { ++announced; });

    Workspace::Application first = editor;
    window("quillbarrow-test-editor", "QuillbarrowTestEditor", first);
    // Both the answer and the signal are awaited, as one may be seen before the other.
    ASSERT_TRUE(spinUntil([&] { return workspace.activeApplication() == first && announced >= 1; }))
        << workspace.activeApplication().value_or(Workspace::Application{}).identifier.toStdString();

    // A copy made now is credited to it.
    X11Pasteboard pasteboard;
    QTemporaryDir folder;
    ImageStore images(folder.path());
    ClipboardMonitor monitor(pasteboard, images);
    monitor.creditCopiesTo(workspace);
    std::optional<SourceApp> credited;
    monitor.onCopy = [&](const QString&, auto&&, auto&&, const std::optional<SourceApp>& app) { credited = app; };
    // Taken before xclip starts, so that its taking of the clipboard cannot slip by uncounted.
    const qint64 before = pasteboard.changeCount();
    // With -quiet xclip stays in the foreground, so the process started here is the one that owns
    // the clipboard and can be ended by its pid.
    processes.start("xclip", {"-quiet", "-selection", "clipboard", "-i"}, "hello");
    ASSERT_TRUE(spinUntil([&] { return pasteboard.changeCount() > before; }));
    monitor.poll();
    EXPECT_TRUE(spinUntil([&] { return !monitor.isReading(); }));
    EXPECT_EQ(credited, (SourceApp{"org.example.Editor", "Example Editor"}));
    leaveClipboardEmpty(pasteboard);

    // The first window may have been announced more than once, so the second is measured against
    // the count so far, not against 1.
    const int once = announced;
    Workspace::Application second = scratchpad;
    window("scratchpad", "Scratchpad", second);
    EXPECT_TRUE(spinUntil([&] { return workspace.activeApplication() == second && announced > once; }));
}

} // namespace
