#include "ProgramRun.h"
#include "X11Processes.h"

#include "models/Action.h"
#include "store/AppState.h"

#include <QFile>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <cstdio>

using namespace qb;
using namespace qbtest;

namespace {

/// The program itself, on a fresh home of its own, against another application's line edit:
/// copies are taken from the X clipboard, the overlay chord opens the overlay, and what is
/// chosen there is pasted back into the line edit.
class OverlayEndToEndWithWindowManager : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A configuration that has been through the first run, with the shipped actions.
        {
            AppState seed(AppState::Environment{.dataFolder = dataFolder()});
            std::vector<Action> actions = Action::standardLibrary();
            // Runs that take a while and say so in a file: each start, and each end by a stop. The
            // trap is set before the start is said, so a stop right after it is still said.
            Action held;
            held.name = QStringLiteral("held");
            held.kind = ActionKind::script;
            held.script = QStringLiteral("trap 'echo stopped >> \"%1\"; exit 143' TERM; echo started >> '%1'; "
                                         "sleep 6 & wait $!; printf held-result")
                              .arg(runsFile());
            Action once = held;
            once.id = QUuid::createUuid();
            once.name = QStringLiteral("once");
            once.script = QStringLiteral("echo started >> '%1'; sleep 1; printf once").arg(runsFile());
            actions.push_back(held);
            actions.push_back(once);
            seed.setActions(std::move(actions));
            Settings settings = seed.settings();
            settings.hasFinishedOnboarding = true;
            seed.setSettings(settings);
            seed.files().saveConfig();
        }
        ASSERT_TRUE(QFile::exists(dataFolder() + QStringLiteral("/config.json")));

        client.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        client.start(QStringLiteral(QB_LINE_EDIT_HELPER), {"--class", "quillbarrow-e2e-client", "QuillbarrowE2EClient"});
        ASSERT_TRUE(spinUntil([&] { return read().contains(QStringLiteral("focused ")); }, 10000)) << output.toStdString();
        clientWindow = output.section(QStringLiteral("focused "), 1).section(u'\n', 0, 0);

        // Its errors are read, and passed on, when it ends: a warning of its own QML fails the test.
        program.setProcessChannelMode(QProcess::ForwardedOutputChannel);
        startProgram(program, home, processes);
    }

    void TearDown() override
    {
        program.terminate();
        if (!program.waitForFinished(scaledTimeout(5000)))
            program.kill();
        program.waitForFinished(scaledTimeout(5000));
        const QString said = QString::fromUtf8(program.readAllStandardError());
        std::fputs(said.toUtf8().constData(), stderr);
        for (const QString& line : said.split(u'\n'))
            EXPECT_FALSE(line.contains(QStringLiteral("qrc:/"))) << "the program's own QML said: " << line.toStdString();
        client.kill();
        client.waitForFinished(5000);
    }

    [[nodiscard]] QString dataFolder() const { return programDataFolder(home); }
    [[nodiscard]] QString runsFile() const { return home.filePath(QStringLiteral("runs")); }
    /// What the scripts of the slow actions wrote, one word a line.
    [[nodiscard]] QStringList runs() const
    {
        QFile file(runsFile());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts)
                                              : QStringList();
    }
    /// Runs a quick pipeline from the overlay and waits for its result in the client. The
    /// overlay's runs are evaluated one after another, so every run started before it has
    /// ended, and delivered whatever it was going to, by then.
    void runLastPipeline(const QString& expected)
    {
        const QString panel = openOverlay();
        ASSERT_FALSE(panel.isEmpty());
        xdotool({"type", "--delay", "30", "'all done' | upper"});
        xdotool({"key", "Return"});
        EXPECT_TRUE(spinUntil([&] { return clientText() == expected; }, 10000)) << clientText().toStdString();
    }
    [[nodiscard]] QByteArray history() const { return programHistory(home); }

    QString read()
    {
        output += QString::fromUtf8(client.readAllStandardOutput());
        return output;
    }
    /// The line edit's text as it last said.
    QString clientText()
    {
        return lineEditText(read());
    }

    QString xdotool(const QStringList& arguments) { return runXdotool(processes, arguments); }
    void copy(const QString& text) { copyWithXclip(processes, text); }

    /// Gives the client the keyboard with an empty line edit.
    void focusEmptyClient()
    {
        xdotool({"windowactivate", "--sync", clientWindow});
        ASSERT_TRUE(spinUntil([&] { return xdotool({"getactivewindow"}) == clientWindow; }));
        xdotool({"key", "--clearmodifiers", "ctrl+a", "BackSpace"});
        ASSERT_TRUE(spinUntil([&] { return clientText().isEmpty(); })) << clientText().toStdString();
    }

    QString openOverlay() { return qbtest::openOverlay(processes, clientWindow); }
    QPoint screenOrigin(const QString& window) { return screenGeometry(processes, window).topLeft(); }

    /// Where the first row of the overlay's list is on the screen.
    QPoint firstRow(const QString& panel)
    {
        // Below the search bar (about 60 pixels) and the list's margin.
        return screenOrigin(panel) + QPoint(160, 85);
    }

    QTemporaryDir home;
    X11Processes processes;
    QProcess client;
    QString output;
    QString clientWindow;
    QProcess program;
};

} // namespace

