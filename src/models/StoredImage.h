#pragma once

#include "util/Json.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace qb {

/// An image copy kept as a file in the image store.
struct StoredImage {
    /// The pasteboard type identifier of the image data.
    QString type = {};
    /// The file name inside the image folder.
    QString file = {};
    std::int64_t byteCount = 0;
    /// A size below 1 stands for "no size known".
    int pixelWidth = 0;
    int pixelHeight = 0;
    /// The words text recognition found; absent until recognition has run.
    std::optional<QString> text = std::nullopt;

    /// The accepted image types, in order of preference.
    static inline const QStringList types{QStringLiteral("public.png"), QStringLiteral("public.jpeg"),
                                          QStringLiteral("com.compuserve.gif"), QStringLiteral("public.tiff")};

    /// "PNG", "JPEG", "GIF", "TIFF", or "Image" for any other type.
    [[nodiscard]] QString typeName() const;
    /// The extension of a stored file of the type: "png", "jpg", "gif", "tiff", else "dat".
    [[nodiscard]] static QString fileExtension(const QString& type);
    /// "PNG image · 640×480", or "PNG image" without a size.
    [[nodiscard]] QString label() const;
    /// The recognised words on one line, at most 160 characters; nothing when there are none.
    [[nodiscard]] std::optional<QString> textSnippet() const;

    [[nodiscard]] static StoredImage fromJson(const json::Value& value);
    [[nodiscard]] json::Value toJson() const;

    bool operator==(const StoredImage&) const = default;
};

} // namespace qb
