#pragma once

// The steps the end-to-end tests share to run the program itself: on a home of its own, ready
// once it records copies, with its overlay opened by the chord a user presses.
#include "X11Processes.h"

#include "store/AppState.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QPoint>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>

namespace qbtest {

/// Where the program keeps its data on `home`.
inline QString programDataFolder(const QTemporaryDir& home)
{
    return home.filePath(QStringLiteral("data/Quillbarrow"));
}

/// The program's history file on `home` as it stands; empty while there is none.
inline QByteArray programHistory(const QTemporaryDir& home)
{
    QFile file(programDataFolder(home) + QStringLiteral("/history.json"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

/// A configuration on `home` past the first run, with the API on at `port`.
inline void seedServingProgram(const QTemporaryDir& home, quint16 port)
{
    qb::AppState seed(qb::AppState::Environment{.dataFolder = programDataFolder(home)});
    qb::Settings settings = seed.settings();
    settings.hasFinishedOnboarding = true;
    settings.api.enabled = true;
    settings.api.port = port;
    seed.setSettings(settings);
    seed.files().saveConfig();
}

/// Puts the text on the clipboard through xclip, which keeps serving it after it ends.
inline void copyWithXclip(X11Processes& processes, const QString& text)
{
    QProcess& xclip = processes.start(QStringLiteral("xclip"), {"-selection", "clipboard"}, text.toUtf8());
    spinUntil([&] { return xclip.state() == QProcess::NotRunning; });
}

/// Starts the program on `home` (its data, configuration and cache there, no session bus) with
/// the channel mode the caller chose; ready once a copy made now reaches its history.
/// The program's environment on `home`: its data, configuration and cache there, no session bus.
inline QProcessEnvironment programEnvironment(const QTemporaryDir& home)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("disabled:"));
    return environment;
}

inline void startProgram(QProcess& program, const QTemporaryDir& home, X11Processes& processes,
                         const QProcessEnvironment& extra = {})
{
    QProcessEnvironment environment = programEnvironment(home);
    environment.insert(extra);
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(QB_APP_BINARY), {});
    ASSERT_TRUE(program.waitForStarted(5000));
    int tries = 0;
    ASSERT_TRUE(spinUntil([&] {
        copyWithXclip(processes, QStringLiteral("ready %1").arg(++tries));
        return spinUntil([&] { return programHistory(home).contains("ready "); }, 3000);
    }, 30000));
}

/// The text of the line-edit helper's field as it last said, from all it printed ("text …").
inline QString lineEditText(const QString& printed)
{
    const qsizetype at = printed.lastIndexOf(QStringLiteral("\ntext "));
    return at < 0 ? QString() : printed.mid(at + 6).section(u'\n', 0, 0);
}

/// Runs xdotool to its end; answers what it printed, trimmed.
inline QString runXdotool(X11Processes& processes, const QStringList& arguments)
{
    return QString::fromUtf8(processes.run(QStringLiteral("xdotool"), arguments)).trimmed();
}

/// Opens the overlay with its chord; answers its window once it has the keyboard, nothing when
/// it does not come. A program's first chord builds the panel, which a debug build does in under
/// a second alone and has taken five beside other work: the wait is the wide one for what must
/// come.
inline QString openOverlay(X11Processes& processes, const QString& clientWindow)
{
    runXdotool(processes, {"key", "--clearmodifiers", "ctrl+alt+c"});
    QString panel;
    const bool opened = spinUntil([&] {
        panel = runXdotool(processes, {"getactivewindow"});
        return !panel.isEmpty() && panel != clientWindow
            && runXdotool(processes, {"getwindowname", panel}) == QStringLiteral("Quillbarrow");
    });
    return opened ? panel : QString();
}

/// Where the window is on the screen and its size. Asked of X itself: xdotool's geometry counts
/// a decorated window's place inside its frame twice.
inline QRect screenGeometry(X11Processes& processes, const QString& window)
{
    const QString info = QString::fromUtf8(processes.run(QStringLiteral("xwininfo"), {"-id", window}));
    const auto value = [&](const char* key) {
        return info.section(QString::fromLatin1(key), 1).section(u'\n', 0, 0).trimmed().toInt();
    };
    return {value("Absolute upper-left X:"), value("Absolute upper-left Y:"), value("Width:"), value("Height:")};
}

/// The processes whose parent is `pid`, each as its number and name ("4321 bash").
inline QStringList childProcesses(qint64 pid)
{
    QStringList children;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(QStringLiteral("/proc/") + entry + QStringLiteral("/stat"));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state ppid …"; the name may hold blanks and parentheses.
        const QString line = QString::fromUtf8(stat.readAll());
        const qsizetype close = line.lastIndexOf(u')');
        const QStringList rest = line.mid(close + 2).split(u' ');
        if (close > 0 && rest.size() > 1 && rest[1].toLongLong() == pid)
            children.append(entry + u' ' + line.mid(line.indexOf(u'(') + 1, close - line.indexOf(u'(') - 1));
    }
    return children;
}

