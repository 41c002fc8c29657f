#pragma once

#include "models/EntryKind.h"
#include "models/EntryVersion.h"
#include "util/Json.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>
#include <string_view>
#include <vector>

namespace qb {

/// One history item, or a variable when it has a name. Holds at least one version, newest first.
struct Entry {
    QUuid id = QUuid::createUuid();
    /// Empty for a history entry.
    QString name = {};
    std::optional<QDateTime> pinnedAt = std::nullopt;
    /// Implicitly shared, so copying an entry (snapshots for saving and for pipeline runs) costs
    /// a reference count rather than a deep copy of every version.
    QList<EntryVersion> versions{EntryVersion{}};

    /// Adding a version drops the oldest beyond this many.
    static constexpr std::size_t maxVersions = 20;
    /// Schemes that make a link without a host.
    static inline const QStringList hostlessLinkSchemes{QStringLiteral("mailto"), QStringLiteral("tel"),
                                                        QStringLiteral("sms"), QStringLiteral("facetime")};

    /// The keys of the flat form older files stored entries in.
    struct LegacyKeys {
        static constexpr std::string_view id = "id";
        static constexpr std::string_view name = "name";
        static constexpr std::string_view text = "text";
        static constexpr std::string_view value = "value";
        static constexpr std::string_view date = "date";
        static constexpr std::string_view originalText = "originalText";
        static constexpr std::string_view appliedRuleName = "appliedRuleName";
    };

    [[nodiscard]] const EntryVersion& current() const { return versions.front(); }
    [[nodiscard]] EntryVersion& current() { return versions.front(); }

    /// The current version's text.
    [[nodiscard]] const QString& value() const { return current().value; }
    /// Edits the text: in place for a version the user made, as a new version over one with a
    /// source. A secret ignores it; the same text changes nothing.
    void setValue(const QString& text, const QDateTime& now = QDateTime::currentDateTimeUtc());

    [[nodiscard]] bool isVariable() const { return !name.isEmpty(); }
    /// A name of two or more characters beginning with "!".
    [[nodiscard]] static bool isSecretName(QStringView name);
    [[nodiscard]] bool isSecret() const { return isSecretName(name); }
    [[nodiscard]] bool isPinned() const { return pinnedAt.has_value(); }
    [[nodiscard]] bool isImage() const { return current().image.has_value(); }
    [[nodiscard]] EntryKind kind() const;

    /// The one-line text shown for the entry: a line's worth (`previewUnits`), however long.
    [[nodiscard]] QString preview() const;
    /// The newest recorded application, from the current version towards older ones.
    [[nodiscard]] std::optional<SourceApp> app() const;
    /// "$name", "@name" for a list, empty for a history entry.
    [[nodiscard]] QString token() const;
    /// How undo messages name the entry.
    [[nodiscard]] QString undoLabel() const;
    /// The name without the leading "!" of a secret; otherwise the name.
    [[nodiscard]] QString secretName() const;

    /// Puts a version on top, keeping at most `maxVersions`.
    void addVersion(EntryVersion version);
    /// Replaces the items of a list value.
    void edit(const QStringList& items, const QDateTime& now = QDateTime::currentDateTimeUtc());
    /// Makes an earlier version current again.
    void restore(const EntryVersion& version, const QDateTime& now = QDateTime::currentDateTimeUtc());
    /// Marks a re-copy: moves the current version's date, and replaces its app when one is given.
    void touch(const QDateTime& at, const std::optional<SourceApp>& app);
    /// Puts a sealed value on top.
    void updateToSealed(const SealedValue& sealed, const std::optional<QString>& source, const QDateTime& at);

    /// Whether the text is a single link (a URL with a host, a hostless scheme such as "mailto", or "www.").
    [[nodiscard]] static bool isLink(const QString& text);

    /// Reads the current form, or the legacy flat form when "versions" is absent or null.
    [[nodiscard]] static Entry fromJson(const json::Value& value);
    [[nodiscard]] json::Value toJson() const;

    bool operator==(const Entry&) const = default;
};

/// The first entry whose name equals `name` (under canonical equivalence), or null.
[[nodiscard]] const Entry* named(const std::vector<Entry>& entries, QStringView name);
[[nodiscard]] Entry* named(std::vector<Entry>& entries, QStringView name);

} // namespace qb
