// Feeds arbitrary bytes to the update feed's reader and to the reader of a release's manifest,
// both read from the network: no crash; the notes picked for an offer come only from what the
// feed holds; a digest that passes is in its one normal form; a manifest that reads writes out
// and reads back the same, with every path inside the release.
#include "update/ReleaseManifest.h"
#include "update/UpdateChecker.h"
#include "update/UpdateInstaller.h"

#include <cstdint>
#include <cstdlib>

using qb::ReleaseManifest;
using qb::UpdateChecker;
using qb::UpdateInstaller;

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));

    if (const std::optional<UpdateChecker::Feed> feed = UpdateChecker::Feed::read(bytes)) {
        for (const QString& current : {QStringLiteral("0"), QStringLiteral("1.0"), feed->version}) {
            const std::optional<QString> notes = UpdateChecker::notes(*feed, current);
            require(!notes || notes == feed->notes || (feed->releases && !feed->releases->empty()));
        }
        const auto digest = UpdateInstaller::normalizedChecksum(feed->sha256);
        if (digest.ok())
            require(digest.value().size() == 64 && digest.value() == digest.value().toLower());
        const auto link = UpdateInstaller::resolveDownload(feed->url, QUrl(QStringLiteral("https://updates.example.org/appcast.json")));
        if (link.ok())
            require(UpdateChecker::isOpenable(link.value()));
    }

    if (const std::optional<ReleaseManifest> manifest = ReleaseManifest::read(bytes)) {
        for (const ReleaseManifest::File& file : manifest->files)
            require(ReleaseManifest::isPlainPath(file.path) && file.mode >= 0 && file.mode <= 0777);
        require(ReleaseManifest::read(manifest->write()) == manifest);
    }
    return 0;
}
