#pragma once

#include "util/Json.h"

#include <QList>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace qb {

/// The files of one copy in a file manager, as absolute paths in the order they came.
struct FileList {
    QStringList paths;

    /// The local paths of the URLs, in order; nothing for no URLs.
    [[nodiscard]] static std::optional<FileList> make(const QList<QUrl>& urls);

    /// The last path component of every path.
    [[nodiscard]] QStringList names() const;
    /// "No files", one name, up to three names, or "a, b and 2 more".
    [[nodiscard]] QString label() const;
    /// The paths that exist on disk now (files or folders), in order.
    [[nodiscard]] QStringList existing() const;

    [[nodiscard]] static FileList fromJson(const json::Value& value);
    [[nodiscard]] json::Value toJson() const;

    bool operator==(const FileList&) const = default;
};

} // namespace qb
