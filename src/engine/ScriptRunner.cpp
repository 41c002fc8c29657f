#include "engine/ScriptRunner.h"

#include "engine/EngineError.h"
#include "engine/PipelineStop.h"
#include "engine/RegexEngine.h"
#include "util/RuntimeFiles.h"
#include "util/Text.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <thread>
#include <poll.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>


namespace qb::ScriptRunner {

namespace {

/// Linux refuses any single argument or environment string of this many bytes or more
/// (MAX_ARG_STRLEN, the terminating NUL included).
constexpr qsizetype maxStringBytes = 32 * 4096;
/// After SIGTERM, how long the script's process group may take to end before SIGKILL.
constexpr int terminateGraceMs = 500;
constexpr int collectAfterKillMs = 500;
/// After the shell has ended, how long the pipes may stay open.
constexpr int collectMs = 2000;
/// How often the script is looked at while nothing arrives.
constexpr int pollMs = 10;

/// Set once the program quits: scripts stop at once from then on.
std::atomic<bool> stopping{false};

/// The sessions of the scripts running now, by their leader's pid, so that the program's end
/// reaches them from any thread. A pid leaves before it is reaped, so none is ever signalled
/// after it may have been given to another process.
std::mutex sessionsLock;
std::set<pid_t>& sessions()
{
    // Never destroyed: a script may still be running while statics are torn down.
    static auto* running = new std::set<pid_t>();
    return *running;
}

/// Waits for the shell without blocking; true once it is reaped, its session no longer listed.
bool reap(pid_t pid, int* status)
{
    const std::lock_guard lock(sessionsLock);
    if (::waitpid(pid, status, WNOHANG) != pid)
        return false;
    sessions().erase(pid);
    return true;
}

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

/// Whether the shell can hold the name as a variable of its own: ASCII letters, digits and "_".
bool isShellName(const QString& name)
{
    static const QRegularExpression shape(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return shape.match(name).hasMatch();
}

/// The text as one double-quoted shell word. Not single quotes with '\'' for each quote in
/// it: bash takes time quadratic in their number to read such a word.
QString shellQuoted(const QString& text)
{
    QString quoted;
    quoted.reserve(text.size() + text.size() / 16 + 2);
    quoted += QLatin1Char('"');
    for (const QChar c : text) {
        if (c == u'\\' || c == u'"' || c == u'$' || c == u'`')
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    quoted += QLatin1Char('"');
    return quoted;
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

/// A descriptor moved to 10 or above (close-on-exec), so that handing it to the child as
/// 0, 1, 2 or 3 never meets a descriptor of the same number.
int raised(int fd)
{
    if (fd < 0 || fd >= 10)
        return fd;
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 10);
    ::close(fd);
    return moved;
}

/// Both ends of a new pipe, or -1s.
std::array<int, 2> makePipe()
{
    std::array<int, 2> ends{-1, -1};
    if (::pipe2(ends.data(), O_CLOEXEC) != 0)
        return {-1, -1};
    ends = {raised(ends[0]), raised(ends[1])};
    if (ends[0] < 0 || ends[1] < 0) {
        for (int fd : ends)
            if (fd >= 0)
                ::close(fd);
        return {-1, -1};
    }
    return ends;
}

/// write() that turns a closed reader into EPIPE without a broken-pipe signal reaching the
/// program: the signal is held back in this thread for the call and taken if it came.
ssize_t writeQuietly(int fd, const char* data, size_t size)
{
    sigset_t brokenPipe;
    sigset_t before;
    sigemptyset(&brokenPipe);
    sigaddset(&brokenPipe, SIGPIPE);
    ::pthread_sigmask(SIG_BLOCK, &brokenPipe, &before);
    const ssize_t n = ::write(fd, data, size);
    const int error = errno;
    if (n < 0 && error == EPIPE) {
        const timespec now{0, 0};
        while (::sigtimedwait(&brokenPipe, nullptr, &now) < 0 && errno == EINTR) {
        }
    }
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    errno = error;
    return n;
}

void closeFd(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

/// The shell scripts run under: bash in POSIX mode, as scripts written for a POSIX sh expect
/// and with environment names of any letters passed on to the commands they run (dash drops
/// non-ASCII ones); Debian's /bin/sh where bash is missing.
QStringList shellCommand()
{
    for (const char* bash : {"/bin/bash", "/usr/bin/bash"}) {
        if (::access(bash, X_OK) == 0)
            return {QString::fromLatin1(bash), QStringLiteral("--posix")};
    }
    return {QStringLiteral("/bin/sh")};
}

/// One script process with its three pipes, from launch to reaping.
class Child {
public:
    Child() = default;
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child()
    {
        for (int* fd : {&m_input, &m_output, &m_error})
            closeFd(*fd);
        // A run that ends by throwing has already stopped and reaped what it could.
        if (m_pid > 0 && !m_reaped && !reap(m_pid, nullptr)) {
            const std::lock_guard lock(sessionsLock);
            sessions().erase(m_pid);
        }
    }

    /// Starts the program in a session of its own (so that a stop reaches everything the
    /// script started), with `handover`, when there is one, open as descriptor 3.
    /// Answers the platform's error number, 0 when started.
    int launch(const QStringList& command, const QProcessEnvironment& environment, int handover)
    {
        const std::array<int, 2> in = makePipe();
        const std::array<int, 2> out = makePipe();
        const std::array<int, 2> err = makePipe();
        int childEnds[] = {in[0], out[1], err[1]};
        m_input = in[1];
        m_output = out[0];
        m_error = err[0];
        const auto closeChildEnds = [&] {
            for (int& fd : childEnds)
                closeFd(fd);
        };
        if (in[0] < 0 || out[0] < 0 || err[0] < 0) {
            const int error = errno ? errno : EMFILE;
            closeChildEnds();
            return error;
        }
        // The writing end never blocks the run: the input is written as the script takes it.
        ::fcntl(m_input, F_SETFL, ::fcntl(m_input, F_GETFL) | O_NONBLOCK);

        std::vector<QByteArray> argumentBytes;
        for (const QString& argument : command)
            argumentBytes.push_back(argument.toUtf8());
        std::vector<char*> argv;
        for (QByteArray& bytes : argumentBytes)
            argv.push_back(bytes.data());
        argv.push_back(nullptr);
        std::vector<QByteArray> environmentBytes;
        for (const QString& key : environment.keys())
            environmentBytes.push_back(key.toUtf8() + '=' + environment.value(key).toUtf8());
        std::vector<char*> envp;
        for (QByteArray& bytes : environmentBytes)
            envp.push_back(bytes.data());
        envp.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawnattr_t attributes;
        ::posix_spawn_file_actions_init(&actions);
        ::posix_spawnattr_init(&attributes);
        ::posix_spawn_file_actions_adddup2(&actions, childEnds[0], 0);
        ::posix_spawn_file_actions_adddup2(&actions, childEnds[1], 1);
        ::posix_spawn_file_actions_adddup2(&actions, childEnds[2], 2);
        if (handover >= 0)
            ::posix_spawn_file_actions_adddup2(&actions, handover, 3);
        // The script starts with no signal blocked and the usual dispositions, whatever this
        // program has set for itself.
        sigset_t none;
        sigset_t defaults;
        sigemptyset(&none);
        sigemptyset(&defaults);
        for (int signal : {SIGPIPE, SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGCHLD})
            sigaddset(&defaults, signal);
        ::posix_spawnattr_setsigmask(&attributes, &none);
        ::posix_spawnattr_setsigdefault(&attributes, &defaults);
        ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
        int error = 0;
        {
            const std::lock_guard lock(sessionsLock);
            error = ::posix_spawn(&m_pid, argv[0], &actions, &attributes, argv.data(), envp.data());
            if (error == 0)
                sessions().insert(m_pid);
        }
        ::posix_spawn_file_actions_destroy(&actions);
        ::posix_spawnattr_destroy(&attributes);
        closeChildEnds();
        if (error != 0)
            m_pid = -1;
        // Started as the program ends: stopped at once.
        else if (stopping.load())
            ::kill(-m_pid, SIGTERM);
        return error;
    }

    /// Queues the bytes for the script's standard input, closed once they are written.
    void feed(QByteArray bytes) { m_pending = std::move(bytes); }

    /// Moves the pipes along for at most `waitMs` and notices the shell's end.
    void step(int waitMs)
    {
        std::array<pollfd, 3> fds{};
        nfds_t count = 0;
        for (int fd : {m_output, m_error})
            if (fd >= 0)
                fds[count++] = {fd, POLLIN, 0};
        if (m_input >= 0)
            fds[count++] = {m_input, POLLOUT, 0};
        if (::poll(fds.data(), count, waitMs) > 0) {
            for (nfds_t i = 0; i < count; ++i) {
                if (fds[i].revents == 0)
                    continue;
                if (fds[i].fd == m_input)
                    writeInput();
                else
                    readFrom(fds[i].fd == m_output ? m_output : m_error,
                             fds[i].fd == m_output ? m_outputData : m_errorData);
            }
        }
        if (!m_reaped) {
            int status = 0;
            if (reap(m_pid, &status)) {
                m_reaped = true;
                m_exitCode = WIFSIGNALED(status) ? WTERMSIG(status) : WEXITSTATUS(status);
                // Nobody is left to be sure to read the rest.
                closeFd(m_input);
            }
        }
    }

    [[nodiscard]] bool hasEnded() const { return m_reaped; }
    [[nodiscard]] int exitCode() const { return m_exitCode; }
    [[nodiscard]] bool outputClosed() const { return m_output < 0; }
    [[nodiscard]] bool errorClosed() const { return m_error < 0; }
    [[nodiscard]] const QByteArray& output() const { return m_outputData; }
    [[nodiscard]] const QByteArray& error() const { return m_errorData; }

    /// Stops the script and everything it started: SIGTERM to its session, then SIGKILL to
    /// whatever is left after a short grace, so a script that ignores SIGTERM cannot outlive
    /// its deadline.
    void stop()
    {
        ::kill(-m_pid, SIGTERM);
        QDeadlineTimer grace(terminateGraceMs);
        while (!m_reaped && !grace.hasExpired())
            step(pollMs);
        ::kill(-m_pid, SIGKILL);
        QDeadlineTimer collect(collectAfterKillMs);
        while (!m_reaped && !collect.hasExpired())
            step(pollMs);
    }

private:
    void writeInput()
    {
        while (m_written < m_pending.size()) {
            const ssize_t n = writeQuietly(m_input, m_pending.constData() + m_written,
                                           size_t(m_pending.size() - m_written));
            if (n > 0) {
                m_written += n;
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && errno == EAGAIN)
                return;
            break; // The script closed its input: what it did not take is not wanted.
        }
        closeFd(m_input);
    }

    static void readFrom(int& fd, QByteArray& into)
    {
        char buffer[65536];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0)
            into.append(buffer, n);
        else if (n == 0 || (errno != EINTR && errno != EAGAIN))
            closeFd(fd);
    }

    pid_t m_pid = -1;
    bool m_reaped = false;
    int m_exitCode = 0;
    int m_input = -1;
    int m_output = -1;
    int m_error = -1;
    QByteArray m_pending;
    qsizetype m_written = 0;
    QByteArray m_outputData;
    QByteArray m_errorData;
};

} // namespace

QString toolsFolder()
{
    return runtimeFiles::folder(QStringLiteral("libexec/quillbarrow"), [](const QString& path) {
        return QFileInfo(path + QStringLiteral("/osascript")).isExecutable();
    });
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
            } else if (isShellName(entry.name)) {
                preamble += entry.name + QLatin1Char('=') + shellQuoted(entry.value) + QLatin1Char('\n');
            }
            // A name of other letters cannot be a shell variable: the shell would run it as a command.
        }
        preamble += QStringLiteral("set --");
        for (qsizetype i = 3; i < shellArguments.size(); ++i)
            preamble += QLatin1Char(' ') + shellQuoted(shellArguments[i]);
        // The text in "$1" is now too long to pass to any command, so the JavaScript
        // stand-in takes its arguments through a pipe instead.
        preamble += QStringLiteral("\nosascript() { printf '%s\\0' \"$@\" | command osascript --arguments-on-stdin; }");
        preamble += QStringLiteral("\n__qb_script=") + shellQuoted(script) + QLatin1Char('\n');
        handover = raised(memoryFile(preamble.toUtf8()));
        if (handover < 0)
            throw EngineError::scriptLaunchFailed(QString::fromLocal8Bit(::strerror(errno)));
        // The file is descriptor 3 in the shell, closed once read so the script's commands
        // do not inherit it.
        shellArguments = {QStringLiteral("-c"),
                          QStringLiteral(". /dev/fd/3 || exit 126\nexec 3<&-\neval \"unset __qb_script\n$__qb_script\""),
                          QStringLiteral("quillbarrow")};
    }
    const FileCloser closeHandover(handover);

