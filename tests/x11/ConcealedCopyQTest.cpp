// What the Advanced pane copies concealed (the API key, the example commands that carry it),
// seen by a real CopyQ watching the same display: it must not reach CopyQ's history.
#include "X11Processes.h"

#include "api/APIKeyStore.h"
#include "platform/linux/X11Pasteboard.h"
#include "platform/memory/MemoryKeychain.h"
#include "store/AppState.h"
#include "ui/preferences/advanced/AdvancedPaneModel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <functional>
#include <string>
#include <vector>

using namespace qb;
using namespace qbtest;

namespace {

/// A CopyQ server of the test's own: its configuration, history and socket live in a home of
/// its own, so no other test's CopyQ is this one and none outlives the test.
class CopyQ {
public:
    CopyQ()
    {
        QDir(m_home.path()).mkpath(QStringLiteral("runtime"));
        QFile::setPermissions(m_home.filePath(QStringLiteral("runtime")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        m_environment.insert(QStringLiteral("HOME"), m_home.path());
        m_environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath(QStringLiteral("config")));
        m_environment.insert(QStringLiteral("XDG_DATA_HOME"), m_home.filePath(QStringLiteral("data")));
        m_environment.insert(QStringLiteral("XDG_CACHE_HOME"), m_home.filePath(QStringLiteral("cache")));
        m_environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_home.filePath(QStringLiteral("runtime")));
        m_environment.insert(QStringLiteral("COPYQ_LOG_LEVEL"), QStringLiteral("DEBUG"));
        m_environment.insert(QStringLiteral("COPYQ_LOG_FILE"), m_home.filePath(QStringLiteral("copyq.log")));
        m_server.setProcessEnvironment(m_environment);
        m_server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_server.start(QStringLiteral("/usr/bin/copyq"), QStringList{});
    }
    ~CopyQ()
    {
        // Asked to end, and ended by force when it does not: its end is waited for either way.
        if (m_server.state() != QProcess::NotRunning) {
            ask({QStringLiteral("exit")});
            if (!spinUntil([&] { return m_server.state() == QProcess::NotRunning; }, 10000))
                m_server.kill();
            m_server.waitForFinished(5000);
        }
    }

    [[nodiscard]] bool answers() { return ask({QStringLiteral("eval"), QStringLiteral("1")}).has_value(); }
    /// Counts, in a file of the test's, each clipboard change CopyQ itself takes for hidden, and
    /// notes the text of each it takes for a plain copy.
    [[nodiscard]] bool countHiddenCopies()
    {
        // No backslash anywhere: CopyQ reads escapes in its command line itself.
        const QString script = QStringLiteral(
            "var onHiddenClipboardChanged_ = onHiddenClipboardChanged; "
            "onHiddenClipboardChanged = function() { onHiddenClipboardChanged_(); "
            "var f = new File('%1'); f.openAppend(); f.write('hidden' + String.fromCharCode(10)); f.close(); }; "
            "var onClipboardChanged_ = onClipboardChanged; "
            "onClipboardChanged = function() { var g = new File('%2'); g.openAppend(); "
            "g.write(str(data(mimeText)) + String.fromCharCode(10)); g.close(); onClipboardChanged_(); }")
                                   .arg(hiddenLog(), plainLog());
        return ask({QStringLiteral("eval"),
                    QStringLiteral("setCommands([{name: 'count hidden', isScript: true, cmd: \"%1\"}])").arg(script)})
            .has_value();
    }
    /// How many hidden copies CopyQ has seen so far.
    [[nodiscard]] int hiddenCopies() const
    {
        QFile file(hiddenLog());
        return file.open(QIODevice::ReadOnly) ? int(file.readAll().count('\n')) : 0;
    }
    /// The texts of its history, newest first.
    [[nodiscard]] QStringList history()
    {
        const std::optional<QByteArray> out = ask({QStringLiteral("eval"), QStringLiteral(
            "var s = []; for (var i = 0; i < size(); ++i) s.push(str(read(i))); print(s.join(String.fromCharCode(10)))")});
        return out ? QString::fromUtf8(*out).split(u'\n', Qt::SkipEmptyParts) : QStringList{};
    }

    /// The texts of the changes CopyQ has taken for plain copies so far.
    [[nodiscard]] QStringList plainCopies() const
    {
        QFile file(plainLog());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts)
                                              : QStringList{};
    }

