#pragma once

#include "api/JSONValue.h"
#include "models/Entry.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

namespace qb {

/// A text cut to a number of user-perceived characters, marked when it was cut, so one long
/// value does not flood the assistant that asked.
struct MCPClipped {
    MCPClipped(const QString& text, std::int64_t limit);

    QString text;
    /// Set only when the text was cut.
    std::optional<bool> truncated;
    /// The whole text's length in characters; set only when it was cut.
    std::optional<std::int64_t> length;

    /// Writes "value" (or `textKey`), and the cut mark and length under the keys given.
    void put(JSONValue::Object& object, const QString& textKey, const QString& truncatedKey,
             const std::optional<QString>& lengthKey) const;
};

/// The image part of an entry.
struct MCPImage {
    QString type;
    QString file;
    std::int64_t pixelWidth = 0;
    std::int64_t pixelHeight = 0;
    /// The recognised words, when there are any.
    std::optional<MCPClipped> text;

    [[nodiscard]] static MCPImage of(const StoredImage& image, std::int64_t limit);
    [[nodiscard]] JSONValue toJSON() const;
};

/// One earlier value of an entry; a sealed value shows as bullets.
struct MCPVersion {
    MCPClipped value;
    QDateTime date;
    std::optional<QString> source;

    [[nodiscard]] static MCPVersion of(const EntryVersion& version, std::int64_t limit);
    [[nodiscard]] JSONValue toJSON() const;
};

/// One history entry, with at most a given number of its earlier values.
struct MCPEntry {
    QString id;
    QString kind;
    MCPClipped value;
    QDateTime date;
    std::optional<QString> source;
    std::optional<QString> app = std::nullopt;
    bool pinned = false;
    std::optional<std::int64_t> versionCount = std::nullopt;
    std::optional<QStringList> list = std::nullopt;
    std::optional<QStringList> files = std::nullopt;
    std::optional<MCPImage> image = std::nullopt;
    std::vector<MCPVersion> versions = {};

    [[nodiscard]] static MCPEntry of(const Entry& entry, std::int64_t limit, std::int64_t earlierValues);
    [[nodiscard]] JSONValue toJSON() const;
};

/// One named variable.
struct MCPVariable {
    QString name;
    QString token;
    MCPClipped value;
    bool isList = false;
    std::optional<QStringList> list;
    QDateTime date;
    std::optional<QString> source;

    [[nodiscard]] static MCPVariable of(const Entry& variable, std::int64_t limit);
    [[nodiscard]] JSONValue toJSON() const;
};

/// What a tool that changes something did.
struct MCPResult {
    bool ok = true;
    QString message;
    std::optional<MCPEntry> entry;

    [[nodiscard]] JSONValue toJSON() const;
};

/// A page of matching items: how many matched, how many came back, and those.
template <class Item> struct MCPPage {
    std::int64_t total = 0;
    std::vector<Item> items;

    [[nodiscard]] JSONValue toJSON() const
    {
        JSONValue::Array written;
        written.reserve(items.size());
        for (const Item& item : items)
            written.push_back(item.toJSON());
        return JSONValue::object({{QStringLiteral("total"), total},
                                  {QStringLiteral("returned"), std::int64_t(items.size())},
                                  {QStringLiteral("items"), std::move(written)}});
    }
};

} // namespace qb
