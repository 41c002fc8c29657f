#pragma once

#include "models/EntryPreview.h"
#include "models/OverlayRow.h"
#include "models/Settings.h"

#include <QDateTime>
#include <QHash>
#include <QIcon>
#include <QSet>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace qb {

class SerialQueue;

/// The symbols the rows draw, by name, as characters of the installed Material Icons font.
namespace glyphs {
/// The family the characters are drawn in.
inline const QString family = QStringLiteral("Material Icons");
/// The character for the symbol's name; empty for a name the table does not hold.
[[nodiscard]] QString of(QStringView name);
} // namespace glyphs

/// The icons of the applications copies came from, by desktop-file id, kept for the run; an id
/// that names no installed application is remembered and never looked up again. Main thread only.
class AppIcons {
public:
    /// The Icon= value of the installed application with the id; nothing when none is installed.
    using Lookup = std::function<std::optional<QString>(const QString& identifier)>;

    explicit AppIcons(Lookup lookup);
    /// The one set of the run; it knows no installed application until the launch gives it the
    /// desktop's lookup.
    [[nodiscard]] static AppIcons& shared();
    /// Looks icons up from now on; what was looked up before is forgotten.
    void setLookup(Lookup lookup);

    /// The application's icon; nothing when it has none or is not installed.
    [[nodiscard]] std::optional<QIcon> icon(const QString& identifier);
    [[nodiscard]] bool isUninstalled(const QString& identifier) const { return m_uninstalled.contains(identifier); }

private:
    Lookup m_lookup;
    QHash<QString, QIcon> m_icons;
    QSet<QString> m_uninstalled;
};

/// The texts, counts, symbols and image addresses one overlay row is drawn from, so that the
/// row's QML only binds. Main thread only.
namespace rowValues {

/// What the values of a row depend on besides the row.
struct Context {
    QDateTime now = QDateTime::currentDateTimeUtc();
    /// The chord of the pin command, as the pin marker's tooltip names it.
    QString pinChord;
    /// Where the source applications' icons come from; none draws no icon.
    AppIcons* icons = nullptr;

    /// Now, the chord from the settings and the shared icons.
    [[nodiscard]] static Context of(const Settings& settings);
};

/// A row shows one line of a text, so it is made from the text's beginning only: a copy of
/// many megabytes costs a row no more than a short one.
inline constexpr qsizetype titleUnits = previewUnits;
/// Texts up to this many code units have their characters counted where the row is made; longer
/// ones are counted off the main thread (`OverlayRowList` does it).
inline constexpr qsizetype countedInPlace = 64 * 1024;

/// Where texts too long to count in place are counted, one after the other, at low priority;
/// kept for the process.
[[nodiscard]] SerialQueue& countingQueue();

/// What a row shows of an entry's text, made once per entry and value.
struct RowCut {
    /// The entry's preview (`Entry::preview`) of at most `titleUnits` code units of its value.
    QString title;
    /// The value's length in characters; nothing while it is still being counted.
    std::optional<qsizetype> characters;
};

/// The entry's preview as a row shows it.
[[nodiscard]] QString title(const Entry& entry);
/// The title, and the length when the value is short enough to count here.
[[nodiscard]] RowCut cutOf(const Entry& entry);

/// The row's values: kind, layout, title, detail, age, app, counts, badge, pin and images, and
/// what a screen reader says of the row (`spokenName`, `spokenFacts`). The texts come from `cut`
/// when given, else from `cutOf`.
[[nodiscard]] QVariantMap of(const OverlayRow& row, const Context& context, const RowCut* cut = nullptr);

/// What a screen reader says of a row beside its name (`spokenName`, the title): its kind and the
/// facts its lines show, in their order ("text, 5 min. ago, copied in Editor, 3 versions,
/// 12 chars, pinned"). Made from the row's drawn values, so it says what the row shows.
[[nodiscard]] QString spokenFacts(const QVariantMap& values);

/// How long ago the date was: "just now" under a minute (and for a date to come), then the
/// relative-date phrase of the user's locale in minutes, hours, days, weeks, months or years
/// ("5 min. ago", "vor 5 Min.").
[[nodiscard]] QString age(const QDateTime& date, const QDateTime& now);
/// A file size in decimal units, written in the user's locale: "512 bytes", "12 kB", "1.5 MB",
/// "2.35 GB" ("8,7 MB" in German).
[[nodiscard]] QString byteCount(qint64 bytes);
/// The pin marker's tooltip for the pin command's chord.
[[nodiscard]] QString pinTooltip(const QString& chord);
/// The chord of the pin command in the settings, else its default.
[[nodiscard]] QString pinChord(const Settings& settings);

/// The image addresses the rows use, served by the providers `rowImages::install` adds.
[[nodiscard]] QString thumbnailUrl(const QString& file);
[[nodiscard]] QString appIconUrl(const QString& identifier);
[[nodiscard]] QString fileIconUrl(const QString& path);

} // namespace rowValues

} // namespace qb
