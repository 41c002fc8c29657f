// Feeds arbitrary bytes, as a downloaded release archive, to the updater's reading of the
// archive's heads and, where its manifest reads, to the unpacking: no crash; nothing is ever
// written outside the folder unpacked into; an unpacking that succeeds leaves exactly the
// manifest's files, each of its listed size, with the manifest beside them.
#include "update/ReleaseArchive.h"

#include "FuzzSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <set>

using qb::ReleaseManifest;
using qb::fuzz::require;
namespace ReleaseArchive = qb::ReleaseArchive;

namespace {

/// Every path under `folder`, relative to it, links included and not followed.
std::set<QString> contents(const QString& folder)
{
    std::set<QString> found;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        found.insert(QDir(folder).relativeFilePath(it.next()));
    return found;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // In memory where the system has a place for it: the fuzzer writes an archive per input.
    static QTemporaryDir scratch(QDir("/dev/shm").exists() ? QStringLiteral("/dev/shm/qb-fuzz-XXXXXX")
                                                           : QDir::tempPath() + QStringLiteral("/qb-fuzz-XXXXXX"));
    require(scratch.isValid());
    QDir(scratch.path()).removeRecursively();
    QDir().mkpath(scratch.path());
    const QString archive = scratch.filePath(QStringLiteral("release.zip"));
    {
        QFile file(archive);
        require(file.open(QIODevice::WriteOnly) && file.write(reinterpret_cast<const char*>(data), qint64(size)) == qint64(size));
    }

    const auto heads = ReleaseArchive::readHeads(archive);
    if (!heads.ok())
        return 0;
    const std::optional<ReleaseManifest> manifest = ReleaseManifest::read(heads.value().manifest);
    if (!manifest)
        return 0;

    const QString destination = scratch.filePath(QStringLiteral("unpacked"));
    require(QDir().mkpath(destination));
    const std::optional<qb::UpdateError> failure = ReleaseArchive::unpack(archive, *manifest, heads.value(), destination);

    // Outside the destination there is still only the archive.
    require(contents(scratch.path()).size() == contents(destination).size() + 2);
    for (const QString& path : contents(destination))
        require(path == ReleaseArchive::topFolder || path.startsWith(ReleaseArchive::topFolder + u'/'));
    if (!failure) {
        const QString top = QDir(destination).filePath(ReleaseArchive::topFolder);
        for (const ReleaseManifest::File& file : manifest->files) {
            const QFileInfo written(QDir(top).filePath(file.path));
            require(written.isFile() && !written.isSymLink() && written.size() == file.size);
        }
        require(QFileInfo(QDir(top).filePath(ReleaseManifest::fileName)).isFile());
    }
    return 0;
}
