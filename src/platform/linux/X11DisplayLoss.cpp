#include "platform/linux/X11DisplayLoss.h"

#include <QCoreApplication>
#include <QDebug>
#include <QGuiApplication>
#include <QThread>

#include <X11/Xlib.h>
#include <xcb/xcb.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <unistd.h>
#include <utility>

namespace qb::displayLoss {

namespace {

/// idle: not armed (before the run); armed: the run's state is live and a loss saves it;
/// saving: the main thread is writing it, by whichever road came first, and a loss heard
/// meanwhile on another thread waits for it (on the main thread it ends the process at once,
/// from inside the save); done: everything is written.
enum class Phase { idle, armed, saving, done };

std::atomic<Phase> phase{Phase::idle};
std::atomic<std::thread::id> mainThread{};

/// Only the main thread reads or changes it. Never destroyed: a static's destructor would run
/// in the middle of an exit that may still need it.
std::function<void()>& saver()
{
    static auto* save = new std::function<void()>();
    return *save;
}

bool onMainThread()
{
    return std::this_thread::get_id() == mainThread.load();
}

xcb_connection_t* qtConnection()
{
    if (!qGuiApp || QGuiApplication::platformName() != u"xcb")
        return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

bool displayIsLost()
{
    xcb_connection_t* connection = qtConnection();
    if (!connection)
        return false;
    if (xcb_connection_has_error(connection) != 0)
        return true;
    // Another connection may have heard of it first: a round trip tells.
    xcb_get_input_focus_reply_t* reply = xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr);
    std::free(reply);
    return !reply || xcb_connection_has_error(connection) != 0;
}

/// Main thread only. Saves once, whichever way the loss was heard of, and ends the process
/// with the quit's status before anything else (Qt's own exit, static destructors, another
/// thread's exit) can run.
[[noreturn]] void saveAndEnd()
{
    if (beginSave()) {
        qInfo().noquote() << QStringLiteral("Quillbarrow: the display went away; saving and quitting");
        if (saver())
            saver()();
        saved();
    }
    std::fflush(nullptr);
    // Past this point the process would only run the destructors of a program whose display is
    // gone; everything worth keeping is written.
    _exit(0);
}

/// Qt ends the process from inside the main loop when its connection breaks, right after
/// saying so: heard here first, while the program is still whole, the save runs before Qt's
/// exit starts tearing statics down. Any message on the main thread with the connection broken
/// will do; the text is not relied on.
QtMessageHandler previousHandler = nullptr;

void onMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (previousHandler)
        previousHandler(type, context, message);
    if (phase.load() == Phase::armed && onMainThread()) {
        xcb_connection_t* connection = qtConnection();
        if (connection && xcb_connection_has_error(connection) != 0)
            saveAndEnd();
    }
}

/// Xlib's connections (Qt's own on the main thread, the key watcher's and the key synthesizer's
/// on theirs) call this when theirs breaks, and Xlib exits the process once it returns. Only
/// the main thread may save the state: it saves and ends here. Any other thread tells the main
/// thread and waits for it to end the process; it never exits itself, which would race the save.
int onXlibConnectionLost(Display*)
{
    if (phase.load() == Phase::idle)
        return 0;
    if (onMainThread())
        saveAndEnd();
    if (phase.load() == Phase::armed)
        if (QCoreApplication* application = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                application,
                [] {
                    if (displayIsLost())
                        saveAndEnd();
                },
                Qt::QueuedConnection);
    while (phase.load() != Phase::done)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Written: the main thread ends the process, unless it is waiting for this very thread (a
    // watcher stopped while the program quits), which it must not wait for long.
    std::this_thread::sleep_for(std::chrono::seconds(3));
    std::fflush(nullptr);
    _exit(0);
}

/// Something else ended the process while the display is gone: the save still comes first.
void atExit()
{
    if (phase.load() == Phase::idle || !onMainThread() || !displayIsLost())
        return;
    saveAndEnd();
}

} // namespace

void saveBeforeExit(std::function<void()> save)
{
    static const bool registered = [] {
        mainThread.store(std::this_thread::get_id());
        (void)saver();
        XSetIOErrorHandler(onXlibConnectionLost);
        previousHandler = qInstallMessageHandler(onMessage);
        return std::atexit(atExit) == 0;
    }();
    (void)registered;
    saver() = std::move(save);
    phase.store(Phase::armed);
}

bool beginSave()
{
    Phase expected = Phase::armed;
    return phase.compare_exchange_strong(expected, Phase::saving);
}

void saved()
{
    phase.store(Phase::done);
}

} // namespace qb::displayLoss
