/*
 * Drives UpdateChecker from a served feed to what the user is shown. Most tests put a reply on a
 * loopback HTTPS server, run a check until the event loop has handled it, and then read the status
 * text, the saved settings and what the scripted prompts recorded. The fixture holds the server,
 * state, notices and prompts, but a test has to build the checker with makeChecker before it calls
 * checkNow. The UpdateFeed tests need no server and call the feed reader and the notes builder
 * directly.
 */
#include "store/AppState.h"
#include "support/RecordingNotices.h"
#include "support/TestSupport.h"
#include "update/UpdateChecker.h"
#include "update/UpdateFixtures.h"
#include "update/UpdateInstaller.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace qb;
using namespace qbtest;

namespace {

// Serves both as a feed's version and in the expected texts, so the tests hold for whichever
// version is being built.
const QString running = QStringLiteral(QB_PROJECT_VERSION);

// Answers offers as told and records everything shown.
class ScriptedPrompts : public UpdatePrompts {
public:
    // Given to each offer until a test sets another. The test of canInstall leaves it at later, as
    // it looks only at what was offered.
    Answer answer = Answer::later;
    // What failureAlert returns; true asks for the download link to be opened after a failed
    // installation.
    bool downloadAfterFailure = false;
    std::vector<Offer> offers;
    // Message first, informative text second, as in failures.
    std::vector<std::pair<QString, QString>> alerts;
    std::vector<std::pair<QString, QString>> failures;
    // Links are recorded and go no further, so a test can accept a download without starting
    // another program.
    std::vector<QUrl> opened;

    Answer offer(const Offer& offer) override
    {
        offers.push_back(offer);
        return answer;
    }
    // Grows in step with alerts, but the tests clear alerts and not this list, so they match only
    // its last entry to an alert.
    std::vector<AlertKind> alertKinds;
    void alert(const QString& message, const QString& informative, AlertKind kind) override
    {
        alerts.emplace_back(message, informative);
        alertKinds.push_back(kind);
    }
    bool failureAlert(const QString& message, const QString& informative) override
    {
        failures.emplace_back(message, informative);
        return downloadAfterFailure;
    }
    void openLink(const QUrl& link) override { opened.push_back(link); }
};

// extra is pasted in unescaped right after the version, so it must be empty or begin with a comma:
// version 9.0 with extra ,"url":null gives {"version":"9.0","url":null}. One arg call fills both
// places, so a percent sign and digit inside extra are not taken for a placeholder.
QByteArray feedJson(const QString& version, const QString& extra = {})
{
    return QStringLiteral("{\"version\":\"%1\"%2}").arg(version, extra).toUtf8();
}

// Members are destroyed in reverse order, so checker stays last: it goes while the state, server,
// notices and prompts it was given still exist.
class CheckFixture : public ::testing::Test {
public:
    void SetUp() override
    {
        // A failed ASSERT here leaves SetUp at once, and gtest then skips the test body, so no
        // test runs without a folder or a listening server.
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(server.listening());
        // Each test gets a fixture and a data folder of its own, so no last check time carries
        // over from another test.
        state.emplace(AppState::Environment{.dataFolder = folder.path()});
    }

    // Calling this again destroys the earlier checker, and references to it, before the new one is
    // built. The checker needs clientTls because the server signs its own certificate, which the
    // default settings would reject.
    UpdateChecker& makeChecker(int launchDelayMs = UpdateChecker::launchDelayMs, UpdateInstaller* installer = nullptr)
    {
        checker.emplace(UpdateChecker::Services{*state, notices, prompts, installer, server.url(QStringLiteral("/appcast.json")),
                                                server.clientTls(), launchDelayMs});
        return *checker;
    }

    // The server looks the reply up when a request arrives, so a new body takes effect with the
    // next check.
    void serveFeed(const QByteArray& body, int status = 200)
    {
        server.replies[QStringLiteral("/appcast.json")] = {Reply::Kind::whole, status, body, 0};
    }

    // Runs a check and waits for its reply to be handled.
    void checkNow(bool userInitiated)
    {
        // check must return with the request still under way. The flag drops in the event loop
        // that spinUntil runs, and the tests read the prompts and the status straight afterwards.
        checker->check(userInitiated);
        EXPECT_TRUE(checker->isChecking());
        EXPECT_TRUE(spinUntil([&] { return !checker->isChecking(); }, 20000));
    }