/// A port on 127.0.0.1 that nothing listens on now, for the program's API.
inline quint16 freeLocalPort()
{
    QTcpServer probe;
    EXPECT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    return probe.serverPort();
}

/// What the API answered, and how long it took; status 0 when nothing came within the bound.
struct Answer {
    int status = 0;
    QByteArray body;
    qint64 ms = -1;
};

/// Sends one request to the program's API on `port` (with the key, when given) and reads the
/// answer whole.
inline Answer apiRequest(quint16 port, const QByteArray& method, const QByteArray& target, const QByteArray& key = {},
                         const QByteArray& body = {}, int timeoutMs = 5000)
{
    QElapsedTimer took;
    took.start();
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(timeoutMs))
        return {};
    QByteArray head = method + ' ' + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    if (!key.isEmpty())
        head += "x-api-key: " + key + "\r\n";
    if (!body.isEmpty())
        head += "Content-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n";
    socket.write(head + "\r\n" + body);
    // Every answer closes its connection: it is whole once the server has closed.
    QByteArray answer;
    while (socket.state() == QAbstractSocket::ConnectedState && took.elapsed() < timeoutMs) {
        socket.waitForReadyRead(int(std::max<qint64>(1, timeoutMs - took.elapsed())));
        answer += socket.readAll();
    }
    answer += socket.readAll();
    if (!answer.startsWith("HTTP/1.1 ") || socket.state() == QAbstractSocket::ConnectedState)
        return {};
    const qsizetype bodyStart = answer.indexOf("\r\n\r\n");
    return {answer.mid(9, 3).toInt(), bodyStart < 0 ? QByteArray() : answer.mid(bodyStart + 4), took.elapsed()};
}

/// How long the program's API on `port` takes to answer a GET of the status (any answer: without
/// a keyring it says why it cannot serve); -1 when it does not answer within `timeoutMs`.
inline qint64 statusAnswerMs(quint16 port, int timeoutMs)
{
    return apiRequest(port, "GET", "/v1/status", {}, {}, timeoutMs).ms;
}

/// A session bus and an unlocked keyring of the test's own, holding an API key where the program
/// looks for it, so that the test can send keyed requests.
class KeyringSession {
public:
    explicit KeyringSession(X11Processes& processes)
    {
        QProcess& bus = processes.start(QStringLiteral("dbus-daemon"), {"--session", "--nofork", "--print-address=1"});
        QByteArray printed;
        EXPECT_TRUE(spinUntil([&] {
            printed += bus.readAllStandardOutput();
            return printed.contains('\n');
        }, 10000));
        address = QString::fromUtf8(printed.trimmed());
        const QString runtime = home.filePath(QStringLiteral("runtime"));
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // No display: the keyring is unlocked by its password and never prompts.
        const QStringList environment{"-u", "DISPLAY", "DBUS_SESSION_BUS_ADDRESS=" + address, "HOME=" + home.path(),
                                      "XDG_RUNTIME_DIR=" + runtime, "XDG_DATA_HOME=" + home.filePath("data")};
        processes.start(QStringLiteral("env"),
                        environment + QStringList{"gnome-keyring-daemon", "--unlock", "--foreground", "--components=secrets"},
                        "throwaway-test-password");
        EXPECT_TRUE(spinUntil([&] {
            return processes
                .run(QStringLiteral("env"),
                     environment + QStringList{"dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                                               "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner",
                                               "string:org.freedesktop.secrets"})
                .contains("boolean true");
        }, 10000)) << "the keyring daemon did not come";
        EXPECT_TRUE(processes.run(QStringLiteral("env"), environment + QStringList{QStringLiteral(QB_KEYRING_KEY), key})
                        .contains("stored"));
    }

    /// Whether the newest entry of the program's history, asked of its API on `port`, holds
    /// `text`: the copy has been read and recorded, whether or not a save has written it yet.
    [[nodiscard]] bool newestEntryHolds(quint16 port, const QByteArray& text) const
    {
        const Answer top = apiRequest(port, "GET", "/v1/history?limit=1", key.toUtf8());
        return top.status == 200 && top.body.contains(text);
    }

    QTemporaryDir home;
    QString address;
    const QString key = QStringLiteral("qba_end-to-end-test-key-0123456789abcdefghijklm");
};

} // namespace qbtest
