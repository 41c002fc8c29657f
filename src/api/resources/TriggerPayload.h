#pragma once

#include "models/Trigger.h"
#include "util/Json.h"

namespace qb {

/// A trigger as the API hands it out: as the triggers file writes it, and whether it can fire.
struct TriggerPayload {
    Trigger trigger;
    /// Enabled and with at least one condition: only then can a copy set it off.
    bool armed = false;

    bool operator==(const TriggerPayload&) const = default;
    [[nodiscard]] static TriggerPayload of(const Trigger& trigger);
    [[nodiscard]] json::Value toJson() const;
};

} // namespace qb
