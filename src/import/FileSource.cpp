#include "import/FileSource.h"

#include "import/RegularFile.h"
#include "util/Json.h"
#include "util/JsonStop.h"
#include "util/Text.h"

#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>

#include <cmath>

namespace qb {

namespace {

struct Item {
    QString value;
    std::optional<QDateTime> date;
    QString app;
};

const json::Value* member(const json::Object& object, std::string_view key) { return json::find(object, key); }

std::optional<QString> nonEmptyText(const json::Value* value)
{
    if (!value || !value->is_string() || value->get_string().empty())
        return std::nullopt;
    return json::toQString(value->get_string());
}

/// RFC 3339: a date, "T", a time with optional fraction, and a zone, which is required.
std::optional<QDateTime> internetDate(const QString& text)
{
    static const QRegularExpression form(QStringLiteral(
        "^(\\d{4})-(\\d{2})-(\\d{2})[Tt](\\d{2}):(\\d{2}):(\\d{2})(?:\\.(\\d+))?(?:([Zz])|([+-])(\\d{2}):(\\d{2}))$"));
    const auto match = form.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const QDate day(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    const QTime time(match.captured(4).toInt(), match.captured(5).toInt(), match.captured(6).toInt());
    if (!day.isValid() || !time.isValid())
        return std::nullopt;
    int offset = 0;
    if (match.captured(8).isEmpty()) {
        const int hours = match.captured(10).toInt();
        const int minutes = match.captured(11).toInt();
        if (hours > 23 || minutes > 59)
            return std::nullopt;
        offset = (hours * 3600 + minutes * 60) * (match.captured(9) == u"-" ? -1 : 1);
    }
    QDateTime moment(day, time, QTimeZone::utc());
    moment = moment.addSecs(-offset);
    // The fraction to the millisecond, as far as a date here holds it.
    const QString fraction = match.captured(7);
    if (!fraction.isEmpty())
        moment = moment.addMSecs((fraction + QStringLiteral("00")).left(3).toInt());
    return moment;
}

std::optional<QDateTime> dateOf(const json::Value* value)
{
    if (!value)
        return std::nullopt;
    if (value->is_string())
        return internetDate(json::toQString(value->get_string()));
    if (value->is_int64() || value->is_uint64() || value->is_double()) {
        // Booleans are not numbers here; neither are seconds no calendar holds.
        const double seconds = value->is_double() ? value->get_double()
                               : value->is_int64() ? double(value->get_int64())
                                                   : double(value->get_uint64());
        if (!std::isfinite(seconds) || std::abs(seconds) > 9.0e12)
            return std::nullopt;
        return QDateTime::fromMSecsSinceEpoch(qint64(std::llround(seconds * 1000.0)), QTimeZone::utc());
    }
    return std::nullopt;
}

/// What a history file of this application holds that an import does not bring over.
struct HistoryLosses {
    std::int64_t images = 0;
    std::int64_t pins = 0;
    std::int64_t versions = 0;
    std::int64_t formatting = 0;
    std::int64_t fileLists = 0;

    [[nodiscard]] QStringList phrases() const
    {
        const QLocale locale;
        auto entries = [&](std::int64_t count) {
            return locale.toString(qint64(count)) + (count == 1 ? QStringLiteral(" entry") : QStringLiteral(" entries"));
        };
        QStringList out;
        if (pins >= 1)
            out.append(QStringLiteral("the pins of ") + entries(pins));
        if (versions >= 1)
            out.append(QStringLiteral("the earlier versions of ") + entries(versions));
        if (formatting >= 1)
            out.append(QStringLiteral("the formatting (HTML, RTF) of ") + entries(formatting));
        if (fileLists >= 1)
            out.append(QStringLiteral("the file lists of ") + entries(fileLists) + QStringLiteral(", which come in as text"));
        return out;
    }
};

bool present(const json::Object& object, std::string_view key)
{
    const json::Value* value = member(object, key);
    return value && !value->is_null();
}

std::optional<Item> itemOf(const json::Value& element, HistoryLosses& losses)
{
    if (element.is_string()) {
        if (element.get_string().empty())
            return std::nullopt;
        return Item{json::toQString(element.get_string()), std::nullopt, {}};
    }
    if (!element.is_object())
        return std::nullopt;
    const json::Object& object = element.get_object();

    // This application's own history: the newest version of each entry.
    if (const json::Value* versions = member(object, "versions");
        versions && versions->is_array() && !versions->get_array().empty() &&
        std::all_of(versions->get_array().begin(), versions->get_array().end(),
                    [](const json::Value& v) { return v.is_object(); })) {
        const json::Object& newest = versions->get_array().front().get_object();
        const auto value = nonEmptyText(member(newest, "value"));
        if (!value) {
            // A picture has no text to bring; it is counted, as the other sources count theirs.
            if (present(newest, "image"))
                ++losses.images;
            return std::nullopt;
        }
        losses.pins += present(object, "pinnedAt") ? 1 : 0;
        losses.versions += versions->get_array().size() > 1 ? 1 : 0;
        losses.formatting += present(newest, "formatting") ? 1 : 0;
        losses.fileLists += present(newest, "files") ? 1 : 0;
        Item item{*value, dateOf(member(newest, "date")), {}};
        if (const json::Value* app = member(newest, "app"); app && app->is_object())
            item.app = nonEmptyText(member(app->get_object(), "bundleIdentifier")).value_or(QString());
        return item;
    }

    std::optional<QString> value;
    for (const char* key : {"value", "text", "contents", "content", "item", "string"})
        if ((value = nonEmptyText(member(object, key))))
            break;
    if (!value)
        return std::nullopt;
    Item item{*value, std::nullopt, {}};
    // The first date key present decides, even when its value is no date.
    for (const char* key : {"date", "timestamp", "time", "ts", "copiedAt", "lastCopiedAt"})
        if (const json::Value* date = member(object, key)) {
            item.date = dateOf(date);
            break;
        }
    for (const char* key : {"app", "application", "bundleIdentifier", "source"})
        if (const auto app = nonEmptyText(member(object, key))) {
            item.app = *app;
            break;
        }
    return item;
}

/// Whether the text begins as a JSON list of values does, whatever follows: "[" and then a
/// text, an object, a list or its end. Lines of text rarely begin so.
bool looksLikeJsonList(std::string_view text)
{
    if (text.starts_with(json::byteOrderMark))
        text.remove_prefix(json::byteOrderMark.size());
    const std::size_t open = text.find_first_not_of(" \t\r\n");
    if (open == std::string_view::npos || text[open] != '[')
        return false;
    const std::size_t next = text.find_first_not_of(" \t\r\n", open + 1);
    return next == std::string_view::npos || std::string_view("{[\"]").find(text[next]) != std::string_view::npos;
}

/// The whole elements of a damaged JSON list, each parsed on its own, in order up to the first
/// that does not parse or is cut off; and where that one begins.
struct WholeElements {
    std::vector<json::Value> elements;
    std::size_t damagedAt = 0;
};

WholeElements wholeElements(std::string_view text)
{
    WholeElements out;
    std::size_t position = text.find('[') + 1;
    constexpr std::string_view blanks = " \t\r\n";
    for (;;) {
        position = std::min(text.find_first_not_of(blanks, position), text.size());
        const std::size_t start = position;
        // Brackets and quotes are only counted, never followed, so any nesting costs nothing.
        std::size_t depth = 0;
        bool inText = false;
        bool ended = false;
        for (; position < text.size(); ++position) {
            const char c = text[position];
            if (inText) {
                if (c == '\\')
                    ++position;
                else if (c == '"')
                    inText = false;
            } else if (c == '"') {
                inText = true;
            } else if (c == '{' || c == '[') {
                ++depth;
            } else if (c == '}' || c == ']') {
                if (depth == 0) {
                    ended = true;
                    break;
                }
                --depth;
            } else if (c == ',' && depth == 0) {
                ended = true;
                break;
            }
        }
        out.damagedAt = start;
        if (!ended || position >= text.size())
            return out;
        try {
            out.elements.push_back(json::parse(text.substr(start, position - start)));
        } catch (const JsonError&) {
            return out;
        }
        if (text[position] != ',') {
            // The list's end, or a bracket closing nothing: nothing after it is an element.
            out.damagedAt = position;
            return out;
        }
        ++position;
    }
}

} // namespace

QString FileSource::name() const { return QFileInfo(m_path).fileName(); }

std::vector<Entry> FileSource::entries(const QByteArray& bytes, const QString& name, const ImportEnvironment& environment)
{
    return reading(bytes, name, environment).entries;
}

ImportReading FileSource::reading(const QByteArray& bytes, const QString& name, const ImportEnvironment& environment)
{
    std::vector<Item> items;
    HistoryLosses losses;
    QStringList leftOut;
    const std::string_view text(bytes.constData(), std::size_t(bytes.size()));
    // Only a list or an object counts as JSON here: a file holding "42" is a line of text.
    std::optional<json::Value> parsed;
    try {
        parsed = json::parse(bytes);
    } catch (const JsonError& error) {
        // Nested that deeply it is JSON all the same, not lines of text.
        if (error.kind() == JsonError::Kind::tooDeep)
            throw ImportFailure::refused(QStringLiteral("“%1” is nested too deeply to import (more than %2 levels).")
                                             .arg(name)
                                             .arg(json::maxDepth));
    }
    if (parsed && (parsed->is_array() || parsed->is_object())) {
        if (!parsed->is_array())
            throw ImportFailure::unreadable(name);
        for (const json::Value& element : parsed->get_array())
            if (auto item = itemOf(element, losses))
                items.push_back(std::move(*item));
    } else if (!parsed && looksLikeJsonList(text)) {
        // A list that breaks off (a file cut short, a bad edit) is a damaged history, never
        // lines of text: what is whole before the damage is offered, and the rest is named.
        const WholeElements whole = wholeElements(text);
        for (const json::Value& element : whole.elements)
            if (auto item = itemOf(element, losses))
                items.push_back(std::move(*item));
        const QString line = QLocale().toString(qulonglong(json::lineAndColumn(text, whole.damagedAt).first));
        if (items.empty())
            throw ImportFailure::refused(
                QStringLiteral("“%1” is a damaged JSON list: it stops making sense at line %2, and holds no whole item before that.")
                    .arg(name, line));
        leftOut.append(QStringLiteral("everything from line %1 on, where the file is damaged").arg(line));
    } else {
        const auto decoded = importing::utf8(bytes);
        if (!decoded)
            throw ImportFailure::unreadable(name);
        // Lines end at a line feed, with or without a carriage return before it.
        for (const QString& line : decoded->split(u'\n', Qt::SkipEmptyParts)) {
            const QString piece = text::trimmedSpaces(line.endsWith(u'\r') ? line.chopped(1) : line);
            if (!piece.isEmpty())
                items.push_back({piece, std::nullopt, {}});
        }
    }
    if (items.empty())
        throw ImportFailure::unreadable(name);

    std::vector<const Item*> kept;
    importing::SeenTexts seen;
    for (const Item& item : items)
        if (seen.insert(item.value))
            kept.push_back(&item);
    const auto madeUp = importing::orderedTimes(qsizetype(kept.size()), environment.now());
    ImportReading reading;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        std::optional<SourceApp> app;
        if (kept[i]->app.contains(u'.'))
            app = SourceApp::make(kept[i]->app, kept[i]->app);
        reading.entries.push_back(importing::entry(kept[i]->value, kept[i]->date.value_or(madeUp[i]), app));
    }
    reading.skipped = losses.images;
    reading.leftOut = losses.phrases() + leftOut;
    return reading;
}

std::vector<Entry> FileSource::read(const ImportEnvironment& environment) const { return reading(environment).entries; }

ImportReading FileSource::reading(const ImportEnvironment& environment) const
{
    const auto bytes = importing::readRegularFile(m_path);
    if (!bytes)
        throw ImportFailure::notFound(name());
    return reading(*bytes, name(), environment);
}

ImportSurvey FileSource::survey(const ImportEnvironment& environment) const
{
    const ImportReading read = reading(environment);
    ImportSurvey survey{.count = std::int64_t(read.entries.size()), .skipped = read.skipped, .leftOut = read.leftOut};
    for (const Entry& entry : read.entries) {
        const QDateTime& date = entry.current().date;
        if (!survey.oldest || date < *survey.oldest)
            survey.oldest = date;
        if (!survey.newest || date > *survey.newest)
            survey.newest = date;
    }
    return survey;
}

} // namespace qb
