#include "support/TestSupport.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <cstdlib>

// Every test program runs headless, in a home and desktop of its own (`TestEnvironment`), so
// no test reads or writes the developer's real files, nor sees what else the machine has.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);

    const qbtest::TestEnvironment environment;
    if (!environment.isValid())
        return 3;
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
