/*
 * Checks how the desktop's dark or light setting is read and followed, using a fake portal on a
 * private session bus. A value leaves FakePortal as a reply to ReadOne or Read, or arrives through
 * announce as a change signal, and ends up in scheme() and in the list kept by Announced. Replies
 * come in asynchronously, so the tests spin the event loop until the expected state appears. Where
 * an answer is expected, the portal is served before the appearance is built. Without a usable
 * answer the scheme stays light.
 */
#include "platform/linux/LinuxDesktopAppearance.h"
#include "platform/memory/MemoryDesktopAppearance.h"
#include "support/TestSupport.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QProcess>
#include <gtest/gtest.h>

using namespace qb;

namespace {

// The schemes an appearance announces, in order.
struct Announced {
    // The lambda holds this, so the object must not be moved, and it has to be alive whenever a
    // change is announced.
    explicit Announced(DesktopAppearance& appearance)
    {
        QObject::connect(&appearance, &DesktopAppearance::schemeChanged, [this](ThemeAppearance s) { schemes.push_back(s); });
    }
    std::vector<ThemeAppearance> schemes;
};

const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");

// The portal's Settings interface as a desktop serves it: ReadOne (version 2) and Read.
class FakePortal : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    // Unsigned on purpose: the value travels with its D-Bus type, and 1 is the value that reads as
    // dark.
    uint colorScheme = 1;
    bool hasReadOne = true;

public Q_SLOTS:
    // Once an error reply is sent through QDBusContext, Qt ignores the slot's return value, so the
    // empty variant never reaches the caller.
    QDBusVariant ReadOne(const QString& group, const QString& key)
    {
        if (!hasReadOne) {
            sendErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"), QStringLiteral("No such method"));
            return {};
        }
        return lookUp(group, key);
    }
    // Wraps the result of lookUp in a second variant, unlike ReadOne, so the reader has to unwrap
    // more than one level.
    QDBusVariant Read(const QString& group, const QString& key)
    {
        return QDBusVariant(QVariant::fromValue(lookUp(group, key)));
    }

private:
    QDBusVariant lookUp(const QString& group, const QString& key)
    {
        // No return is needed after the error: the value below is still built but not sent.
        if (group != QStringLiteral("org.freedesktop.appearance") || key != QStringLiteral("color-scheme"))
            sendErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"), QStringLiteral("Requested setting not found"));
        return QDBusVariant(QVariant::fromValue(colorScheme));
    }
};

// A session bus of the test's own, so no desktop's portal is asked.
class PrivateBus : public ::testing::Test {
protected:
    void SetUp() override
    {
        address = daemon.address();
        // A fatal failure in SetUp skips the test body, so no test runs against an empty address.
        ASSERT_FALSE(address.isEmpty());
    }
    void TearDown() override
    {
        // Qt keeps connections by name for the whole process. Left open, the next test would get
        // the old connection, tied to a bus that is gone, instead of one to its own daemon.
        QDBusConnection::disconnectFromBus(QStringLiteral("portal"));
        QDBusConnection::disconnectFromBus(QStringLiteral("client"));
    }

    // Asking again for a name already in use returns the same connection, which lets announce send
    // from the one that owns the portal's service name.
    QDBusConnection bus(const QString& name) { return QDBusConnection::connectToBus(address, name); }

    void servePortal()
    {
        QDBusConnection portalBus = bus(QStringLiteral("portal"));
        ASSERT_TRUE(portalBus.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));
        ASSERT_TRUE(portalBus.registerObject(portalPath, &portal, QDBusConnection::ExportAllSlots));
    }

    void announce(const QString& group, const QString& key, uint value)
    {
        // FakePortal declares no signal, so the message is built by hand. The value goes inside a
        // variant, giving two strings and a variant as arguments.
        QDBusMessage signal = QDBusMessage::createSignal(portalPath, QStringLiteral("org.freedesktop.portal.Settings"),
                                                         QStringLiteral("SettingChanged"));
        signal << group << key << QVariant::fromValue(QDBusVariant(QVariant::fromValue(value)));
        ASSERT_TRUE(bus(QStringLiteral("portal")).send(signal));
    }

    qbtest::PrivateSessionBus daemon;
    QString address;
    FakePortal portal;
};

} // namespace

