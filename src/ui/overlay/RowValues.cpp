#include "ui/overlay/RowValues.h"

#include "models/OverlayCommand.h"
#include "util/Text.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QUrl>

#include <algorithm>
#include <array>
#include <utility>

namespace qb {

namespace glyphs {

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
    static AppIcons icons([](const QString&) { return std::optional<QString>(); });
    return icons;
}

void AppIcons::setLookup(Lookup lookup)
{
    m_lookup = std::move(lookup);
    m_icons.clear();
    m_uninstalled.clear();
}

std::optional<QIcon> AppIcons::icon(const QString& identifier)
{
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
    return QString::fromLatin1(QUrl::toPercentEncoding(part));
}

QString plural(qsizetype count, const QString& one, const QString& many)
{
    return QString::number(count) + u' ' + (count == 1 ? one : many);
}

/// The source application's label: its icon, its name and the tooltip.
void putApp(QVariantMap& values, const Entry& entry, const Context& context)
{
    const std::optional<SourceApp> app = entry.app();
    if (!app)
        return;
    values[QStringLiteral("appName")] = app->name;
    values[QStringLiteral("appTooltip")] = QStringLiteral("Copied in ") + app->name;
    if (context.icons && context.icons->icon(app->bundleIdentifier))
        values[QStringLiteral("appIcon")] = appIconUrl(app->bundleIdentifier);
}

void putVersions(QVariantMap& values, const Entry& entry)
{
    if (entry.versions.size() < 2)
        return;
    values[QStringLiteral("versions")] = QString::number(entry.versions.size());
    values[QStringLiteral("versionsSymbol")] = glyphs::of(u"clock.arrow.circlepath");
}

QString sourceSymbol(const QString& source)
{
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
    if (cut.characters)
        values[QStringLiteral("length")] = QString::number(*cut.characters) + QStringLiteral(" chars");
}

void putImage(QVariantMap& values, const Entry& entry, const Context& context)
{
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
    const FileList& files = *entry.current().files;
    values[QStringLiteral("layout")] = QStringLiteral("files");
    values[QStringLiteral("age")] = age(entry.current().date, context.now);
    putApp(values, entry, context);
    if (!files.paths.isEmpty())
        values[QStringLiteral("fileIcon")] = fileIconUrl(files.paths.first());
    values[QStringLiteral("names")] = files.label();
    values[QStringLiteral("count")] = plural(files.paths.size(), QStringLiteral("file"), QStringLiteral("files"));
    const qsizetype missing = files.paths.size() - files.existing().size();
    if (missing > 0) {
        values[QStringLiteral("missing")] = QString::number(missing) + QStringLiteral(" missing");
        values[QStringLiteral("missingSymbol")] = glyphs::of(u"questionmark.folder");
    }
}

void putPin(QVariantMap& values, const Entry& entry, const Context& context)
{
    if (!entry.isPinned())
        return;
    values[QStringLiteral("pinned")] = true;
    values[QStringLiteral("pinSymbol")] = glyphs::of(u"pin.fill");
    values[QStringLiteral("pinTooltip")] = pinTooltip(context.pinChord);
}

} // namespace

QString title(const Entry& entry)
{
    const EntryVersion& version = entry.current();
    if (entry.isSecret() || version.image || version.files || version.list || version.value.size() <= titleUnits)
        return entry.preview();
    // The blanks the preview trims from the front, then as much as a row could ever show.
    const QStringView value(version.value);
    qsizetype start = 0;
    while (start < value.size()) {
        const char32_t c = text::firstCodePoint(value.mid(start));
        if (c != U'\t' && !text::isHorizontalWhitespace(c))
            break;
        start += c > 0xFFFF ? 2 : 1;
    }
    qsizetype end = std::min(value.size(), start + titleUnits);
    if (end < value.size() && value[end].isLowSurrogate())
        --end;
    Entry head = entry;
    head.versions.first().value = value.mid(start, end - start).toString();
    return head.preview();
}

RowCut cutOf(const Entry& entry)
{
    RowCut cut{.title = title(entry), .characters = std::nullopt};
    const QString& value = entry.current().value;
    if (value.size() <= countedInPlace)
        cut.characters = text::characterCount(value);
    return cut;
}

Context Context::of(const Settings& settings)
{
    return {QDateTime::currentDateTimeUtc(), rowValues::pinChord(settings), &AppIcons::shared()};
}

QVariantMap of(const OverlayRow& row, const Context& context, const RowCut* cut)
{
    QVariantMap values;
    values[QStringLiteral("pinned")] = false;
    switch (row.rowCase()) {
    case OverlayRow::Case::action: {
        const Action& action = *row.action();
        values[QStringLiteral("kind")] = QStringLiteral("action");
        values[QStringLiteral("layout")] = QStringLiteral("action");
        values[QStringLiteral("title")] = action.name;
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
    if (entry.current().image) {
        values[QStringLiteral("title")] = entry.preview();
        putImage(values, entry, context);
    } else if (entry.current().files) {
        values[QStringLiteral("title")] = entry.preview();
        putFiles(values, entry, context);
    } else {
        const RowCut made = cut ? RowCut{} : cutOf(entry);
        const RowCut& used = cut ? *cut : made;
        values[QStringLiteral("title")] = used.title;
        putText(values, entry, context, used);
    }
    putPin(values, entry, context);
    return values;
}

QString age(const QDateTime& date, const QDateTime& now)
{
    const qint64 seconds = date.secsTo(now);
    if (seconds < 60)
        return QStringLiteral("just now");
    const qint64 minutes = seconds / 60;
    const qint64 hours = minutes / 60;
    const qint64 days = hours / 24;
    if (minutes < 60)
        return QStringLiteral("%1 min ago").arg(minutes);
    if (hours < 24)
        return QStringLiteral("%1 hr ago").arg(hours);
    if (days < 7)
        return days == 1 ? QStringLiteral("1 day ago") : QStringLiteral("%1 days ago").arg(days);
    if (days < 30)
        return QStringLiteral("%1 wk ago").arg(days / 7);
    if (days < 365)
        return QStringLiteral("%1 mo ago").arg(days / 30);
    return QStringLiteral("%1 yr ago").arg(days / 365);
}

QString byteCount(qint64 bytes)
{
    if (bytes < 1000)
        return bytes == 1 ? QStringLiteral("1 byte") : QStringLiteral("%1 bytes").arg(bytes);
    if (bytes < 1000 * 1000)
        return QStringLiteral("%1 KB").arg(qRound64(double(bytes) / 1e3));
    if (bytes < 1000LL * 1000 * 1000)
        return QStringLiteral("%1 MB").arg(QString::number(double(bytes) / 1e6, 'f', 1));
    return QStringLiteral("%1 GB").arg(QString::number(double(bytes) / 1e9, 'f', 2));
}

QString pinTooltip(const QString& chord)
{
    return QStringLiteral("Pinned \u2014 kept until you unpin it with ") + chord;
}

QString pinChord(const Settings& settings)
{
    const auto chosen = settings.shortcuts.find(QStringLiteral("pin"));
    const Shortcut shortcut =
        chosen != settings.shortcuts.end() ? chosen->second : defaultShortcut(OverlayCommand::pin);
    return shortcut.displayString();
}

QString thumbnailUrl(const QString& file)
{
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
