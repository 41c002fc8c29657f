/*
 * Checks that the programs with windows on an X11 display are offered for exclusion once each, in
 * sorted order, and drop out of the offer once excluded. Desktop entries written to a temporary
 * folder give the windows their names, X11Workspace lists what runs, and the pane's model and menu
 * are both read against one shared AppState. Both tests run the same steps.
 */
#include "X11Processes.h"

#include "platform/linux/X11Workspace.h"
#include "store/AppState.h"
#include "support/TestSupport.h"
#include "ui/preferences/general/GeneralPaneModel.h"
#include "ui/preferences/general/GeneralPreferencesView.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace qb;

namespace {

class ExcludeApps {
public:
    ExcludeApps()
    {
        // StartupWMClass ties windows of class zebra-bin to this entry, whose identifier is its
        // file name without the suffix.
        write("org.example.Zebra.desktop", "[Desktop Entry]\nType=Application\nName=Zebra 10\nStartupWMClass=zebra-bin\n");
        // An entry in a subfolder gets a dash for the slash: tools/nine.desktop becomes
        // tools-nine.
        write("tools/nine.desktop", "[Desktop Entry]\nType=Application\nName=zebra 9\nIcon=utilities-terminal\n");
        workspace = std::make_unique<X11Workspace>(std::make_unique<DesktopEntries>(QStringList{apps.path()}));
        state = std::make_unique<AppState>(AppState::Environment{.dataFolder = data.path(), .timeZone = QTimeZone::utc()});
    }

    // ASSERT_TRUE needs a function returning void, so it could not stand in the constructor
    // itself. A failure ends only this call.
    void write(const QString& relative, const QByteArray& text)
    {
        const QString path = apps.filePath(relative);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    /// Two applications' windows, one of them with two; then the first excluded.
    void run()
    {
        processes.helper({"--window", "zebra", "zebra-bin"}, "window");
        processes.helper({"--window", "nine", "tools-nine"}, "window");
        processes.helper({"--window", "zebra", "zebra-bin"}, "window");
        ASSERT_TRUE(qbtest::spinUntil([&] {
            int helpers = 0;
            // Each match adds one, so the wait ends at two zebra windows plus one nine: the
            // workspace lists Zebra twice, and the model must merge them.
            for (const Workspace::Application& app : workspace->runningApplications())
                helpers += app.identifier == "org.example.Zebra" || app.identifier == "tools-nine";
            return helpers == 3;
        }));

        GeneralPaneModel model(*state, {.workspace = workspace.get()});
        const std::vector<ExcludedApp> offered = model.addableRunningApps();
        // Case is ignored and numbers compare by value, so 9 precedes 10; a plain string
        // comparison would put "Zebra 10" first.
        ASSERT_EQ(offered, (std::vector<ExcludedApp>{{"tools-nine", "zebra 9"}, {"org.example.Zebra", "Zebra 10"}}));

        GeneralPreferencesView view(*state, {.workspace = workspace.get()});
        // The menu is never opened here, so its signal is emitted by hand.
        view.excludeMenu()->aboutToShow();
        QStringList titles;
        for (const QAction* action : view.excludeMenu()->actions())
            titles.append(action->isSeparator() ? QStringLiteral("—") : action->text());
        EXPECT_EQ(titles, (QStringList{"zebra 9", "Zebra 10", "—", "Choose…"}));

        view.excludeMenu()->actions().at(1)->trigger();
        EXPECT_EQ(state->settings().excludedApps, (std::vector<ExcludedApp>{{"org.example.Zebra", "Zebra 10"}}));
        EXPECT_EQ(model.addableRunningApps(), (std::vector<ExcludedApp>{{"tools-nine", "zebra 9"}}));
        // Left now are "zebra 9", the separator and "Choose…".
        view.excludeMenu()->aboutToShow();
        EXPECT_EQ(view.excludeMenu()->actions().size(), 3);
        EXPECT_FALSE(workspace->icon("tools-nine").isNull());
    }

    // Members are destroyed in reverse, so the state goes before its data folder is removed.
    QTemporaryDir apps;
    QTemporaryDir data;
    qbtest::X11Processes processes;
    std::unique_ptr<X11Workspace> workspace;
    std::unique_ptr<AppState> state;
};

// Without a window manager the root window's mapped children are the applications' windows.
TEST(ExcludeAppsTest, RunningWindowsAreOfferedSortedAndOnce)
{
    ExcludeApps().run();
}

// With one, its client list is.
TEST(ExcludeAppsWithWindowManagerTest, RunningWindowsAreOfferedSortedAndOnce)
{
    ExcludeApps().run();
}

} // namespace
