#pragma once

#include "update/UpdateError.h"
#include "util/Result.h"
#include "util/SerialQueue.h"

#include <QByteArray>
#include <QObject>
#include <QSslConfiguration>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace qb {

/// Installs an offered release in place of the running one: downloads the archive, checks it
/// against the feed's digest, verifies the manifest's signature and version, unpacks only the
/// listed files, swaps the new tree for the running one and starts it once this process is gone.
///
/// The program runs as `<root>`/bin/quillbarrow of a release tree whose "manifest.json" lists
/// every file. Only such a tree, holding nothing unlisted, with `<root>` and its folder writable,
/// is ever replaced: a shared prefix, a distribution's package or a build folder never is.
///
/// Main thread; the work runs on its own queue.
class UpdateInstaller : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isInstalling READ isInstalling NOTIFY isInstallingChanged)
public:
    /// A transfer stopped past this many bytes is not a release of ours.
    static constexpr qint64 maxDownloadBytes = 200LL * 1024 * 1024;

    struct Options {
        /// The top of the running release tree; none when the program does not run from one.
        std::optional<QString> root = runningRoot();
        /// The key release manifests are signed with; empty: nothing is installed in place.
        QByteArray publicKey = {};
        /// The version running now; releases must be newer.
        QString currentVersion = {};
        /// The feed's address, whose host downloads must come from.
        QUrl feed = {};
        /// The TLS settings of the download; none takes the system's.
        std::optional<QSslConfiguration> tls = std::nullopt;
        /// A download that receives nothing for this long is given up.
        int idleLimitMs = 60'000;
        /// What the relauncher waits for before starting the new version.
        qint64 processId = 0;
        /// The shell that runs the relauncher.
        QString shell = QStringLiteral("/bin/sh");
        /// Called once the new version is in place and its relauncher runs: the program saves
        /// and quits.
        std::function<void()> quit = nullptr;
    };

    explicit UpdateInstaller(Options options, QObject* parent = nullptr);
    ~UpdateInstaller() override;

    /// The shared installer; the shell sets it.
    [[nodiscard]] static UpdateInstaller* shared();
    static void setShared(std::unique_ptr<UpdateInstaller> installer);

    /// `<root>` when this program is `<root>`/bin/quillbarrow.
    [[nodiscard]] static std::optional<QString> runningRoot();

    [[nodiscard]] bool isInstalling() const { return m_isInstalling; }

    /// Starts an installation and returns at once; ignored while one runs. `progress` gets each
    /// step's message, `failure` the error that ended it; on success the program quits.
    /// Both on the main thread.
    void install(const QString& version, const std::optional<QString>& link, const std::optional<QString>& sha256,
                 std::function<void(const QString&)> progress, std::function<void(const UpdateError&)> failure);

    /// Whether the running tree can be replaced at all: a key to check releases with, and a
    /// tree that is a whole release and writable; else `translocated` or `notWritable`.
    [[nodiscard]] std::optional<UpdateError> checkInstallable() const;

    /// The download's address: `https` on the feed's own host.
    [[nodiscard]] static Result<QUrl, UpdateError> resolveDownload(const std::optional<QString>& link, const QUrl& feed);
    /// The feed's digest as 64 lower-case hexadecimal digits.
    [[nodiscard]] static Result<QString, UpdateError> normalizedChecksum(const std::optional<QString>& text);
    /// `<root>` and its folder must be writable by this user.
    [[nodiscard]] static std::optional<UpdateError> checkWritable(const QString& root);
    /// Whether `root` holds a manifest and nothing it does not list.
    [[nodiscard]] static bool isReleaseTree(const QString& root);
    /// The SHA-256 of a file as lower-case hexadecimal; nothing when it cannot be read.
    [[nodiscard]] static std::optional<QString> sha256(const QString& path);
    [[nodiscard]] static std::optional<UpdateError> checkVersion(const std::optional<QString>& found,
                                                                 const QString& offered, const QString& current);

Q_SIGNALS:
    void isInstallingChanged();

private:
    struct Job;
    /// The whole installation, on the queue. Nothing on success.
    [[nodiscard]] static std::optional<UpdateError> run(const Job& job);
    [[nodiscard]] static std::optional<UpdateError> download(const Job& job, const QUrl& url, const QString& into);
    [[nodiscard]] static std::optional<UpdateError> swapAndRelaunch(const Job& job, const QString& fresh,
                                                                    const QString& scratch);
    void setInstalling(bool installing);

    Options m_options;
    bool m_isInstalling = false;
    std::unique_ptr<SerialQueue> m_queue;
};

} // namespace qb
