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

/// A stored image as the API describes it; its bytes are never served.
struct ImagePayload {
    QString type;
    /// A name inside the image folder, not a path.
    QString file;
    std::int64_t byteCount = 0;
    int pixelWidth = 0;
    int pixelHeight = 0;
    /// Absent until text recognition has run on the image.
    std::optional<QString> text;

    bool operator==(const ImagePayload&) const = default;
    [[nodiscard]] static ImagePayload of(const StoredImage& image);
    [[nodiscard]] json::Value toJson() const;
};

/// The application a copy was made in, as the API describes it.
struct SourceAppPayload {
    QString bundleIdentifier;
    QString name;

    bool operator==(const SourceAppPayload&) const = default;
    [[nodiscard]] static SourceAppPayload of(const SourceApp& app);
    [[nodiscard]] json::Value toJson() const;
};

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
    std::optional<ImagePayload> image;
    /// The newest version's application that records one, which may be an older version.
    std::optional<SourceAppPayload> app;

    bool operator==(const EntryPayload&) const = default;
    [[nodiscard]] static EntryPayload of(const Entry& entry);
    [[nodiscard]] json::Value toJson() const;
};

} // namespace qb
