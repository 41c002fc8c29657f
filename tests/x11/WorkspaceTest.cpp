#include "X11Processes.h"

#include "clipboard/ClipboardMonitor.h"
#include "platform/linux/X11Pasteboard.h"
#include "platform/linux/X11Workspace.h"

#include <QStandardPaths>
#include <QTemporaryDir>

using namespace qb;
using namespace qbtest;

namespace {

/// Windows of two other applications: one an installed desktop file claims, one nothing claims.
class WorkspaceX11Base : public ::testing::Test {
protected:
    X11Processes processes;
    const Workspace::Application editor{"org.example.Editor", "Example Editor", std::nullopt};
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

using WorkspaceX11WithWindowManager = WorkspaceX11Base;

TEST_F(WorkspaceX11WithWindowManager, TheActiveWindowNamesTheApplicationAndItsChangesAreAnnounced)
{
    X11Workspace workspace;
    int announced = 0;
    QObject::connect(&workspace, &Workspace::activeApplicationChanged, [&] { ++announced; });

    Workspace::Application first = editor;
    window("quillbarrow-test-editor", "QuillbarrowTestEditor", first);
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
    const qint64 before = pasteboard.changeCount();
    processes.start("xclip", {"-quiet", "-selection", "clipboard", "-i"}, "hello");
    ASSERT_TRUE(spinUntil([&] { return pasteboard.changeCount() > before; }));
    monitor.poll();
    EXPECT_EQ(credited, (SourceApp{"org.example.Editor", "Example Editor"}));
    leaveClipboardEmpty(pasteboard);

    const int once = announced;
    Workspace::Application second = scratchpad;
    window("scratchpad", "Scratchpad", second);
    EXPECT_TRUE(spinUntil([&] { return workspace.activeApplication() == second && announced > once; }));
}

} // namespace
