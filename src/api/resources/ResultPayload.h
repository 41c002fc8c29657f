#pragma once

#include "util/Json.h"

#include <QString>

namespace qb {

/// The answer to a request that does something rather than fetching something.
struct ResultPayload {
    bool ok = true;
    /// What was done, in words, including how much of it.
    QString message;

    bool operator==(const ResultPayload&) const = default;
    [[nodiscard]] json::Value toJson() const
    {
        json::Object object;
        json::put(object, "ok", ok);
        json::put(object, "message", message);
        return object;
    }
};

} // namespace qb