TEST(DesktopAppearance, PortalValues)
{
    const struct {
        QVariant value;
        ThemeAppearance scheme;
    } cases[] = {
        {QVariant::fromValue(1u), ThemeAppearance::dark},
        {QVariant::fromValue(2u), ThemeAppearance::light},
        {QVariant::fromValue(0u), ThemeAppearance::light},
        {QVariant::fromValue(7u), ThemeAppearance::light},
        {QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusVariant(QVariant::fromValue(1u))))), ThemeAppearance::dark},
        {QVariant(QStringLiteral("1")), ThemeAppearance::light},
        {QVariant(), ThemeAppearance::light},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LinuxDesktopAppearance::schemeOf(c.value), c.scheme) << c.value.typeName();
}

TEST(DesktopAppearance, MemoryFakeAnnouncesRealChangesOnly)
{
    MemoryDesktopAppearance appearance;
    Announced changed(appearance);
    // The fake starts out light, so this call changes nothing and must not be announced.
    appearance.setScheme(ThemeAppearance::light);
    appearance.setScheme(ThemeAppearance::dark);
    EXPECT_EQ(changed.schemes, std::vector{ThemeAppearance::dark});
    EXPECT_EQ(appearance.scheme(), ThemeAppearance::dark);
}

TEST(DesktopAppearance, LightWithoutABus)
{
    // The address names no usable transport, so the connection is never made and the appearance
    // has to work with a dead one.
    LinuxDesktopAppearance appearance(QDBusConnection::connectToBus(QStringLiteral("disabled:"), QStringLiteral("none")));
    EXPECT_EQ(appearance.scheme(), ThemeAppearance::light);
    QDBusConnection::disconnectFromBus(QStringLiteral("none"));
}

TEST_F(PrivateBus, ReadsTheColourSchemeAndFollowsChanges)
{
    servePortal();
    LinuxDesktopAppearance appearance(bus(QStringLiteral("client")));
    Announced changed(appearance);
    // The constructor does not block on the portal. Light is the interim answer until the reply
    // arrives.
    EXPECT_EQ(appearance.scheme(), ThemeAppearance::light) << "nothing is waited for";
    ASSERT_TRUE(qbtest::spinUntil([&] { return appearance.scheme() == ThemeAppearance::dark; }));

    // The first signal has the right group with another key, the second the right key in another
    // group. One connection sends all three, and the bus keeps their order, so both have been
    // delivered by the time the third takes effect.
    announce(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("accent-color"), 2);
    announce(QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("color-scheme"), 2);
    announce(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"), 2);
    ASSERT_TRUE(qbtest::spinUntil([&] { return appearance.scheme() == ThemeAppearance::light; }));
    // Waits a little longer so that a surplus announcement has time to show up in the list.
    qbtest::spinFor(50);
    EXPECT_EQ(changed.schemes, (std::vector{ThemeAppearance::dark, ThemeAppearance::light}))
        << "other settings are not the colour scheme";
}

TEST_F(PrivateBus, OlderPortalAnswersThroughRead)
{
    // ReadOne now answers with an unknown method error, so dark can be reached only by asking
    // again through Read.
    portal.hasReadOne = false;
    servePortal();
    LinuxDesktopAppearance appearance(bus(QStringLiteral("client")));
    EXPECT_TRUE(qbtest::spinUntil([&] { return appearance.scheme() == ThemeAppearance::dark; }));
}

TEST_F(PrivateBus, NoPortalStaysLight)
{
    LinuxDesktopAppearance appearance(bus(QStringLiteral("client")));
    Announced changed(appearance);
    // Nothing is due to happen, so there is no condition to wait for and a fixed time has to do.
    qbtest::spinFor(200);
    EXPECT_EQ(appearance.scheme(), ThemeAppearance::light);
    EXPECT_TRUE(changed.schemes.empty());
}

#include "DesktopAppearanceTest.moc"
