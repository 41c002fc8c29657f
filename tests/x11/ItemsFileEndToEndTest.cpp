// The program itself handed a large items file, as the desktop hands it one: the program keeps
// answering while the file is read, and the "Import Items" window comes with every row.
#include "ProgramRun.h"

#include "items/ItemBundle.h"
#include "store/AppState.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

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

/// How long the API takes to answer a GET of the status, whatever it answers; -1 when it does
/// not answer within `timeoutMs`.
qint64 statusAnswerMs(quint16 port, int timeoutMs)
{
    QElapsedTimer took;
    took.start();
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(timeoutMs))
        return -1;
    socket.write("GET /v1/status HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    QByteArray answer;
    while (!answer.contains("\r\n\r\n") && took.elapsed() < timeoutMs)
        if (socket.waitForReadyRead(int(std::max<qint64>(1, timeoutMs - took.elapsed()))))
            answer += socket.readAll();
    return answer.startsWith("HTTP/1.1 ") ? took.elapsed() : -1;
}

} // namespace

class ItemsFileEndToEndWithWindowManager : public ::testing::Test {
protected:
    X11Processes processes;
};

TEST_F(ItemsFileEndToEndWithWindowManager, ALargeItemsFileOpensItsWindowWhileTheProgramKeepsAnswering)
{
    QTemporaryDir home;
    quint16 port = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        port = probe.serverPort();
    }
    {
        AppState seed(AppState::Environment{.dataFolder = programDataFolder(home)});
        Settings settings = seed.settings();
        settings.hasFinishedOnboarding = true;
        settings.api.enabled = true;
        settings.api.port = port;
        seed.setSettings(settings);
        seed.files().saveConfig();
    }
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
