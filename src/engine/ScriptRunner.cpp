#include "engine/ScriptRunner.h"

#include "engine/EngineError.h"
#include "engine/RegexEngine.h"
#include "util/Text.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#ifndef QB_TOOLS_BUILD_DIR
#define QB_TOOLS_BUILD_DIR ""
#endif

namespace qb::ScriptRunner {

namespace {

/// Linux refuses any single argument or environment string of this many bytes or more
/// (MAX_ARG_STRLEN, the terminating NUL included).
constexpr qsizetype maxStringBytes = 32 * 4096;
/// After SIGTERM, how long the script's process group may take to end before SIGKILL.
constexpr int terminateGraceMs = 500;
constexpr int collectAfterKillMs = 500;

struct Entry {
    QString name;
    QString value;
    [[nodiscard]] qsizetype bytes() const { return name.toUtf8().size() + value.toUtf8().size() + 2; }
};

bool isEnvironmentName(const QString& name)
{
    // A valid name that begins with a letter or "_", not with a digit or "!".
    return RegexEngine::isValidName(name) && !name.startsWith(QLatin1Char('!'))
        && !text::isNumberCodePoint(name.toUcs4().value(0));
}

/// The entries added to the environment: the text, then the variables whose names can be
/// written there; other names give no entry.
std::vector<Entry> addedEntries(const QString& input, const VariableMap& variables)
{
    std::vector<Entry> entries{{QStringLiteral("QB_CLIPBOARD"), input}};
    for (const auto& [name, value] : variables) {
        if (name.size() >= 2 && name.startsWith(QLatin1Char('!')) && isEnvironmentName(name.mid(1)))
            entries.push_back({QStringLiteral("QB_SECRET_") + name.mid(1), value});
        else if (isEnvironmentName(name))
            entries.push_back({QStringLiteral("QB_VAR_") + name, value});
    }
    return entries;
}

qsizetype environmentBytes(const QProcessEnvironment& environment)
{
    qsizetype total = 0;
    for (const QString& key : environment.keys())
        total += key.toUtf8().size() + environment.value(key).toUtf8().size() + 2 + qsizetype(sizeof(char*));
    return total;
}

QString shellQuoted(QString text)
{
    return QLatin1Char('\'') + text.replace(QLatin1Char('\''), QLatin1String("'\\''")) + QLatin1Char('\'');
}

/// A file in memory holding the shell code that sets what could not be handed over as
/// arguments or environment; -1 when it cannot be made.
int memoryFile(const QByteArray& contents)
{
    const int fd = ::memfd_create("quillbarrow-script", MFD_CLOEXEC);
    if (fd < 0)
        return -1;
    qsizetype written = 0;
    while (written < contents.size()) {
        const ssize_t n = ::write(fd, contents.constData() + written, size_t(contents.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ::close(fd);
            return -1;
        }
        written += n;
    }
    return fd;
}

class FileCloser {
public:
    explicit FileCloser(int fd) : m_fd(fd) {}
    ~FileCloser() { if (m_fd >= 0) ::close(m_fd); }
    FileCloser(const FileCloser&) = delete;
    FileCloser& operator=(const FileCloser&) = delete;
private:
    int m_fd;
};

/// Stops the script and everything it started: SIGTERM to its process group, then SIGKILL
/// to whatever is left after a short grace, so a script that ignores SIGTERM cannot outlive
/// its deadline.
void stopGroup(QProcess& process)
{
    const pid_t group = pid_t(process.processId());
    if (group <= 0)
        return;
    ::kill(-group, SIGTERM);
    process.waitForFinished(terminateGraceMs);
    ::kill(-group, SIGKILL);
    if (process.state() != QProcess::NotRunning)
        process.waitForFinished(collectAfterKillMs);
}

/// The shipped scripts count characters ("wc -m") and sort by bytes ("sort"), as their help
/// says, only with a UTF-8 character type and the C collation: the user's other locale
/// categories stay. LC_ALL would override both, so its value moves to each category.
void settleLocale(QProcessEnvironment& environment)
{
    const QString all = environment.value(QStringLiteral("LC_ALL"));
    if (!all.isEmpty()) {
        for (const char* category : {"LC_CTYPE", "LC_NUMERIC", "LC_TIME", "LC_MONETARY", "LC_MESSAGES", "LC_PAPER",
                                     "LC_NAME", "LC_ADDRESS", "LC_TELEPHONE", "LC_MEASUREMENT", "LC_IDENTIFICATION"})
            environment.insert(QString::fromLatin1(category), all);
    }
    environment.remove(QStringLiteral("LC_ALL"));
    environment.insert(QStringLiteral("LC_COLLATE"), QStringLiteral("C"));
    QString ctype = environment.value(QStringLiteral("LC_CTYPE"));
    if (ctype.isEmpty())
        ctype = environment.value(QStringLiteral("LANG"));
    const QString folded = ctype.toLower().remove(QLatin1Char('-'));
    if (!folded.endsWith(QLatin1String(".utf8")) && !folded.contains(QLatin1String(".utf8@")))
        environment.insert(QStringLiteral("LC_CTYPE"), QStringLiteral("C.UTF-8"));
}

} // namespace

QString toolsFolder()
{
    const auto holdsTools = [](const QString& dir) {
        return !dir.isEmpty() && QFileInfo(dir + QStringLiteral("/osascript")).isExecutable();
    };
    if (QCoreApplication::instance()) {
        const QString installed = QDir::cleanPath(QCoreApplication::applicationDirPath()
                                                  + QStringLiteral("/../libexec/quillbarrow"));
        if (holdsTools(installed))
            return installed;
    }
    const QString built = QString::fromUtf8(QB_TOOLS_BUILD_DIR);
    return holdsTools(built) ? built : QString();
}

ScriptResult run(const QString& script, const QString& input, const QStringList& arguments,
                 const VariableMap& variables)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    settleLocale(environment);
    const QString tools = toolsFolder();
    if (!tools.isEmpty()) {
        const QString path = environment.value(QStringLiteral("PATH"), QStringLiteral("/usr/local/bin:/usr/bin:/bin"));
        environment.insert(QStringLiteral("PATH"), tools + QLatin1Char(':') + path);
    }

