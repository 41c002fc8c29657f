#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

#include <sys/resource.h>

namespace qbtest {

/// How many times slower than a plain debug build this one runs: 4 under the sanitizers, 1
/// otherwise, or the number in QB_TEST_TIME_SCALE when it is set (for a slower machine).
double timeScale();

/// A bound written for a debug build, stretched to this build's pace (`timeScale`).
int scaledTimeout(int ms);

/// Paces a loop whose work grows with its count (programs started and killed, copies made,
/// rounds run): `wanted` rounds on a debug build, a `timeScale`-th of them on a slower one, and
/// on a loaded machine fewer still once `budgetMs` of wall time has passed (not stretched: it is
/// a share of the test's own time limit, which is not either); but never fewer than `least`,
/// the fewest that still test what the loop is for.
class RoundBudget {
public:
    RoundBudget(int wanted, int least, int budgetMs);

    /// Whether another round is to run after `done` of them.
    [[nodiscard]] bool another(int done) const
    {
        return done < m_least || (done < m_planned && !m_deadline.hasExpired());
    }
    /// The rounds planned at this build's pace, before the budget.
    [[nodiscard]] int planned() const { return m_planned; }

private:
    int m_planned;
    int m_least;
    QDeadlineTimer m_deadline;
};

/// Runs the main event loop until `done` answers true or the bound passes; answers `done()`.
/// `timeoutMs` is written for a debug build and stretched by `scaledTimeout`. The default only
/// ends a wait for something that must come, so it is wide: on a machine busy with other builds
/// a debug build's work that takes under a second alone has taken six.
bool spinUntil(const std::function<bool()>& done, int timeoutMs = 20000);

/// Runs the main event loop for `ms` milliseconds.
void spinFor(int ms);

/// Reads a whole file as bytes (empty when it cannot be read).
QByteArray readFile(const QString& path);

/// Writes bytes to a file, creating its folder; answers whether it worked.
bool writeFile(const QString& path, const QByteArray& bytes);

/// `inner` inside `levels` nested JSON arrays: a document `levels` deep (one more when `inner`
/// is itself an array or object).
inline QByteArray nestedArrays(qsizetype levels, const QByteArray& inner = {})
{
    return QByteArray(levels, '[') + inner + QByteArray(levels, ']');
}

/// The depths every JSON reader is tried at: the parser's old limit on either side, the
/// deepest a document may go, one beyond it, and far beyond.
inline constexpr int jsonDepths[] = {32, 33, 1000, 1001, 100000};

/// A home and a desktop of the test program's own, for it and every program it starts, while
/// the object lives: HOME and the XDG data, configuration, cache and runtime folders in a
/// temporary folder; no system data beyond the MIME database and the icon themes (so none of
/// the machine's desktop files or sound themes); only the fonts scripts/bootstrap installs; no Qt theme plugin,
/// style, scaling or input method, desktop session, locale or time zone (UTC) from the user's
/// environment. What a test needs of these it brings itself (a desktop file in a folder of its
/// own, say).
class TestEnvironment {
public:
    TestEnvironment();
    TestEnvironment(const TestEnvironment&) = delete;
    TestEnvironment& operator=(const TestEnvironment&) = delete;

    [[nodiscard]] bool isValid() const { return m_home.isValid(); }

private:
    QTemporaryDir m_home;
};

/// A session bus daemon of the test's own, so no desktop service answers; stopped when the
/// object goes. Connections made to it must be closed before.
class PrivateSessionBus {
public:
    PrivateSessionBus();
    ~PrivateSessionBus();
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

    /// Where to connect; empty when the daemon did not start.
    [[nodiscard]] const QString& address() const { return m_address; }

private:
    QProcess m_daemon;
    QString m_address;
};

/// Skips the test when a tool it needs is missing (`found` false), and fails it under CI (`CI`
/// set), where scripts/bootstrap has installed every tool: a skip there would pass unseen.
#define QB_NEEDS_TOOL(found, why)                                                                   \
    do {                                                                                           \
        if (!(found)) {                                                                            \
            if (qEnvironmentVariableIsSet("CI"))                                                   \
                FAIL() << why << " (CI is set, and scripts/bootstrap installs it)";                \
            GTEST_SKIP() << why;                                                                   \
        }                                                                                          \
    } while (false)

/// Whether a log line is a warning or error from the program's own QML: a file of its module
/// (qrc:/qt/qml/Quillbarrow/) or anything else served from its resources (qrc:/).
bool isOwnQmlMessage(QtMsgType type, const QMessageLogContext& context, const QString& message);

/// Fails the running test on every warning or error from the program's own QML (a binding that
/// reads an object not there yet, a type that does not load), and passes every line on to the
/// handler before it. The test main installs it for every test program; `CapturedLog` sets it
/// aside while a test reads the lines itself, and `AllowOwnQmlMessages` while a test provokes
/// such a message on purpose.
void failOnOwnQmlMessages();

/// While it lives, warnings from our own QML pass the check above, unprinted: only for a test
/// whose point is a QML file that warns. One at a time.
class AllowOwnQmlMessages {
public:
    AllowOwnQmlMessages();
    ~AllowOwnQmlMessages();
    AllowOwnQmlMessages(const AllowOwnQmlMessages&) = delete;
    AllowOwnQmlMessages& operator=(const AllowOwnQmlMessages&) = delete;
};

/// The log lines written while it lives (one at a time).
class CapturedLog {
public:
    CapturedLog() { s_lines = &lines; m_previous = qInstallMessageHandler(&capture); }
    ~CapturedLog()
    {
        qInstallMessageHandler(m_previous);
        s_lines = nullptr;
    }
    CapturedLog(const CapturedLog&) = delete;
    CapturedLog& operator=(const CapturedLog&) = delete;
    QStringList lines;

private:
    static void capture(QtMsgType, const QMessageLogContext&, const QString& message)
    {
        if (s_lines)
            s_lines->append(message);
    }
    static inline QStringList* s_lines = nullptr;
    QtMessageHandler m_previous = nullptr;
};

/// Raises this process's soft limit of descriptors to its hard limit; answers the soft limit.
rlim_t raisedOpenFileLimit();

} // namespace qbtest

/// Lets GoogleTest show a QString as text in its failure messages.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

// A string literal compared with a QString is shown as the text it holds, not as its address.
namespace testing::internal {
template <> class FormatForComparison<const char*, QString> {
public:
    static std::string Format(const char* value) { return ::testing::PrintToString(value); }
};
template <> class FormatForComparison<char*, QString> {
public:
    static std::string Format(const char* value) { return ::testing::PrintToString(value); }
};
} // namespace testing::internal

/// Shows a QByteArray as the text it holds, with the bytes that are no printable ASCII escaped.
inline void PrintTo(const QByteArray& bytes, std::ostream* out)
{
    *out << '"';
    for (const char byte : bytes) {
        const auto code = static_cast<unsigned char>(byte);
        if (code == '"' || code == '\\')
            *out << '\\' << byte;
        else if (code >= 0x20 && code < 0x7f)
            *out << byte;
        else {
            static constexpr char digits[] = "0123456789abcdef";
            *out << "\\x" << digits[code >> 4] << digits[code & 0xf];
        }
    }
    *out << '"';
}
