#pragma once

#include "models/ListValue.h"

#include <optional>

namespace qb {

/// Where the state reads how far a list being dealt out one element per paste has got,
/// without depending on the paste queue that deals it.
class ListProgressSource {
public:
    virtual ~ListProgressSource() = default;

    /// The list being dealt out and the position of the element now on the clipboard;
    /// nothing when no list is being dealt out. Read on the main thread.
    [[nodiscard]] virtual std::optional<ListProgress> progress() const = 0;
};

} // namespace qb
