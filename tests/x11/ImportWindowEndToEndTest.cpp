// The program's own import window, on its first run beside a running CopyQ that holds three
// copies, as a user meets it: Return on the window as it opens, and a tick after a file was added.
#include "ProgramRun.h"
#include "ScreenText.h"
#include "X11Processes.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace qbtest;

namespace {

class ImportWindowEndToEndWithWindowManager : public ::testing::Test {
protected:
    void SetUp() override
    {
        QB_NEEDS_TOOL(QFileInfo(QStringLiteral("/usr/bin/copyq")).isExecutable(),
                      "copyq not found: the import window is tested against a running CopyQ");
        // CopyQ and the program meet on the home's runtime folder, apart from any other CopyQ.
        ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("runtime")));
        QFile::setPermissions(home.filePath(QStringLiteral("runtime")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        environment = programEnvironment(home);
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("runtime")));
        // The desktop file the program counts CopyQ as installed by.
        ASSERT_TRUE(writeFile(home.filePath(QStringLiteral("data/applications/com.github.hluk.copyq.desktop")),
                              "[Desktop Entry]\nType=Application\nName=CopyQ\nExec=copyq\n"));
        copyq.setProcessEnvironment(environment);
        copyq.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        copyq.start(QStringLiteral("/usr/bin/copyq"), QStringList{});
        ASSERT_TRUE(copyq.waitForStarted());
        ASSERT_TRUE(spinUntil([&] { return askCopyQ({"eval", "1"}); }, 20000)) << "CopyQ did not start";
        ASSERT_TRUE(askCopyQ({"add", "copyq third", "copyq second", "copyq first"}));
    }

    void TearDown() override
    {
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished(5000);
        }
        if (copyq.state() != QProcess::NotRunning) {
            askCopyQ({"exit"});
            if (!spinUntil([&] { return copyq.state() == QProcess::NotRunning; }, 10000))
                copyq.kill();
            copyq.waitForFinished(5000);
        }
    }

    bool askCopyQ(const QStringList& arguments)
    {
        QProcess client;
        client.setProcessEnvironment(environment);
        client.start(QStringLiteral("/usr/bin/copyq"), arguments);
        return spinUntil([&] { return client.state() == QProcess::NotRunning; }, 10000)
            && client.exitStatus() == QProcess::NormalExit && client.exitCode() == 0;
    }

    /// Starts the program for the first time: its first step is the import window, which
    /// answers once its survey of CopyQ has ended and the import button counts CopyQ's copies.
    QString startFirstRun()
    {
        program.setProcessEnvironment(environment);
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(QStringLiteral(QB_APP_BINARY), {});
        if (!program.waitForStarted(5000))
            return {};
        QString window;
        spinUntil([&] {
            window = xdotool({"search", "--onlyvisible", "--name", "^Import Clipboard History$"}).section(u'\n', 0, 0);
            return !window.isEmpty();
        }, 30000);
        if (window.isEmpty() || !showsOnScreen(window, QStringLiteral("Import 3 Items")))
            return {};
        return window;
    }

    /// Whether the window comes to show the words, read off the screen.
    bool showsOnScreen(const QString& window, const QString& words)
    {
        return spinUntil([&] { return findOnScreen(words, screenGeometry(processes, window)).has_value(); }, 20000);
    }
    bool importWindowOpen()
    {
        return !xdotool({"search", "--onlyvisible", "--name", "^Import Clipboard History$"}).isEmpty();
    }
    void click(const QPoint& at)
    {
        xdotool({"mousemove", "--sync", QString::number(at.x()), QString::number(at.y())});
        xdotool({"click", "1"});
    }

    QString xdotool(const QStringList& arguments) { return runXdotool(processes, arguments); }

    QTemporaryDir home;
    QProcessEnvironment environment;
    X11Processes processes;
    QProcess copyq;
    QProcess program;
};

// The window opens with its surveys under way, before its import button can be pressed: Return
// once it reads "Import 3 Items" imports, as the button drawn as the default says: no file
// chooser opens over the window, which closes.
TEST_F(ImportWindowEndToEndWithWindowManager, ReturnOnTheWindowAsItOpensImports)
{
    const QString window = startFirstRun();
    ASSERT_FALSE(window.isEmpty()) << "no import window counting CopyQ's three copies";
    xdotool({"windowactivate", "--sync", window});
    xdotool({"key", "Return"});
    ASSERT_TRUE(spinUntil([&] { return !importWindowOpen(); }, 20000)) << "Return did not import";
    ASSERT_TRUE(spinUntil([&] { return programHistory(home).contains("copyq first"); }, 20000));
    const QByteArray history = programHistory(home);
    EXPECT_TRUE(history.contains("copyq second") && history.contains("copyq third")) << history.toStdString();
    EXPECT_EQ(program.state(), QProcess::Running);
}

// A source's tick clicked after a file was added: the program lives on, the tick toggles (the
// button counts the file's lines alone) and the import brings in the file's lines, not CopyQ's.
TEST_F(ImportWindowEndToEndWithWindowManager, ATickAfterAFileWasAddedTogglesAndTheProgramLivesOn)
{
    const QString file = home.filePath(QStringLiteral("lines.txt"));
    ASSERT_TRUE(writeFile(file, "file one\nfile two\nfile three\n"));
    const QString window = startFirstRun();
    ASSERT_FALSE(window.isEmpty()) << "no import window counting CopyQ's three copies";
    const QRect area = screenGeometry(processes, window);
    // Read off the window's left part alone, where the button stands: across the whole width
    // its line runs on to the other buttons.
    const std::optional<QPoint> add = findOnScreen(QStringLiteral("Add a File"), QRect(area.topLeft(), QSize(area.width() / 3, area.height())));
    ASSERT_TRUE(add) << "no “Add a File…” on the screen";
    click(*add);

    // The chooser opens with the focus on its file name: the path typed there, Return adds it.
    QString chooser;
    ASSERT_TRUE(spinUntil([&] {
        chooser = xdotool({"getactivewindow"});
        return !chooser.isEmpty() && chooser != window && program.state() == QProcess::Running;
    }, 20000)) << "no file chooser";
    xdotool({"type", "--delay", "20", file});
    xdotool({"key", "Return"});
    ASSERT_TRUE(showsOnScreen(window, QStringLiteral("Import 6 Items"))) << "the file was not added";

    const std::optional<QPoint> copyQ = findOnScreen(QStringLiteral("CopyQ"), screenGeometry(processes, window));
    ASSERT_TRUE(copyQ) << "no CopyQ row on the screen";
    // The row's tick stands at its left, 20 pixels in from the window's edge.
    click(QPoint(area.x() + 27, copyQ->y()));
    EXPECT_TRUE(showsOnScreen(window, QStringLiteral("Import 3 Items"))) << "the tick did not toggle";
    ASSERT_EQ(program.state(), QProcess::Running) << "the program ended on the tick";

    xdotool({"windowactivate", "--sync", window});
    xdotool({"key", "Return"});
    ASSERT_TRUE(spinUntil([&] { return programHistory(home).contains("file three"); }, 20000));
    const QByteArray history = programHistory(home);
    EXPECT_TRUE(history.contains("file one") && history.contains("file two")) << history.toStdString();
    EXPECT_FALSE(history.contains("copyq first")) << history.toStdString();
    EXPECT_EQ(program.state(), QProcess::Running);
}

} // namespace
