#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <ostream>

namespace qbtest {

/// Runs the main event loop until `done` answers true or `timeoutMs` passes; answers `done()`.
bool spinUntil(const std::function<bool()>& done, int timeoutMs = 5000);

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

} // namespace qbtest

/// Lets GoogleTest show a QString as text in its failure messages.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}
