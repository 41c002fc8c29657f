// Turns an installed tree into a release the updater accepts: writes its manifest (every file
// with size, SHA-256 and mode), signs the manifest with the maker's Ed25519 key, and packs the
// tree as a zip archive of one folder, "Quillbarrow". Prints the feed entry's fields as JSON.
//
//   qb-release pack TREE VERSION KEY.pem ARCHIVE LINK
// LINK is where the archive will be downloaded from, as the feed gives it.
#include "update/ReleaseArchive.h"
#include "update/ReleaseManifest.h"
#include "util/Json.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <archive.h>
#include <archive_entry.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;

// Exits on the spot, so callers need no error path after it. Objects on their stacks are not
// destroyed, and a partly written .part archive stays on disk.
[[noreturn]] void fail(const QString& message)
{
    std::fprintf(stderr, "qb-release: %s\n", qPrintable(message));
    std::exit(1);
}

// The returned Key owns the OpenSSL object and frees it. With no callback given, OpenSSL asks on
// the terminal for the passphrase of an encrypted key.
Key readKey(const QString& path)
{
    FILE* file = std::fopen(QFile::encodeName(path).constData(), "rb");
    if (!file)
        fail(QStringLiteral("cannot open the key %1").arg(path));
    Key key(PEM_read_PrivateKey(file, nullptr, nullptr, nullptr), &EVP_PKEY_free);
    std::fclose(file);
    // The PEM reader accepts other key types too, and sign() relies on Ed25519.
    if (!key || EVP_PKEY_get_id(key.get()) != EVP_PKEY_ED25519)
        fail(QStringLiteral("%1 is not an Ed25519 private key in PEM form").arg(path));
    return key;
}

QByteArray sign(EVP_PKEY* key, const QByteArray& message)
{
    // An Ed25519 signature is always 64 bytes. OpenSSL takes size as the room available and writes
    // back the length used.
    QByteArray signature(64, '\0');
    std::size_t size = std::size_t(signature.size());
    const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    // The digest argument must be null, because Ed25519 does its own hashing and takes the message
    // in one call.
    if (!context || EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key) != 1
        || EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &size,
                          reinterpret_cast<const unsigned char*>(message.constData()), std::size_t(message.size()))
               != 1)
        fail(QStringLiteral("signing the manifest failed"));
    return signature;
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail(QStringLiteral("cannot read %1").arg(path));
    return file.readAll();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        fail(QStringLiteral("cannot write %1").arg(path));
}

// Keeps only the nine permission bits: 0100755 becomes 0755, and a set-user-ID bit is dropped.
// stat follows links, but manifestOf has refused those before calling this.
int unixMode(const QString& path)
{
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        fail(QStringLiteral("cannot read the mode of %1").arg(path));
    return int(status.st_mode & 0777);
}

qb::ReleaseManifest manifestOf(const QDir& tree, const QString& version)
{
    qb::ReleaseManifest manifest{qb::ReleaseManifest::identifier, version, {}};
    // Hidden and System widen the listing to dot files, broken links and special files, so that
    // the check below stops on them instead of their being left out silently.
    QDirIterator files(tree.path(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QFileInfo info(files.next());
        const QString path = tree.relativeFilePath(info.filePath());
        // Left over from an earlier run on the same tree. The manifest can't hold its own hash,
        // and the signature is made from the finished manifest.
        if (path == qb::ReleaseManifest::fileName || path == qb::ReleaseManifest::signatureName)
            continue;
        if (info.isSymLink() || !info.isFile())
            fail(QStringLiteral("%1 is not a plain file; a release holds plain files only").arg(path));
        // Hash and size come from the same read, so they can't disagree.
        const QByteArray bytes = readFile(info.filePath());
        manifest.files.push_back({path, QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()),
                                  bytes.size(), unixMode(info.filePath())});
    }
    // Directory order depends on the file system; sorting gives the same tree the same list.
    std::sort(manifest.files.begin(), manifest.files.end(),
              [](const auto& a, const auto& b) { return a.path < b.path; });
    return manifest;
}