TEST_F(OverlayEndToEndWithWindowManager, ACopyIsFoundAndPastedBackByReturnByClickAndThroughAPipeline)
{
    copy(QStringLiteral("e2e 42 quillbarrow"));
    ASSERT_TRUE(spinUntil([&] { return history().contains("e2e 42 quillbarrow"); }, 10000));

    // Return on the row the search lists first.
    focusEmptyClient();
    QString panel = openOverlay();
    ASSERT_FALSE(panel.isEmpty());
    xdotool({"type", "--delay", "30", "e2e 42"});
    xdotool({"key", "Return"});
    EXPECT_TRUE(spinUntil([&] { return clientText() == QStringLiteral("e2e 42 quillbarrow"); }, 5000))
        << clientText().toStdString();
    EXPECT_TRUE(spinUntil([&] { return xdotool({"getactivewindow"}) == clientWindow; }));
    // The Return that chose the row was the overlay's: in a terminal it would run the command.
    EXPECT_FALSE(read().contains(QStringLiteral("key Return"))) << read().toStdString();

    // A click on the row.
    focusEmptyClient();
    panel = openOverlay();
    ASSERT_FALSE(panel.isEmpty());
    xdotool({"type", "--delay", "30", "e2e 42"});
    // Whether or not the rows have followed the query yet, the copy is the first of them.
    const QPoint row = firstRow(panel);
    xdotool({"mousemove", QString::number(row.x()), QString::number(row.y())});
    xdotool({"click", "1"});
    EXPECT_TRUE(spinUntil([&] { return clientText() == QStringLiteral("e2e 42 quillbarrow"); }, 5000))
        << clientText().toStdString();

    // A pipeline run on the newest copy.
    focusEmptyClient();
    panel = openOverlay();
    ASSERT_FALSE(panel.isEmpty());
    xdotool({"type", "--delay", "30", "$1 | upper"});
    xdotool({"key", "Return"});
    EXPECT_TRUE(spinUntil([&] { return clientText() == QStringLiteral("E2E 42 QUILLBARROW"); }, 8000))
        << clientText().toStdString();
}