    // nullopt means that no check was ever made. The settings are written back whole, so they are
    // read first to keep the other values.
    void setLastCheck(std::optional<QDateTime> when, bool automatic = true)
    {
        Settings settings = state->settings();
        settings.lastUpdateCheck = when;
        settings.checkForUpdatesAutomatically = automatic;
        state->setSettings(settings);
    }

    QTemporaryDir folder;
    LoopbackHttps server;
    std::optional<AppState> state;
    std::shared_ptr<RecordingNotices> notices = std::make_shared<RecordingNotices>();
    std::shared_ptr<ScriptedPrompts> prompts = std::make_shared<ScriptedPrompts>();
    std::optional<UpdateChecker> checker;
};

TEST_F(CheckFixture, TheLaunchCheckRunsOnlyWhenTheLastOneIsADayOld)
{
    serveFeed(feedJson(running));
    setLastCheck(std::nullopt);
    // The check waits for the launch delay: a timer never fires early, so the request cannot
    // come sooner.
    QElapsedTimer sinceLaunch;
    // Started before the checker exists, so the measured time cannot come out shorter than the
    // delay.
    sinceLaunch.start();
    makeChecker(300).startAutomaticChecks();
    // The server takes in requests in this thread's event loop, which has not run since the call.
    EXPECT_TRUE(server.requests.empty());
    ASSERT_TRUE(spinUntil([&] { return !server.requests.empty(); }, 10000));
    EXPECT_GE(sinceLaunch.elapsed(), 300);
    // The server notes the request before it writes the answer, so seeing the request does not yet
    // mean that the checker has finished.
    ASSERT_TRUE(spinUntil([&] { return server.requests.size() == 1 && !checker->isChecking(); }, 10000));
    EXPECT_EQ(checker->statusText(), QStringLiteral("Quillbarrow %1 is up to date.").arg(running));
    // Finding nothing new at launch changes the status text but must not interrupt the user.
    EXPECT_TRUE(prompts->alerts.empty());
    ASSERT_TRUE(state->settings().lastUpdateCheck);
    EXPECT_LE(state->settings().lastUpdateCheck->secsTo(QDateTime::currentDateTimeUtc()), 5);

    // A check 23 hours old, automatic checks off, or a last check in the future: nothing is fetched.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (const auto& [when, automatic] : {std::pair{now.addSecs(-23 * 3600), true}, std::pair{now.addSecs(-48 * 3600), false},
                                          std::pair{now.addSecs(3600), true}}) {
        setLastCheck(when, automatic);
        checker->checkIfDue();
        EXPECT_FALSE(checker->isChecking());
    }
    setLastCheck(now.addSecs(-25 * 3600));
    checker->checkIfDue();
    EXPECT_TRUE(checker->isChecking());
    EXPECT_TRUE(spinUntil([&] { return !checker->isChecking(); }, 10000));
    // One request from the launch and one from the check 25 hours old. The count also shows that
    // the three cases above sent nothing late.
    EXPECT_EQ(server.requests.size(), 2u);
}

