#pragma once

#include "models/Entry.h"
#include "models/Retention.h"
#include "models/SourceApp.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTimeZone>

#include <exception>
#include <functional>
#include <optional>
#include <vector>

namespace qb {

/// A failure of an import, read by the user as `description()`.
class ImportError : public std::exception {
public:
    explicit ImportError(QString description) : m_description(std::move(description)), m_bytes(m_description.toUtf8()) {}
    [[nodiscard]] const QString& description() const { return m_description; }
    [[nodiscard]] const char* what() const noexcept override { return m_bytes.constData(); }

private:
    QString m_description;
    QByteArray m_bytes;
};

/// What a source reports when it cannot be surveyed or read.
class ImportFailure : public ImportError {
public:
    enum class Kind { notFound, unreadable, notRunning, refused };

    [[nodiscard]] static ImportFailure notFound(const QString& app);
    [[nodiscard]] static ImportFailure unreadable(const QString& app);
    [[nodiscard]] static ImportFailure notRunning(const QString& app);
    /// A complete message, shown as it is.
    [[nodiscard]] static ImportFailure refused(const QString& message);

    [[nodiscard]] Kind kind() const { return m_kind; }

private:
    ImportFailure(Kind kind, QString description) : ImportError(std::move(description)), m_kind(kind) {}
    Kind m_kind;
};

/// What reading a source would bring, counted before anything is imported.
struct ImportSurvey {
    std::int64_t count = 0;
    std::optional<QDateTime> oldest = std::nullopt;
    std::optional<QDateTime> newest = std::nullopt;
    /// How long the source application keeps its own history, when it can tell.
    std::optional<RetentionPeriod> retention = std::nullopt;
    /// Items that are not plain text and are left out.
    std::int64_t skipped = 0;
    /// What else of the source is left out or comes in changed, as phrases to join
    /// ("100 items in the tab “Work”").
    QStringList leftOut = {};

    bool operator==(const ImportSurvey&) const = default;
};

/// What a read brings, and what of the source it leaves behind, as a survey counts it.
struct ImportReading {
    std::vector<Entry> entries;
    std::int64_t skipped = 0;
    QStringList leftOut = {};
};

/// Where the sources look and what they may ask of the desktop. Each member has a working
/// default; tests put their own folders, clock and processes in.
struct ImportEnvironment {
    QString home;
    QString temporaryFolder;
    std::function<QDateTime()> now;
    /// The time zone stamps without a zone are read in.
    QTimeZone timeZone;
    /// The name of the installed application with that desktop-file id, or nothing when no
    /// desktop file of that id is installed.
    std::function<std::optional<QString>(const QString& desktopId)> installedApplication;
    /// The executables of this user's running processes, as paths.
    std::function<QStringList()> runningExecutables;
    /// Where CopyQ's command-line program may be, in order of preference.
    QStringList copyQCandidates{QStringLiteral("/usr/local/bin/copyq"), QStringLiteral("/usr/bin/copyq")};

    /// The user's own: home, temporary folder, clock, time zone, desktop files, /proc.
    [[nodiscard]] static ImportEnvironment system();

    /// "$HOME/Library/" + the rest: where the Mac managers' stores sit when copied over.
    [[nodiscard]] QString library(const QString& rest) const;
};

/// Another clipboard manager's history, or a chosen file, that can be surveyed and read into
/// entries. Surveys and reads block (files are copied, a program is asked); run them off the
/// main thread.
class ImportSource {
public:
    virtual ~ImportSource() = default;

    /// Stable: the import model recognises a source's row by it.
    [[nodiscard]] virtual QString id() const = 0;
    /// Shown to the user, and the application's name in failure messages.
    [[nodiscard]] virtual QString name() const = 0;
    [[nodiscard]] virtual QStringList bundleIdentifiers() const = 0;
    [[nodiscard]] virtual bool isInstalled(const ImportEnvironment& environment) const = 0;
    /// Throws ImportError.
    [[nodiscard]] virtual ImportSurvey survey(const ImportEnvironment& environment) const = 0;
    /// The entries in the source's order, no empty text, no text twice. Throws ImportError.
    [[nodiscard]] virtual std::vector<Entry> read(const ImportEnvironment& environment) const = 0;
    /// The read with what it left out, for an import to say so after as its survey did before.
    /// Throws ImportError.
    [[nodiscard]] virtual ImportReading reading(const ImportEnvironment& environment) const { return {read(environment)}; }
};

namespace importing {

/// `count` made-up dates, one second apart, going back from `endingAt`.
[[nodiscard]] std::vector<QDateTime> orderedTimes(qsizetype count, const QDateTime& endingAt);

/// An entry as every source makes it: one version with the text, the date (made storable) and
/// the application.
[[nodiscard]] Entry entry(const QString& text, const QDateTime& date, const std::optional<SourceApp>& app);

/// The date moved into the years the history file holds (1 to 9999, UTC) when it lies outside
/// them: a damaged or hostile source may give any date, and one the file cannot write would
/// not read back the same on the next start.
[[nodiscard]] QDateTime storableDate(const QDateTime& date);

/// A moment given as seconds since 2001-01-01 00:00:00 UTC, fractions kept; nothing for a
/// number no calendar holds (infinite, or thousands of millennia away). Made storable.
[[nodiscard]] std::optional<QDateTime> fromReferenceDate(double seconds);

/// The bytes as UTF-8 text; nothing when they are not valid UTF-8.
[[nodiscard]] std::optional<QString> utf8(const QByteArray& bytes);

/// The survey of entries whose first is the newest and last the oldest.
[[nodiscard]] ImportSurvey surveyInOrder(const std::vector<Entry>& entries);
/// The same, with what the reading left out.
[[nodiscard]] ImportSurvey surveyInOrder(const ImportReading& reading);

/// Remembers texts already taken, compared under canonical equivalence.
class SeenTexts {
public:
    /// True the first time a text (or an equivalent one) is offered.
    bool insert(const QString& text);

private:
    QSet<QString> m_seen;
};

/// The bundle identifier of a Mac application bundle copied over, read from its
/// Contents/Info.plist; nothing when there is no such file or it names none.
[[nodiscard]] std::optional<QString> bundleIdentifier(const QString& bundlePath);

} // namespace importing

} // namespace qb
