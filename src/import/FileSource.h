#pragma once

#include "import/ImportSource.h"

namespace qb {

/// A file the user chose: a JSON list of texts or objects (this application's own history
/// file among them), or else plain text with one item a line.
class FileSource : public ImportSource {
public:
    explicit FileSource(QString path, QStringList bundleIdentifiers = {})
        : m_path(std::move(path)), m_bundleIdentifiers(std::move(bundleIdentifiers))
    {
    }

    [[nodiscard]] QString id() const override { return QStringLiteral("file:") + m_path; }
    /// The file's name, also the "application" its failures name.
    [[nodiscard]] QString name() const override;
    [[nodiscard]] QStringList bundleIdentifiers() const override { return m_bundleIdentifiers; }
    /// A file is never installed.
    [[nodiscard]] bool isInstalled(const ImportEnvironment&) const override { return false; }
    [[nodiscard]] ImportSurvey survey(const ImportEnvironment& environment) const override;
    [[nodiscard]] std::vector<Entry> read(const ImportEnvironment& environment) const override;
    [[nodiscard]] ImportReading reading(const ImportEnvironment& environment) const override;

    /// The entries of a file's bytes; `name` is the name failures give. Throws ImportFailure.
    [[nodiscard]] static std::vector<Entry> entries(const QByteArray& bytes, const QString& name,
                                                    const ImportEnvironment& environment);
    /// The same, with what the file holds that does not come in: the pictures of this
    /// application's own history and what its entries carry beyond their newest text, and
    /// the part of a damaged JSON list after its last whole item.
    [[nodiscard]] static ImportReading reading(const QByteArray& bytes, const QString& name,
                                               const ImportEnvironment& environment);

private:
    QString m_path;
    QStringList m_bundleIdentifiers;
};

} // namespace qb
