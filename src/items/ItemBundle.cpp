/*
 * Writes the user's items to JSON and reads them back strictly, turning whatever is wrong with a
 * file into a Fault with a sentence for the user. Reading goes from the outside in: parse, format
 * tag, version, typed records, unknown enumeration words, and last whether each trigger's actions
 * can be found. The raw bytes stay in use after parsing, because the helpers search them for the
 * line to name in a message. Keywords and refs are compared in canonical form, so hashing and
 * equality have to agree on it.
 */
#include "items/ItemBundle.h"

#include "store/AppState.h"
#include "util/JsonStop.h"
#include "util/Text.h"
#include "util/UuidKey.h"

#include <cmath>
#include <limits>

namespace qb {

QString itemCategory::title(ItemCategory category)
{
    switch (category) {
    case ItemCategory::actions:
        return QStringLiteral("Actions");
    case ItemCategory::triggers:
        return QStringLiteral("Triggers");
    case ItemCategory::variables:
        return QStringLiteral("Variables");
    case ItemCategory::abbreviations:
        return QStringLiteral("Abbreviations");
    }
    return {};
}

// Chopping one letter gives the singular because all four titles end in a plain plural "s":
// "abbreviations" becomes "abbreviation". A title with another plural would need its own case.
QString itemCategory::counted(ItemCategory category, qsizetype count)
{
    QString word = title(category).toLower();
    if (count == 1)
        word.chop(1);
    return QString::number(count) + u' ' + word;
}

// The category in front keeps items of different kinds apart: an action "sig" gives "actions:sig",
// a variable "sig" gives "variables:sig". Triggers go by id, since their refs carry no text.
QString ItemRef::key() const
{
    return json::rawValue(category) + u':' + (category == ItemCategory::triggers ? json::writeUuid(id) : text);
}

// Has to agree with qHash below: two refs whose texts differ only in how an accent is composed are
// equal, so they must hash alike too, or a QSet would hold both.
bool operator==(const ItemRef& a, const ItemRef& b)
{
    return a.category == b.category && a.id == b.id && text::canonicallyEqual(a.text, b.text);
}

size_t qHash(const ItemRef& ref, size_t seed)
{
    // The id by every byte: a file's trigger ids are whatever wrote the file chose.
    return uuidHash(ref.id, qHashMulti(seed, int(ref.category), text::canonical(ref.text)));
}

// Stores the canonical form and not the keyword as typed; contains converts its argument the same
// way, so both must use the same function.
void KeywordSet::insert(const QString& keyword) { m_keys.insert(text::canonical(keyword)); }

bool KeywordSet::contains(const QString& keyword) const { return m_keys.contains(text::canonical(keyword)); }

namespace {

// Left open after "format " so that errorDescription can add the number and close the bracket.
const QString newerVersionStart = QStringLiteral("That file was written by a newer version of Quillbarrow (format ");

/// "“a”", "“a” and “b”", "“a”, “b” and “c”".
QString quotedList(const QStringList& names)
{
    QStringList quoted;
    for (const QString& name : names)
        quoted.append(text::curlyQuoted(name));
    return text::joinedWithAnd(quoted);
}

/// The integer a "version" member holds, when it is one: integral numbers written with a
/// fraction part (2.0) count too.
std::optional<std::int64_t> integralVersion(const json::Value& value)
{
    if (value.is_int64())
        return value.get_int64();
    if (value.is_uint64()) {
        // A number above the int64 range cannot be held, so it counts as no version at all rather
        // than wrapping to a negative one.
        if (value.get_uint64() > std::uint64_t(std::numeric_limits<std::int64_t>::max()))
            return std::nullopt;
        return std::int64_t(value.get_uint64());
    }
    if (value.is_double()) {
        const double d = value.get_double();
        // The bounds lie just inside the int64 range, about 9.22e18, which keeps the cast defined.
        // So 2.0 gives 2, while 2.5, NaN and 1e19 give nothing.
        if (std::isfinite(d) && std::trunc(d) == d && d >= -9.2e18 && d <= 9.2e18)
            return std::int64_t(d);
    }
    return std::nullopt;
}

// A JsonError raised in here passes through read, which adds the position of the element. The
// braces evaluate left to right, so a missing name is reported before a missing value.
ItemBundle::Variable readVariable(const json::Value& value)
{
    const json::Object& object = json::asObject(value);
    return {json::required<QString>(object, "name"), json::required<QString>(object, "value"),
            json::ifPresent<QStringList>(object, "list")};
}

json::Value variableJson(const ItemBundle::Variable& variable)
{
    json::Object object;
    json::put(object, "name", variable.name);
    json::put(object, "value", variable.value);
    json::putOptional(object, "list", variable.list);
    return object;
}

/// Where a member "key" whose value is written as `value` begins in the file's text, the first
/// such; nothing when the file writes it otherwise (escapes, say).
std::optional<std::size_t> memberAt(std::string_view text, std::string_view key, std::string_view value)
{
    const std::string quoted = '"' + std::string(key) + '"';
    constexpr std::string_view blanks = " \t\r\n";
    // The quoted key may also turn up as a value, so a hit counts only when a colon follows,
    // blanks allowed. In {"a": "format", "format": "x"} the first "format" is followed by a comma
    // and is skipped. Nesting is not looked at, and the offset returned is that of the key's
    // opening quote.
    for (std::size_t at = text.find(quoted); at != std::string_view::npos; at = text.find(quoted, at + 1)) {
        std::size_t next = text.find_first_not_of(blanks, at + quoted.size());
        if (next == std::string_view::npos || text[next] != ':')
            continue;
        next = text.find_first_not_of(blanks, next + 1);
        if (next != std::string_view::npos && text.substr(next).starts_with(value))
            return at;
    }
    return std::nullopt;
}

/// Why a file that does not parse as JSON cannot be read, when it says it is an items file:
/// where it is damaged, rather than that it is none.
std::optional<ItemBundle::Fault> damage(std::string_view text)
{
    // Nothing could be parsed, so the format member is looked for in the raw text. Without it the
    // answer is nothing, and read reports that the file is no items file.
    if (!memberAt(text, "format", "\"quillbarrow.items\""))
        return std::nullopt;
    const auto stop = json::parseStop(text);
    if (!stop)
        return std::nullopt;
    // When the text simply ends too soon a column would say little, so only the line is given.
    const QString where = stop->cutOff ? QStringLiteral("it is damaged: it breaks off at line %1.").arg(stop->line)
                                       : QStringLiteral("it is damaged at line %1, column %2.").arg(stop->line).arg(stop->column);
    return ItemBundle::Fault::unreadable(where);
}

/// A word of an enumeration that a record's own reader would pass over for its default; read
/// strictly, it refuses the file. Answers the sentence that says where.
template <json::RawEnum E>
std::optional<QString> unknownWord(std::string_view text, const json::Object& object, std::string_view key,
                                   const QString& word, const QString& owner)
{
    // An absent or null member is no unknown word; whether it may be missing is for the record's
    // own reader to decide.
    const json::Value* value = json::find(object, key);
    if (!value || value->is_null())
        return std::nullopt;
    // The decoded value is thrown away: all that matters is whether strict decoding throws.
    try {
        (void)json::decode<E>(*value);
        return std::nullopt;
    } catch (const JsonError&) {
    }
    // The compact form serves twice: to find the member in the file's text, and to show a value
    // that is not a string, such as 7, as it stands.
    const QByteArray written = json::writeCompact(*value);
    const QString shown = value->is_string() ? text::curlyQuoted(json::toQString(value->get_string()))
                                             : QString::fromUtf8(written);
    QString sentence = QStringLiteral("%1 has the %2 %3, which this version of Quillbarrow does not know.").arg(owner, word, shown);
    if (const auto at = memberAt(text, key, std::string_view(written.constData(), std::size_t(written.size()))))
        sentence = QStringLiteral("line %1: ").arg(json::lineAndColumn(text, *at).first) + sentence;
    return sentence;
}

/// The first word of an enumeration in the file's records that this version does not know.
std::optional<QString> unknownWords(std::string_view text, const json::Object& file)
{
    // The first of a list's records `check` finds fault with, each named as the sentence names it.
    auto firstIn = [&](std::string_view list, const QString& kind, std::string_view nameKey,
                       const auto& check) -> std::optional<QString> {
        const json::Value* records = json::find(file, list);
        if (!records || !records->is_array())
            return std::nullopt;
        for (const json::Value& value : records->get_array()) {
            // Taken as an object without a check, so this may run only after read has decoded the
            // same lists into records.
            const json::Object& record = value.get_object();
            const json::Value* name = json::find(record, nameKey);
            // A record without a usable name is still reported, with empty quotes in place of the
            // name.
            const QString owner =
                kind + text::curlyQuoted(name && name->is_string() ? json::toQString(name->get_string()) : QString());
            if (auto found = check(record, owner))
                return found;
        }
        return std::nullopt;
    };
    if (auto found = firstIn("actions", QStringLiteral("the action "), "name", [&](const json::Object& action, const QString& owner) {
            auto kind = unknownWord<ActionKind>(text, action, "kind", QStringLiteral("kind"), owner);
            // The script output is looked at only when the kind is known, so a record reports one
            // fault at a time.
            return kind ? kind : unknownWord<ScriptOutput>(text, action, "scriptOutput", QStringLiteral("script output"), owner);
        }))
        return found;
    if (auto found = firstIn("triggers", QStringLiteral("the trigger "), "name", [&](const json::Object& trigger, const QString& owner) {
            if (auto mode = unknownWord<MatchMode>(text, trigger, "matchMode", QStringLiteral("match mode"), owner))
                return mode;
            // Conditions are checked for their shape here, unlike the records themselves; anything
            // that is not an array of objects is passed over.
            const json::Value* conditions = json::find(trigger, "conditions");
            if (conditions && conditions->is_array())
                for (const json::Value& condition : conditions->get_array())
                    if (condition.is_object())
                        if (auto kind = unknownWord<ConditionKind>(text, condition.get_object(), "kind",
                                                                   QStringLiteral("condition kind"), owner))
                            return kind;
            // Spelled out as an optional because all returns of the lambda must deduce to the same
            // type; a bare std::nullopt would not.
            return std::optional<QString>();
        }))
        return found;
    return firstIn("abbreviations", QStringLiteral("the abbreviation "), "typed",
                   [&](const json::Object& abbreviation, const QString& owner) {
                       return unknownWord<AbbreviationKind>(text, abbreviation, "kind", QStringLiteral("kind"), owner);
                   });
}

} // namespace

// Builds the sentence from the fields that belong to the kind. A tooNew fault with version 3 ends
// in "(format 3). Update, and it will read."
QString ItemBundle::Fault::errorDescription() const
{
    switch (kind) {
    case Kind::tooNew:
        return newerVersionStart + QString::number(version) + QStringLiteral("). Update, and it will read.");
    case Kind::unreadable:
        return QStringLiteral("That file could not be read: ") + description;
    case Kind::missingActions: {
        QStringList phrases;
        // One phrase for each trigger, such as “Mail” runs “a” and “b”; the phrases are then
        // joined the same way.
        for (const Missing& m : missing)
            phrases.append(text::curlyQuoted(m.trigger) + QStringLiteral(" runs ") + quotedList(m.keywords));
        const QString opening = missing.size() == 1
                                    ? QStringLiteral("A trigger in that file names an action that is not in it")
                                    : QStringLiteral("Triggers in that file name actions that are not in it");
        return opening + QStringLiteral(" and does not ship with Quillbarrow: ") + text::joinedWithAnd(phrases) +
               QStringLiteral(". Export those actions alongside the triggers and try again.");
    }
    case Kind::notABundle:
        return QStringLiteral("That is not a Quillbarrow items file.");
    case Kind::empty:
        return QStringLiteral("There is nothing in that file to import.");
    }
    return {};
}

json::Value ItemBundle::toJson() const
{
    json::Object object;
    json::put(object, "format", format);
    json::put(object, "version", version);
    json::put(object, "exported", exported);
    json::put(object, "actions", actions);
    json::put(object, "triggers", triggers);
    // Written even when there are no variables, as an empty array, because read refuses a file
    // without this member.
    json::Array vars;
    for (const Variable& variable : variables)
        vars.push_back(variableJson(variable));
    object[json::key("variables")] = std::move(vars);
    json::put(object, "abbreviations", abbreviations);
    return object;
}

QByteArray ItemBundle::data() const { return json::writePretty(toJson()); }

// The order of the checks decides which fault the user sees. Nothing is said about a file's
// contents before its format tag has matched, and the version is looked at before any record,
// since a newer layout might fail in the record readers and look like damage.
Result<ItemBundle, ItemBundle::Fault> ItemBundle::read(const QByteArray& bytes)
{
    std::optional<json::Value> parsed;
    try {
        parsed = json::parse(bytes);
    } catch (const JsonError& error) {
        // Too deep is still a file of ours, perhaps: say why it cannot be read.
        if (error.kind() == JsonError::Kind::tooDeep)
            return Fault::unreadable(QString::fromStdString(error.what()));
        // One that says it is ours but breaks somewhere is a damaged items file, not another kind of file.
        if (auto damaged = damage(std::string_view(bytes.constData(), std::size_t(bytes.size()))))
            return *damaged;
        return Fault::notABundle();
    }
    if (!parsed->is_object())
        return Fault::notABundle();
    const json::Object& object = parsed->get_object();
    const json::Value* format = json::find(object, "format");
    if (!format || !format->is_string() || json::toQString(format->get_string()) != formatTag)
        return Fault::notABundle();
    // A newer file is refused as such however the rest of it is laid out.
    if (const json::Value* version = json::find(object, "version")) {
        // With currentVersion at 1, both 2 and 2.0 are refused here. A version that is not a whole
        // number falls through to the required read below.
        if (auto number = integralVersion(*version); number && *number > currentVersion)
            return Fault::tooNew(*number);
    }

    ItemBundle bundle;
    // The first member that fails ends the reading, so the order of these lines is the order in
    // which faults are reported.
    try {
        bundle.format = json::required<QString>(object, "format");
        bundle.version = json::required<std::int64_t>(object, "version");
        bundle.exported = json::required<QDateTime>(object, "exported");
        bundle.actions = json::required<std::vector<Action>>(object, "actions");
        bundle.triggers = json::required<std::vector<Trigger>>(object, "triggers");
        // Read by hand rather than as a vector of records, so the steps that name where an error
        // lies are written out here. Null counts as missing.
        const json::Value* variables = json::find(object, "variables");
        if (!variables || variables->is_null())
            json::throwKeyNotFound("variables");
        try {
            const json::Array& array = json::asArray(*variables);
            for (const json::Value& element : array) {
                try {
                    bundle.variables.push_back(readVariable(element));
                } catch (const JsonError& error) {
                    // The size is the index of the element that failed, because those before it
                    // were all added: if the third fails, it is 2. The outer catch then puts
                    // "variables" around it.
                    throw error.within(std::to_string(bundle.variables.size()), false);
                }
            }
        } catch (const JsonError& error) {
            throw error.within("variables");
        }
        bundle.abbreviations = json::required<std::vector<Abbreviation>>(object, "abbreviations");
    } catch (const JsonError& error) {
        return Fault::unreadable(QString::fromStdString(error.what()));
    }
    // The records' own readers take a word they do not know for their default: a file would
    // bring in, say, a substitution where it meant something else. Read strictly, it is refused.
    if (auto unknown = unknownWords(std::string_view(bytes.constData(), std::size_t(bytes.size())), object))
        return Fault::unreadable(*unknown);
    // Whatever a file says, what it brings is the user's own.
    for (Action& action : bundle.actions)
        action.isBuiltIn = false;

    // Tested before check, which finds no fault in a bundle without triggers and would let an
    // empty file through.
    if (bundle.actions.empty() && bundle.triggers.empty() && bundle.variables.empty() && bundle.abbreviations.empty())
        return Fault::empty();
    if (auto fault = bundle.check())
        return *fault;
    return bundle;
}

// All the file's actions are gathered before any trigger is looked at, and the triggers are all
// gone through, so one fault names each of those that lack something. Actions the user already has
// outside the file do not count as provided.
std::optional<ItemBundle::Fault> ItemBundle::check() const
{
    KeywordSet carried;
    for (const Action& action : actions)
        carried.insert(action.name);
    std::vector<Missing> missing;
    for (const Trigger& trigger : triggers) {
        const QStringList unmet = unmetKeywords(trigger, carried);
        if (!unmet.isEmpty())
            missing.push_back({trigger.name, unmet});
    }
    if (missing.empty())
        return std::nullopt;
    return Fault::missingActions(std::move(missing));
}

QStringList ItemBundle::unmetKeywords(const Trigger& trigger, const KeywordSet& provided)
{
    QStringList unmet;
    for (const QString& name : trigger.actionNames) {
        // Empty names are skipped as naming no action. With "", "a", "b", "b" and only "a"
        // provided, the result is "b", "b", unless "b" ships.
        if (!name.isEmpty() && !provided.contains(name) && !shippedKeywords().contains(name))
            unmet.append(name);
    }
    return unmet;
}

const KeywordSet& ItemBundle::shippedKeywords()
{
    // Built on the first call and not at program start; C++ makes that single initialisation
    // thread-safe, and the set is const from then on.
    static const KeywordSet keywords = [] {
        KeywordSet set;
        for (const Action& action : Action::standardLibrary())
            set.insert(action.name);
        return set;
    }();
    return keywords;
}

} // namespace qb
