/*
 * Converts an outline selection to and from its drag text, and hashes it.
 */
#include "models/OutlineSelection.h"

#include "util/Json.h"

namespace qb {

namespace {
constexpr QStringView itemPrefix = u"item:";
constexpr QStringView folderPrefix = u"folder:";
} // namespace

std::optional<OutlineSelection> OutlineSelection::fromDragged(QStringView text)
{
    if (text.startsWith(itemPrefix)) {
        if (const auto id = json::readUuid(text.mid(itemPrefix.size())))
            return item(*id);
        return std::nullopt;
    }
    // Everything after the prefix is the path, further colons included: "folder:a:b" gives "a:b".
    if (text.startsWith(folderPrefix))
        return folder(text.mid(folderPrefix.size()).toString());
    return std::nullopt;
}

QString OutlineSelection::dragged() const
{
    return isItem() ? itemPrefix.toString() + json::writeUuid(itemId()) : folderPrefix.toString() + folderPath();
}

size_t qHash(const OutlineSelection& selection, size_t seed) noexcept
{
    // The 0 or 1 mixed in makes the case part of the hash, in line with operator==, which compares
    // the variant's alternative as well as its payload.
    return selection.isItem() ? qHashMulti(seed, 0, selection.itemId()) : qHashMulti(seed, 1, selection.folderPath());
}

} // namespace qb
