/*
 * Builds in-memory entries in one call, the named builders adding a name, and list items where
 * wanted, to a plain valued entry.
 */
#pragma once
// Entries as the overlay's tests make them.
#include "models/Entry.h"

#include <QDateTime>
#include <QStringList>

#include <optional>

namespace qbtest {

inline qb::Entry entry(const QString& value, std::optional<QDateTime> pinnedAt = std::nullopt)
{
    qb::Entry e;
    e.current().value = value;
    e.pinnedAt = pinnedAt;
    return e;
}

inline qb::Entry variable(const QString& name, const QString& value)
{
    qb::Entry e = entry(value);
    e.name = name;
    return e;
}

inline qb::Entry listVariable(const QString& name, const QStringList& items)
{
    qb::Entry e = entry(items.join(u'\n'));
    e.name = name;
    // The value already holds these items joined by newlines: {a, b} reads as two lines.
    e.current().list = qb::ListValue{items};
    return e;
}

} // namespace qbtest
