/*
 * Replaces the running release tree with a newer one and starts it. An installation runs as one
 * job on a serial queue: it checks the link, the checksum and the tree, downloads into a scratch
 * folder beside the tree, verifies digest, signature and version, unpacks, swaps the two trees and
 * leaves a shell script waiting for this process to end. The first step that fails ends the job
 * with its error. Progress and the outcome are posted back to the installer's own thread, where
 * the installing flag is changed and, on success, the quit callback runs.
 */
#include "update/UpdateInstaller.h"

#include "update/BundleVerifier.h"
#include "update/ReleaseArchive.h"
#include "update/ReleaseManifest.h"
#include "update/UpdateChecker.h"
#include "util/Logging.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fcntl.h>

namespace qb {

namespace {

std::unique_ptr<UpdateInstaller>& sharedInstaller()
{
    static std::unique_ptr<UpdateInstaller> installer;
    return installer;
}

// Reads `errno`, so it has to be called before another system call can overwrite it.
QString systemError() { return QString::fromLocal8Bit(std::strerror(errno)); }

// Waits for the old process to be gone, then becomes the new version at the same place.
const QString relaunchScript = QStringLiteral("while kill -0 \"$1\" 2>/dev/null; do sleep 0.2; done\n"
                                              "sleep 0.5\n"
                                              "exec \"$2/bin/quillbarrow\"");

} // namespace

// What one installation works with, copied up front, so the steps on the queue's thread read these
// values and not the installer's own options.
struct UpdateInstaller::Job {
    QString version;
    std::optional<QString> link;
    std::optional<QString> sha256;
    QString current;
    Options options;
    std::function<void(const QString&)> report;
};

UpdateInstaller::UpdateInstaller(Options options, QObject* parent)
    : QObject(parent), m_options(std::move(options)), m_queue(std::make_unique<SerialQueue>(QStringLiteral("update.install")))
{
    // An empty option takes the program's own value. The feed matters here beyond its address: a
    // download link is accepted only on the feed's host.
    if (m_options.feed.isEmpty())
        m_options.feed = UpdateChecker::feedURL();
    if (m_options.currentVersion.isEmpty())
        m_options.currentVersion = UpdateChecker::currentVersion();
    if (m_options.processId == 0)
        m_options.processId = QCoreApplication::applicationPid();
}

UpdateInstaller::~UpdateInstaller() = default;

UpdateInstaller* UpdateInstaller::shared() { return sharedInstaller().get(); }

void UpdateInstaller::setShared(std::unique_ptr<UpdateInstaller> installer) { sharedInstaller() = std::move(installer); }

// For a program in /opt/quillbarrow/bin this gives /opt/quillbarrow. Symbolic links are resolved,
// because the swap renames the path itself and would otherwise move a link rather than the tree.
std::optional<QString> UpdateInstaller::runningRoot()
{
    const QFileInfo bin(QCoreApplication::applicationDirPath());
    if (bin.fileName() != u"bin")
        return std::nullopt;
    return QFileInfo(bin.absolutePath()).canonicalFilePath();
}

void UpdateInstaller::setInstalling(bool installing)
{
    if (m_isInstalling == installing)
        return;
    m_isInstalling = installing;
    Q_EMIT isInstallingChanged();
}

void UpdateInstaller::install(const QString& version, const std::optional<QString>& link,
                              const std::optional<QString>& sha256, std::function<void(const QString&)> progress,
                              std::function<void(const UpdateError&)> failure)
{
    // A second call during an installation is dropped, and neither of its callbacks is called.
    if (m_isInstalling)
        return;
    setInstalling(true);
    Job job{version, link, sha256, m_options.currentVersion, m_options, {}};
    // Called on the queue's thread; the queued call carries the message over to the installer's
    // thread. The final outcome goes the same way, so messages and outcome arrive in the order
    // they were posted.
    job.report = [this, progress](const QString& message) {
        QMetaObject::invokeMethod(this, [progress, message] { if (progress) progress(message); }, Qt::QueuedConnection);
    };
    m_queue->post([this, job = std::move(job), failure = std::move(failure)] {
        std::optional<UpdateError> error;
        // An exception let through here would skip the call below, and the installer would stay
        // marked as installing.
        try {
            error = run(job);
        } catch (const std::exception& thrown) {
            qCWarning(logUpdate).noquote()
                << QStringLiteral("installing %1 failed: %2").arg(job.version, QString::fromUtf8(thrown.what()));
            error = UpdateError::system(QStringLiteral("The installation stopped unexpectedly."));
        } catch (...) {
            qCWarning(logUpdate).noquote() << QStringLiteral("installing %1 failed on an unknown exception").arg(job.version);
            error = UpdateError::system(QStringLiteral("The installation stopped unexpectedly."));
        }
        // Whatever happened, the installer is free again before anyone hears of it.
        QMetaObject::invokeMethod(
            this,
            [this, error, failure, quit = job.options.quit] {
                setInstalling(false);
                if (error) {
                    if (failure)
                        failure(*error);
                } else if (quit) {
                    // The new tree is in place and the script is waiting for this process, so
                    // quitting is what lets the new version start.
                    quit();
                }
            },
            Qt::QueuedConnection);
    });
}

// Answers the first obstacle found, or nothing when there is none. It looks only at the disk and
// the options, so it can be asked before an offer is made.
std::optional<UpdateError> UpdateInstaller::checkInstallable() const
{
    if (!m_options.root || !isReleaseTree(*m_options.root))
        return UpdateError::translocated();
    if (m_options.publicKey.isEmpty())
        return UpdateError::malformedRequirement(QStringLiteral("this build carries no signing key"));
    return checkWritable(*m_options.root);
}

Result<QUrl, UpdateError> UpdateInstaller::resolveDownload(const std::optional<QString>& link, const QUrl& feed)
{
    const QString nowhere = QStringLiteral("nowhere");
    if (!link)
        return UpdateError::foreignHost(nowhere);
    const QUrl url(*link, QUrl::StrictMode);
    if (!url.isValid())
        return UpdateError::foreignHost(nowhere);
    // The scheme is judged before the host: an http link to the right host fails as insecure, and
    // a relative "/update.zip" as having no scheme. Hosts must match in full apart from case, so a
    // subdomain of the feed's host is foreign.
    const QString scheme = url.scheme().toLower();
    if (scheme != u"https")
        return UpdateError::insecureScheme(scheme.isEmpty() ? QStringLiteral("no scheme") : scheme);
    if (url.host().isEmpty() || feed.host().isEmpty() || url.host().toLower() != feed.host().toLower())
        return UpdateError::foreignHost(url.host(QUrl::FullyDecoded).isEmpty() ? nowhere : url.host());
    return url;
}

Result<QString, UpdateError> UpdateInstaller::normalizedChecksum(const std::optional<QString>& text)
{
    if (!text)
        return UpdateError::noChecksum();
    // Lower case matches what `sha256` produces, as the two are later compared as plain text. The
    // length test also catches an empty text, for which `all_of` holds.
    const QString digest = text->trimmed().toLower();
    const bool hex = std::all_of(digest.begin(), digest.end(),
                                 [](QChar c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'); });
    if (digest.size() != 64 || !hex)
        return UpdateError::noChecksum();
    return digest;
}

// The swap renames the tree inside its parent folder, which takes write access there. Moving a
// folder to a different parent, as into the scratch folder, needs write access to the folder
// itself too.
std::optional<UpdateError> UpdateInstaller::checkWritable(const QString& root)
{
    const QFileInfo tree(root);
    if (!tree.isWritable() || !QFileInfo(tree.absolutePath()).isWritable())
        return UpdateError::notWritable(tree.fileName());
    return std::nullopt;
}

// Refuses a tree with anything in it that the manifest does not list, because the old tree is
// deleted after the swap and a user's own file in it would be lost.
bool UpdateInstaller::isReleaseTree(const QString& root)
{
    QFile file(QDir(root).filePath(ReleaseManifest::fileName));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const std::optional<ReleaseManifest> manifest = ReleaseManifest::read(file.readAll());
    if (!manifest)
        return false;
    const QDir top(root);
    // Hidden and system entries are asked for too, or a dot file or a dangling link would go
    // unseen.
    QDirIterator walk(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                      QDirIterator::Subdirectories);
    while (walk.hasNext()) {
        walk.next();
        const QFileInfo entry = walk.fileInfo();
        const QString path = top.relativeFilePath(entry.filePath());
        // Comes first because `isDir` and `isFile` answer for a link's target, not for the link.
        if (entry.isSymLink())
            return false;
        // A folder must lead to a listed file and not be listed as a file itself, so an extra
        // empty folder is refused. A file must be listed, or be the manifest or its signature,
        // which a manifest may not list.
        if (entry.isDir() ? !manifest->holds(path) || manifest->find(path)
                          : !entry.isFile()
                                || (path != ReleaseManifest::fileName && path != ReleaseManifest::signatureName
                                    && !manifest->find(path)))
            return false;
    }
    return true;
}

std::optional<QString> UpdateInstaller::sha256(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QCryptographicHash digest(QCryptographicHash::Sha256);
    for (;;) {
        // Reading in blocks keeps the memory use independent of the file's size. An empty block
        // means the end or a read error, which is why the error is asked for after the loop;
        // without that, a half-read file would yield a digest.
        const QByteArray block = file.read(1024 * 1024);
        if (block.isEmpty())
            break;
        digest.addData(block);
    }
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return QString::fromLatin1(digest.result().toHex());
}

std::optional<UpdateError> UpdateInstaller::checkVersion(const std::optional<QString>& found, const QString& offered,
                                                         const QString& current)
{
    if (!found || found->isEmpty())
        return UpdateError::unreadableVersion();
    // Equality goes by number, so a manifest saying "1.4" meets an offer of "1.4.0". The next test
    // still holds the release against the running version: with 1.4.0 running, 1.4.0 is turned
    // down.
    if (UpdateChecker::compare(*found, offered) != std::strong_ordering::equal)
        return UpdateError::notWhatWasOffered(*found, offered);
    if (UpdateChecker::compare(*found, current) != std::strong_ordering::greater)
        return UpdateError::notNewer(*found, current);
    return std::nullopt;
}

std::optional<UpdateError> UpdateInstaller::run(const Job& job)
{
    // Link, checksum and tree come first since they need no download. The tree is examined here
    // again, as it may have changed since the offer was made.
    const Result<QUrl, UpdateError> url = resolveDownload(job.link, job.options.feed);
    if (!url)
        return url.error();
    const Result<QString, UpdateError> expected = normalizedChecksum(job.sha256);
    if (!expected)
        return expected.error();
    if (!job.options.root || !isReleaseTree(*job.options.root))
        return UpdateError::translocated();
    const QString root = *job.options.root;
    if (std::optional<UpdateError> failure = checkWritable(root))
        return failure;

    // Beside the tree, so the swap is a rename within one file system; 0700, and always removed.
    QTemporaryDir scratch(QFileInfo(root).absolutePath() + QStringLiteral("/.quillbarrow-update-XXXXXX"));
    if (!scratch.isValid())
        return UpdateError::system(scratch.errorString());
    const QString archive = scratch.filePath(QStringLiteral("update.zip"));

    job.report(QStringLiteral("Downloading Quillbarrow %1…").arg(job.version));
    if (std::optional<UpdateError> failure = download(job, url.value(), archive))
        return failure;

    job.report(QStringLiteral("Checking the download…"));
    // Taken from the file on disk, not from the bytes as they came in, so a file that was not
    // written as received fails the comparison too.
    const std::optional<QString> digest = sha256(archive);
    if (!digest)
        return UpdateError::system(QStringLiteral("The download could not be read."));
    if (*digest != expected.value())
        return UpdateError::checksumMismatch();

    // Nothing of the archive is written anywhere before its manifest is known to be ours.
    const Result<ReleaseArchive::Heads, UpdateError> heads = ReleaseArchive::readHeads(archive);
    if (!heads)
        return heads.error();
    job.report(QStringLiteral("Verifying the signature…"));
    // The signature covers the manifest's exact bytes, so it is checked on those before they are
    // parsed. The later steps rest on this manifest: the version is read from it, and the
    // unpacking is given it.
    if (std::optional<UpdateError> failure =
            BundleVerifier::checkSignature(heads.value().manifest, heads.value().signature, job.options.publicKey))
        return failure;
    const std::optional<ReleaseManifest> manifest = ReleaseManifest::read(heads.value().manifest);
    if (!manifest)
        return UpdateError::unreadableVersion();
    if (std::optional<UpdateError> failure = checkVersion(manifest->version, job.version, job.current))
        return failure;

    const QString unpacked = scratch.filePath(QStringLiteral("unpacked"));
    if (std::optional<UpdateError> failure = ReleaseArchive::unpack(archive, *manifest, heads.value(), unpacked))
        return failure;

    job.report(QStringLiteral("Installing…"));
    // `scratch` must outlive this call, because the swap moves the old tree into it. On return its
    // destructor removes the folder with whatever it then holds, the old tree or an unused new
    // one.
    return swapAndRelaunch(job, QDir(unpacked).filePath(ReleaseArchive::topFolder), scratch.path());
}

std::optional<UpdateError> UpdateInstaller::download(const Job& job, const QUrl& url, const QString& into)
{
    QFile file(into);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return UpdateError::system(file.errorString());

    // A manager has to be used on the thread it lives in, so the queue's thread makes one of its
    // own, and the local event loop below turns the transfer into a blocking call.
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    if (job.options.tls)
        request.setSslConfiguration(*job.options.tls);

    QEventLoop loop;
    QTimer idle;
    idle.setSingleShot(true);
    bool stalled = false, oversized = false;
    QString writeError;
    qint64 received = 0;
    int percent = -1;

    QNetworkReply* reply = manager.get(request);
    // The flag is set before `abort`, which emits `finished` and so ends the loop; afterwards it
    // tells this stop from other network errors.
    const auto stop = [reply](bool& flag) {
        flag = true;
        reply->abort();
    };
    QObject::connect(&idle, &QTimer::timeout, &loop, [&] { stop(stalled); });
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &loop, [&] {
        idle.start();
        // Turns down an oversized download by its declared length, before the body is read. The
        // length can be missing or wrong, so the bytes are counted as they arrive as well.
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > maxDownloadBytes)
            stop(oversized);
    });
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, [&] {
        idle.start();
        const QByteArray bytes = reply->readAll();
        received += bytes.size();
        if (received > maxDownloadBytes)
            return stop(oversized);
        if (file.write(bytes) != bytes.size()) {
            writeError = file.errorString();
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::downloadProgress, &loop, [&](qint64 done, qint64 total) {
        // The total is -1 while the length is unknown, and no percentage is reported then.
        if (total <= 0)
            return;
        // Each whole percent once: the notice shows nothing finer.
        const int now = int(std::min<qint64>(done, total) * 100 / total);
        // 5,000,000 of 8,000,000 bytes give 62. Starting from -1 lets 0 be reported as well.
        if (now != percent) {
            percent = now;
            job.report(QStringLiteral("Downloading Quillbarrow %1… %2%").arg(job.version).arg(now));
        }
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // The limit is on silence, not on the whole transfer: each `start()` in the handlers begins
    // the same interval anew.
    idle.start(job.options.idleLimitMs);
    loop.exec();
    idle.stop();

    const QNetworkReply::NetworkError error = reply->error();
    const QString errorText = reply->errorString();
    delete reply;
    file.close();
    // The reasons noted here go before Qt's own, since after an abort the reply reports no more
    // than a cancelled operation.
    if (oversized)
        return UpdateError::tooLarge();
    // Divided as floating point, so a limit of 2,500 ms reads as 2.5 seconds.
    if (stalled)
        return UpdateError::system(QStringLiteral("The download stalled: nothing arrived for %1 seconds.")
                                       .arg(job.options.idleLimitMs / 1000.0));
    if (!writeError.isEmpty())
        return UpdateError::system(writeError);
    if (error != QNetworkReply::NoError)
        return UpdateError::system(errorText);
    if (received == 0)
        return UpdateError::unpackFailed(QStringLiteral("The download was empty."));
    if (QFileInfo(into).size() > maxDownloadBytes)
        return UpdateError::tooLarge();
    return std::nullopt;
}

std::optional<UpdateError> UpdateInstaller::swapAndRelaunch(const Job& job, const QString& fresh, const QString& scratch)
{
    const QString root = *job.options.root;
    const QByteArray rootPath = QFile::encodeName(root), freshPath = QFile::encodeName(fresh);
    const QByteArray previousPath = QFile::encodeName(QDir(scratch).filePath(QStringLiteral("previous")));

    // One atomic exchange where the file system offers it; else two renames, undone on failure.
    bool exchanged = ::renameat2(AT_FDCWD, freshPath.constData(), AT_FDCWD, rootPath.constData(), RENAME_EXCHANGE) == 0;
    if (!exchanged) {
        // These error numbers mean that the kernel or the file system does not offer the exchange.
        // With another error nothing has moved, and the attempt ends there.
        if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
            return UpdateError::swapFailed(systemError());
        // The old tree has to leave first, as a rename cannot replace a folder that is not empty.
        if (::rename(rootPath.constData(), previousPath.constData()) != 0)
            return UpdateError::swapFailed(systemError());
        if (::rename(freshPath.constData(), rootPath.constData()) != 0) {
            // Kept before the rename back, which could change `errno`.
            const QString reason = systemError();
            ::rename(previousPath.constData(), rootPath.constData());
            return UpdateError::swapFailed(reason);
        }
    }
    // Undoes whichever way was taken. An exchange is its own reverse; the two renames are undone
    // last first, so the path is free before the old tree returns to it.
    const auto putBack = [&] {
        if (exchanged) {
            ::renameat2(AT_FDCWD, freshPath.constData(), AT_FDCWD, rootPath.constData(), RENAME_EXCHANGE);
        } else {
            ::rename(rootPath.constData(), freshPath.constData());
            ::rename(previousPath.constData(), rootPath.constData());
        }
    };

    QProcess relauncher;
    relauncher.setProgram(job.options.shell);
    // With "-c" the word after the script becomes $0, so the process id is $1 and the tree $2. The
    // script polls with `kill -0`, which sends no signal and only tests whether the process can be
    // signalled.
    relauncher.setArguments({QStringLiteral("-c"), relaunchScript, QStringLiteral("quillbarrow-relaunch"),
                             QString::number(job.options.processId), root});
    relauncher.setStandardInputFile(QProcess::nullDevice());
    qint64 pid = 0;
    // Detached, since the script has to outlive this process. Success means only that the shell
    // was started; the new version runs once this program has quit.
    if (!relauncher.startDetached(&pid)) {
        putBack();
        return UpdateError::swapFailed(
            QStringLiteral("The new version could not be started (%1), so this one was put back.").arg(relauncher.errorString()));
    }
    // The old tree now lies in the scratch folder, which goes with it.
    return std::nullopt;
}

} // namespace qb
