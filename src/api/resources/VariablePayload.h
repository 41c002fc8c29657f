#pragma once

#include "models/Entry.h"
#include "util/Json.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace qb {

/// A named variable as the API hands it out. Built only for variables the API may show,
/// never for a secret.
struct VariablePayload {
    QString name;
    /// "$name", or "@name" for a list.
    QString token;
    QString value;
    bool isList = false;
    std::optional<QStringList> list;
    QDateTime date;
    std::optional<QString> source;
    std::int64_t versionCount = 0;

    bool operator==(const VariablePayload&) const = default;
    [[nodiscard]] static VariablePayload of(const Entry& variable);
    [[nodiscard]] json::Value toJson() const;
};

} // namespace qb
