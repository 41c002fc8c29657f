/*
 * Runs the update installer from download to relaunch, with real archives, real files and a real
 * HTTPS server. A test describes a release as a list of files, turns it into signed archive
 * entries and then a zip, puts that on the loopback server and waits for the installer to report a
 * failure or ask the program to quit. What counts afterwards is the disk: the running tree is
 * either replaced as a whole or identical to a snapshot taken before, with no scratch folder
 * beside it. The fixture's key signs both the installed and the offered release, so a test of a
 * bad signature must break it on purpose. The last test needs no server and checks the rules for
 * links, digests and versions directly.
 */
#include "support/TestSupport.h"
#include "update/BundleVerifier.h"
#include "update/UpdateChecker.h"
#include "update/UpdateFixtures.h"
#include "update/UpdateInstaller.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace qb;
using namespace qbtest;

namespace {

// The folder that holds a release inside its archive. Paths in the manifest leave it out, which is
// why some expected messages say "Quillbarrow/share/extra.txt" (an archive entry) and others
// "share/readme.txt" (a manifest entry).
const QString top = QStringLiteral("Quillbarrow/");

// A running release 1.0.0 in a folder of its own, and a signed 2.0.0 served over loopback HTTPS.
class InstallFixture : public ::testing::Test {
public:
    // A fatal failure in here makes gtest skip the test's body, so the tests can rely on a
    // listening server and a signed tree at `root`.
    void SetUp() override
    {
        ASSERT_TRUE(base.isValid());
        ASSERT_TRUE(server.listening());
        root = base.filePath(QStringLiteral("quillbarrow-1.0.0"));
        ASSERT_TRUE(writeTree(root, QStringLiteral("1.0.0"), oldFiles(), key));
        // Set before a test calls newFiles(), which writes this path into the new program's
        // script. The marker lies next to the running tree, so besideRoot() would list it once the
        // new program has run.
        marker = base.filePath(QStringLiteral("relaunched"));
    }

    // Both releases have the same two paths but other contents, so reading share/readme.txt tells
    // which one is in place.
    std::vector<ReleaseFile> oldFiles() const
    {
        return {{QStringLiteral("bin/quillbarrow"), "#!/bin/sh\necho old\n", 0755},
                {QStringLiteral("share/readme.txt"), "version one\n", 0644}};
    }
    // The new program, when started, leaves a marker naming where it ran from.
    std::vector<ReleaseFile> newFiles() const
    {
        // The script writes to a ".part" file and renames it, so a test that sees the marker
        // appear never reads a half-written one. `$0` is the path the script was started by. The
        // marker's path stands in single quotes, so it must not contain one.
        return {{QStringLiteral("bin/quillbarrow"),
                 "#!/bin/sh\necho \"$0\" > '" + marker.toUtf8() + ".part' && mv '" + marker.toUtf8() + ".part' '" +
                     marker.toUtf8() + "'\n",
                 0755},
                {QStringLiteral("share/readme.txt"), "version two\n", 0644}};
    }

    // The archive entries of a release, its manifest signed with the test's key.
    std::vector<Entry> releaseEntries(const QString& version, const std::vector<ReleaseFile>& files) const
    {
        // The signature covers these exact bytes, so the same array is both signed and packed;
        // writing the manifest a second time for either use would risk a difference.
        const QByteArray manifest = manifestOf(version, files).write();
        std::vector<Entry> entries{{top + QStringLiteral("manifest.json"), manifest},
                                   {top + QStringLiteral("manifest.sig"), key.sign(manifest)}};
        // Files follow the manifest (index 0) and its signature (index 1) in the order given. The
        // refusal cases depend on this: they change entries by index and take the last one to be
        // share/readme.txt.
        for (const ReleaseFile& file : files)
            entries.push_back({top + file.path, file.content, file.mode});
        return entries;
    }

