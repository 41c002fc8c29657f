#pragma once

#include "util/Json.h"

#include <QString>

namespace qb {

/// An application whose copies are not recorded and in which abbreviations do not expand.
struct ExcludedApp {
    /// The application's identity (its desktop-file id).
    QString bundleIdentifier;
    /// The name shown for it.
    QString name;

    /// Strict: both keys are required strings.
    [[nodiscard]] static ExcludedApp fromJson(const json::Value& value);
    [[nodiscard]] json::Value toJson() const;

    friend bool operator==(const ExcludedApp&, const ExcludedApp&) = default;
};

} // namespace qb
