#include "platform/linux/X11DisplayLoss.h"

#include <QDebug>
#include <QGuiApplication>
#include <QThread>

#include <X11/Xlib.h>
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <utility>

namespace qb::displayLoss {

namespace {

std::function<void()>& saver()
{
    static std::function<void()> save;
    return save;
}

bool displayIsLost()
{
    if (!qGuiApp || QGuiApplication::platformName() != u"xcb")
        return false;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return false;
    if (xcb_connection_has_error(connection) != 0)
        return true;
    // Another connection may have heard of it first: a round trip tells.
    xcb_get_input_focus_reply_t* reply = xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr);
    std::free(reply);
    return !reply || xcb_connection_has_error(connection) != 0;
}

/// Xlib's connections (the key watcher's, the key synthesizer's) end the process from whatever
/// thread hears of the loss first. Only the main thread may save the state: any other thread
/// that hears of it waits there, and the main thread's own connection ends the run.
int onXlibConnectionLost(Display*)
{
    if (qGuiApp && QThread::currentThread() != qGuiApp->thread() && saver())
        for (;;)
            QThread::sleep(60);
    return 0; // Xlib then exits, which saves through atExit
}

void atExit()
{
    if (!saver() || !displayIsLost())
        return;
    // Taken first: whatever saving does cannot bring us back here.
    const std::function<void()> save = std::exchange(saver(), {});
    qInfo().noquote() << QStringLiteral("Quillbarrow: the display went away; saving and quitting");
    save();
    std::fflush(nullptr);
    // Past this point the process would only run the destructors of a program whose display is
    // gone; everything worth keeping is written.
    _exit(0);
}

} // namespace

void saveBeforeExit(std::function<void()> save)
{
    static const bool registered = [] {
        XSetIOErrorHandler(onXlibConnectionLost);
        return std::atexit(atExit) == 0;
    }();
    (void)registered;
    saver() = std::move(save);
}

} // namespace qb::displayLoss
