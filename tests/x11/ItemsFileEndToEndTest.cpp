// The program itself handed an items file, as the desktop hands it one: with a large file the
// program keeps answering while the file is read, and the "Import Items" window comes with every
// row; with a small one the window is worked by the keys alone.
#include "ProgramRun.h"

#include "items/ItemBundle.h"
#include "store/AppState.h"

#include <QElapsedTimer>

#include <algorithm>

using namespace qb;
using namespace qbtest;

namespace {

/// Twenty thousand abbreviations of about 230 bytes each, about 4.5 MB.
QByteArray largeItemsFile()
{
    ItemBundle bundle;
    for (int i = 0; i < 20000; ++i) {
        Abbreviation abbreviation;
        abbreviation.typed = QStringLiteral(";a%1").arg(i);
        abbreviation.expansion =
            QStringLiteral("Expansion %1: kind regards from the team, with the address and the hours of the office "
                           "on two lines\nand a closing line that makes the row as long as a real one tends to be.")
                .arg(i);
        bundle.abbreviations.push_back(abbreviation);
    }
    return bundle.data();
}

} // namespace

class ItemsFileEndToEndWithWindowManager : public ::testing::Test {
protected:
    X11Processes processes;
};

TEST_F(ItemsFileEndToEndWithWindowManager, ALargeItemsFileOpensItsWindowWhileTheProgramKeepsAnswering)
{
    QTemporaryDir home;
    const quint16 port = freeLocalPort();
    seedServingProgram(home, port);
    const QString items = home.filePath(QStringLiteral("many.json"));
    ASSERT_TRUE(writeFile(items, largeItemsFile()));

    QProcess program;
    program.setProcessEnvironment(programEnvironment(home));
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(QStringLiteral(QB_APP_BINARY), {items});
    ASSERT_TRUE(program.waitForStarted(5000));
    ASSERT_TRUE(spinUntil([&] { return statusAnswerMs(port, 1000) >= 0; }, 30000)) << "the API never answered";

    // From launch until the window shows, every status is answered within a second: the file
    // is read away from the main thread, and the window draws only the rows in sight.
    const int bound = scaledTimeout(1000);
    qint64 longest = 0;
    QString window;
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < scaledTimeout(60000)) {
        const qint64 took = statusAnswerMs(port, 3 * bound);
        ASSERT_GE(took, 0) << "no answer within " << 3 * bound << " ms";
        longest = std::max(longest, took);
        window = runXdotool(processes, {"search", "--onlyvisible", "--name", "^Import Items$"});
        if (!window.isEmpty())
            break;
    }
    ASSERT_FALSE(window.isEmpty()) << "the Import Items window never showed";
    EXPECT_LT(longest, bound);
    EXPECT_LT(statusAnswerMs(port, 3 * bound), bound) << "answering with the window open";

    program.terminate();
    EXPECT_TRUE(program.waitForFinished(scaledTimeout(15000)));
}

// Tab reaches the list; the arrows go through its sections, folder and items; Space unticks an
// item, then a whole section; Return imports what is still ticked and nothing else.
TEST_F(ItemsFileEndToEndWithWindowManager, TheImportWindowIsWorkedByTheKeysAlone)
{
    QTemporaryDir home;
    seedServingProgram(home, freeLocalPort());
    ItemBundle bundle;
    Action tidy;
    tidy.name = QStringLiteral("zz-tidy");
    tidy.kind = ActionKind::substitute;
    tidy.folder = QStringLiteral("Text");
    bundle.actions.push_back(tidy);
    bundle.variables = {ItemBundle::Variable{.name = QStringLiteral("zzdrop"), .value = QStringLiteral("1")},
                        ItemBundle::Variable{.name = QStringLiteral("zzkeep"), .value = QStringLiteral("2")}};
    bundle.abbreviations = {Abbreviation{.typed = QStringLiteral(";zzone"), .expansion = QStringLiteral("one")},
                            Abbreviation{.typed = QStringLiteral(";zztwo"), .expansion = QStringLiteral("two")}};
    const QString items = home.filePath(QStringLiteral("few.json"));
    ASSERT_TRUE(writeFile(items, bundle.data()));

    QProcess program;
    program.setProcessEnvironment(programEnvironment(home));
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(QStringLiteral(QB_APP_BINARY), {items});
    ASSERT_TRUE(program.waitForStarted(5000));
    QString window;
    ASSERT_TRUE(spinUntil([&] {
        window = runXdotool(processes, {"search", "--onlyvisible", "--name", "^Import Items$"}).section(u'\n', 0, 0);
        return !window.isEmpty();
    }, 30000)) << "the Import Items window never showed";
    runXdotool(processes, {"windowactivate", "--sync", window});
    ASSERT_TRUE(spinUntil([&] { return runXdotool(processes, {"getactivewindow"}) == window; }));

    // Everything starts ticked, so "All" is off: Search, "None", then the list, on its first
    // line, the actions' header. Lines: Actions, Text, zz-tidy, Variables, $zzdrop, $zzkeep,
    // the variables' footnote, Abbreviations, ;zzone, ;zztwo.
    runXdotool(processes, {"key", "--delay", "50", "Tab", "Tab", "Down", "Down", "space", "Down",
                           "Down", "space", "Down", "Down", "Down", "space", "Return"});
    ASSERT_TRUE(spinUntil([&] {
        return runXdotool(processes, {"search", "--onlyvisible", "--name", "^Import Items$"}).isEmpty();
    }, 10000)) << "Return did not import";
    program.terminate();
    ASSERT_TRUE(program.waitForFinished(scaledTimeout(15000)));

    AppState after(AppState::Environment{.dataFolder = programDataFolder(home)});
    QStringList brought;
    for (const Entry& variable : after.variables())
        brought << variable.name;
    for (const Abbreviation& abbreviation : after.abbreviations())
        brought << abbreviation.typed;
    brought = brought.filter(QStringLiteral("zz"));
    EXPECT_EQ(brought, QStringList{QStringLiteral("zzkeep")});
    EXPECT_FALSE(std::any_of(after.actions().cbegin(), after.actions().cend(),
                             [](const Action& action) { return action.name == QStringLiteral("zz-tidy"); }));
}
