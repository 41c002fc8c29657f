#include "models/OverlayDrag.h"

namespace qb {

std::optional<DragPayload> DragPayload::of(const OverlayRow& row)
{
    const Entry* entry = row.entry();
    if (!entry)
        return std::nullopt;
    const EntryVersion& version = entry->current();
    if (version.image)
        return DragPayload{Image{*version.image}};
    // Files that have all gone fall through to the text the copy was recorded with.
    if (version.files && !version.files->existing().isEmpty())
        return DragPayload{Files{*version.files}};
    if (!version.value.isEmpty())
        return DragPayload{Text{version.value, version.formatting}};
    return std::nullopt;
}

} // namespace qb
