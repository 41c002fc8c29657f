#pragma once

#include "util/Json.h"

#include <QByteArray>

namespace qb {

/// A secret variable's value as stored: opaque bytes that only the secret store opens.
struct SealedValue {
    QByteArray ephemeralPublicKey;
    QByteArray ciphertext;

    [[nodiscard]] static SealedValue fromJson(const json::Value& value);
    [[nodiscard]] json::Value toJson() const;

    bool operator==(const SealedValue&) const = default;
};

} // namespace qb
