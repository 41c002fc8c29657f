// A program that quits the way Quillbarrow does, through its one way-out save, and loses its X
// server in the middle of that save, for the test that the save is then finished, not cut short.
//   qb_x11_exit_save_probe SERVER_PID DONE_FILE
// The save kills the X server (SERVER_PID), waits until the connection is seen broken, says so
// on standard error (a message on the main thread, as a failed write says its failure) and only
// then writes "saved whole" to DONE_FILE. Exits 0 when the quit's road ran to its end.
#include "app/ExitSave.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>

#include <xcb/xcb.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sys/types.h>

namespace {

bool connectionBroken(xcb_connection_t* connection)
{
    xcb_get_input_focus_reply_t* reply = xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr);
    std::free(reply);
    return !reply || xcb_connection_has_error(connection) != 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    const pid_t server = pid_t(std::atoi(argv[1]));
    const QString doneFile = QString::fromLocal8Bit(argv[2]);
    QGuiApplication application(argc, argv);
    auto* x11 = application.nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return 3;
    xcb_connection_t* connection = x11->connection();

    qb::exitSave::arm([&] {
        ::kill(server, SIGKILL);
        QElapsedTimer waited;
        waited.start();
        while (!connectionBroken(connection))
            if (waited.hasExpired(10000))
                std::_Exit(4);
        qWarning("exit save probe: the display went during the save");
        QFile done(doneFile);
        if (done.open(QIODevice::WriteOnly))
            done.write("saved whole");
    });
    // As the program's quit does on its way out of the main loop.
    qb::exitSave::run();
    // What follows in the program is Qt's teardown over a display that is gone: not what is
    // tested here.
    std::fflush(nullptr);
    std::_Exit(0);
}
