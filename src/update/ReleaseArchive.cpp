/*
 * Reads a zipped release through libarchive in two separate passes. readHeads walks every entry
 * and keeps the manifest and signature in memory, writing nothing to disk; unpack opens the
 * archive again and writes each listed file while hashing it. Both take entries from nextEntry,
 * which refuses links, absolute paths and ".." steps, and both map names with insideTop. unpack
 * relies on the manifest it is given and checks no signature, so that check belongs between the
 * two passes.
 */
#include "update/ReleaseArchive.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <archive.h>
#include <archive_entry.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <set>

namespace qb::ReleaseArchive {

namespace {

// The manifest of a whole release is a few kilobytes; a larger one is not ours.
constexpr qint64 maxHeadBytes = 4 * 1024 * 1024;
// Files are unpacked in pieces of this size, so memory use does not grow with the size of a file.
constexpr std::size_t blockBytes = 1024 * 1024;

using Reader = std::unique_ptr<struct archive, decltype(&archive_read_free)>;

// Only the zip format is enabled, with no compression filter around it, so libarchive recognises
// nothing else. The error text is written only on failure.
Reader openArchive(const QString& path, QString* error)
{
    Reader reader(archive_read_new(), &archive_read_free);
    archive_read_support_format_zip(reader.get());
    archive_read_support_filter_none(reader.get());
    if (archive_read_open_filename(reader.get(), QFile::encodeName(path).constData(), 64 * 1024) != ARCHIVE_OK) {
        *error = QString::fromUtf8(archive_error_string(reader.get()));
        // The error text was copied above because it belongs to the reader, which is freed on this
        // return.
        return Reader(nullptr, &archive_read_free);
    }
    return reader;
}

QString quoted(const QString& name) { return u'"' + name + u'"'; }

// The UTF-8 name is preferred; the raw bytes, decoded as a local file name, are the fallback. When
// neither exists the name is empty, which refuseUnsafe turns into a refusal.
QString entryName(struct archive_entry* entry)
{
    if (const char* utf8 = archive_entry_pathname_utf8(entry))
        return QString::fromUtf8(utf8);
    if (const char* raw = archive_entry_pathname(entry))
        return QFile::decodeName(raw);
    return {};
}

// Refuses entries that could write outside the unpacking folder or are no plain file or folder.
std::optional<UpdateError> refuseUnsafe(struct archive_entry* entry, const QString& name)
{
    if (name.isEmpty())
        return UpdateError::unpackFailed(QStringLiteral("An entry has no name."));
    if (name.startsWith(u'/'))
        return UpdateError::unpackFailed(QStringLiteral("%1 is an absolute path.").arg(quoted(name)));
    // Whole steps are compared, so "a..b" passes while "Quillbarrow/a/../b" is refused, even
    // though it would end up inside the folder.
    for (const QString& step : name.split(u'/'))
        if (step == u"..")
            return UpdateError::unpackFailed(QStringLiteral("%1 reaches outside the release folder.").arg(quoted(name)));
    // A hard link is recorded in a field of its own and may still have the type of a regular file,
    // so the type alone would not reveal it.
    const mode_t type = archive_entry_filetype(entry);
    if (archive_entry_hardlink(entry) || archive_entry_symlink(entry) || type == AE_IFLNK)
        return UpdateError::unpackFailed(QStringLiteral("%1 is a link.").arg(quoted(name)));
    if (type != AE_IFREG && type != AE_IFDIR)
        return UpdateError::unpackFailed(QStringLiteral("%1 is not a plain file or folder.").arg(quoted(name)));
    return std::nullopt;
}

// The entry's path inside the release folder: "" for the folder itself, nothing outside it.
std::optional<QString> insideTop(QString name)
{
    // Folder names in a zip end in a slash: "Quillbarrow/lib/" becomes "lib", and "Quillbarrow/"
    // becomes the folder itself.
    while (name.endsWith(u'/'))
        name.chop(1);
    if (name == topFolder)
        return QString();
    // The slash is part of the comparison, so "Quillbarrow2/x" does not count as inside.
    if (!name.startsWith(topFolder + u'/'))
        return std::nullopt;
    return name.mid(topFolder.size() + 1);
}

// Reads the data of the entry the reader stands on, so it must be called before the next header is
// read.
std::optional<QByteArray> readSmall(struct archive* reader, QString* error)
{
    QByteArray bytes;
    char block[64 * 1024];
    for (;;) {
        const la_ssize_t read = archive_read_data(reader, block, sizeof block);
        if (read < 0) {
            *error = QString::fromUtf8(archive_error_string(reader));
            return std::nullopt;
        }
        if (read == 0)
            return bytes;
        // Counts the bytes as they arrive rather than relying on a size stated in the archive, and
        // tests before appending, so the array never exceeds the limit. Exactly 4 MiB is still
        // accepted.
        if (bytes.size() + read > maxHeadBytes) {
            *error = QStringLiteral("The manifest is far larger than a release's.");
            return std::nullopt;
        }
        bytes.append(block, qsizetype(read));
    }
}

/// The next entry and its name, checked as safe; a null entry at the end of the archive.
std::optional<UpdateError> nextEntry(struct archive* reader, struct archive_entry** entry, QString* name)
{
    *entry = nullptr;
    // The entry belongs to the reader, which reuses it for the next header, so a caller must be
    // done with one entry before asking for another.
    struct archive_entry* read = nullptr;
    const int status = archive_read_next_header(reader, &read);
    if (status == ARCHIVE_EOF)
        return std::nullopt;
    // A warning still leaves a usable entry; every other status ends the walk with libarchive's
    // own message.
    if (status != ARCHIVE_OK && status != ARCHIVE_WARN)
        return UpdateError::unpackFailed(QString::fromUtf8(archive_error_string(reader)));
    *name = entryName(read);
    if (std::optional<UpdateError> unsafe = refuseUnsafe(read, *name))
        return unsafe;
    *entry = read;
    return std::nullopt;
}

} // namespace

Result<Heads, UpdateError> readHeads(const QString& path)
{
    QString error;
    const Reader reader = openArchive(path, &error);
    if (!reader)
        return UpdateError::unpackFailed(error);
    std::optional<QByteArray> manifest, signature;
    // The walk goes on to the end even when both heads have been found, so that every entry passes
    // the checks in nextEntry before anything is unpacked.
    for (;;) {
        struct archive_entry* entry = nullptr;
        QString name;
        if (std::optional<UpdateError> failure = nextEntry(reader.get(), &entry, &name))
            return *failure;
        if (!entry)
            break;
        const std::optional<QString> inside = insideTop(name);
        // Points at the slot to fill, or at nothing for other entries. Only a regular file
        // directly in the top folder qualifies; one of the same name in a subfolder is passed
        // over, and libarchive skips its data.
        std::optional<QByteArray>* head = !inside || archive_entry_filetype(entry) != AE_IFREG ? nullptr
                                          : *inside == ReleaseManifest::fileName             ? &manifest
                                          : *inside == ReleaseManifest::signatureName        ? &signature
                                                                                             : nullptr;
        if (!head)
            continue;
        // With two copies it would be unclear which one the signature covers and which one counts.
        if (*head)
            return UpdateError::unpackFailed(QStringLiteral("%1 appears twice.").arg(quoted(name)));
        *head = readSmall(reader.get(), &error);
        if (!*head)
            return UpdateError::unpackFailed(error);
    }
    // A missing signature is no failure here: it is handed on as absent, and
    // BundleVerifier::checkSignature reports it.
    if (!manifest)
        return UpdateError::noAppInArchive();
    return Heads{*manifest, signature};
}

std::optional<UpdateError> unpack(const QString& path, const ReleaseManifest& manifest, const Heads& heads,
                                  const QString& destination)
{
    const QDir top(QDir(destination).filePath(topFolder));
    if (!QDir().mkpath(top.path()))
        return UpdateError::system(QStringLiteral("The folder %1 could not be made.").arg(top.path()));
    const auto writeWhole = [&](const QString& name, const QByteArray& bytes) -> std::optional<UpdateError> {
        QFile file(top.filePath(name));
        // NewOnly makes an existing file an error instead of overwriting it. The flush brings out
        // a failed write, such as on a full disk, while it can still be reported.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) || file.write(bytes) != bytes.size() || !file.flush())
            return UpdateError::system(file.errorString());
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
        return std::nullopt;
    };
    // Written from the bytes the caller already holds, not from this second reading of the
    // archive, whose copies the loop below passes over.
    if (std::optional<UpdateError> failure = writeWhole(ReleaseManifest::fileName, heads.manifest))
        return failure;
    if (heads.signature)
        if (std::optional<UpdateError> failure = writeWhole(ReleaseManifest::signatureName, *heads.signature))
            return failure;

    QString error;
    const Reader reader = openArchive(path, &error);
    if (!reader)
        return UpdateError::unpackFailed(error);
    // Paths taken so far: it catches a repeated entry during the loop and a listed file that never
    // came after it.
    std::set<QString> written;
    for (;;) {
        struct archive_entry* entry = nullptr;
        QString name;
        if (std::optional<UpdateError> failure = nextEntry(reader.get(), &entry, &name))
            return *failure;
        if (!entry)
            break;
        const std::optional<QString> inside = insideTop(name);
        const bool isFolder = archive_entry_filetype(entry) == AE_IFDIR;
        // Folders need no listing if some listed file lies under them: with "lib/a.so" listed, the
        // entry "lib/" is skipped and mkpath makes the folder later. The find test keeps out a
        // folder named like a listed file, for which holds is also true.
        if (inside && (inside->isEmpty() || (isFolder && manifest.holds(*inside) && !manifest.find(*inside))))
            continue;
        if (inside && !isFolder && (*inside == ReleaseManifest::fileName || *inside == ReleaseManifest::signatureName))
            continue;
        // Stays null for an entry outside the top folder, a folder not skipped above and a file
        // the manifest does not name, so one refusal covers all three.
        const ReleaseManifest::File* listed = inside && !isFolder ? manifest.find(*inside) : nullptr;
        if (!listed)
            return UpdateError::unpackFailed(QStringLiteral("%1 is not listed in the manifest.").arg(quoted(name)));
        if (!written.insert(listed->path).second)
            return UpdateError::unpackFailed(QStringLiteral("%1 appears twice.").arg(quoted(name)));
        // The mask keeps the set-user, set-group and sticky bits. ReleaseManifest::read allows no
        // mode above 0777, so an entry with 04755 cannot pass for a listed 0755.
        const int mode = int(archive_entry_perm(entry) & 07777);
        if (mode != listed->mode)
            return UpdateError::unpackFailed(QStringLiteral("%1 has mode %2, not %3.")
                                                 .arg(quoted(listed->path), QString::number(mode, 8),
                                                      QString::number(listed->mode, 8)));

        // The path comes from the manifest, where ReleaseManifest::read has admitted only plain
        // relative paths, so the target lies under the top folder.
        const QString target = top.filePath(listed->path);
        QDir().mkpath(QFileInfo(target).path());
        QFile file(target);
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return UpdateError::system(QStringLiteral("%1: %2").arg(target, file.errorString()));
        QCryptographicHash digest(QCryptographicHash::Sha256);
        qint64 size = 0;
        const UpdateError notAsListed =
            UpdateError::unpackFailed(QStringLiteral("%1 does not match its digest in the manifest.").arg(quoted(listed->path)));
        // A block this large goes on the heap, as it could take up much of a thread's stack.
        std::unique_ptr<char[]> block(new char[blockBytes]);
        for (;;) {
            const la_ssize_t read = archive_read_data(reader.get(), block.get(), blockBytes);
            if (read < 0)
                return UpdateError::unpackFailed(QString::fromUtf8(archive_error_string(reader.get())));
            if (read == 0)
                break;
            // A file that outgrows its listed size is refused before it fills the disk.
            size += read;
            if (size > listed->size)
                return notAsListed;
            digest.addData(QByteArrayView(block.get(), qsizetype(read)));
            if (file.write(block.get(), read) != read)
                return UpdateError::system(QStringLiteral("%1: %2").arg(target, file.errorString()));
        }
        if (!file.flush())
            return UpdateError::system(QStringLiteral("%1: %2").arg(target, file.errorString()));
        file.close();
        // The size test catches a file that ended early; the loop has already stopped one that ran
        // over. The digest is compared as text, which works because toHex writes lower case and
        // the manifest admits nothing else.
        if (size != listed->size || QString::fromLatin1(digest.result().toHex()) != listed->sha256)
            return notAsListed;
        // Set last because a listed mode such as 0555 takes away the right to write. chmod also
        // gives the exact mode, whatever the process's umask did when the file was created.
        if (::chmod(QFile::encodeName(target).constData(), mode_t(listed->mode)) != 0)
            return UpdateError::system(QStringLiteral("%1: %2").arg(target, QString::fromLocal8Bit(strerror(errno))));
    }
    // The loop above lets in nothing unlisted; this is the opposite check, so on success the files
    // written are exactly those listed.
    for (const ReleaseManifest::File& file : manifest.files)
        if (!written.count(file.path))
            return UpdateError::unpackFailed(QStringLiteral("%1 is missing from the download.").arg(quoted(file.path)));
    return std::nullopt;
}

} // namespace qb::ReleaseArchive
