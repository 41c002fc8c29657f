/*
 * Checks how DesktopEntries finds the application behind a window's instance and class names,
 * reads a single chosen file and gives an application's icon. The tests write small desktop files
 * into temporary folders and then build the object on those folders, whose order sets precedence.
 * An application's id comes from the file's path below its folder and ties the results of find,
 * read and icon together.
 */
#include "support/TestSupport.h"

#include "platform/linux/DesktopEntries.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace qb;
using namespace qbtest;

namespace {

// Puts the given keys in the main group and ends with an action group. Its "Name=Other" must not
// replace the application's name, which a reader that ignores groups would let happen.
QByteArray desktopFile(const QByteArray& keys)
{
    return "# comment\n[Desktop Entry]\nType=Application\nExec=true\n" + keys + "\n[Desktop Action new]\nName=Other\n";
}

TEST(DesktopEntries, NamesTheApplicationOfAWindowClass)
{
    QTemporaryDir user;
    QTemporaryDir system;
    const auto put = [](const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
        ASSERT_TRUE(writeFile(dir.filePath(name), bytes));
    };
    put(system, "org.gnome.Terminal.desktop", desktopFile("Name=Terminal\nStartupWMClass=Gnome-terminal"));
    // Has no StartupWMClass, so the match has to come from the id.
    put(system, "firefox-esr.desktop", desktopFile("Name=Firefox ESR"));
    // Is found by "Gedit", the part of its id after the last dot. In the name, "\s" is the escape
    // for a space.
    put(system, "org.example.Gedit.desktop", desktopFile("Name=Text\\sEditor"));
    // The subfolder becomes part of the id with a dash, giving "kde-dolphin". Plain "dolphin"
    // therefore finds nothing.
    put(system, "kde/dolphin.desktop", desktopFile("Name=Dolphin"));
    put(system, "shadowed.desktop", desktopFile("Name=System copy\nStartupWMClass=Shadow"));
    // Both folders hold the same id, and the user's copy wins because its folder is passed first.
    put(user, "shadowed.desktop", desktopFile("Name=User copy\nStartupWMClass=Shadow"));
    // The window class would match, but Hidden=true makes the entry count as deleted.
    put(system, "removed.desktop", desktopFile("Name=Gone\nHidden=true\nStartupWMClass=Removed"));
    put(system, "link.desktop", "[Desktop Entry]\nType=Link\nName=Link\nStartupWMClass=Linky\n");

    DesktopEntries entries({user.path(), system.path()});
    struct Case {
        const char* instance;
        const char* className;
        std::optional<DesktopEntries::Application> found;
    };
    // Case is ignored when matching, and either name may lead to the entry: "Navigator" fits none,
    // so "firefox-esr" decides. Two empty names must find nothing, even though several entries
    // have no StartupWMClass.
    const std::vector<Case> cases{
        {"gnome-terminal-server", "Gnome-terminal", DesktopEntries::Application{"org.gnome.Terminal", "Terminal"}},
        {"gnome-terminal", "gnome-TERMINAL", DesktopEntries::Application{"org.gnome.Terminal", "Terminal"}},
        {"Navigator", "firefox-esr", DesktopEntries::Application{"firefox-esr", "Firefox ESR"}},
        {"gedit", "Gedit", DesktopEntries::Application{"org.example.Gedit", "Text Editor"}},
        {"dolphin", "dolphin", std::nullopt},
        {"kde-dolphin", "Dolphin", DesktopEntries::Application{"kde-dolphin", "Dolphin"}},
        {"shadow", "Shadow", DesktopEntries::Application{"shadowed", "User copy"}},
        {"removed", "Removed", std::nullopt},
        {"linky", "Linky", std::nullopt},
        {"", "", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(entries.find(c.instance, c.className), c.found) << c.instance << " " << c.className;
}

// A file the user picks: its id from where it lies, its name, and whether it is an application.
TEST(DesktopEntries, ReadsAChosenFileAndGivesIcons)
{
    QTemporaryDir user;
    QTemporaryDir elsewhere;
    ASSERT_TRUE(writeFile(user.filePath("kde/org.example.Notes.desktop"), desktopFile("Name=Notes\\sPlus\nIcon=notes")));
    // Without a Name the id serves as the name. The file lies outside the given folders, so its id
    // is just the file name without the suffix.
    ASSERT_TRUE(writeFile(elsewhere.filePath("tool.desktop"), desktopFile("")));
    ASSERT_TRUE(writeFile(elsewhere.filePath("link.desktop"), "[Desktop Entry]\nType=Link\nName=L\n"));
    // The content is that of a proper application, so the missing .desktop suffix is the reason it
    // is refused.
    ASSERT_TRUE(writeFile(elsewhere.filePath("notes.txt"), desktopFile("Name=Notes")));
    DesktopEntries entries({user.path()});

    EXPECT_EQ(entries.read(user.filePath("kde/org.example.Notes.desktop")),
              (DesktopEntries::Application{"kde-org.example.Notes", "Notes Plus"}));
    EXPECT_EQ(entries.read(elsewhere.filePath("tool.desktop")), (DesktopEntries::Application{"tool", "tool"}));
    EXPECT_EQ(entries.read(elsewhere.filePath("link.desktop")), std::nullopt);
    EXPECT_EQ(entries.read(elsewhere.filePath("notes.txt")), std::nullopt);
    EXPECT_EQ(entries.read(elsewhere.filePath("missing.desktop")), std::nullopt);
    // A path to a directory gives no application, just like the missing file.
    EXPECT_EQ(entries.read(elsewhere.path()), std::nullopt);

    // Takes the id that read returned for the same file, dash included, so both must form it the
    // same way.
    EXPECT_EQ(entries.icon("kde-org.example.Notes"), "notes");
    EXPECT_EQ(entries.icon("tool"), std::nullopt) << "not installed";
}

} // namespace
