/*
 * Turns an overlay row into the string-keyed map that QML draws and a screen reader speaks. `of`
 * has `drawn` pick a layout from the row's case, small `put…` helpers add the keys that apply, and
 * the spoken text is then read back from the finished map, so speech and drawing share one source.
 * A key left out means there is nothing to show. Application icons and the relative-date formatter
 * are kept between calls, and the image addresses built here carry percent-encoded ids for the
 * image providers.
 */
#include "ui/overlay/RowValues.h"

#include "models/OverlayCommand.h"
#include "util/AppIdentity.h"
#include "util/EmbeddedName.h"
#include "util/SerialQueue.h"
#include "util/Text.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLocale>
#include <QStringList>
#include <QThread>
#include <QUrl>

#include <unicode/measfmt.h>
#include <unicode/measunit.h>
#include <unicode/measure.h>
#include <unicode/reldatefmt.h>

#include <algorithm>
#include <array>
#include <memory>
#include <utility>

namespace qb {

namespace glyphs {

// Searches the table in order; an unknown name gives an empty string. The array's size must match
// its entries: spare slots would hold an empty name, which an empty argument would match. One
// UTF-16 unit per symbol is enough because each character listed lies below 0x10000.
QString of(QStringView name)
{
    // The symbol names the rows are written with, to the Material Icons character that draws
    // the same idea.
    static const std::array<std::pair<QStringView, char16_t>, 15> table{{
        {u"curlybraces", 0xead3},            // data_object
        {u"wand.and.stars", 0xe663},         // auto_fix_high
        {u"clock.arrow.circlepath", 0xe889}, // history
        {u"pin.fill", 0xf10d},               // push_pin
        {u"list.number", 0xe242},            // format_list_numbered
        {u"photo", 0xe410},                  // photo
        {u"questionmark.folder", 0xeb83},    // folder_off
        {u"doc", 0xe24d},                    // insert_drive_file
        // The pipeline band's.
        {u"exclamationmark.triangle.fill", 0xe002}, // warning
        {u"exclamationmark.circle", 0xe001},        // error_outline
        {u"arrow.turn.down.right", 0xe5da},         // subdirectory_arrow_right
        {u"questionmark.circle", 0xe8fd},           // help_outline
        {u"line.3.horizontal.decrease", 0xe152},    // filter_list
        {u"list.bullet", 0xe241},                   // format_list_bulleted
        {u"play.circle", 0xe039},                   // play_circle_outline
    }};
    for (const auto& [symbol, character] : table)
        if (symbol == name)
            return QString(QChar(character));
    return {};
}

} // namespace glyphs

AppIcons::AppIcons(Lookup lookup)
    : m_lookup(std::move(lookup))
{
}

AppIcons& AppIcons::shared()
{
    // Until `setLookup` is called no application is known, so each id asked for is noted as
    // uninstalled.
    static AppIcons icons([](const QString&) { return std::optional<QString>(); });
    return icons;
}

void AppIcons::setLookup(Lookup lookup)
{
    // Both caches hold answers of the previous lookup. Without clearing them, an id once noted as
    // uninstalled would stay without an icon under the new one.
    m_lookup = std::move(lookup);
    m_icons.clear();
    m_uninstalled.clear();
}

// Answers from the caches first and asks the lookup at most once per id until the next
// `setLookup`. The lookup's answer has three forms: nothing (not installed), an empty name
// (installed, without an icon), or an icon name or path.
std::optional<QIcon> AppIcons::icon(const QString& identifier)
{
    // A null icon is cached too: it marks an application that is known but has nothing to draw,
    // and spares a second lookup.
    if (const auto found = m_icons.constFind(identifier); found != m_icons.constEnd())
        return found->isNull() ? std::nullopt : std::optional<QIcon>(*found);
    // An id is a desktop file's name; one with a "/" would reach outside the applications folders.
    if (identifier.isEmpty() || identifier.contains(QLatin1Char('/')) || m_uninstalled.contains(identifier))
        return std::nullopt;
    const std::optional<QString> name = m_lookup(identifier);
    if (!name) {
        m_uninstalled.insert(identifier);
        return std::nullopt;
    }
    QIcon icon;
    // An absolute path is loaded as a file and any other non-empty name is sought in the icon
    // theme; an empty name leaves the icon null.
    if (QFileInfo(*name).isAbsolute())
        icon = QIcon(*name);
    else if (!name->isEmpty())
        icon = QIcon::fromTheme(*name);
    m_icons.insert(identifier, icon);
    return icon.isNull() ? std::nullopt : std::optional<QIcon>(icon);
}

namespace rowValues {

namespace {

const QString imageScheme = QStringLiteral("image://");

QString encoded(const QString& part)
{
    // Percent-encoding yields plain ASCII, so Latin-1 loses nothing. A path keeps to one id: "/a
    // b.txt" becomes "%2Fa%20b.txt", which the providers decode again.
    return QString::fromLatin1(QUrl::toPercentEncoding(part));
}

QString plural(qsizetype count, const QString& one, const QString& many)
{
    // English plurals only: 1 gives "1 file", 0 and 2 give "0 files" and "2 files".
    return QString::number(count) + u' ' + (count == 1 ? one : many);
}

/// The user's locale as ICU names it; Qt's "C" is ICU's POSIX English.
icu::Locale icuLocale()
{
    const QLocale locale;
    if (locale.language() == QLocale::C)
        return icu::Locale("en_US_POSIX");
    return icu::Locale::createCanonical(locale.name().toLatin1().constData());
}

/// "5 min. ago" in the user's locale, from the one relative-date formatter of the run; it is
/// made again only when the locale changed.
QString relativePhrase(qint64 count, URelativeDateTimeUnit unit)
{
    // These two are read and replaced without a lock, so calls must not overlap on different
    // threads.
    static std::unique_ptr<icu::RelativeDateTimeFormatter> formatter;
    static QString madeFor;
    const QString name = QLocale().name();
    // A formatter that could not be made stays null, so the next call tries again even in the same
    // locale.
    if (!formatter || madeFor != name) {
        UErrorCode status = U_ZERO_ERROR;
        formatter = std::make_unique<icu::RelativeDateTimeFormatter>(icuLocale(), nullptr, UDAT_STYLE_SHORT,
                                                                     UDISPCTX_CAPITALIZATION_NONE, status);
        if (U_FAILURE(status))
            formatter.reset();
        madeFor = name;
    }
    icu::UnicodeString phrase;
    UErrorCode status = U_ZERO_ERROR;
    // ICU takes a negative number as the past: a count of 5 is passed as -5 and reads as "5 min.
    // ago", not "in 5 min.".
    if (formatter)
        formatter->formatNumeric(-double(count), unit, phrase, status);
    if (!formatter || U_FAILURE(status))
        return QString::number(count) + QStringLiteral(" ago");
    // Both string types hold UTF-16, so the buffer is copied as it is. The length is given because
    // the buffer need not end in a null character.
    return QString(reinterpret_cast<const QChar*>(phrase.getBuffer()), phrase.length());
}

/// A count of bytes below a kilobyte, with the locale's plural: "1 byte", "999 bytes", "999 Byte".
QString wholeBytes(qint64 bytes)
{
    // One status runs through all the ICU calls; the first failure sticks and leads to Qt's own
    // size format at the end.
    UErrorCode status = U_ZERO_ERROR;
    const icu::MeasureFormat format(icuLocale(), UMEASFMT_WIDTH_WIDE, status);
    icu::UnicodeString text;
    if (U_SUCCESS(status)) {
        icu::FieldPosition position(icu::FieldPosition::DONT_CARE);
        // The measure takes ownership of the unit created here.
        icu::Measure measure(icu::Formattable(double(bytes)), icu::MeasureUnit::createByte(status), status);
        if (U_SUCCESS(status))
            format.formatMeasures(&measure, 1, text, position, status);
    }
    if (U_FAILURE(status) || text.isEmpty())
        return QLocale().formattedDataSize(bytes, 0, QLocale::DataSizeSIFormat);
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

/// The source application's label: its icon, its name and the tooltip.
void putApp(QVariantMap& values, const Entry& entry, const Context& context)
{
    const std::optional<SourceApp> app = entry.app();
    if (!app)
        return;
    values[QStringLiteral("appName")] = app->name;
    values[QStringLiteral("appTooltip")] = QStringLiteral("Copied in ") + text::isolated(app->name);
    // The icon is fetched only to learn whether there is one. The map gets its address, and
    // without an icon the key is left out.
    if (context.icons && context.icons->icon(app->bundleIdentifier))
        values[QStringLiteral("appIcon")] = appIconUrl(app->bundleIdentifier);
}

void putVersions(QVariantMap& values, const Entry& entry)
{
    // The count appears from two versions up, since a single version has no history to show.
    if (entry.versions.size() < 2)
        return;
    values[QStringLiteral("versions")] = QString::number(entry.versions.size());
    values[QStringLiteral("versionsSymbol")] = glyphs::of(u"clock.arrow.circlepath");
}

QString sourceSymbol(const QString& source)
{
    // A lone reference such as "$name" gets the braces; a space or a pipe, as in "$name | sort",
    // makes it a transformation and gets the wand.
    const bool reference = source.startsWith(u'$') && !source.contains(u' ') && !source.contains(u'|');
    return glyphs::of(reference ? u"curlybraces" : u"wand.and.stars");
}

void putText(QVariantMap& values, const Entry& entry, const Context& context, const RowCut& cut)
{
    const EntryVersion& version = entry.current();
    values[QStringLiteral("layout")] = QStringLiteral("text");
    values[QStringLiteral("age")] = age(version.date, context.now);
    putApp(values, entry, context);
    if (version.source) {
        values[QStringLiteral("source")] = *version.source;
        values[QStringLiteral("sourceSymbol")] = sourceSymbol(*version.source);
    }
    putVersions(values, entry);
    // A long text arrives without a count, and its row then shows no length.
    if (cut.characters)
        values[QStringLiteral("length")] = QString::number(*cut.characters) + QStringLiteral(" chars");
}

void putImage(QVariantMap& values, const Entry& entry, const Context& context)
{
    // The caller must have checked that the current version has an image; the optional is read
    // unchecked.
    const StoredImage& image = *entry.current().image;
    values[QStringLiteral("layout")] = QStringLiteral("image");
    values[QStringLiteral("age")] = age(entry.current().date, context.now);
    putApp(values, entry, context);
    values[QStringLiteral("thumbnail")] = thumbnailUrl(image.file);
    values[QStringLiteral("photoSymbol")] = glyphs::of(u"photo");
    values[QStringLiteral("label")] = entry.preview();
    values[QStringLiteral("bytes")] = byteCount(image.byteCount);
    if (const std::optional<QString> snippet = image.textSnippet())
        values[QStringLiteral("snippet")] = *snippet;
}

void putFiles(QVariantMap& values, const Entry& entry, const Context& context)
{
    // As with images, the file list must be present before this is called.
    const FileList& files = *entry.current().files;
    values[QStringLiteral("layout")] = QStringLiteral("files");
    values[QStringLiteral("age")] = age(entry.current().date, context.now);
    putApp(values, entry, context);
    if (!files.paths.isEmpty())
        values[QStringLiteral("fileIcon")] = fileIconUrl(files.paths.first());
    values[QStringLiteral("names")] = files.label();
    values[QStringLiteral("count")] = plural(files.paths.size(), QStringLiteral("file"), QStringLiteral("files"));
    // With 3 paths of which `existing` returns 2, the row says "1 missing"; with none missing both
    // keys stay out.
    const qsizetype missing = files.paths.size() - files.existing().size();
    if (missing > 0) {
        values[QStringLiteral("missing")] = QString::number(missing) + QStringLiteral(" missing");
        values[QStringLiteral("missingSymbol")] = glyphs::of(u"questionmark.folder");
    }
}

void putPin(QVariantMap& values, const Entry& entry, const Context& context)
{
    // An unpinned row keeps the `pinned` = false that `drawn` put in first, so QML finds that key
    // in each map.
    if (!entry.isPinned())
        return;
    values[QStringLiteral("pinned")] = true;
    values[QStringLiteral("pinSymbol")] = glyphs::of(u"pin.fill");
    values[QStringLiteral("pinTooltip")] = pinTooltip(context.pinChord);
}

} // namespace

QString title(const Entry& entry) { return entry.preview(); }

SerialQueue& countingQueue()
{
    // Made on first use and deliberately never destroyed, so no destructor runs for it while the
    // program's statics are torn down.
    static SerialQueue* const queue = new SerialQueue(identity::qualified(u".row-cut"), QThread::LowPriority);
    return *queue;
}

RowCut cutOf(const Entry& entry)
{
    RowCut cut{.title = title(entry), .characters = std::nullopt};
    const QString& value = entry.current().value;
    // The size is in UTF-16 units and costs nothing to read, whereas counting characters walks the
    // text. A value over the limit leaves the count unset; one exactly at it is still counted.
    if (value.size() <= countedInPlace)
        cut.characters = text::characterCount(value);
    return cut;
}

Context Context::of(const Settings& settings)
{
    // The time is taken once, so rows drawn with the same context measure their ages from the same
    // instant.
    return {QDateTime::currentDateTimeUtc(), rowValues::pinChord(settings), &AppIcons::shared()};
}

namespace {

// `cut` may be null; a text row then works out its own. Action and variable rows return from
// inside the switch, and only items go on to the code below it.
QVariantMap drawn(const OverlayRow& row, const Context& context, const RowCut* cut)
{
    QVariantMap values;
    values[QStringLiteral("pinned")] = false;
    switch (row.rowCase()) {
    case OverlayRow::Case::action: {
        const Action& action = *row.action();
        values[QStringLiteral("kind")] = QStringLiteral("action");
        values[QStringLiteral("layout")] = QStringLiteral("action");
        values[QStringLiteral("title")] = action.name;
        // An action without a description shows its summary instead.
        values[QStringLiteral("detail")] = action.description.isEmpty() ? action.summary() : action.description;
        values[QStringLiteral("badge")] = QStringLiteral("ACTION");
        return values;
    }
    case OverlayRow::Case::variable: {
        const Entry& entry = *row.entry();
        const std::optional<ListValue>& list = entry.current().list;
        values[QStringLiteral("kind")] = QStringLiteral("variable");
        values[QStringLiteral("layout")] = QStringLiteral("variable");
        values[QStringLiteral("title")] = entry.token();
        // The title stands as the detail here, because a variable's own title is its token.
        values[QStringLiteral("detail")] = cut ? cut->title : title(entry);
        if (list) {
            values[QStringLiteral("listCount")] = list->countLabel();
            values[QStringLiteral("listSymbol")] = glyphs::of(u"list.number");
        }
        putVersions(values, entry);
        putPin(values, entry, context);
        values[QStringLiteral("badge")] = list ? QStringLiteral("LIST") : QStringLiteral("VAR");
        return values;
    }
    case OverlayRow::Case::item: break;
    }
    const Entry& entry = *row.entry();
    values[QStringLiteral("kind")] = QStringLiteral("item");
    // The order decides the layout: an image wins over files, and text is what remains when
    // neither is present.
    if (entry.current().image) {
        values[QStringLiteral("title")] = entry.preview();
        putImage(values, entry, context);
    } else if (entry.current().files) {
        values[QStringLiteral("title")] = entry.preview();
        putFiles(values, entry, context);
    } else {
        // `cutOf` runs only when no cut was handed in, so a cut made earlier is not computed
        // again. `made` must be declared outside the expression, as `used` may refer to it.
        const RowCut made = cut ? RowCut{} : cutOf(entry);
        const RowCut& used = cut ? *cut : made;
        values[QStringLiteral("title")] = used.title;
        putText(values, entry, context, used);
    }
    putPin(values, entry, context);
    return values;
}

} // namespace

QVariantMap of(const OverlayRow& row, const Context& context, const RowCut* cut)
{
    // The spoken facts are read from the map, so they have to be added after the drawn values.
    QVariantMap values = drawn(row, context, cut);
    values[QStringLiteral("spokenName")] = values.value(QStringLiteral("title"));
    values[QStringLiteral("spokenFacts")] = spokenFacts(values);
    return values;
}

// Reads each key whatever the layout; a missing one gives an empty string that is dropped before
// joining. A pinned text of 12 characters may read "text, 5 min. ago, copied in Files, 12 chars,
// pinned".
QString spokenFacts(const QVariantMap& values)
{
    const auto text = [&](const char* key) { return values.value(QLatin1String(key)).toString(); };
    const QString layout = text("layout");
    QStringList facts;
    if (layout == QLatin1String("variable"))
        facts << (values.contains(QStringLiteral("listCount")) ? QStringLiteral("list") : QStringLiteral("variable"));
    else if (layout == QLatin1String("files"))
        facts << QStringLiteral("files");
    else
        facts << layout;
    // What the row's lines show, in their order; a mask is not read out bullet by bullet.
    const QString detail = text("detail");
    // Only a detail of exactly eight bullets counts as the mask; one of another length would be
    // read out as it stands.
    if (layout == QLatin1String("variable") && detail == QString(8, QChar(0x2022)))
        facts << QStringLiteral("secret value");
    else
        facts << detail;
    facts << text("age") << text("label") << text("names") << text("count") << text("missing") << text("bytes")
          << text("snippet") << text("listCount");
    if (const QString app = text("appName"); !app.isEmpty())
        facts << QStringLiteral("copied in ") + app;
    if (const QString source = text("source"); !source.isEmpty())
        facts << QStringLiteral("from ") + source;
    if (const QString versions = text("versions"); !versions.isEmpty())
        facts << versions + QStringLiteral(" versions");
    facts << text("length");
    if (values.value(QStringLiteral("pinned")).toBool())
        facts << QStringLiteral("pinned");
    // Must come before the join, or each absent fact would leave a stray ", ".
    facts.removeAll(QString());
    return facts.join(QStringLiteral(", "));
}

QString age(const QDateTime& date, const QDateTime& now)
{
    // Negative for a date in the future and 0 for an invalid one; both end as "just now".
    const qint64 seconds = date.secsTo(now);
    if (seconds < 60)
        return QStringLiteral("just now");
    // Each division rounds down, so a unit shows only once complete: 119 seconds is 1 minute, 47
    // hours is 1 day.
    const qint64 minutes = seconds / 60;
    const qint64 hours = minutes / 60;
    const qint64 days = hours / 24;
    if (minutes < 60)
        return relativePhrase(minutes, UDAT_REL_UNIT_MINUTE);
    if (hours < 24)
        return relativePhrase(hours, UDAT_REL_UNIT_HOUR);
    // Weeks, months and years are counted as 7, 30 and 365 days, not by the calendar: 13 days is 1
    // week, 29 days 4 weeks, 364 days 12 months.
    if (days < 7)
        return relativePhrase(days, UDAT_REL_UNIT_DAY);
    if (days < 30)
        return relativePhrase(days / 7, UDAT_REL_UNIT_WEEK);
    if (days < 365)
        return relativePhrase(days / 30, UDAT_REL_UNIT_MONTH);
    return relativePhrase(days / 365, UDAT_REL_UNIT_YEAR);
}

QString byteCount(qint64 bytes)
{
    // Units step by 1000, not 1024: 999 is spelled out as "999 bytes", and 1500000 becomes "1.5
    // MB" in an English locale.
    const QLocale locale;
    if (bytes < 1000)
        return wholeBytes(bytes);
    // Kilobytes whole, megabytes to a tenth, gigabytes and beyond to a hundredth.
    const int precision = bytes < 1000 * 1000 ? 0 : bytes < 1000LL * 1000 * 1000 ? 1 : 2;
    return locale.formattedDataSize(bytes, precision, QLocale::DataSizeSIFormat);
}

QString pinTooltip(const QString& chord)
{
    return QStringLiteral("Pinned \u2014 kept until you unpin it with ") + chord;
}

QString pinChord(const Settings& settings)
{
    // A shortcut stored under "pin" wins over the command's default, so the tooltip names the keys
    // the user chose.
    const auto chosen = settings.shortcuts.find(QStringLiteral("pin"));
    const Shortcut shortcut =
        chosen != settings.shortcuts.end() ? chosen->second : defaultShortcut(OverlayCommand::pin);
    return shortcut.displayString();
}

QString thumbnailUrl(const QString& file)
{
    // The thumbnail provider refuses a decoded name containing "/", so this must be a bare file
    // name, not a path.
    return imageScheme + QStringLiteral("thumbnail/") + encoded(file);
}

QString appIconUrl(const QString& identifier)
{
    return imageScheme + QStringLiteral("appicon/") + encoded(identifier);
}

QString fileIconUrl(const QString& path)
{
    return imageScheme + QStringLiteral("fileicon/") + encoded(path);
}

} // namespace rowValues

} // namespace qb