    QStringList shellArguments{QStringLiteral("-c"), script, QStringLiteral("quillbarrow"), input};
    shellArguments += arguments;
    const std::vector<Entry> entries = addedEntries(input, variables);

    const qsizetype argumentMax = qsizetype(::sysconf(_SC_ARG_MAX) > 0 ? ::sysconf(_SC_ARG_MAX) : 131072 * 16);
    qsizetype total = environmentBytes(environment);
    bool fits = true;
    for (const QString& argument : shellArguments) {
        const qsizetype bytes = argument.toUtf8().size() + 1;
        fits = fits && bytes < maxStringBytes;
        total += bytes + qsizetype(sizeof(char*));
    }
    for (const Entry& entry : entries) {
        fits = fits && entry.bytes() < maxStringBytes;
        total += entry.bytes() + qsizetype(sizeof(char*));
    }
    // Leave half the room to the commands the script runs, which inherit the environment.
    fits = fits && total < argumentMax / 2;

    int handover = -1;
    if (fits) {
        for (const Entry& entry : entries)
            environment.insert(entry.name, entry.value);
    } else {
        // Too large for the kernel to pass: the shell reads the text, the arguments and the
        // script from a file in memory instead. Entries that would not fit stay shell
        // variables of the script (not exported), so the commands it runs can still start.
        QString preamble;
        qsizetype room = argumentMax / 4 - environmentBytes(environment);
        for (const Entry& entry : entries) {
            environment.remove(entry.name);
            if (entry.bytes() < maxStringBytes && entry.bytes() <= room) {
                environment.insert(entry.name, entry.value);
                room -= entry.bytes();
            } else {
                preamble += entry.name + QLatin1Char('=') + shellQuoted(entry.value) + QLatin1Char('\n');
            }
        }
        preamble += QStringLiteral("set --");
        for (qsizetype i = 3; i < shellArguments.size(); ++i)
            preamble += QLatin1Char(' ') + shellQuoted(shellArguments[i]);
        // The text in "$1" is now too long to pass to any command, so the JavaScript
        // stand-in takes its arguments through a pipe instead.
        preamble += QStringLiteral("\nosascript() { printf '%s\\0' \"$@\" | command osascript --arguments-on-stdin; }");
        preamble += QStringLiteral("\n__qb_script=") + shellQuoted(script) + QLatin1Char('\n');
        handover = memoryFile(preamble.toUtf8());
        if (handover < 0)
            throw EngineError::scriptLaunchFailed(QString::fromLocal8Bit(::strerror(errno)));
        shellArguments = {QStringLiteral("-c"),
                          QStringLiteral(". /dev/fd/%1 || exit 126\neval \"unset __qb_script\n$__qb_script\"")
                              .arg(handover),
                          QStringLiteral("quillbarrow")};
    }
    const FileCloser closeHandover(handover);

    QProcess process;
    process.setProgram(QStringLiteral("/bin/sh"));
    process.setArguments(shellArguments);
    process.setProcessEnvironment(environment);
    process.setChildProcessModifier([handover] {
        // A group of its own, so a stop reaches everything the script started.
        ::setsid();
        if (handover >= 0)
            ::fcntl(handover, F_SETFD, 0);
    });
    process.start(QIODevice::ReadWrite);
    if (!process.waitForStarted(-1))
        throw EngineError::scriptLaunchFailed(process.errorString());

    // QProcess writes the input while it reads the output, and ignores a script that
    // closes its standard input early (SIGPIPE is ignored, the failed write dropped).
    process.write(input.toUtf8());
    process.closeWriteChannel();

    QDeadlineTimer deadline(timeLimitMs);
    while (process.state() != QProcess::NotRunning && !deadline.hasExpired()) {
        if (!process.waitForFinished(int(std::max<qint64>(1, deadline.remainingTime()))))
            QThread::msleep(10);
    }
    if (process.state() != QProcess::NotRunning) {
        stopGroup(process);
        throw EngineError::scriptTimedOut();
    }

    ScriptResult result;
    result.exitCode = process.exitCode();
    result.standardOutputData = process.readAllStandardOutput();
    result.standardError = QString::fromUtf8(process.readAllStandardError());
    return result;
}

} // namespace qb::ScriptRunner
