#pragma once

#include <QHashFunctions>
#include <QUuid>

namespace qb {

/// A UUID as the key of a hash table. Qt's own hash of a `QUuid` folds its 16 bytes into 32 bits
/// with exclusive ors, so ids whose words repeat each other, as the ids a script writes often
/// do ("00000001-0000-4000-8000-000000000001", …), all hash alike and a table of them costs in
/// proportion to its size at every step. This one hashes every byte.
struct UuidKey {
    QUuid id;

    bool operator==(const UuidKey&) const = default;
};

/// Every byte of the UUID, for hashing ids that arrive from outside.
[[nodiscard]] inline size_t uuidHash(const QUuid& id, size_t seed = 0) noexcept
{
    static_assert(sizeof(QUuid) == 16);
    return qHashBits(&id, sizeof id, seed);
}

[[nodiscard]] inline size_t qHash(const UuidKey& key, size_t seed = 0) noexcept { return uuidHash(key.id, seed); }

} // namespace qb
