#include "platform/linux/X11Applications.h"
#include "store/AppState.h"
#include "support/TestSupport.h"
#include "ui/GeneralPaneModel.h"
#include "ui/GeneralPreferencesView.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QTimeZone>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

using namespace qb;

namespace {

/// Another client's top-level windows, each of a chosen WM_CLASS and process.
class OtherClient {
public:
    OtherClient() : m_connection(xcb_connect(nullptr, nullptr)) {}
    ~OtherClient() { xcb_disconnect(m_connection); }

    void show(const QByteArray& instance, const QByteArray& className, quint32 pid)
    {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        const xcb_window_t window = xcb_generate_id(m_connection);
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, window, screen->root, 20, 20, 160, 100, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
        const QByteArray wmClass = instance + '\0' + className + '\0';
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                            quint32(wmClass.size()), wmClass.constData());
        const char* pidName = "_NET_WM_PID";
        auto* reply = xcb_intern_atom_reply(m_connection, xcb_intern_atom(m_connection, 0, quint16(qstrlen(pidName)), pidName),
                                            nullptr);
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, reply->atom, XCB_ATOM_CARDINAL, 32, 1, &pid);
        std::free(reply);
        xcb_map_window(m_connection, window);
        xcb_flush(m_connection);
    }

private:
    xcb_connection_t* m_connection;
};

class ExcludeApps {
public:
    ExcludeApps()
    {
        write("org.example.Zebra.desktop", "[Desktop Entry]\nType=Application\nName=Zebra 10\nStartupWMClass=zebra-bin\n");
        write("tools/nine.desktop", "[Desktop Entry]\nType=Application\nName=zebra 9\nIcon=utilities-terminal\n");
        applications = std::make_unique<X11Applications>(QStringList{apps.path()});
        state = std::make_unique<AppState>(AppState::Environment{.dataFolder = data.path(), .timeZone = QTimeZone::utc()});
    }

    void write(const QString& relative, const QByteArray& text)
    {
        const QString path = apps.filePath(relative);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    /// Two applications, one of them with two windows; then the first excluded.
    void run()
    {
        other.show("zebra", "zebra-bin", 990001);
        other.show("nine", "tools-nine", 990002);
        other.show("zebra", "zebra-bin", 990003);
        ASSERT_TRUE(qbtest::spinUntil([&] { return applications->running().size() >= 3; }));

        GeneralPaneModel model(*state, {.applications = applications.get()});
        const std::vector<ExcludedApp> offered = model.addableRunningApps();
        ASSERT_EQ(offered, (std::vector<ExcludedApp>{{"tools-nine", "zebra 9"}, {"org.example.Zebra", "Zebra 10"}}));

        GeneralPreferencesView view(*state, {.applications = applications.get()});
        view.excludeMenu()->aboutToShow();
        QStringList titles;
        for (const QAction* action : view.excludeMenu()->actions())
            titles.append(action->isSeparator() ? QStringLiteral("—") : action->text());
        EXPECT_EQ(titles, (QStringList{"zebra 9", "Zebra 10", "—", "Choose…"}));

        view.excludeMenu()->actions().at(1)->trigger();
        EXPECT_EQ(state->settings().excludedApps, (std::vector<ExcludedApp>{{"org.example.Zebra", "Zebra 10"}}));
        EXPECT_EQ(model.addableRunningApps(), (std::vector<ExcludedApp>{{"tools-nine", "zebra 9"}}));
        view.excludeMenu()->aboutToShow();
        EXPECT_EQ(view.excludeMenu()->actions().size(), 3);
        EXPECT_FALSE(applications->icon("tools-nine").isNull());
    }

    QTemporaryDir apps;
    QTemporaryDir data;
    OtherClient other;
    std::unique_ptr<X11Applications> applications;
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
