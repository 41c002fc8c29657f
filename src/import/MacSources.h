#pragma once

#include "import/ImportSource.h"

#include <QHash>

namespace qb {

// The three managers that exist only on a Mac: their stores are read when they have been
// copied over into the same places under ~/Library, and a source counts as installed exactly
// when its store is there.

/// Alfred's clipboard database and its clipboard settings.
class AlfredSource : public ImportSource {
public:
    [[nodiscard]] QString id() const override { return QStringLiteral("alfred"); }
    [[nodiscard]] QString name() const override { return QStringLiteral("Alfred"); }
    [[nodiscard]] QStringList bundleIdentifiers() const override { return {QStringLiteral("com.runningwithcrayons.Alfred")}; }
    [[nodiscard]] bool isInstalled(const ImportEnvironment& environment) const override;
    [[nodiscard]] ImportSurvey survey(const ImportEnvironment& environment) const override;
    [[nodiscard]] std::vector<Entry> read(const ImportEnvironment& environment) const override;
    [[nodiscard]] ImportReading reading(const ImportEnvironment& environment) const override;

    /// Of a given database, or of the default one (which alone reports Alfred's retention).
    [[nodiscard]] ImportSurvey survey(const ImportEnvironment& environment, const std::optional<QString>& database) const;
    [[nodiscard]] std::vector<Entry> read(const ImportEnvironment& environment, const std::optional<QString>& database) const;

    [[nodiscard]] static QString databasePath(const ImportEnvironment& environment);
    [[nodiscard]] static QString preferencesPath(const ImportEnvironment& environment);
    /// How long Alfred keeps its clipboard, from its settings; nothing when they do not say.
    [[nodiscard]] static std::optional<RetentionPeriod> retention(const ImportEnvironment& environment);
};

/// Maccy's store, an SQLite database.
class MaccySource : public ImportSource {
public:
    static inline const QString bundleIdentifier = QStringLiteral("org.p0deje.Maccy");

    [[nodiscard]] QString id() const override { return QStringLiteral("maccy"); }
    [[nodiscard]] QString name() const override { return QStringLiteral("Maccy"); }
    [[nodiscard]] QStringList bundleIdentifiers() const override { return {bundleIdentifier}; }
    [[nodiscard]] bool isInstalled(const ImportEnvironment& environment) const override;
    [[nodiscard]] ImportSurvey survey(const ImportEnvironment& environment) const override;
    [[nodiscard]] std::vector<Entry> read(const ImportEnvironment& environment) const override;
    [[nodiscard]] ImportReading reading(const ImportEnvironment& environment) const override;

    [[nodiscard]] ImportSurvey survey(const ImportEnvironment& environment, const std::optional<QString>& database) const;
    [[nodiscard]] std::vector<Entry> read(const ImportEnvironment& environment, const std::optional<QString>& database) const;
    /// Items that hold no plain text; 0 when there is no database.
    [[nodiscard]] std::int64_t countOfUnreadable(const ImportEnvironment& environment,
                                                 const std::optional<QString>& database) const;

    [[nodiscard]] static QStringList candidatePaths(const ImportEnvironment& environment);
    [[nodiscard]] static std::optional<QString> databasePath(const ImportEnvironment& environment);
};

/// Flycut's clippings in its preferences property list.
class FlycutSource : public ImportSource {
public:
    [[nodiscard]] QString id() const override { return QStringLiteral("flycut"); }
    [[nodiscard]] QString name() const override { return QStringLiteral("Flycut"); }
    [[nodiscard]] QStringList bundleIdentifiers() const override { return {QStringLiteral("com.generalarcade.flycut")}; }
    [[nodiscard]] bool isInstalled(const ImportEnvironment& environment) const override;
    [[nodiscard]] ImportSurvey survey(const ImportEnvironment& environment) const override;
    [[nodiscard]] std::vector<Entry> read(const ImportEnvironment& environment) const override;

    [[nodiscard]] std::vector<Entry> read(const ImportEnvironment& environment, const std::optional<QString>& file) const;

    [[nodiscard]] static QStringList candidatePaths(const ImportEnvironment& environment);
    [[nodiscard]] static std::optional<QString> plistPath(const ImportEnvironment& environment);
};

} // namespace qb
