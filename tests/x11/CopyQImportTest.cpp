// The import from a real CopyQ, on a display of the test's own.
#include "import/CopyQSource.h"
#include "import/ImportModel.h"
#include "store/AppState.h"
#include "support/TestSupport.h"

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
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

    // A second tab, a picture, a file list and a text with its HTML: the first tab's texts come
    // in with their HTML, and the import says what it left out, before and after.
    ASSERT_TRUE(run({QStringLiteral("tab"), QStringLiteral("Work"), QStringLiteral("add"), QStringLiteral("w1"),
                     QStringLiteral("w2"), QStringLiteral("w3")}));
    ASSERT_TRUE(run({QStringLiteral("write"), QStringLiteral("image/png"), QStringLiteral("\x89PNG")}));
    ASSERT_TRUE(run({QStringLiteral("write"), QStringLiteral("text/uri-list"), QStringLiteral("file:///etc/hosts")}));
    ASSERT_TRUE(run({QStringLiteral("write"), QStringLiteral("text/plain"), QStringLiteral("bold plain"),
                     QStringLiteral("text/html"), QStringLiteral("<b>bold</b>")}));
    QTemporaryDir folder;
    AppState state{AppState::Environment{.dataFolder = folder.path()}};
    ImportModel model(state, {std::make_shared<CopyQSource>()}, environment);
    model.survey();
    ASSERT_TRUE(qbtest::spinUntil([&] { return !model.selected().empty(); }, 20000))
        << "the survey found nothing";
    const ImportSurvey& survey = *model.rows().front().survey();
    EXPECT_EQ(survey.count, 3);
    EXPECT_EQ(survey.skipped, 2);
    EXPECT_EQ(survey.leftOut, QStringList{QStringLiteral("3 items in the tab “Work”")});
    QString summary;
    model.run([&](const QString& said) { summary = said; });
    ASSERT_TRUE(qbtest::spinUntil([&] { return !summary.isEmpty(); }, 20000));
    EXPECT_EQ(summary, QStringLiteral("Imported 3 items from CopyQ. "
                                      "Left out of CopyQ: 2 image and file clips and 3 items in the tab “Work”."));
    ASSERT_FALSE(state.history().empty());
    const Entry& bold = state.history().front();
    EXPECT_EQ(bold.value(), QStringLiteral("bold plain"));
    ASSERT_TRUE(bold.current().formatting);
    EXPECT_EQ(bold.current().formatting->shapes.at(QStringLiteral("public.html")), QByteArray("<b>bold</b>"));

    EXPECT_TRUE(run({QStringLiteral("exit")}));
    // The server this test started ends; other users' or developers' CopyQs are not ours to count.
    // Spinning, not blocking: CopyQ reads the clipboard before it ends, and a test before this
    // one may have left this process its owner, which answers only while its events run.
    EXPECT_TRUE(qbtest::spinUntil([&] { return server.state() == QProcess::NotRunning; }, qbtest::scaledTimeout(10000)))
        << "CopyQ did not end";
    if (server.state() != QProcess::NotRunning)
        server.kill();
}