    // Settings under which an install succeeds; a test changes the one it is about. The feed and
    // the archive come from the same server, which meets the rule that a download must live on the
    // feed's host. `quit` captures the fixture, so the options must not outlive it.
    UpdateInstaller::Options options()
    {
        return {.root = root,
                .publicKey = key.publicKey(),
                .currentVersion = QStringLiteral("1.0.0"),
                .feed = server.url(QStringLiteral("/appcast.json")),
                .tls = server.clientTls(),
                .idleLimitMs = 60'000,
                .processId = 0,
                .shell = QStringLiteral("/bin/sh"),
                .quit = [this] { quitCalled = true; }};
    }

    // Serves `archive` and installs `version` from it; answers the failure, or nothing once the
    // installer has asked the program to quit.
    std::optional<UpdateError> install(const QByteArray& archive, const QString& version = QStringLiteral("2.0.0"),
                                       std::optional<QString> digest = std::nullopt,
                                       std::optional<UpdateInstaller::Options> with = std::nullopt)
    {
        // The digest defaults to the archive's true one. A faulty archive therefore passes the
        // checksum and is refused by the later check that its case is about.
        server.replies[QStringLiteral("/release.zip")] = {Reply::Kind::whole, 200, archive, 0};
        return installFrom(server.url(QStringLiteral("/release.zip")).toString(),
                           digest.value_or(sha256Hex(archive)), version, with);
    }

    // For a link and digest that don't come from install(), such as those read from a feed.
    // `quitCalled` is not reset here: after one successful install, a second call in the same test
    // would stop waiting at once.
    std::optional<UpdateError> installFrom(const QString& link, const QString& digest, const QString& version,
                                           std::optional<UpdateInstaller::Options> with = std::nullopt)
    {
        // Lives until the outcome is in, since the callbacks below write to this function's
        // locals.
        UpdateInstaller installer(with.value_or(options()));
        std::optional<UpdateError> failure;
        installer.install(version, link, digest, [this](const QString& message) { progress.push_back(message); },
                          [&](const UpdateError& error) { failure = error; });
        // The outcome must arrive later, through the event loop, and not within install(). This
        // holds even for a refusal that needs no download, such as a folder that isn't a release
        // tree.
        EXPECT_TRUE(installer.isInstalling());
        EXPECT_TRUE(spinUntil([&] { return failure || quitCalled; }, 60000));
        EXPECT_FALSE(installer.isInstalling());
        return failure;
    }

