/*
 * Checks that starting at login is nothing more than a desktop file in a given folder: setEnabled
 * writes or removes it, isEnabled looks for it, and contents gives its text without touching the
 * disk. The item keeps no other state that these tests rely on, so a file edited from outside
 * counts as on. Temporary folders stand in for the autostart folder, which keeps the user's own
 * login items out of reach.
 */
#include "platform/linux/AutostartLoginItem.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace qb;

TEST(AutostartLoginItemTest, OnMeansTheDesktopFileIsThereAndOffRemovesIt)
{
    QTemporaryDir home;
    AutostartLoginItem item("/opt/Quill Barrow/bin/quillbarrow", home.filePath("config/autostart"));
    EXPECT_FALSE(item.isEnabled());
    // Off while off does nothing and says nothing.
    item.setEnabled(false);
    // Neither missing folder may be created by turning off; turning on creates both.
    EXPECT_FALSE(QFileInfo::exists(home.filePath("config")));

    item.setEnabled(true);
    EXPECT_TRUE(item.isEnabled());
    EXPECT_EQ(item.path(), home.filePath("config/autostart/app.quillbarrow.desktop"));
    const QByteArray contents = qbtest::readFile(item.path());
    EXPECT_TRUE(contents.startsWith("[Desktop Entry]\nType=Application\nName=Quillbarrow\n"));
    // The space in the path makes the quotes necessary, as an unquoted Exec value is split there
    // into program and argument.
    EXPECT_TRUE(contents.contains("\nExec=\"/opt/Quill Barrow/bin/quillbarrow\"\n")) << contents.toStdString();

    // On again leaves the file as it is.
    ASSERT_TRUE(qbtest::writeFile(item.path(), "[Desktop Entry]\nExec=edited\n"));
    item.setEnabled(true);
    EXPECT_EQ(qbtest::readFile(item.path()), "[Desktop Entry]\nExec=edited\n");

    item.setEnabled(false);
    EXPECT_FALSE(item.isEnabled());
    EXPECT_FALSE(QFileInfo::exists(item.path()));
    item.setEnabled(false);
    EXPECT_FALSE(item.isEnabled());
}

TEST(AutostartLoginItemTest, AFolderWhereTheFileGoesMakesItThrowTheSystemsMessage)
{
    QTemporaryDir home;
    AutostartLoginItem item("quillbarrow", home.path());
    // A directory at the file's exact path makes writing fail whatever rights the test runs with.
    ASSERT_TRUE(QDir().mkpath(item.path()));
    try {
        item.setEnabled(true);
        FAIL() << "no failure";
    } catch (const LoginItem::Failure& failure) {
        EXPECT_FALSE(failure.message.isEmpty());
    }
    EXPECT_FALSE(item.isEnabled());
    // Turning off reports the obstacle too, although isEnabled is false, and leaves the directory
    // alone.
    EXPECT_THROW(item.setEnabled(false), LoginItem::Failure);
    EXPECT_TRUE(QFileInfo(item.path()).isDir());
}

TEST(AutostartLoginItemTest, ThePercentSignsAndQuotesOfAProgramPathSurviveTheExecKey)
{
    QTemporaryDir home;
    AutostartLoginItem plain("/usr/bin/quillbarrow", home.path());
    EXPECT_TRUE(plain.contents().contains("\nExec=/usr/bin/quillbarrow\n"));
    AutostartLoginItem odd(R"(/home/a "b"/100%/$x)", home.path());
    // Inside quotes, a double quote and a dollar sign take a backslash. The percent sign is
    // doubled because a single one starts a field code in Exec.
    EXPECT_TRUE(odd.contents().contains(R"(Exec="/home/a \"b\"/100%%/\$x")")) << odd.contents().toStdString();
}
