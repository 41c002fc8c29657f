#pragma once

#include "util/Json.h"

namespace qb {

/// Whether copies are being recorded.
struct RecordingPayload {
    bool recording = true;

    bool operator==(const RecordingPayload&) const = default;
    [[nodiscard]] json::Value toJson() const
    {
        json::Object object;
        json::put(object, "recording", recording);
        return object;
    }
};

} // namespace qb
