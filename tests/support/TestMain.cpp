#include "support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdlib>

// Every test program runs headless, in a home and data folder of its own, so no
// test reads or writes the developer's real files.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);

    QTemporaryDir home(QDir::tempPath() + "/qb-test-home-XXXXXX");
    if (!home.isValid())
        return 3;
    const QByteArray homePath = home.path().toUtf8();
    setenv("HOME", homePath.constData(), 1);
    setenv("XDG_DATA_HOME", (homePath + "/.local/share").constData(), 1);
    setenv("XDG_CONFIG_HOME", (homePath + "/.config").constData(), 1);
    setenv("XDG_CACHE_HOME", (homePath + "/.cache").constData(), 1);
    const QByteArray runtime = homePath + "/runtime";
    QDir().mkpath(QString::fromUtf8(runtime));
    QFile::setPermissions(QString::fromUtf8(runtime), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    setenv("XDG_RUNTIME_DIR", runtime.constData(), 1);
    if (!getenv("QB_TEST_KEEP_DISPLAY")) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
    }
    setenv("QT_QUICK_BACKEND", "software", 1);
    if (!getenv("QB_TEST_KEEP_DBUS"))
        setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);

    QApplication app(argc, argv);
    // A warning from our own QML (a binding reading what is not there) fails the test that
    // caused it; a test that provokes one on purpose holds a qbtest::AllowOwnQmlMessages.
    qbtest::failOnOwnQmlMessages();
    return RUN_ALL_TESTS();
}
