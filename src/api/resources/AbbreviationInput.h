#pragma once

#include "models/Abbreviation.h"
#include "util/Json.h"

#include <QString>

#include <optional>

namespace qb {

/// The body of a request that makes an abbreviation. Every key is optional.
struct AbbreviationInput {
    std::optional<QString> typed;
    std::optional<QString> kind;
    std::optional<QString> expansion;
    std::optional<bool> enabled;

    bool operator==(const AbbreviationInput&) const = default;

    /// The abbreviation with a new identifier; throws APIFault 422 for one that could not
    /// fire or would swallow what was typed. Whether `typed` is taken is for the caller.
    [[nodiscard]] Abbreviation abbreviation() const;
    [[nodiscard]] static AbbreviationInput fromJson(const json::Value& value);
};

} // namespace qb
