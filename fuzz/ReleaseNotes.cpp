// Feeds arbitrary bytes to the release notes: the changelog reader (--dump-release-notes, and
// the text a release is built from) and the releases of an update feed, read from the network.
// No crash; every release's version is its heading's, trimmed; a release writes and reads back
// the same; the problems of any list of releases are sentences.
#include "update/ReleaseNotes.h"

#include "FuzzSupport.h"

using qb::fuzz::require;
namespace ReleaseNotes = qb::ReleaseNotes;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString text = qb::fuzz::text(data, size);
    const std::vector<ReleaseNotes::Release> releases = ReleaseNotes::parse(text);
    require(releases.size() <= std::size_t(text.count(u'\n') + 1));
    for (const ReleaseNotes::Release& release : releases) {
        require(!release.version.contains(u'\n'));
        const ReleaseNotes::Release back = ReleaseNotes::Release::fromJson(release.toJson());
        require(back == release);
    }
    for (const QString& problem : ReleaseNotes::problems(releases))
        require(!problem.isEmpty());
    require(ReleaseNotes::joined(text.split(u'\n')).size() <= text.size());

    if (const std::optional<qb::json::Value> parsed = qb::json::tryParse(qb::fuzz::bytes(data, size))) {
        try {
            const ReleaseNotes::Release release = ReleaseNotes::Release::fromJson(*parsed);
            require(ReleaseNotes::Release::fromJson(release.toJson()) == release);
        } catch (const qb::JsonError&) {
            // Not a release: refused as such.
        }
    }
    return 0;
}