TEST_F(CheckFixture, EveryReplyIsToldAndRecordedAndOnlyRequestedChecksAlert)
{
    makeChecker();
    struct Case {
        const char* name;
        QByteArray body;
        int status;
        QString statusText;
        // Expected only when the user asked; the scheduled run of the same case must stay silent.
        std::pair<QString, QString> alert;
    };
    const QString failed = QStringLiteral("Update Check Failed");
    const QString notJson = QStringLiteral("The feed did not contain the expected JSON.");
    const QString unreadable = QStringLiteral("Could not read the update feed.");
    // The 404 page is told in the same words as a 200 reply with an unusable body, and one release
    // without notes spoils the whole feed. The last case adds .0.0 to the running version, which
    // compares as the same.
    const std::vector<Case> cases{
        {"an error page", "<html><body>Not here</body></html>", 404, unreadable, {failed, notJson}},
        {"no version", "{\"url\":\"https://127.0.0.1/x.zip\"}", 200, unreadable, {failed, notJson}},
        {"a release without notes", feedJson("9.0", ",\"releases\":[{\"version\":\"9.0\"}]"), 200, unreadable, {failed, notJson}},
        {"the same version written longer", feedJson(running + QStringLiteral(".0.0")), 200,
         QStringLiteral("Quillbarrow %1 is up to date.").arg(running),
         {QStringLiteral("You're Up to Date"), QStringLiteral("Quillbarrow %1 is the latest version.").arg(running)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool userInitiated : {false, true}) {
            // With the old time gone, the time found after the check can only come from this
            // check. An unusable reply has to record it too.
            setLastCheck(std::nullopt);
            prompts->alerts.clear();
            serveFeed(c.body, c.status);
            checkNow(userInitiated);
            EXPECT_EQ(checker->statusText(), c.statusText);
            EXPECT_TRUE(state->settings().lastUpdateCheck.has_value());
            const std::vector<std::pair<QString, QString>> expected =
                userInitiated ? std::vector{c.alert} : std::vector<std::pair<QString, QString>>{};
            EXPECT_EQ(prompts->alerts, expected);
            if (userInitiated && !prompts->alertKinds.empty()) {
                EXPECT_EQ(prompts->alertKinds.back(), c.alert.first == failed ? UpdatePrompts::AlertKind::failure
                                                                               : UpdatePrompts::AlertKind::information);
            }
        }
    }
    EXPECT_TRUE(prompts->offers.empty());

    // Nothing answers: the transport's own words.
    checker.reset();
    // Relies on nothing listening on port 1, so the connection fails before there is a feed to
    // read.
    checker.emplace(UpdateChecker::Services{*state, notices, prompts, nullptr, QUrl(QStringLiteral("https://127.0.0.1:1/appcast.json")),
                                            server.clientTls()});
    setLastCheck(std::nullopt);
    prompts->alerts.clear();
    checkNow(true);
    EXPECT_TRUE(checker->statusText().startsWith(QStringLiteral("Check failed: ")));
    ASSERT_EQ(prompts->alerts.size(), 1u);
    EXPECT_EQ(prompts->alerts[0].first, failed);
    EXPECT_EQ(prompts->alertKinds.back(), UpdatePrompts::AlertKind::failure);
    // The words depend on the network layer, so the test names none of them and only demands that
    // the alert and the status text agree.
    EXPECT_EQ(QStringLiteral("Check failed: ") + prompts->alerts[0].second, checker->statusText());
    EXPECT_TRUE(state->settings().lastUpdateCheck.has_value());
}

TEST_F(CheckFixture, ANewerVersionIsOfferedAndOnlyAnHttpsDownloadIsOpened)
{
    makeChecker();
    const QString digest = QString(64, u'c');
    // Unlike being up to date, a newer version is put to the user in scheduled and requested
    // checks alike.
    for (const bool scheduled : {true, false}) {
        prompts->offers.clear();
        serveFeed(feedJson(QStringLiteral("999.0"), QStringLiteral(",\"url\":\"https://127.0.0.1/q.zip\",\"sha256\":\"%1\","
                                                                   "\"notes\":\"Better.\"")
                                                        .arg(digest)));
        prompts->answer = UpdatePrompts::Answer::download;
        checkNow(!scheduled);
        EXPECT_EQ(checker->statusText(), QStringLiteral("Version 999.0 is available."));
        ASSERT_EQ(prompts->offers.size(), 1u);
        EXPECT_EQ(prompts->offers[0].version, QStringLiteral("999.0"));
        EXPECT_EQ(prompts->offers[0].current, running);
        EXPECT_EQ(prompts->offers[0].notes, QStringLiteral("Better."));
        // The link is https and the digest has its 64 digits, but makeChecker was given no
        // installer.
        EXPECT_FALSE(prompts->offers[0].canInstall);
        EXPECT_TRUE(prompts->alerts.empty());
    }
    // opened is not cleared between the rounds, so it holds one link from each.
    EXPECT_EQ(prompts->opened, (std::vector{QUrl(QStringLiteral("https://127.0.0.1/q.zip")),
                                            QUrl(QStringLiteral("https://127.0.0.1/q.zip"))}));

    // A link that could run something here, or none at all, is never handed on.
    prompts->opened.clear();
    // The answer is still download from the loop above, so each round asks for its link to be
    // opened and the checker has to refuse.
    for (const QString& url : {QStringLiteral(",\"url\":\"file:///usr/bin/xterm\""), QStringLiteral(",\"url\":\"http://127.0.0.1/q.zip\""),
                               QStringLiteral(",\"url\":\"javascript:alert(1)\""), QString()}) {
        serveFeed(feedJson(QStringLiteral("999.0"), url));
        checkNow(true);
    }
    EXPECT_TRUE(prompts->opened.empty());
    // offers was last cleared before the second scheduled or requested round: one from there and
    // four from here make 5. A refused link therefore does not hold back the offer itself.
    EXPECT_EQ(prompts->offers.size(), 5u);
}

TEST_F(CheckFixture, InstallingIsOfferedOnlyForAnHttpsLinkOnTheFeedsHostWithAWholeDigest)
{
    QTemporaryDir base;
    const SigningKey key;
    const QString root = base.filePath(QStringLiteral("quillbarrow"));
    ASSERT_TRUE(writeTree(root, running, {{QStringLiteral("bin/quillbarrow"), "#!/bin/sh\n", 0755}}, key));
    UpdateInstaller installer({.root = root, .publicKey = key.publicKey(), .feed = server.url(QStringLiteral("/appcast.json"))});
    makeChecker(UpdateChecker::launchDelayMs, &installer);

    const QString digest = QString(64, u'e');
    const QString here = server.url(QStringLiteral("/q.zip")).toString();
    struct Offer {
        const char* name;
        QString extra;
        bool canInstall;
    };
    const std::vector<Offer> offers{
        {"the feed's host over https", QStringLiteral(",\"url\":\"%1\",\"sha256\":\" %2\\n\"").arg(here, digest.toUpper()), true},
        {"plain http", QStringLiteral(",\"url\":\"%1\",\"sha256\":\"%2\"").arg(QString(here).replace("https:", "http:"), digest), false},
        {"another host", QStringLiteral(",\"url\":\"https://localhost/q.zip\",\"sha256\":\"%1\"").arg(digest), false},
        {"63 digits", QStringLiteral(",\"url\":\"%1\",\"sha256\":\"%2\"").arg(here, digest.left(63)), false},
        {"no digest", QStringLiteral(",\"url\":\"%1\"").arg(here), false},
    };
    for (const Offer& offer : offers) {
        SCOPED_TRACE(offer.name);
        prompts->offers.clear();
        serveFeed(feedJson(QStringLiteral("999.0"), offer.extra));
        checkNow(true);
        // Even when it cannot be installed here, the version must still be offered.
        ASSERT_EQ(prompts->offers.size(), 1u);
        EXPECT_EQ(prompts->offers[0].canInstall, offer.canInstall);
    }
}

TEST_F(CheckFixture, AFailedInstallationIsToldAndCanStillBeDownloaded)
{
    QTemporaryDir base;
    const SigningKey key;
    const QString root = base.filePath(QStringLiteral("quillbarrow"));
    ASSERT_TRUE(writeTree(root, running, {{QStringLiteral("bin/quillbarrow"), "#!/bin/sh\n", 0755}}, key));
    // The installer fetches the archive itself, so it needs its own copy of the TLS settings that
    // accept the server's certificate.
    UpdateInstaller installer({.root = root,
                               .publicKey = key.publicKey(),
                               .feed = server.url(QStringLiteral("/appcast.json")),
                               .tls = server.clientTls()});
    makeChecker(UpdateChecker::launchDelayMs, &installer);
    server.replies[QStringLiteral("/q.zip")] = {Reply::Kind::whole, 200, "not the release", 0};
    const QString link = server.url(QStringLiteral("/q.zip")).toString();
    // The digest has the right form, so the installation starts, but it is not that of the body
    // served. The failure thus comes after the download, at the comparison.
    serveFeed(feedJson(QStringLiteral("999.0"), QStringLiteral(",\"url\":\"%1\",\"sha256\":\"%2\"").arg(link, QString(64, u'0'))));
    prompts->answer = UpdatePrompts::Answer::install;
    prompts->downloadAfterFailure = true;

    checkNow(true);
    // checkNow returns once the feed has been handled; the download goes on after that and needs a
    // wait of its own.
    ASSERT_TRUE(spinUntil([&] { return !prompts->failures.empty(); }, 20000));
    EXPECT_EQ(prompts->failures[0],
              std::pair(QStringLiteral("Quillbarrow 999.0 was not installed"),
                        QStringLiteral("The download did not match the checksum in the feed.\n\nThe copy you are running "
                                       "has not been changed.")));
    // The status text gives the reason alone, while the alert adds that the running copy is
    // unchanged.
    EXPECT_EQ(checker->statusText(), QStringLiteral("Update failed: The download did not match the checksum in the feed."));
    ASSERT_FALSE(notices->shown.empty());
    EXPECT_EQ(notices->shown.front(), (RecordingNotices::Shown{QStringLiteral("Downloading Quillbarrow 999.0…"),
                                                               Notices::Tone::plain, 120}));
    // No later notice may follow, since the installation stops at the checksum.
    EXPECT_EQ(notices->shown.back().text, QStringLiteral("Checking the download…"));
    // failureAlert returned true, so the feed's link is opened after all.
    EXPECT_EQ(prompts->opened, std::vector{QUrl(link)});
    EXPECT_FALSE(installer.isInstalling());
}

TEST(UpdateFeed, ReadsOnlyWellTypedFeeds)
{
    // The unknown member is passed over and does not make the feed unreadable.
    const std::optional<UpdateChecker::Feed> full = UpdateChecker::Feed::read(
        R"({"version":"2.0","url":"https://h/q.zip","notes":"n","sha256":"ab","releases":[{"version":"2.0","notes":"x"}],"other":1})");
    ASSERT_TRUE(full);
    EXPECT_EQ(full->url, QStringLiteral("https://h/q.zip"));
    EXPECT_EQ(full->releases->size(), 1u);
    // null counts the same as a member left out.
    EXPECT_EQ(UpdateChecker::Feed::read(R"({"version":"2.0","url":null,"releases":null})"),
              (UpdateChecker::Feed{QStringLiteral("2.0"), {}, {}, {}, {}}));
    // One wrong type is enough to reject the feed, even in an optional member or within a single
    // release.
    for (const char* bad : {"", "<html>", "[]", "{}", R"({"version":2})", R"({"version":"2","url":7})",
                            R"({"version":"2","releases":{}})", R"({"version":"2","releases":[{"notes":"x"}]})"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(UpdateChecker::Feed::read(bad));
    }
}

TEST(UpdateFeed, NotesOfTheReleasesSinceTheRunningOneNewestFirst)
{
    // The feed offers 1.3, and its releases are added out of order, with a 1.4 that is newer than
    // the offer and must not show up.
    UpdateChecker::Feed feed{QStringLiteral("1.3"), {}, QStringLiteral("Feed notes"), {}, std::vector<ReleaseNotes::Release>{}};
    for (const char* version : {"1.1", "1.3", "1.0", "1.4", "1.2"})
        feed.releases->push_back({QString::fromLatin1(version), QStringLiteral("Notes of ") + QString::fromLatin1(version)});
    // Newer than 1.0 and no newer than 1.3 leaves 1.3, 1.2 and 1.1, each under a heading.
    EXPECT_EQ(UpdateChecker::notes(feed, QStringLiteral("1.0")),
              QStringLiteral("## 1.3\n\nNotes of 1.3\n\n## 1.2\n\nNotes of 1.2\n\n## 1.1\n\nNotes of 1.1"));
    // A single release left needs no heading.
    EXPECT_EQ(UpdateChecker::notes(feed, QStringLiteral("1.2")), QStringLiteral("Notes of 1.3"));
    // The last one added is 1.2. It keeps its heading below even with no notes.
    feed.releases->back().notes.clear();
    EXPECT_EQ(UpdateChecker::notes(feed, QStringLiteral("1.1")), QStringLiteral("## 1.3\n\nNotes of 1.3\n\n## 1.2\n\n"));
    // No listed release is newer than 1.3 and within the offer, so the feed's own notes take over.
    EXPECT_EQ(UpdateChecker::notes(feed, QStringLiteral("1.3")), QStringLiteral("Feed notes"));
    feed.notes = QString();
    // Empty feed notes count as none, so the caller gets nullopt and not an empty text.
    EXPECT_EQ(UpdateChecker::notes(feed, QStringLiteral("1.3")), std::nullopt);
}

} // namespace
