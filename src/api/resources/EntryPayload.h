#pragma once

#include "models/Entry.h"
#include "util/Json.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <cstdint>
#include <optional>

namespace qb {

/// One history entry as the API hands it out, judged by its current version.
struct EntryPayload {
    QUuid id;
    EntryKind kind = EntryKind::text;
    QString value;
    QString preview;
    QDateTime date;
    std::optional<QString> source;
    bool pinned = false;
    std::optional<QDateTime> pinnedAt;
    std::int64_t versionCount = 0;
    bool isLink = false;
    std::optional<QStringList> list;
    std::optional<QStringList> files;
    /// Written as the history file writes it; its bytes are never served.
    std::optional<StoredImage> image;
    /// The newest version's application that records one, which may be an older version.
    std::optional<SourceApp> app;
    /// Set only in a list whose page cut the value (and so the preview) short.
    std::optional<bool> truncated;

    /// In a list, a longer value is cut to this many characters: one huge copy neither holds up
    /// the answer nor makes the page huge. The entry's own path answers it whole.
    static constexpr qsizetype pageValueLimit = qsizetype(1) << 20;

    bool operator==(const EntryPayload&) const = default;
    [[nodiscard]] static EntryPayload of(const Entry& entry);
    /// As a list shows it: the value cut at `pageValueLimit` characters, and marked when it is.
    [[nodiscard]] static EntryPayload inPage(const Entry& entry);
    [[nodiscard]] json::Value toJson() const;
};

} // namespace qb
