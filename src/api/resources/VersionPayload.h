#pragma once

#include "models/EntryVersion.h"
#include "util/Json.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

namespace qb {

/// One value an entry or a variable has held, as the API hands it out. A sealed value shows
/// as bullets: a secret never leaves through the API.
struct VersionPayload {
    QUuid id;
    QString value;
    QDateTime date;
    std::optional<QString> source;
    std::optional<QStringList> list;
    std::optional<StoredImage> image;

    bool operator==(const VersionPayload&) const = default;
    [[nodiscard]] static VersionPayload of(const EntryVersion& version);
    [[nodiscard]] json::Value toJson() const;
};

} // namespace qb
