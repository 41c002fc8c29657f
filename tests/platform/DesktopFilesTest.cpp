/*
 * Checks how .desktop files are read into applications and how a window's class is matched to one
 * of them. Each test writes its files below a temporary folder that stands in for a user's and a
 * system's applications directory, then passes those two directories, the user's first, to the
 * functions under test. The applications installed on the machine therefore play no part.
 */
#include "platform/linux/DesktopFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace qb;

namespace {

class DesktopFilesTest : public ::testing::Test {
protected:
    QString write(const QString& relative, const QByteArray& text)
    {
        const QString path = folder.filePath(relative);
        // QFile creates a missing file but not its missing parent folders.
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        // EXPECT rather than ASSERT, because ASSERT returns without a value and this method has to
        // return the path.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        return path;
    }

    QTemporaryDir folder;
    // The initialiser uses folder, so folder must stay declared above this member.
    QStringList directories{folder.filePath("user/applications"), folder.filePath("system/applications")};
};

TEST_F(DesktopFilesTest, ReadsTheApplicationAndItsId)
{
    // The id is the path below the applications folder with its slash turned into a dash. The
    // action group at the end has a Name of its own, which must not replace the entry's.
    const QString nested = write("system/applications/kde/org.example.Notes.desktop",
                                 "# comment\n[Desktop Entry]\nType=Application\nName=Notes\\sPlus\nIcon=notes\n"
                                 "StartupWMClass=notes-bin\n[Desktop Action New]\nName=New Note\n");
    const auto notes = desktopFiles::read(nested, directories);
    ASSERT_TRUE(notes);
    EXPECT_EQ(notes->identifier, "kde-org.example.Notes");
    EXPECT_EQ(notes->name, "Notes Plus");
    EXPECT_EQ(notes->icon, "notes");

    // Outside the applications folders a file is known by its own name; no name gives the id.
    const auto loose = desktopFiles::read(write("elsewhere/tool.desktop", "[Desktop Entry]\nType=Application\n"), directories);
    ASSERT_TRUE(loose);
    EXPECT_EQ(loose->identifier, "tool");
    EXPECT_EQ(loose->name, "tool");

    // A link, a wrong file ending around a valid entry, and a missing file each give no
    // application.
    EXPECT_FALSE(desktopFiles::read(write("user/applications/link.desktop", "[Desktop Entry]\nType=Link\nName=L\n"), directories));
    EXPECT_FALSE(desktopFiles::read(write("user/applications/notes.txt", "[Desktop Entry]\nType=Application\n"), directories));
    EXPECT_FALSE(desktopFiles::read(folder.filePath("missing.desktop"), directories));
}

TEST_F(DesktopFilesTest, WindowsAreMatchedByTheirClass)
{
    write("system/applications/editor.desktop", "[Desktop Entry]\nType=Application\nName=System Editor\n");
    write("user/applications/editor.desktop", "[Desktop Entry]\nType=Application\nName=My Editor\n");
    write("system/applications/org.example.Term.desktop",
          "[Desktop Entry]\nType=Application\nName=Term\nStartupWMClass=xterm-256\n");
    write("system/applications/gone.desktop", "[Desktop Entry]\nType=Application\nName=Gone\nHidden=true\n");
    const std::vector<desktopFiles::Application> installed = desktopFiles::installed(directories);
    ASSERT_EQ(installed.size(), 2u) << "the user's file hides the system's, and a hidden one is left out";

    struct Case {
        QString instance, className;
        std::optional<QString> id;
    };
    // The first row matches through StartupWMClass, since no file is called xterm-256. The third
    // has an instance that fits nothing, so the class decides, whatever its case.
    const Case cases[] = {
        {"xterm-256", "XTerm", "org.example.Term"},
        {"editor", "Editor", "editor"},
        {"x", "EDITOR", "editor"},
        {"gone", "Gone", std::nullopt},
        {"", "", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto found = desktopFiles::forWindowClass(installed, c.instance, c.className);
        EXPECT_EQ(found ? std::optional(found->identifier) : std::nullopt, c.id) << c.className.toStdString();
    }
    EXPECT_EQ(desktopFiles::forWindowClass(installed, "editor", "")->name, "My Editor");
}

} // namespace
