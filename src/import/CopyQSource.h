#pragma once

#include "import/ImportSource.h"

namespace qb {

/// CopyQ's history, asked of the running CopyQ through its own command-line program, which
/// runs a short script inside it and prints the history as JSON.
class CopyQSource : public ImportSource {
public:
    /// The desktop-file id Debian's copyq package installs.
    static inline const QString desktopId = QStringLiteral("com.github.hluk.copyq");
    /// The script CopyQ evaluates: the first tab's items (plain text, copy time and HTML) from
    /// index 0 up, how many of them hold no text (images, file lists), and the other tabs with
    /// how many items each holds, none of which are read.
    static const QString historyScript;

    [[nodiscard]] QString id() const override { return QStringLiteral("copyq"); }
    [[nodiscard]] QString name() const override { return QStringLiteral("CopyQ"); }
    [[nodiscard]] QStringList bundleIdentifiers() const override { return {desktopId}; }
    [[nodiscard]] bool isInstalled(const ImportEnvironment& environment) const override;
    [[nodiscard]] ImportSurvey survey(const ImportEnvironment& environment) const override;
    [[nodiscard]] std::vector<Entry> read(const ImportEnvironment& environment) const override;
    [[nodiscard]] ImportReading reading(const ImportEnvironment& environment) const override;

    /// The first candidate that is an executable file.
    [[nodiscard]] static std::optional<QString> executable(const ImportEnvironment& environment);
    [[nodiscard]] static bool isRunning(const ImportEnvironment& environment);
    /// Runs the program with no shell and standard input closed; answers its standard output.
    /// Past `limitMs` it is sent SIGTERM, and SIGKILL `graceMs` later. Throws ImportFailure.
    [[nodiscard]] static QString run(const QString& program, const QStringList& arguments, int limitMs = 10000,
                                     int graceMs = 2000);
    /// The entries of CopyQ's answer, with what it leaves out. Throws ImportFailure.
    [[nodiscard]] static ImportReading readAnswer(const QString& output, const ImportEnvironment& environment);
    /// A copy-time stamp "yyyy-MM-dd HH:mm:ss" in the environment's time zone; nothing else reads.
    [[nodiscard]] static std::optional<QDateTime> date(const QString& stamp, const QTimeZone& zone);
};

} // namespace qb
