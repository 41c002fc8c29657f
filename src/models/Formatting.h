#pragma once

#include "util/Json.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>

namespace qb {

/// The rich shapes a text copy was offered in, keyed by pasteboard type identifier.
struct Formatting {
    std::map<QString, QByteArray> shapes;

    /// The kept types, in the order the pasteboard writer declares them.
    static inline const QStringList types{QStringLiteral("public.rtfd"), QStringLiteral("public.rtf"),
                                          QStringLiteral("public.html")};
    /// The largest shape kept, in bytes.
    static constexpr qsizetype maxShapeBytes = 262144;

    /// Keeps the shapes of a kept type holding 1 to `maxShapeBytes` bytes; nothing when none is left.
    [[nodiscard]] static std::optional<Formatting> make(const std::map<QString, QByteArray>& offered);

    [[nodiscard]] static Formatting fromJson(const json::Value& value);
    [[nodiscard]] json::Value toJson() const;

    bool operator==(const Formatting&) const = default;
};

} // namespace qb
