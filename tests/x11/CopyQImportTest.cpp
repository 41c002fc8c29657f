// The import from a real CopyQ, on a display of the test's own.
#include "import/CopyQSource.h"
#include "support/TestSupport.h"

#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

using namespace qb;

namespace {

bool copyQAnswers()
{
    QProcess probe;
    probe.start(QStringLiteral("copyq"), {QStringLiteral("eval"), QStringLiteral("1")});
    return probe.waitForFinished(5000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0;
}

bool run(const QStringList& arguments)
{
    QProcess copyq;
    copyq.start(QStringLiteral("copyq"), arguments);
    return copyq.waitForFinished(10000) && copyq.exitCode() == 0;
}

} // namespace

TEST(CopyQImport, ReadsARunningCopyQ)
{
    QB_NEEDS_TOOL(QFileInfo(QStringLiteral("/usr/bin/copyq")).isExecutable(),
                  "copyq not found: the CopyQ import test needs Debian's copyq");

    // The test's own home and runtime folder keep this CopyQ apart from any other.
    QProcess server;
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server.start(QStringLiteral("/usr/bin/copyq"), QStringList{});
    ASSERT_TRUE(server.waitForStarted());
    ASSERT_TRUE(qbtest::spinUntil(copyQAnswers, 20000)) << "CopyQ did not start";
    ASSERT_TRUE(run({QStringLiteral("add"), QStringLiteral("first"), QStringLiteral("second")}));

    ImportEnvironment environment = ImportEnvironment::system();
    environment.copyQCandidates = {QStringLiteral("/usr/bin/copyq")};
    const QDateTime before = QDateTime::currentDateTimeUtc();
    std::vector<Entry> entries;
    EXPECT_NO_THROW(entries = CopyQSource().read(environment));
    QStringList texts;
    for (const Entry& entry : entries)
        texts.append(entry.value());
    EXPECT_EQ(texts, (QStringList{QStringLiteral("second"), QStringLiteral("first")}));
    // CopyQ keeps no copy time for these, so they are dated in its order from now back.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_GE(entries[0].current().date.addSecs(1), before);
    EXPECT_EQ(entries[1].current().date, entries[0].current().date.addSecs(-1));

    EXPECT_TRUE(run({QStringLiteral("exit")}));
    // The server this test started ends; other users' or developers' CopyQs are not ours to count.
    // Spinning, not blocking: CopyQ reads the clipboard before it ends, and a test before this
    // one may have left this process its owner, which answers only while its events run.
    EXPECT_TRUE(qbtest::spinUntil([&] { return server.state() == QProcess::NotRunning; }, qbtest::scaledTimeout(10000)))
        << "CopyQ did not end";
    if (server.state() != QProcess::NotRunning)
        server.kill();
}
