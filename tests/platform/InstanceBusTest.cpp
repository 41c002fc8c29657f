/*
 * Tests how one running instance claims the program's name on D-Bus and how a later launch hands
 * its files to that owner. Each test has a private bus, on which the connections "first" and
 * "second" play two processes. Handing over blocks its caller, so it runs on a QThread while the
 * test's thread spins its event loop and lets the owner receive the call.
 */
#include "platform/linux/DBusInstanceBus.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QThread>

using namespace qb;
using namespace std::chrono_literals;

namespace {

// Holds the program's name and takes every call without ever answering it.
class SilentOwner : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "app.quillbarrow")
public Q_SLOTS:
    void showMenuBarIcon(const QStringList&)
    {
        // Without this Qt would send an empty reply as soon as the slot returns, and the caller
        // would count as answered.
        setDelayedReply(true);
        held.append(message());
    }

public:
    QList<QDBusMessage> held;
};

class InstanceBusTest : public ::testing::Test {
protected:
    // A fatal failure here makes GoogleTest skip the test's body, so nothing runs without a
    // daemon.
    void SetUp() override { ASSERT_FALSE(daemon.address().isEmpty()); }
    void TearDown() override
    {
        // Qt keeps connections by name for the whole process. Left open, they would be given to
        // the next test, still tied to this test's daemon.
        for (const char* name : {"first", "second"})
            QDBusConnection::disconnectFromBus(QString::fromLatin1(name));
    }
    QDBusConnection bus(const char* name) { return QDBusConnection::connectToBus(daemon.address(), QString::fromLatin1(name)); }

    qbtest::PrivateSessionBus daemon;
};

} // namespace

TEST_F(InstanceBusTest, TheFirstClaimsAndALaterLaunchHandsItsFilesOver)
{
    DBusInstanceBus first(bus("first"), 5s);
    ASSERT_EQ(first.claim(), InstanceBus::Claim::claimed);
    std::vector<QStringList> requests;
    QObject::connect(&first, &InstanceBus::showMenuBarIconRequested, [&](const QStringList& paths) { requests.push_back(paths); });

    DBusInstanceBus second(bus("second"), 5s);
    ASSERT_EQ(second.claim(), InstanceBus::Claim::taken);
    // The call blocks this thread, so the owner answers from a loop of its own.
    std::optional<QString> failure;
    QThread caller;
    // The new thread emits started itself and the connection has no context object, so the lambda
    // and its blocking call run on that thread.
    QObject::connect(&caller, &QThread::started, [&] {
        failure = second.handOver({"/tmp/a.json", "/tmp/b.json"});
        caller.quit();
    });
    caller.start();
    ASSERT_TRUE(qbtest::spinUntil([&] { return caller.isFinished(); }, 10000));
    EXPECT_EQ(failure, std::nullopt);
    // Both paths arrive in one request, not in one request each.
    EXPECT_EQ(requests, (std::vector<QStringList>{{"/tmp/a.json", "/tmp/b.json"}}));
}

TEST_F(InstanceBusTest, AnOwnerThatNeverAnswersIsGivenUpOnAtTheDeadline)
{
    QDBusConnection ownerBus = bus("first");
    SilentOwner owner;
    // The object is exported before the name is taken, so whoever finds the name also finds the
    // object.
    ASSERT_TRUE(ownerBus.registerObject(DBusInstanceBus::objectPath(), &owner, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(ownerBus.registerService(DBusInstanceBus::serviceName()));

    // The deadline is 300 ms and the wait below allows 10 s. D-Bus's usual 25 s timeout would
    // overrun that wait, so the test passes only if the given deadline is used.
    DBusInstanceBus second(bus("second"), 300ms);
    ASSERT_EQ(second.claim(), InstanceBus::Claim::taken);
    std::optional<QString> failure;
    QThread caller;
    QObject::connect(&caller, &QThread::started, [&] {
        failure = second.handOver({});
        caller.quit();
    });
    caller.start();
    ASSERT_TRUE(qbtest::spinUntil([&] { return caller.isFinished(); }, 10000));
    ASSERT_TRUE(failure.has_value());
    EXPECT_FALSE(failure->isEmpty());
    // The call did reach the owner, and was not sent a second time.
    EXPECT_EQ(owner.held.size(), 1);
}

TEST_F(InstanceBusTest, WithoutABusThereIsNothingToClaim)
{
    DBusInstanceBus alone(QDBusConnection::connectToBus(QStringLiteral("disabled:"), QStringLiteral("second")), 5s);
    EXPECT_EQ(alone.claim(), InstanceBus::Claim::noBus);
}

#include "InstanceBusTest.moc"