    const QStringList shell = shellCommand();
    Child child;
    if (const int error = child.launch(shell + shellArguments, environment, handover); error != 0)
        throw EngineError::scriptLaunchFailed(QString::fromLocal8Bit(::strerror(error)));
    child.feed(input.toUtf8());

    QDeadlineTimer deadline(timeLimitMs);
    while (!child.hasEnded() && !deadline.hasExpired() && !stopping.load() && !pipeline::isStopped())
        child.step(int(std::clamp<qint64>(deadline.remainingTime(), 0, pollMs)));
    if (!child.hasEnded()) {
        child.stop();
        pipeline::stopIfAsked();
        throw EngineError::scriptTimedOut();
    }
    // What the script started may still write for a moment after the shell has ended; a
    // pipe still open after that counts as having given nothing.
    QDeadlineTimer collecting(collectMs);
    while (!(child.outputClosed() && child.errorClosed()) && !collecting.hasExpired() && !stopping.load()
           && !pipeline::isStopped())
        child.step(int(std::clamp<qint64>(collecting.remainingTime(), 0, pollMs)));
    pipeline::stopIfAsked();

    ScriptResult result;
    result.exitCode = child.exitCode();
    if (child.outputClosed())
        result.standardOutputData = child.output();
    if (child.errorClosed())
        result.standardError = QString::fromUtf8(child.error());
    return result;
}

void stopAll()
{
    stopping.store(true);
    const std::lock_guard lock(sessionsLock);
    for (const pid_t leader : sessions())
        ::kill(-leader, SIGTERM);
}

void endAll()
{
    stopAll();
    // The runs reap their own scripts as they end; whatever is left after the grace is killed.
    const QDeadlineTimer grace(terminateGraceMs);
    while (!grace.hasExpired()) {
        {
            const std::lock_guard lock(sessionsLock);
            if (sessions().empty())
                return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(pollMs));
    }
    const std::lock_guard lock(sessionsLock);
    for (const pid_t leader : sessions())
        ::kill(-leader, SIGKILL);
}

} // namespace qb::ScriptRunner
