#include "store/ConfigFile.h"

#include "models/FolderPath.h"
#include "util/Text.h"

#include <QSet>

#include <algorithm>
#include <iterator>

#include <limits>

namespace qb {

namespace {

QStringList strings(const json::Array& elements)
{
    QStringList out;
    for (const json::Value& element : elements)
        if (element.is_string())
            out.append(json::toQString(element.get_string()));
    return out;
}

const json::Array* arrayAt(const json::Object& object, std::string_view key)
{
    const json::Value* value = json::find(object, key);
    return value && value->is_array() ? &value->get_array() : nullptr;
}

/// Reads one list key: absent leaves the list empty, a value that is no array is "the <noun>",
/// and elements that fail are counted as "<n> of the <noun>".
template <class T>
void recoverList(const json::Object& object, std::string_view key, std::vector<T>& into, QStringList& damaged)
{
    const json::Value* value = json::find(object, key);
    if (!value)
        return;
    const QString noun = QString::fromUtf8(key.data(), qsizetype(key.size()));
    if (!value->is_array()) {
        damaged.append(QStringLiteral("the ") + noun);
        return;
    }
    auto [records, dropped] = ConfigFile::decodeEach<T>(value->get_array());
    into = std::move(records);
    if (dropped > 0)
        damaged.append(QString::number(dropped) + QStringLiteral(" of the ") + noun);
}

/// What the stored settings say of the retention the user chose.
enum class StoredRetention {
    /// A retention whose periods can be read (a kind left out takes its default, as ever), and
    /// a review flag that is a flag when there is one.
    chosen,
    /// No retention stored: the user has not chosen one.
    missing,
    /// There but unreadable: what the user chose is lost.
    damaged,
};

StoredRetention storedRetention(const json::Value* settings)
{
    if (!settings || !settings->is_object())
        return StoredRetention::missing;
    const json::Object& object = settings->get_object();
    const json::Value* reviewed = json::find(object, "hasReviewedRetention");
    const json::Value* retention = json::find(object, "retention");
    if ((reviewed && !reviewed->is_bool()) || (retention && !retention->is_object()))
        return StoredRetention::damaged;
    if (!retention)
        return StoredRetention::missing;
    for (std::string_view kind : {"text", "image", "files"}) {
        if (const json::Value* period = json::find(retention->get_object(), kind)) {
            try {
                (void)json::decode<RetentionPeriod>(*period);
            } catch (const JsonError&) {
                return StoredRetention::damaged;
            }
        }
    }
    return StoredRetention::chosen;
}

/// A whole decimal number: an optional sign and digits, nothing else, in the 64-bit range.
std::optional<qint64> wholeNumber(QStringView text)
{
    QStringView digits = text;
    if (digits.startsWith(u'+') || digits.startsWith(u'-'))
        digits = digits.mid(1);
    if (digits.isEmpty())
        return std::nullopt;
    for (QChar c : digits)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    bool ok = false;
    // toLongLong takes a leading "+" and "-" itself and refuses what overflows.
    const qint64 n = text.toLongLong(&ok, 10);
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

} // namespace

json::Value ConfigFile::Config::toJson() const
{
    json::Object object;
    json::put(object, "abbreviations", abbreviations);
    json::put(object, "actionFolders", actionFolders);
    json::put(object, "actions", actions);
    json::put(object, "disabledStandardActions", disabledStandardActions);
    json::put(object, "listPositionsAreZeroBased", listPositionsAreZeroBased);
    json::put(object, "settings", settings);
    json::put(object, "themes", themes);
    json::put(object, "triggerFolders", triggerFolders);
    json::put(object, "triggers", triggers);
    json::put(object, "variables", variables);
    return object;
}

QByteArray ConfigFile::Config::encoded() const
{
    return json::writePretty(toJson());
}

ConfigFile::Recovered ConfigFile::recover(const QByteArray& bytes)
{
    Recovered r;
    const std::optional<json::Value> parsed = json::tryParse(bytes);
    if (!parsed || !parsed->is_object()) {
        r.triggers = Trigger::samples();
        r.damaged = {wholeFileDamage};
        r.variablesDamaged = true;
        // Whatever the user chose is lost with the rest: nothing expires until they choose again.
        r.settings.reopenRetentionReview();
        r.retentionUnread = true;
        return r;
    }
    const json::Object& object = parsed->get_object();

    const json::Value* settings = json::find(object, "settings");
    if (settings) {
        try {
            r.settings = Settings::fromJson(*settings);
        } catch (const std::exception&) {
            r.damaged.append(QStringLiteral("the settings"));
            r.retentionUnread = true;
        }
    }
    // Without a stored retention the user has not chosen one, and with one that cannot be read
    // the settings hold the defaults, periods the user never chose: nothing may expire until
    // the user chooses.
    switch (storedRetention(settings)) {
    case StoredRetention::chosen:
        break;
    case StoredRetention::missing:
        r.settings.reopenRetentionReview();
        break;
    case StoredRetention::damaged:
        r.settings.reopenRetentionReview();
        if (!r.retentionUnread) {
            r.retentionUnread = true;
            r.damaged.append(retentionDamage);
        }
        break;
    }

    recoverList(object, "actions", r.actions, r.damaged);
    // The key's presence, whatever its value, marks a file written with positions from 0.
    if (!object.contains("listPositionsAreZeroBased"))
        r.actions = migrateListPositions(std::move(r.actions));

    if (const json::Array* names = arrayAt(object, "disabledStandardActions"))
        r.disabledStandardActions = strings(*names);

    if (const json::Array* folders = arrayAt(object, "actionFolders")) {
        // Repeats stay: only the trigger folders were ever de-duplicated on reading.
        for (const QString& path : strings(*folders))
            if (QString tidy = folderPath::tidied(QStringView(path)); !tidy.isEmpty())
                r.actionFolders.append(tidy);
    }
    if (const json::Array* folders = arrayAt(object, "triggerFolders"))
        r.triggerFolders = folderPath::tidied(strings(*folders));

    const json::Value* triggers = json::find(object, "triggers");
    if (triggers && triggers->is_array()) {
        recoverList(object, "triggers", r.triggers, r.damaged);
    } else {
        r.triggers = Trigger::samples();
        if (triggers)
            r.damaged.append(QStringLiteral("the triggers"));
    }

    recoverList(object, "abbreviations", r.abbreviations, r.damaged);
    const qsizetype damagedBefore = r.damaged.size();
    recoverList(object, "variables", r.variables, r.damaged);
    r.variablesDamaged = r.damaged.size() > damagedBefore;
    recoverList(object, "themes", r.themes, r.damaged);
    return r;
}

std::vector<Action> ConfigFile::migrateListPositions(std::vector<Action> actions)
{
    for (Action& action : actions) {
        if (action.kind != ActionKind::listItem && action.kind != ActionKind::listFrom)
            continue;
        const std::optional<qint64> n = wholeNumber(text::trimmedSpaces(action.listPosition));
        if (n && *n >= 1)
            action.listPosition = QString::number(*n - 1);
    }
    return actions;
}

std::vector<Action> ConfigFile::compose(const std::vector<Action>& userActions,
                                        const QStringList& disabledStandardActions)
{
    const QSet<QString> disabled(disabledStandardActions.begin(), disabledStandardActions.end());
    std::vector<Action> shipped = Action::standardLibrary(disabled);
    std::vector<Action> out;
    out.reserve(userActions.size() + shipped.size());
    for (const Action& user : userActions) {
        // Only the first shipped action with the keyword is compared.
        const auto same = std::find_if(shipped.begin(), shipped.end(),
                                       [&](const Action& action) { return action.name == user.name; });
        if (same != shipped.end() && user.behavesTheSameAs(*same))
            continue;
        const auto& older = Action::superseded();
        if (std::any_of(older.begin(), older.end(), [&](const Action& form) {
                return form.name == user.name && user.behavesTheSameAs(form);
            }))
            continue;
        Action kept = user;
        kept.isBuiltIn = false;
        out.push_back(std::move(kept));
    }
    std::move(shipped.begin(), shipped.end(), std::back_inserter(out));
    return out;
}

std::vector<Action> ConfigFile::userActions(const std::vector<Action>& actions)
{
    std::vector<Action> out;
    std::copy_if(actions.begin(), actions.end(), std::back_inserter(out),
                 [](const Action& action) { return !action.isBuiltIn; });
    return out;
}

QStringList ConfigFile::disabledStandardActions(const std::vector<Action>& actions)
{
    QStringList out;
    for (const Action& action : actions)
        if (action.isBuiltIn && !action.enabled)
            out.append(action.name);
    return out;
}

QString ConfigFile::damageSummary(const QStringList& damaged, bool retentionUnread)
{
    QString summary = QStringLiteral("Could not read ") + text::joinedWithAnd(damaged) + QStringLiteral(".");
    if (retentionUnread)
        summary += retentionWaitsNote;
    return summary;
}

} // namespace qb
