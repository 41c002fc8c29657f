/*
 * Looks up what a reference stands for in a run's snapshot: history entries by position, variables
 * and lists by name. Every secret's text comes through textOfSecret(), which alone decides what
 * the three access states give, and read() notes each real secret it hands out. Absence is an
 * empty result, so a caller that must tell a locked secret from an unknown name asks
 * lockedSecret() or lockedSecretNamedIn() before reading, as resolved() and apply() do.
 */
#include "engine/PipelineContext.h"

#include "engine/PipelineScan.h"
#include "util/Text.h"

namespace qb::pipeline {

namespace {

bool isPositionName(QStringView name) { return text::isAllNumbers(name); }

/// The variable name a $name, @name or @name[i] reference reads, or nothing for other references.
std::optional<QString> variableName(const Reference& reference)
{
    using Ref = Reference;
    // The three forms differ only in what is made of the variable afterwards, so a locked secret
    // is caught whether it is read as text, as a list or by one item.
    if (const auto* r = reference.as<Ref::Name>())
        return r->name;
    if (const auto* r = reference.as<Ref::List>())
        return r->name;
    if (const auto* r = reference.as<Ref::ListItem>())
        return r->name;
    return std::nullopt;
}

} // namespace

// The pointer leads into `variables`, so it lasts only as long as that vector is left alone.
const Entry* Context::variable(QStringView name) const
{
    for (const Entry& entry : variables)
        if (entry.name == name && !isPositionName(entry.name))
            return &entry;
    return nullptr;
}

VariableMap Context::variableMap() const
{
    VariableMap map;
    for (const Entry& entry : variables) {
        // The count check keeps the first of two entries with one name, the same one variable()
        // finds.
        if (entry.name.isEmpty() || isPositionName(entry.name) || map.count(entry.name))
            continue;
        if (Entry::isSecretName(entry.name)) {
            if (const auto text = textOfSecret(entry))
                map.emplace(entry.name, *text);
        } else {
            map.emplace(entry.name, entry.value());
        }
    }
    return map;
}

// Masked answers for any entry without a lookup. Locked falls through to nothing, and so does an
// unlocked store that lacks the name.
std::optional<QString> Context::textOfSecret(const Entry& entry) const
{
    if (std::holds_alternative<SecretAccess::Masked>(secrets.value))
        return secretBullets;
    if (const auto* unlocked = std::get_if<SecretAccess::Unlocked>(&secrets.value)) {
        const auto found = unlocked->secrets.constFind(entry.name);
        if (found != unlocked->secrets.cend())
            return *found;
    }
    return std::nullopt;
}

void Context::noteSecretRead() const
{
    // The bullets of a preview are no secret's text.
    if (std::holds_alternative<SecretAccess::Unlocked>(secrets.value))
        secretReads.note();
}

// An empty answer does not mean the reference can be read: an unknown name, a plain variable and a
// reference without a name end here too.
std::optional<QString> Context::lockedSecret(const Reference& reference) const
{
    const auto name = variableName(reference);
    if (!name)
        return std::nullopt;
    const Entry* found = variable(*name);
    if (!found || !Entry::isSecretName(found->name) || textOfSecret(*found))
        return std::nullopt;
    return found->name;
}

namespace {

bool isWordCharacter(QChar c)
{
    // Only ASCII letters and digits count, so an accented letter next to a name ends the word.
    return c == u'_' || (c.unicode() < 128 && c.isLetterOrNumber());
}

/// Whether the name stands in the text as a whole word, as a script reads the variable.
bool namesEnvironmentVariable(QStringView text, const QString& name)
{
    // A rejected match must not end the search. For QB_SECRET_key in "QB_SECRET_keys
    // QB_SECRET_key", the match at 0 is followed by "s" and fails; the next, at 15, reaches the
    // end of the text and counts.
    for (qsizetype at = text.indexOf(name); at >= 0; at = text.indexOf(name, at + 1)) {
        const qsizetype end = at + name.size();
        if ((at == 0 || !isWordCharacter(text[at - 1])) && (end == text.size() || !isWordCharacter(text[end])))
            return true;
    }
    return false;
}

} // namespace

bool namesSecret(QStringView text, const QString& name)
{
    // The plain name counts inside a longer word as well: !key is found in "!keys". For the script
    // variable, mid(1) drops the "!", so `name` must be a secret's full name.
    return text.contains(name) || namesEnvironmentVariable(text, QStringLiteral("QB_SECRET_") + name.mid(1));
}

std::optional<QString> Context::lockedSecretNamedIn(QStringView text) const
{
    // Masked secrets all read as bullets, so a preview never has to wait.
    if (text.isEmpty() || std::holds_alternative<SecretAccess::Masked>(secrets.value))
        return std::nullopt;
    for (const Entry& entry : variables)
        if (Entry::isSecretName(entry.name) && !textOfSecret(entry) && namesSecret(text, entry.name))
            return entry.name;
    return std::nullopt;
}

void Context::noteSecretsNamedIn(QStringView text) const
{
    const auto* unlocked = std::get_if<SecretAccess::Unlocked>(&secrets.value);
    // The note is never taken back, so once it is set there is nothing left to search for.
    if (text.isEmpty() || !unlocked || secretReads.any())
        return;
    for (const Entry& entry : variables)
        if (Entry::isSecretName(entry.name) && unlocked->secrets.contains(entry.name) && namesSecret(text, entry.name)) {
            secretReads.note();
            return;
        }
}

const Entry* Context::entry(const Reference& reference) const
{
    // Positions count from 1, and the range is checked before the cast so that zero or a negative
    // number cannot wrap. With two entries, 1 gives history[0] and 3 gives null.
    if (const auto* r = reference.as<Reference::Index>())
        return r->position >= 1 && r->position <= std::int64_t(history.size()) ? &history[std::size_t(r->position - 1)]
                                                                              : nullptr;
    if (const auto name = variableName(reference))
        return variable(*name);
    // Text handed over to the run belongs to no entry, so there is one to return only when the
    // input falls back to the newest in the history.
    if (reference.as<Reference::Input>())
        return !input && !history.empty() ? &history.front() : nullptr;
    return nullptr;
}

std::optional<Value> Context::read(const Reference& reference) const
{
    if (reference.as<Reference::Index>()) {
        const Entry* found = entry(reference);
        if (!found || found->isImage())
            return std::nullopt;
        return Value{found->value(), found->current().list};
    }
    if (const auto* r = reference.as<Reference::Name>()) {
        const Entry* found = variable(r->name);
        if (!found)
            return std::nullopt;
        if (Entry::isSecretName(found->name)) {
            const auto text = textOfSecret(*found);
            if (!text)
                return std::nullopt;
            noteSecretRead();
            return Value{*text, std::nullopt};
        }
        return Value{found->value(), found->current().list};
    }
    if (const auto* r = reference.as<Reference::List>()) {
        const Entry* found = variable(r->name);
        if (!found)
            return std::nullopt;
        ListValue elements;
        if (Entry::isSecretName(found->name)) {
            const auto text = textOfSecret(*found);
            if (!text)
                return std::nullopt;
            noteSecretRead();
            elements = ListValue::lines(*text);
        } else {
            elements = found->current().list ? *found->current().list : ListValue::lines(found->value());
        }
        // The text is rebuilt from the elements rather than taken from the variable, which keeps
        // the rule that a list's text is its elements joined with line feeds.
        return Value{elements.elements.join(u'\n'), elements};
    }
    if (const auto* r = reference.as<Reference::ListItem>()) {
        // Going through the whole list applies the secret rules and the note here too. That branch
        // fills `list` whenever it succeeds, so it can be dereferenced below without a check.
        const auto whole = read(Reference::list(r->name));
        if (!whole)
            return std::nullopt;
        const auto element = whole->list->element(r->index);
        return element ? std::optional(Value{*element, std::nullopt}) : std::nullopt;
    }
    if (reference.as<Reference::Input>()) {
        // Presence decides, not content: an empty text handed over still wins over the history.
        if (input)
            return Value{*input, std::nullopt};
        return read(Reference::index(1));
    }
    return std::nullopt;
}

std::optional<QString> resolved(QStringView name, const Context& context, std::optional<QString>& locked)
{
    // Only ASCII digits name a position here; other number characters read nothing below,
    // since no variable answers to them.
    if (text::isAllNumbers(name))
        if (const auto position = scan::integerValue(name)) {
            const auto value = context.read(Reference::index(*position));
            return value ? std::optional(value->text) : std::nullopt;
        }
    const Reference reference = Reference::name(name.toString());
    // Asked before read(), which gives the same empty answer for a locked secret as for an unknown
    // name.
    if (const auto secret = context.lockedSecret(reference)) {
        if (!locked)
            locked = secret;
        return std::nullopt;
    }
    const auto value = context.read(reference);
    return value ? std::optional(value->text) : std::nullopt;
}

} // namespace qb::pipeline