    /// Whether CopyQ has stopped looking at the clipboard since its last change. After a change
    /// it reads the clipboard again a few times over about a second, the formats first and each
    /// one's bytes after; a copy made between the two (a moment on an idle machine, hundreds of
    /// milliseconds on a busy one) it takes with the new text under the old formats, and so
    /// without the marks.
    [[nodiscard]] bool watchesQuietly() const
    {
        const QStringList lines = log().split(u'\n', Qt::SkipEmptyParts);
        for (auto line = lines.crbegin(); line != lines.crend(); ++line)
            if (line->contains(QStringLiteral("<monitorClipboard-")) && line->contains(QStringLiteral("Clipboard ")))
                return line->endsWith(QStringLiteral("Clipboard unchanged, selection unchanged."));
        return false;
    }
    /// What CopyQ logged: what it took each change for, and when it looked again.
    [[nodiscard]] QString log() const
    {
        QFile file(m_home.filePath(QStringLiteral("copyq.log")));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

private:
    [[nodiscard]] QString hiddenLog() const { return m_home.filePath(QStringLiteral("hidden.log")); }
    [[nodiscard]] QString plainLog() const { return m_home.filePath(QStringLiteral("plain.log")); }

    /// Runs a CopyQ client while this process keeps serving the clipboard it owns.
    std::optional<QByteArray> ask(const QStringList& arguments)
    {
        QProcess client;
        client.setProcessEnvironment(m_environment);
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

    QTemporaryDir m_home;
    QProcessEnvironment m_environment = QProcessEnvironment::systemEnvironment();
    QProcess m_server;
};

} // namespace

namespace {

/// What one go of the three concealed copies left wrong in a fresh CopyQ's history, and whether
/// that is final: the clipboard did not serve the concealment marks to another reader, or CopyQ
/// never got going. Anything else wrong was CopyQ's own reading.
struct Go {
    std::vector<std::string> problems;
    bool final = false;
};

Go concealedCopies(X11Pasteboard& pasteboard, AdvancedPaneModel& model, const QString& key)
{
    Go go;
    CopyQ copyq;
    if (!spinUntil([&] { return copyq.answers(); }, 20000) || !copyq.countHiddenCopies()) {
        go.problems.push_back("CopyQ did not start");
        go.final = true;
        return go;
    }
    // CopyQ watches from a moment after it answers: a plain copy it keeps says it watches.
    int tries = 0;
    if (!spinUntil([&] {
            pasteboard.writeText(QStringLiteral("watching %1").arg(++tries));
            return spinUntil([&] { return copyq.history().join(u'\n').contains(QStringLiteral("watching ")); }, 2000);
        }, 30000)) {
        go.problems.push_back("CopyQ never recorded a plain copy");
        go.final = true;
        return go;
    }

    // Each concealed copy, seen by CopyQ as hidden, then a plain one, which it records after it.
    const auto copied = [&](const std::function<void()>& copy, const QString& after) {
        if (!spinUntil([&] { return copyq.watchesQuietly(); }, 10000))
            go.problems.push_back("CopyQ kept looking at the clipboard after the last copy");
        const int hidden = copyq.hiddenCopies();
        copy();
        if (!pasteboard.text().value_or(QString()).contains(key))
            go.problems.push_back("the clipboard does not hold the key");
        // Read by another program as CopyQ reads them: what decides is what the clipboard serves.
        X11Processes reader;
        const QByteArray hint = reader.paste(QStringLiteral("x-kde-passwordManagerHint"));
        const QByteArray copyQMark = reader.paste(QStringLiteral("application/x-copyq-hidden"));
        if (hint != "secret" || copyQMark != "1") {
            go.problems.push_back("the clipboard served the marks " + hint.toStdString() + " and " + copyQMark.toStdString());
            go.final = true;
        }
        if (!spinUntil([&] { return copyq.hiddenCopies() > hidden; }, 10000))
            go.problems.push_back("CopyQ did not take the copy for hidden: " + copyq.history().join(u'|').toStdString());
        pasteboard.writeText(after);
        if (!spinUntil([&] { return copyq.history().value(0) == after; }, 10000))
            go.problems.push_back("CopyQ did not record " + after.toStdString() + ": " + copyq.history().join(u'|').toStdString());
    };
    copied([&] { model.copyKey(); }, QStringLiteral("after the key"));
    copied([&] { model.copyCurl(); }, QStringLiteral("after the curl example"));
    copied([&] { model.copyMCP(); }, QStringLiteral("after the MCP example"));

    const QStringList history = copyq.history();
    if (!history.contains(QStringLiteral("after the key")))
        go.problems.push_back("CopyQ lost a plain copy: " + history.join(u'|').toStdString());
    for (const QString& item : history)
        if (item.contains(key))
            go.problems.push_back("CopyQ recorded " + item.toStdString());
    for (const QString& text : copyq.plainCopies())
        if (text.contains(key))
            go.problems.push_back("CopyQ's handler of plain copies was handed the key");
    if (!go.problems.empty())
        go.problems.push_back("CopyQ's log:\n" + copyq.log().toStdString());
    return go;
}

} // namespace

TEST(ConcealedCopies, ARealCopyQLeavesTheKeyCopiedFromAdvancedOutOfItsHistory)
{
    QB_NEEDS_TOOL(QFileInfo(QStringLiteral("/usr/bin/copyq")).isExecutable(), "copyq not found: this test needs Debian's copyq");

    X11Pasteboard pasteboard;
    QTemporaryDir folder;
    AppState state{AppState::Environment{.dataFolder = folder.path()}};
    APIKeyStore keys{std::make_shared<MemoryKeychain>()};
    AdvancedPaneModel model(state, AdvancedPaneModel::Services{.keys = &keys, .pasteboard = &pasteboard});
    model.appeared();
    model.generate();
    const std::optional<QString> key = keys.key();
    ASSERT_TRUE(key);

    // On a busy machine CopyQ 6.4 now and then stores a change without the marks it was served:
    // seen, a change that reached neither of its clipboard handlers, and one handed to the plain
    // handler although another reader was served both marks (CopyQ reads each format with a
    // time limit). That is CopyQ's doing, so such a go is tried again with a fresh CopyQ. A
    // clipboard that does not serve the marks fails at once.
    std::vector<std::string> earlier;
    for (int attempt = 1;; ++attempt) {
        const Go go = concealedCopies(pasteboard, model, *key);
        if (go.problems.empty())
            break;
        if (go.final || attempt == 3) {
            for (const std::string& problem : earlier)
                ADD_FAILURE() << "(an earlier go) " << problem;
            for (const std::string& problem : go.problems)
                ADD_FAILURE() << problem;
            break;
        }
        earlier.insert(earlier.end(), go.problems.begin(), go.problems.end());
    }
}
