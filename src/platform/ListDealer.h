#pragma once

#include "models/ListValue.h"

#include <QStringList>

namespace qb {

/// What the paste queue offers to those who deal a list out to the clipboard one element per
/// paste: the first element goes on the clipboard at once, each paste the user makes brings
/// the next. Main thread only. Tests use MemoryListDealer.
class ListDealer {
public:
    virtual ~ListDealer() = default;

    /// Starts dealing the list out, ending any list dealt before; an empty list only ends it.
    /// True when the elements after the first will follow as the user pastes (two or more
    /// elements, and the paste watcher could be armed). The elements of a `concealed` list (one
    /// made from a secret) go on the clipboard marked for clipboard managers not to keep.
    virtual bool begin(const ListValue& list, bool concealed = false) = 0;
    /// Ends the list being dealt out; the elements still to come are forgotten.
    virtual void interrupt() = 0;
    /// The elements still to come, in order; empty when no list is being dealt out.
    [[nodiscard]] virtual QStringList remaining() const = 0;
    /// How many elements the list being dealt out has in all; 0 once it was interrupted.
    [[nodiscard]] virtual qsizetype total() const = 0;
};

} // namespace qb
