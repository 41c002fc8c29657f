#pragma once

#include "util/Json.h"

#include <QString>

#include <cstdint>

namespace qb {

/// The application as a whole, as the API reports it.
struct StatusPayload {
    QString version;
    bool recording = true;
    std::int64_t historyCount = 0;
    std::int64_t pinnedCount = 0;
    /// Secrets and unnamed entries are not counted.
    std::int64_t variableCount = 0;
    std::int64_t actionCount = 0;
    std::int64_t userActionCount = 0;
    std::int64_t triggerCount = 0;
    std::int64_t abbreviationCount = 0;
    /// Where the documentation page is.
    QString documentation;

    bool operator==(const StatusPayload&) const = default;
    [[nodiscard]] json::Value toJson() const
    {
        json::Object object;
        json::put(object, "version", version);
        json::put(object, "recording", recording);
        json::put(object, "historyCount", historyCount);
        json::put(object, "pinnedCount", pinnedCount);
        json::put(object, "variableCount", variableCount);
        json::put(object, "actionCount", actionCount);
        json::put(object, "userActionCount", userActionCount);
        json::put(object, "triggerCount", triggerCount);
        json::put(object, "abbreviationCount", abbreviationCount);
        json::put(object, "documentation", documentation);
        return object;
    }
};

} // namespace qb