// The manifest and its signature first, then the listed files with the modes the manifest gives.
void pack(const QDir& tree, const qb::ReleaseManifest& manifest, const QString& archivePath)
{
    struct archive* writer = archive_write_new();
    archive_write_set_format_zip(writer);
    // The archive grows under a temporary name and takes its real one only when complete, so a
    // failure while packing leaves an earlier archive in place.
    const QString partial = archivePath + QStringLiteral(".part");
    if (archive_write_open_filename(writer, QFile::encodeName(partial).constData()) != ARCHIVE_OK)
        fail(QStringLiteral("cannot write %1").arg(archivePath));
    // Added by hand because manifestOf leaves both out of the list.
    QStringList paths{qb::ReleaseManifest::fileName, qb::ReleaseManifest::signatureName};
    for (const qb::ReleaseManifest::File& file : manifest.files)
        paths.append(file.path);
    // Collects each parent folder: share/icons/a.png gives share/icons and then share, whose own
    // path is "." and ends the loop.
    QStringList folders;
    for (const QString& path : paths)
        for (QString folder = QFileInfo(path).path(); folder != u"."; folder = QFileInfo(folder).path())
            folders.append(folder);
    folders.removeDuplicates();
    // Sorting puts a parent before its children, as share is a prefix of share/icons.
    std::sort(folders.begin(), folders.end());
    // A null content means a folder. The name is relative to the tree and gets the archive's top
    // folder put in front.
    const auto add = [&](const QString& name, const QByteArray* content, int mode) {
        struct archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, (qb::ReleaseArchive::topFolder + u'/' + name).toUtf8().constData());
        archive_entry_set_filetype(entry, content ? AE_IFREG : AE_IFDIR);
        archive_entry_set_perm(entry, mode_t(mode));
        // The size belongs to the header, so it must be set before the header is written; the data
        // written after it has to match.
        archive_entry_set_size(entry, content ? content->size() : 0);
        if (archive_write_header(writer, entry) != ARCHIVE_OK
            || (content && archive_write_data(writer, content->constData(), std::size_t(content->size())) != content->size()))
            fail(QStringLiteral("cannot add %1 to the archive: %2").arg(name, QString::fromUtf8(archive_error_string(writer))));
        archive_entry_free(entry);
    };
    for (const QString& folder : folders)
        add(folder + u'/', nullptr, 0755);
    for (const QString& path : paths) {
        // Files are read again here, not kept from manifestOf, so the tree must not change in
        // between or the packed bytes would no longer match the signed hashes.
        const QByteArray bytes = readFile(tree.filePath(path));
        // The manifest and signature have no entry of their own and get 0644.
        const qb::ReleaseManifest::File* listed = manifest.find(path);
        add(path, &bytes, listed ? listed->mode : 0644);
    }
    // Closing writes the zip's central directory, so it can still fail after every entry went in.
    // It has to succeed before the rename.
    if (archive_write_close(writer) != ARCHIVE_OK)
        fail(QStringLiteral("cannot finish %1").arg(archivePath));
    archive_write_free(writer);
    // QFile::rename refuses to replace an existing file, so the old archive goes first.
    QFile::remove(archivePath);
    if (!QFile::rename(partial, archivePath))
        fail(QStringLiteral("cannot write %1").arg(archivePath));
}

} // namespace

int main(int argc, char** argv)
{
    const QStringList arguments = [&] {
        QStringList list;
        for (int i = 1; i < argc; ++i)
            list.append(QString::fromLocal8Bit(argv[i]));
        return list;
    }();
    if (arguments.size() != 6 || arguments[0] != u"pack") {
        std::fprintf(stderr, "usage: qb-release pack TREE VERSION KEY.pem ARCHIVE LINK\n");
        return 2;
    }
    const QDir tree(QFileInfo(arguments[1]).absoluteFilePath());
    // Catches a wrong folder before anything is written into it.
    if (!tree.exists(QStringLiteral("bin/quillbarrow")))
        fail(QStringLiteral("%1 holds no bin/quillbarrow").arg(arguments[1]));
    // Read before the tree is touched, so a bad key leaves no new manifest behind.
    const Key key = readKey(arguments[3]);

    const qb::ReleaseManifest manifest = manifestOf(tree, arguments[2]);
    // These exact bytes are both stored and signed; serialising a second time could break the
    // signature if the output differed at all.
    const QByteArray manifestBytes = manifest.write();
    writeFile(tree.filePath(qb::ReleaseManifest::fileName), manifestBytes);
    writeFile(tree.filePath(qb::ReleaseManifest::signatureName), sign(key.get(), manifestBytes));

    // Must follow both writes, since pack reads the manifest and signature back from the tree.
    pack(tree, manifest, arguments[4]);

    qb::json::Object entry;
    qb::json::put(entry, "version", arguments[2]);
    qb::json::put(entry, "url", arguments[5]);
    // Hashes the finished archive as it lies on disk, after its rename.
    qb::json::put(entry, "sha256",
                  QString::fromLatin1(QCryptographicHash::hash(readFile(arguments[4]), QCryptographicHash::Sha256).toHex()));
    // Errors go to stderr, so stdout carries the JSON alone.
    std::printf("%s\n", qb::json::writePretty(entry).constData());
    return 0;
}
