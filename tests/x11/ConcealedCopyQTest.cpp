// What the Advanced pane copies concealed (the API key, the example commands that carry it),
// seen by a real CopyQ watching the same display: it must not reach CopyQ's history.
#include "X11Processes.h"

#include "api/APIKeyStore.h"
#include "platform/linux/X11Pasteboard.h"
#include "platform/memory/MemoryKeychain.h"
#include "store/AppState.h"
#include "ui/preferences/advanced/AdvancedPaneModel.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <functional>

using namespace qb;
using namespace qbtest;

namespace {

/// A CopyQ server of the test's own (the test's home keeps its configuration and history apart).
class CopyQ {
public:
    CopyQ()
    {
        m_server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_server.start(QStringLiteral("/usr/bin/copyq"), QStringList{});
    }
    ~CopyQ()
    {
        ask({QStringLiteral("exit")});
        if (!m_server.waitForFinished(10000))
            m_server.kill();
    }

    [[nodiscard]] bool answers() { return ask({QStringLiteral("eval"), QStringLiteral("1")}).has_value(); }
    /// The texts of its history, newest first.
    [[nodiscard]] QStringList history()
    {
        const std::optional<QByteArray> out = ask({QStringLiteral("eval"), QStringLiteral(
            "var s = []; for (var i = 0; i < size(); ++i) s.push(str(read(i))); print(s.join('\\n'))")});
        return out ? QString::fromUtf8(*out).split(u'\n', Qt::SkipEmptyParts) : QStringList{};
    }

private:
    /// Runs a CopyQ client while this process keeps serving the clipboard it owns.
    static std::optional<QByteArray> ask(const QStringList& arguments)
    {
        QProcess client;
        client.start(QStringLiteral("/usr/bin/copyq"), arguments);
        if (!spinUntil([&] { return client.state() == QProcess::NotRunning; }, 10000)) {
            client.kill();
            client.waitForFinished();
            return std::nullopt;
        }
        if (client.exitStatus() != QProcess::NormalExit || client.exitCode() != 0)
            return std::nullopt;
        return client.readAllStandardOutput();
    }

    QProcess m_server;
};

} // namespace

TEST(ConcealedCopies, DISABLED_ARealCopyQLeavesTheKeyCopiedFromAdvancedOutOfItsHistory)
{
    if (!QFileInfo(QStringLiteral("/usr/bin/copyq")).isExecutable())
        GTEST_SKIP() << "copyq not found: this test needs Debian's copyq";

    X11Pasteboard pasteboard;
    QTemporaryDir folder;
    AppState state{AppState::Environment{.dataFolder = folder.path()}};
    APIKeyStore keys{std::make_shared<MemoryKeychain>()};
    AdvancedPaneModel model(state, AdvancedPaneModel::Services{.keys = &keys, .pasteboard = &pasteboard});
    model.appeared();
    model.generate();
    const std::optional<QString> key = keys.key();
    ASSERT_TRUE(key);

    CopyQ copyq;
    ASSERT_TRUE(spinUntil([&] { return copyq.answers(); }, 20000)) << "CopyQ did not start";
    // CopyQ watches from a moment after it answers: a plain copy it keeps says it watches.
    int tries = 0;
    ASSERT_TRUE(spinUntil([&] {
        pasteboard.writeText(QStringLiteral("watching %1").arg(++tries));
        return spinUntil([&] { return copyq.history().join(u'\n').contains(QStringLiteral("watching ")); }, 2000);
    }, 30000));

    // Each concealed copy, then a plain one: once CopyQ has the plain one, it has seen the other.
    const auto copied = [&](const std::function<void()>& copy, const QString& after) {
        copy();
        EXPECT_TRUE(pasteboard.text().value_or(QString()).contains(*key));
        // Time for CopyQ to read what it was offered, as it would any copy.
        spinFor(300);
        pasteboard.writeText(after);
        EXPECT_TRUE(spinUntil([&] { return copyq.history().value(0) == after; }, 10000)) << copyq.history().join(u'|').toStdString();
    };
    copied([&] { model.copyKey(); }, QStringLiteral("after the key"));
    copied([&] { model.copyCurl(); }, QStringLiteral("after the curl example"));
    copied([&] { model.copyMCP(); }, QStringLiteral("after the MCP example"));

    const QStringList history = copyq.history();
    EXPECT_TRUE(history.contains(QStringLiteral("after the key")));
    for (const QString& item : history)
        EXPECT_FALSE(item.contains(*key)) << "CopyQ recorded " << item.toStdString();
}
