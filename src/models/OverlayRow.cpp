/*
 * Answers what a row shows and what pinning, deleting or editing it would act on. The methods
 * branch on the row's case and read the matching payload: the action for action rows, the entry
 * for the other two. The constructors set case and payload together, which is why the pointers
 * from entry() and action() are dereferenced without a null test. Nothing is carried out here; the
 * caller receives a target id or a notice.
 */
#include "models/OverlayRow.h"

#include "models/EntryPreview.h"
#include "util/Text.h"

namespace qb {

QUuid OverlayRow::id() const
{
    return m_case == Case::action ? action()->id : entry()->id;
}

QString OverlayRow::title() const
{
    switch (m_case) {
    case Case::item: return entry()->preview();
    case Case::variable: return entry()->name;
    case Case::action: return action()->description.isEmpty() ? action()->name : action()->description;
    }
    return {};
}

OverlayRow::Pinning OverlayRow::pinning() const
{
    switch (m_case) {
    case Case::item: return EntryTarget{entry()->id};
    case Case::variable:
        // Said with "$" for a list too.
        return Refused{QStringLiteral("$%1 is a variable \u2014 it is already kept until you delete it.").arg(entry()->name)};
    case Case::action:
        return Refused{QStringLiteral("\u201c%1\u201d is an action, not something the history keeps.").arg(title())};
    }
    return Refused{};
}

OverlayRow::Deletion OverlayRow::deletion() const
{
    switch (m_case) {
    case Case::item: return EntryTarget{entry()->id};
    // The id is the entry's, as for an item, but the separate type lets the caller tell the two
    // deletions apart.
    case Case::variable: return VariableTarget{entry()->id};
    case Case::action:
        return Refused{QStringLiteral("\u201c%1\u201d is an action \u2014 the Actions pane is where one is deleted.").arg(title())};
    }
    return Refused{};
}

OverlayRow::Editing OverlayRow::editing() const
{
    // Must come first: entry() is null for an action row, and the next test dereferences it.
    if (m_case == Case::action)
        return Refused{QStringLiteral("\u201c%1\u201d is an action \u2014 the Actions pane is where one is changed.").arg(title())};
    if (entry()->isImage())
        return Refused{QStringLiteral("An image is not text \u2014 there is nothing to edit.")};
    // Counted only as far as the limits: the editor would hold the whole text or none of it.
    const QString& value = entry()->value();
    // size() counts UTF-16 code units and a character takes at least one, so a value this short
    // cannot exceed the character limit and needs no counting.
    if (value.size() <= longestLaidOut)
        return EntryTarget{entry()->id};
    const text::Prefix fits = text::prefixWithin(value, longestLaidOut, longestLaidOutUnits);
    if (fits.whole)
        return EntryTarget{entry()->id};
    // A prefix that stops at exactly the character limit ran into that limit; one that stops with
    // fewer characters ran out of code units first.
    if (fits.characters == longestLaidOut)
        return Refused{QStringLiteral("This text is too long to edit here \u2014 the overlay edits up to %1 characters.")
                           .arg(longestLaidOut)};
    return Refused{QStringLiteral("This text is too big to edit here \u2014 its characters take more than %1 code units, "
                                  "the most the overlay edits.")
                       .arg(longestLaidOutUnits)};
}

} // namespace qb
