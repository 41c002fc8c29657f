#pragma once

#include "models/FileList.h"
#include "models/Formatting.h"
#include "models/ListValue.h"
#include "models/SealedValue.h"
#include "models/SourceApp.h"
#include "models/StoredImage.h"
#include "util/Boxed.h"
#include "util/Json.h"

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <optional>

namespace qb {

/// One value an entry held, with the extras the copy came with.
struct EntryVersion {
    QUuid id = QUuid::createUuid();
    /// The text; a list's elements joined by line feeds; empty for an image or a sealed value.
    QString value = {};
    /// When the value was copied, made or last confirmed.
    QDateTime date = QDateTime::currentDateTimeUtc();
    /// What produced the value (an action, triggers, the API, an import); absent when the user did.
    std::optional<QString> source = std::nullopt;
    // The rest is absent from most versions, and a long history holds many: boxed, an absent
    // field costs a pointer rather than room for the whole value.
    Boxed<Formatting> formatting = std::nullopt;
    Boxed<StoredImage> image = std::nullopt;
    Boxed<FileList> files = std::nullopt;
    Boxed<ListValue> list = std::nullopt;
    Boxed<SourceApp> app = std::nullopt;
    Boxed<SealedValue> sealed = std::nullopt;

    /// Eight bullets for a sealed value, else the text.
    [[nodiscard]] QString displayValue() const;

    /// A copy of this very value confirms it: dated then, it takes the formatting, files and
    /// application the copy brings, and what the copy lacks clears nothing.
    void confirm(const QDateTime& at, Boxed<Formatting> copiedFormatting, Boxed<FileList> copiedFiles,
                 Boxed<SourceApp> copiedApp);

    /// Fails only when the value is not an object: every field falls back on its own.
    [[nodiscard]] static EntryVersion fromJson(const json::Value& value);
    [[nodiscard]] json::Value toJson() const;

    bool operator==(const EntryVersion&) const = default;
};

/// What a secret shows in place of its value.
inline const QString secretBullets = QStringLiteral("\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022");

} // namespace qb
