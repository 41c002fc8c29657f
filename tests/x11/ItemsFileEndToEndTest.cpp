// The program itself handed a large items file, as the desktop hands it one: the program keeps
// answering while the file is read, and the "Import Items" window comes with every row.
#include "ProgramRun.h"

#include "items/ItemBundle.h"
#include "store/AppState.h"

#include <QElapsedTimer>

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