TEST_F(OverlayEndToEndWithWindowManager, ARowDraggedOntoTheClientLandsThere)
{
    copy(QStringLiteral("dragged 7 quillbarrow"));
    ASSERT_TRUE(spinUntil([&] { return history().contains("dragged 7 quillbarrow"); }, 10000));
    focusEmptyClient();
    const QString panel = openOverlay();
    ASSERT_FALSE(panel.isEmpty());
    const QPoint row = firstRow(panel);
    // The line edit runs across the top of the client's window, clear of the overlay, which is
    // centred on the screen.
    const QPoint edit = screenOrigin(clientWindow) + QPoint(60, 22);
    const int x = edit.x();
    const int y = edit.y();

    xdotool({"mousemove", QString::number(row.x()), QString::number(row.y())});
    xdotool({"mousedown", "1"});
    // Past the drag threshold in small steps, then over the client's line edit.
    for (int step = 1; step <= 4; ++step)
        xdotool({"mousemove", QString::number(row.x() + 3 * step), QString::number(row.y() + 3 * step)});
    for (int step = 1; step <= 10; ++step) {
        xdotool({"mousemove", QString::number(row.x() + (x - row.x()) * step / 10),
                 QString::number(row.y() + (y - row.y()) * step / 10)});
    }
    // Small moves over the target, as a hand would, until it has answered the drag: a drop
    // made before that is refused by the drag-and-drop handshake.
    int wiggle = 0;
    EXPECT_TRUE(spinUntil([&] {
        xdotool({"mousemove", QString::number(x + ++wiggle % 2), QString::number(y)});
        return read().contains(QStringLiteral("drag over"));
    }, scaledTimeout(5000))) << read().toStdString();
    xdotool({"mouseup", "1"});
    EXPECT_TRUE(spinUntil([&] { return clientText().contains(QStringLiteral("dragged 7 quillbarrow")); }, 5000))
        << read().toStdString();
    // The overlay has gone, and the keyboard is back with the client.
    EXPECT_TRUE(spinUntil([&] { return xdotool({"getactivewindow"}) == clientWindow; }, 5000));
    EXPECT_TRUE(xdotool({"search", "--onlyvisible", "--name", "^Quillbarrow$"}).isEmpty());
}

TEST_F(OverlayEndToEndWithWindowManager, EscapeStopsARunAndItsResultIsNeitherWrittenNorPasted)
{
    copy(QStringLiteral("before the run"));
    ASSERT_TRUE(spinUntil([&] { return history().contains("before the run"); }, 10000));
    focusEmptyClient();
    ASSERT_FALSE(openOverlay().isEmpty());
    xdotool({"type", "--delay", "30", "$1 | held"});
    xdotool({"key", "Return"});
    ASSERT_TRUE(spinUntil([&] { return runs().contains(QStringLiteral("started")); })) << runs().join(u' ').toStdString();
    xdotool({"key", "Escape"});
    ASSERT_TRUE(spinUntil([&] { return xdotool({"getactivewindow"}) == clientWindow; }));

    // The script is ended, not left to finish.
    EXPECT_TRUE(spinUntil([&] { return runs().contains(QStringLiteral("stopped")); })) << runs().join(u' ').toStdString();
    runLastPipeline(QStringLiteral("ALL DONE"));
    EXPECT_FALSE(history().contains("held-result")) << history().toStdString();
    EXPECT_EQ(QString::fromUtf8(processes.paste()), QStringLiteral("ALL DONE"));
}

TEST_F(OverlayEndToEndWithWindowManager, ReturnWhileARunWorksStartsNothingMore)
{
    copy(QStringLiteral("before the run"));
    ASSERT_TRUE(spinUntil([&] { return history().contains("before the run"); }, 10000));
    focusEmptyClient();
    ASSERT_FALSE(openOverlay().isEmpty());
    xdotool({"type", "--delay", "30", "$1 | once"});
    xdotool({"key", "Return"});
    ASSERT_TRUE(spinUntil([&] { return runs().contains(QStringLiteral("started")); })) << runs().join(u' ').toStdString();
    // Impatient: the script takes a second.
    xdotool({"key", "Return", "Return"});
    ASSERT_TRUE(spinUntil([&] { return clientText() == QStringLiteral("once"); })) << clientText().toStdString();

    runLastPipeline(QStringLiteral("onceALL DONE"));
    EXPECT_EQ(runs(), QStringList{QStringLiteral("started")});
}