    // Only the running tree is left beside it: no scratch folder.
    QStringList besideRoot() const
    {
        // Hidden entries are listed too, so a leftover folder whose name starts with a dot would
        // be noticed.
        return QDir(base.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    // Declared first and so destroyed last: the server is gone before the folder and all in it are
    // removed.
    QTemporaryDir base;
    LoopbackHttps server;
    SigningKey key;
    QString root;
    QString marker;
    bool quitCalled = false;
    // Progress messages of all installs in one test, in order of arrival.
    std::vector<QString> progress;
};

TEST_F(InstallFixture, InstallsASignedReleaseInPlaceAndStartsItOnceThisProcessIsGone)
{
    // The relauncher waits for this stand-in of the running program to end.
    QProcess running;
    running.start(QStringLiteral("sleep"), {QStringLiteral("60")});
    // The process id is only known once the process has started.
    ASSERT_TRUE(running.waitForStarted());
    UpdateInstaller::Options with = options();
    with.processId = running.processId();

    EXPECT_EQ(install(zipArchive(releaseEntries(QStringLiteral("2.0.0"), newFiles())), QStringLiteral("2.0.0"),
                      std::nullopt, with),
              std::nullopt);
    EXPECT_TRUE(quitCalled);
    EXPECT_EQ(BundleVerifier::version(root), QStringLiteral("2.0.0"));
    EXPECT_EQ(readFile(root + QStringLiteral("/share/readme.txt")), "version two\n");
    EXPECT_TRUE(UpdateInstaller::isReleaseTree(root));
    // Checked before the relaunch, while the marker doesn't exist yet; later it would be a second
    // entry here.
    EXPECT_EQ(besideRoot(), QStringList{QStringLiteral("quillbarrow-1.0.0")});
    EXPECT_EQ(progress.front(), QStringLiteral("Downloading Quillbarrow 2.0.0…"));
    EXPECT_EQ(progress.back(), QStringLiteral("Installing…"));
    EXPECT_FALSE(QFile::exists(marker));

    running.kill();
    // Waiting also reaps the child. A killed process that nobody has waited for keeps its id as a
    // zombie and could still look alive to the relauncher.
    running.waitForFinished();
    ASSERT_TRUE(spinUntil([&] { return QFile::exists(marker); }, 10000));
    // The new program ran from the old one's place, not from a scratch folder. Trimming removes
    // the newline that `echo` adds.
    EXPECT_EQ(readFile(marker).trimmed(), (root + QStringLiteral("/bin/quillbarrow")).toUtf8());
}

// One faulty archive and the exact message it must lead to. The entries are made by a function of
// the fixture, because they need its key for signing; `name` labels the case in a failure report.
struct Refusal {
    const char* name;
    std::function<std::vector<Entry>(InstallFixture&)> entries;
    const char* message;
};

// What the packaging script does with an installed tree, and the installer takes it: this build
// installed into a staging folder, packed and signed by the release tool.
TEST_F(InstallFixture, InstallsTheReleaseThatPackingAnInstalledTreeMakes)
{
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    const QString stage = work.filePath(QStringLiteral("stage/Quillbarrow"));
    QProcess installing;
    installing.start(QStringLiteral(QB_CMAKE_COMMAND), {QStringLiteral("--install"), QStringLiteral(QB_BUILD_DIR),
                                                        QStringLiteral("--prefix"), stage, QStringLiteral("--strip")});
    ASSERT_TRUE(installing.waitForFinished(120'000));
    // Checked apart from the wait, which also succeeds for a command that ended with an error.
    ASSERT_EQ(installing.exitCode(), 0) << installing.readAllStandardError().toStdString();

    const QString keyPath = work.filePath(QStringLiteral("maker.pem"));
    // The release tool signs with the fixture's private key, so the public key in options()
    // accepts its archive.
    ASSERT_TRUE(writeFile(keyPath, key.privatePem()));
    const QString archivePath = work.filePath(QStringLiteral("Quillbarrow-2.0.0.zip"));
    QProcess packing;
    packing.start(QStringLiteral(QB_RELEASE_TOOL),
                  {QStringLiteral("pack"), stage, QStringLiteral("2.0.0"), keyPath, archivePath,
                   server.url(QStringLiteral("/release.zip")).toString()});
    ASSERT_TRUE(packing.waitForFinished(120'000));
    ASSERT_EQ(packing.exitCode(), 0) << packing.readAllStandardError().toStdString();

    // The feed entry reads as the updater reads a feed, and names the archive as written.
    const std::optional<UpdateChecker::Feed> feed = UpdateChecker::Feed::read(packing.readAllStandardOutput());
    ASSERT_TRUE(feed);
    const QByteArray archive = readFile(archivePath);
    EXPECT_EQ(feed->version, QStringLiteral("2.0.0"));
    EXPECT_EQ(feed->url, server.url(QStringLiteral("/release.zip")).toString());
    EXPECT_EQ(feed->sha256, sha256Hex(archive));

    // The relauncher would start the real program: a shell that does nothing stands in.
    UpdateInstaller::Options with = options();
    with.shell = QStringLiteral("/bin/true");
    // The reply is set here and not through install(), so that the link and digest handed to the
    // installer are the ones read from the tool's feed entry.
    server.replies[QStringLiteral("/release.zip")] = {Reply::Kind::whole, 200, archive, 0};
    EXPECT_EQ(installFrom(*feed->url, *feed->sha256, feed->version, with), std::nullopt);
    EXPECT_TRUE(quitCalled);
    EXPECT_EQ(BundleVerifier::version(root), QStringLiteral("2.0.0"));
    for (const QString& path : {QStringLiteral("bin/quillbarrow"), QStringLiteral("libexec/quillbarrow/osascript"),
                                QStringLiteral("share/quillbarrow/docs/index.html"),
                                QStringLiteral("share/quillbarrow/sounds/Pop.wav"),
                                QStringLiteral("share/applications/app.quillbarrow.desktop")})
        EXPECT_EQ(readFile(root + u'/' + path), readFile(stage + u'/' + path)) << path.toStdString();
    EXPECT_TRUE(QFileInfo(root + QStringLiteral("/bin/quillbarrow")).isExecutable());
    // The old release had this file and the new one doesn't: the tree is replaced, not merged.
    EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("/share/readme.txt")));
}

TEST_F(InstallFixture, RefusesEveryFaultyArchiveAndLeavesTheTreeAsItWas)
{
    // Captures by value, since the function it returns runs after the call's arguments are gone.
    const auto signedWith = [](const QString& version, std::vector<ReleaseFile> files) {
        return [version, files](InstallFixture& f) { return f.releaseEntries(version, files); };
    };
    const std::vector<ReleaseFile> files = newFiles();
    const std::vector<Refusal> refusals{
        {"parent step",
         [&](InstallFixture& f) {
             auto entries = f.releaseEntries(QStringLiteral("2.0.0"), files);
             // The escaping name comes after a complete, validly signed release. It isn't in the
             // manifest either, so the expected message also shows that the path is judged before
             // the listing.
             entries.push_back({QStringLiteral("../escape"), "out"});
             return entries;
         },
         "The download could not be unpacked. \"../escape\" reaches outside the release folder."},
        {"absolute path",
         [&](InstallFixture& f) {
             auto entries = f.releaseEntries(QStringLiteral("2.0.0"), files);
             // Put first, where the case above puts its entry last.
             entries.insert(entries.begin(), {QStringLiteral("/tmp/quillbarrow-absolute"), "out"});
             return entries;
         },
         "The download could not be unpacked. \"/tmp/quillbarrow-absolute\" is an absolute path."},
        {"symbolic link",
         [&](InstallFixture& f) {
             auto entries = f.releaseEntries(QStringLiteral("2.0.0"), files);
             // Also unlisted, yet it must be reported as a link: the entry's type is judged before
             // the manifest is consulted.
             entries.push_back({top + QStringLiteral("bin/link"), "/etc/passwd", 0777, Entry::Type::symlink});
             return entries;
         },
         "The download could not be unpacked. \"Quillbarrow/bin/link\" is a link."},
        {"unlisted file",
         [&](InstallFixture& f) {
             auto entries = f.releaseEntries(QStringLiteral("2.0.0"), files);
             entries.push_back({top + QStringLiteral("share/extra.txt"), "extra"});
             return entries;
         },
         "The download could not be unpacked. \"Quillbarrow/share/extra.txt\" is not listed in the manifest."},
        {"listed file missing",
         [&](InstallFixture& f) {
             auto entries = f.releaseEntries(QStringLiteral("2.0.0"), files);
             entries.pop_back();
             return entries;
         },
         "The download could not be unpacked. \"share/readme.txt\" is missing from the download."},
        {"file not as listed",
         [&](InstallFixture& f) {
             auto entries = f.releaseEntries(QStringLiteral("2.0.0"), files);
             entries.back().content = "version 2, altered\n";
             return entries;
         },
         "The download could not be unpacked. \"share/readme.txt\" does not match its digest in the manifest."},
        {"mode not as listed",
         [&](InstallFixture& f) {
             auto entries = f.releaseEntries(QStringLiteral("2.0.0"), files);
             // The set-user-ID bit on top of 0755, where the manifest lists 0644. The message
             // gives both in octal.
             entries.back().mode = 04755;
             return entries;
         },
         "The download could not be unpacked. \"share/readme.txt\" has mode 4755, not 644."},
        {"tampered manifest",
         [&](InstallFixture& f) {
             auto entries = f.releaseEntries(QStringLiteral("2.0.0"), files);
             // Changed after signing. The text keeps its length and form, so only the signature
             // gives the change away, and it must be reported before the version mismatch.
             entries[0].content.replace("2.0.0", "2.0.1");
             return entries;
         },
         "The downloaded app is not signed by Quillbarrow's developer. The signature does not match the manifest."},
        {"unsigned manifest",
         [&](InstallFixture& f) {
             auto entries = f.releaseEntries(QStringLiteral("2.0.0"), files);
             entries.erase(entries.begin() + 1);
             return entries;
         },
         "The downloaded app has no readable signature (manifest.sig is missing)."},
        {"signed with another key",
         [&](InstallFixture& f) {
             auto entries = f.releaseEntries(QStringLiteral("2.0.0"), files);
             // A sound signature over the unchanged manifest, but from a key made on the spot. It
             // gets the same message as a changed manifest.
             entries[1].content = SigningKey().sign(entries[0].content);
             return entries;
         },
         "The downloaded app is not signed by Quillbarrow's developer. The signature does not match the manifest."},
        {"no release folder", [](InstallFixture&) { return std::vector<Entry>{{QStringLiteral("readme.txt"), "hi"}}; },
         "The download did not contain Quillbarrow."},
        {"another version than offered", signedWith(QStringLiteral("2.1.0"), files),
         "The download is version 2.1.0, but 2.0.0 was offered."},
    };
    const std::map<QString, QByteArray> before = snapshot(root);
    for (const Refusal& refusal : refusals) {
        SCOPED_TRACE(refusal.name);
        const std::optional<UpdateError> failure = install(zipArchive(refusal.entries(*this)));
        // Fatal, because an archive that was accepted has replaced the tree, and the cases after
        // it would compare against the wrong state.
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->message, QString::fromUtf8(refusal.message));
        EXPECT_EQ(snapshot(root), before);
        EXPECT_EQ(besideRoot(), QStringList{QStringLiteral("quillbarrow-1.0.0")});
        EXPECT_FALSE(QFile::exists(QStringLiteral("/tmp/quillbarrow-absolute")));
        EXPECT_FALSE(quitCalled);
    }
}

TEST_F(InstallFixture, RefusesTheDownloadItselfAndAReleaseNoNewerThanThisOne)
{
    const std::map<QString, QByteArray> before = snapshot(root);
    // Offered as 1.0.0 too, so it passes the comparison with the offer and fails only for not
    // being newer than the running version.
    const QByteArray same = zipArchive(releaseEntries(QStringLiteral("1.0.0"), newFiles()));
    const QByteArray release = zipArchive(releaseEntries(QStringLiteral("2.0.0"), newFiles()));

    EXPECT_EQ(install(same, QStringLiteral("1.0.0"))->message,
              QStringLiteral("The download is version 1.0.0, which is not newer than 1.0.0."));
    EXPECT_EQ(install(release, QStringLiteral("2.0.0"), sha256Hex("something else"))->message,
              QStringLiteral("The download did not match the checksum in the feed."));

    // Far too large: the transfer is stopped as it passes the limit.
    server.replies[QStringLiteral("/huge.zip")] = {Reply::Kind::stream, 200, {}, 201LL * 1024 * 1024};
    // The reply carries no length, so the size shows only by counting what arrives. The digest of
    // "x" merely has the right form, which lets the transfer begin.
    EXPECT_EQ(installFrom(server.url(QStringLiteral("/huge.zip")).toString(), sha256Hex("x"), QStringLiteral("2.0.0"))
                  ->message,
              QStringLiteral("The download was far larger than a Quillbarrow release; it was stopped."));

    // Headers and then silence: given up after the idle limit.
    server.replies[QStringLiteral("/stalled.zip")] = {Reply::Kind::stallAfterHeaders, 200, {}, 0};
    UpdateInstaller::Options impatient = options();
    // 300 ms, which the message gives as 0.3 seconds.
    impatient.idleLimitMs = 300;
    EXPECT_EQ(installFrom(server.url(QStringLiteral("/stalled.zip")).toString(), sha256Hex("x"), QStringLiteral("2.0.0"),
                          impatient)
                  ->message,
              QStringLiteral("The download stalled: nothing arrived for 0.3 seconds."));

    EXPECT_EQ(snapshot(root), before);
    EXPECT_EQ(besideRoot(), QStringList{QStringLiteral("quillbarrow-1.0.0")});
}

TEST_F(InstallFixture, PutsTheRunningTreeBackWhenTheNewVersionCannotBeStarted)
{
    const std::map<QString, QByteArray> before = snapshot(root);
    UpdateInstaller::Options with = options();
    // Nothing exists at this path, so starting the relauncher fails after the new tree has been
    // moved in, and the swap has to be undone.
    with.shell = base.filePath(QStringLiteral("no-such-shell"));
    const std::optional<UpdateError> failure =
        install(zipArchive(releaseEntries(QStringLiteral("2.0.0"), newFiles())), QStringLiteral("2.0.0"), std::nullopt, with);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind, UpdateError::Kind::swapFailed);
    // The reason in the brackets comes from the system and may vary, so only the text around it is
    // compared.
    EXPECT_TRUE(failure->message.startsWith(QStringLiteral("Quillbarrow could not be replaced. The new version could not be started (")));
    EXPECT_TRUE(failure->message.endsWith(QStringLiteral("), so this one was put back.")));
    EXPECT_FALSE(quitCalled);
    EXPECT_EQ(snapshot(root), before);
    EXPECT_EQ(besideRoot(), QStringList{QStringLiteral("quillbarrow-1.0.0")});
}

TEST_F(InstallFixture, OnlyAWholeWritableReleaseTreeWithAKeyIsReplaced)
{
    // The unchanged options pass, so each refusal below comes from the one thing altered.
    EXPECT_EQ(UpdateInstaller(options()).checkInstallable(), std::nullopt);

    UpdateInstaller::Options keyless = options();
    keyless.publicKey.clear();
    EXPECT_EQ(UpdateInstaller(keyless).checkInstallable()->kind, UpdateError::Kind::malformedRequirement);

    UpdateInstaller::Options nowhere = options();
    nowhere.root = std::nullopt;
    EXPECT_EQ(UpdateInstaller(nowhere).checkInstallable(), UpdateError::translocated());

    // A file the manifest does not list makes it a shared or hand-made folder.
    ASSERT_TRUE(writeFile(root + QStringLiteral("/lib/added-by-hand.so"), "x"));
    EXPECT_EQ(UpdateInstaller(options()).checkInstallable(), UpdateError::translocated());
    // install() makes the same check itself and doesn't count on the caller having asked
    // checkInstallable() first.
    const std::optional<UpdateError> failure = install(zipArchive(releaseEntries(QStringLiteral("2.0.0"), newFiles())));
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->message, QStringLiteral("This copy of Quillbarrow was not installed from a release archive, "
                                               "so it cannot replace itself."));
}

TEST_F(InstallFixture, ASecondInstallWhileOneRunsIsIgnored)
{
    server.replies[QStringLiteral("/stalled.zip")] = {Reply::Kind::stallAfterHeaders, 200, {}, 0};
    UpdateInstaller::Options impatient = options();
    impatient.idleLimitMs = 300;
    // Made here and not through installFrom(), since both calls must reach the same installer
    // while the first still waits for the stalled body.
    UpdateInstaller installer(impatient);
    int failures = 0, secondCalls = 0;
    const QString link = server.url(QStringLiteral("/stalled.zip")).toString();
    installer.install(QStringLiteral("2.0.0"), link, sha256Hex("x"), nullptr, [&](const UpdateError&) { ++failures; });
    // Both callbacks count, so the ignored call may report neither progress nor failure.
    installer.install(QStringLiteral("2.0.0"), link, sha256Hex("x"), [&](const QString&) { ++secondCalls; },
                      [&](const UpdateError&) { ++secondCalls; });
    ASSERT_TRUE(spinUntil([&] { return failures == 1; }, 10000));
    EXPECT_EQ(secondCalls, 0);
    // The second call didn't reach the server either.
    EXPECT_EQ(server.requests.size(), 1u);
}

TEST(UpdateInstallerRules, DownloadLinksAndDigests)
{
    const QUrl feed(QStringLiteral("https://updates.example.org/appcast.json"));
    struct Link {
        std::optional<QString> link;
        // Nothing here means the link is accepted. The first case shows that scheme and host are
        // compared without regard to case; a link that can't be parsed and one that is absent both
        // count as pointing "nowhere".
        std::optional<QString> failure;
    };
    const std::vector<Link> links{
        {QStringLiteral("HTTPS://Updates.Example.org/q.zip"), std::nullopt},
        {QStringLiteral("http://updates.example.org/q.zip"),
         QStringLiteral("The feed offered the download over http rather than HTTPS.")},
        {QStringLiteral("file:///tmp/q.zip"), QStringLiteral("The feed offered the download over file rather than HTTPS.")},
        {QStringLiteral("//updates.example.org/q.zip"),
         QStringLiteral("The feed offered the download over no scheme rather than HTTPS.")},
        {QStringLiteral("https://elsewhere.example.org/q.zip"),
         QStringLiteral("The feed pointed the download at elsewhere.example.org, which is not where the feed lives.")},
        {QStringLiteral("https://exa mple/%%"), QStringLiteral("The feed pointed the download at nowhere, which is not where the feed lives.")},
        {std::nullopt, QStringLiteral("The feed pointed the download at nowhere, which is not where the feed lives.")},
    };
    for (const Link& link : links) {
        SCOPED_TRACE(link.link.value_or(QStringLiteral("(none)")).toStdString());
        const Result<QUrl, UpdateError> resolved = UpdateInstaller::resolveDownload(link.link, feed);
        EXPECT_EQ(resolved.ok() ? std::nullopt : std::optional(resolved.error().message), link.failure);
    }

    // A SHA-256 digest is 256 bits, so 64 hexadecimal digits. Surrounding blanks and capitals are
    // normalized; nothing at all, 63 digits, or 63 and a "g" are refused.
    const QString digest = QString(64, u'a');
    EXPECT_EQ(UpdateInstaller::normalizedChecksum(QStringLiteral("  ") + digest.toUpper() + QStringLiteral("\n")).value(), digest);
    for (const std::optional<QString>& bad : {std::optional<QString>(), std::optional(digest.left(63)),
                                              std::optional(digest.left(63) + u'g')})
        EXPECT_EQ(UpdateInstaller::normalizedChecksum(bad).error(), UpdateError::noChecksum());

    EXPECT_EQ(UpdateInstaller::checkVersion(std::nullopt, "2.0", "1.0"), UpdateError::unreadableVersion());
    // Missing parts count as zero, so 2.0 is the 2.0.0 that was offered.
    EXPECT_EQ(UpdateInstaller::checkVersion(QStringLiteral("2.0"), "2.0.0", "1.0"), std::nullopt);
    // 2.1 is newer than the running 1.0, but that isn't enough: it must also be the version
    // offered.
    EXPECT_EQ(UpdateInstaller::checkVersion(QStringLiteral("2.1"), "2.2", "1.0")->kind, UpdateError::Kind::notWhatWasOffered);
}

} // namespace
