// The program's first start with another manager's files in place that are built to take a
// reader down: the first-run import offer surveys them, reports what it cannot read, leaves no
// scratch copy behind, and the program still quits cleanly on SIGTERM.
#include "X11Processes.h"
#include "import/HostilePropertyLists.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <csignal>
#include <sqlite3.h>

using namespace qbtest;

TEST(HostileImportEndToEnd, FirstStartSurveysHostileFilesAndQuitsCleanly)
{
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"200,000 nested lists in XML", plists::nestedXml(200000)},
        {"a binary chain of 200,000 one-element lists", plists::nestedBinary(200000)},
        {"a 1 MB text shared by 100,000 clippings", plists::sharedBinary(100000, 1 << 20)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir home;
        const auto library = [&](const QString& rest) { return home.filePath(QStringLiteral("Library/") + rest); };
        // Flycut's clippings and Alfred's clipboard settings hostile; Alfred's database sound.
        ASSERT_TRUE(writeFile(library("Application Support/Flycut/com.generalarcade.flycut.plist"), c.bytes));
        ASSERT_TRUE(writeFile(library("Application Support/Alfred/Alfred.alfredpreferences/preferences/features/"
                                      "clipboard/prefs.plist"),
                              c.bytes));
        const QString database = library("Application Support/Alfred/Databases/clipboard.alfdb");
        ASSERT_TRUE(QDir().mkpath(QFileInfo(database).absolutePath()));
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(database).constData(), &db), SQLITE_OK);
        for (const char* sql : {"CREATE TABLE clipboard (item TEXT, ts REAL, app TEXT, apppath TEXT, dataType INTEGER)",
                                "INSERT INTO clipboard VALUES ('A', 736248600, NULL, NULL, 0)"})
            ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql;
        sqlite3_close(db);
        const QString scratch = home.filePath(QStringLiteral("tmp"));
        ASSERT_TRUE(QDir().mkpath(scratch));

        // Alfred's survey reads the settings between making its scratch copy and removing it:
        // the folder's coming and going tells the survey is over. A test slow to read its
        // notifications (a loaded sanitizer build) can be told of both in one change.
        QFileSystemWatcher watcher({scratch});
        int scratchChanges = 0;
        QObject::connect(&watcher, &QFileSystemWatcher::directoryChanged, [&] { ++scratchChanges; });

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), home.path());
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
        environment.insert(QStringLiteral("TMPDIR"), scratch);
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("disabled:"));
        QProcess program;
        program.setProcessEnvironment(environment);
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(QStringLiteral(QB_APP_BINARY), {});
        ASSERT_TRUE(program.waitForStarted(5000));

        X11Processes processes;
        EXPECT_TRUE(spinUntil([&] {
            return !processes.run(QStringLiteral("xdotool"), {"search", "--name", "Import Clipboard History"}).trimmed().isEmpty()
                || program.state() == QProcess::NotRunning;
        }, 30000));
        EXPECT_TRUE(spinUntil([&] {
            return (scratchChanges >= 1 && QDir(scratch).isEmpty()) || program.state() == QProcess::NotRunning;
        }, 30000));
        ASSERT_EQ(program.state(), QProcess::Running) << "the program ended by itself";

        // Quitting lets the survey queue finish first, Flycut's survey included.
        ::kill(pid_t(program.processId()), SIGTERM);
        ASSERT_TRUE(spinUntil([&] { return program.state() == QProcess::NotRunning; }, 15000));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0);
        EXPECT_TRUE(QDir(scratch).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
    }
}
