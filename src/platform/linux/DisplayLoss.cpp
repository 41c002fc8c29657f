#include "platform/linux/DisplayLoss.h"

#include <QDebug>
#include <QGuiApplication>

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
    return connection && xcb_connection_has_error(connection) != 0;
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
    static const bool registered = std::atexit(atExit) == 0;
    (void)registered;
    saver() = std::move(save);
}

} // namespace qb::displayLoss
