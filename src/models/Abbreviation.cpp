#include "models/Abbreviation.h"

#include "util/Text.h"

#include <QSet>

#include <algorithm>

namespace qb {

bool Abbreviation::hasExpansion() const
{
    if (kind == AbbreviationKind::pipeline)
        return !text::trimmed(expansion).isEmpty();
    return !expansion.isEmpty();
}

bool Abbreviation::isArmed() const
{
    return enabled && !typed.isEmpty() && hasExpansion();
}

std::vector<Abbreviation> Abbreviation::armed(const std::vector<Abbreviation>& list)
{
    // Counted first, so the list is copied once into its exact room: the watcher takes the
    // armed ones again after every change to a list that may hold a hundred thousand.
    const auto count = std::count_if(list.begin(), list.end(), [](const Abbreviation& a) { return a.isArmed(); });
    std::vector<Abbreviation> out;
    out.reserve(std::size_t(count));
    for (const Abbreviation& abbreviation : list)
        if (abbreviation.isArmed())
            out.push_back(abbreviation);
    return out;
}

qsizetype Abbreviation::longestTyped(const std::vector<Abbreviation>& list)
{
    qsizetype longest = 0;
    for (const Abbreviation& abbreviation : list)
        if (abbreviation.isArmed())
            longest = std::max(longest, text::characterCount(abbreviation.typed));
    return longest;
}

std::optional<Abbreviation> Abbreviation::match(const std::vector<Abbreviation>& list, QStringView typedText)
{
    // Compared as user-perceived characters under canonical equivalence, so a letter typed
    // with a dead key matches the same letter stored precomposed.
    const QString typedCanonical = text::canonical(typedText);
    const Abbreviation* best = nullptr;
    qsizetype bestLength = 0;
    for (const Abbreviation& abbreviation : list) {
        if (!abbreviation.isArmed())
            continue;
        const QString candidate = text::canonical(abbreviation.typed);
        // Ending with its code units first: it runs on every key typed anywhere, and nearly
        // every abbreviation fails there without a character count.
        if (!typedCanonical.endsWith(candidate))
            continue;
        const qsizetype length = text::characterCount(candidate);
        if (text::characterCount(typedCanonical) < length
            || text::suffixCharacters(typedCanonical, length) != candidate)
            continue;
        if (!best || length > bestLength) {
            best = &abbreviation;
            bestLength = length;
        }
    }
    if (!best)
        return std::nullopt;
    return *best;
}

std::optional<QString> Abbreviation::duplicateTyped(const std::vector<Abbreviation>& list)
{
    // Sized for the whole list and looked up once per text: the Abbreviations pane asks after
    // every change, of lists of a hundred thousand.
    QSet<QString> seen;
    seen.reserve(qsizetype(list.size()));
    for (const Abbreviation& abbreviation : list) {
        if (abbreviation.typed.isEmpty())
            continue;
        const qsizetype before = seen.size();
        seen.insert(text::canonical(abbreviation.typed));
        if (seen.size() == before)
            return abbreviation.typed;
    }
    return std::nullopt;
}

Abbreviation Abbreviation::fromJson(const json::Value& value)
{
    const json::Object& object = json::asObject(value);
    Abbreviation abbreviation;
    if (auto id = json::optional<QUuid>(object, "id"))
        abbreviation.id = *id;
    abbreviation.typed = json::value(object, "typed", abbreviation.typed);
    abbreviation.kind = json::value(object, "kind", abbreviation.kind);
    abbreviation.expansion = json::value(object, "expansion", abbreviation.expansion);
    abbreviation.enabled = json::value(object, "enabled", abbreviation.enabled);
    return abbreviation;
}

json::Value Abbreviation::toJson() const
{
    json::Object object;
    json::put(object, "id", id);
    json::put(object, "typed", typed);
    json::put(object, "kind", kind);
    json::put(object, "expansion", expansion);
    json::put(object, "enabled", enabled);
    return object;
}

} // namespace qb
