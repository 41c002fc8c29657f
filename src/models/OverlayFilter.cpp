/*
 * Gives each history entry one filter kind and decides from it which overlay rows a filter lets
 * through.
 */
#include "models/OverlayFilter.h"

namespace qb {

OverlayFilter overlayKind(const Entry& entry)
{
    // The order decides: an image wins over files, and the link test sees only what is neither.
    if (entry.isImage())
        return OverlayFilter::image;
    if (entry.current().files)
        return OverlayFilter::files;
    return Entry::isLink(entry.value()) ? OverlayFilter::link : OverlayFilter::text;
}

bool matches(OverlayFilter filter, const OverlayRow& row)
{
    switch (row.rowCase()) {
    case OverlayRow::Case::item: return filter != OverlayFilter::variable && overlayKind(*row.entry()) == filter;
    case OverlayRow::Case::variable: return filter == OverlayFilter::variable;
    case OverlayRow::Case::action: return false;
    }
    return false;
}

} // namespace qb
