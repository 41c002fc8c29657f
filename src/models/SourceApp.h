#pragma once

#include "util/Json.h"

#include <QString>

#include <optional>

namespace qb {

/// The application a copy was made in.
struct SourceApp {
    QString bundleIdentifier;
    /// The display name; the bundle identifier when no name was known.
    QString name;

    /// Nothing without a bundle identifier; an absent or empty name falls back to the identifier.
    [[nodiscard]] static std::optional<SourceApp> make(const std::optional<QString>& bundleIdentifier,
                                                       const std::optional<QString>& name);

    [[nodiscard]] static SourceApp fromJson(const json::Value& value);
    [[nodiscard]] json::Value toJson() const;

    bool operator==(const SourceApp&) const = default;
};

} // namespace qb
