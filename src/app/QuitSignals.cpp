#include "app/QuitSignals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <iterator>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace qb {

namespace {

int pipeEnds[2] = {-1, -1};

constexpr int quitSignals[] = {SIGTERM, SIGINT, SIGHUP};
/// What each signal did before, put back when the handler goes.
struct sigaction previous[std::size(quitSignals)] = {};

void handle(int signal)
{
    const int saved = errno;
    const auto byte = static_cast<unsigned char>(signal);
    // A full pipe already holds a quit that has not been read.
    [[maybe_unused]] const ssize_t written = ::write(pipeEnds[1], &byte, 1);
    errno = saved;
}

} // namespace

QuitSignals::QuitSignals(QObject* parent) : QObject(parent)
{
    if (::pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0)
        qFatal("QuitSignals: no pipe for the quit signals");
    m_notifier = new QSocketNotifier(pipeEnds[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &QuitSignals::readSignal);

    struct sigaction action = {};
    action.sa_handler = handle;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(quitSignals); ++i) {
        ::sigaction(quitSignals[i], nullptr, &previous[i]);
        // A signal ignored at start stays ignored: started with nohup, the program outlives
        // the terminal it was started from, as asked.
        if (previous[i].sa_handler != SIG_IGN)
            ::sigaction(quitSignals[i], &action, nullptr);
    }
}

QuitSignals::~QuitSignals()
{
    for (std::size_t i = 0; i < std::size(quitSignals); ++i)
        ::sigaction(quitSignals[i], &previous[i], nullptr);
    delete m_notifier;
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    pipeEnds[0] = pipeEnds[1] = -1;
}

void QuitSignals::readSignal()
{
    unsigned char byte = 0;
    while (::read(pipeEnds[0], &byte, 1) == 1)
        Q_EMIT quitRequested(byte);
}

} // namespace qb
