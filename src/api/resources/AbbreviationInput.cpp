/*
 * Turns the JSON body of a create request into an Abbreviation in two steps. fromJson reads the
 * keys it knows, and abbreviation() then checks them and lays them over the model's defaults. The
 * first rule broken ends the work as a 422 APIFault, so the caller gets either a finished
 * abbreviation or one message.
 */
#include "api/resources/AbbreviationInput.h"

#include "api/APIFault.h"
#include "models/NameLength.h"
#include "util/Text.h"

namespace qb {

namespace {

APIFault unprocessable(const QString& message) { return {422, QStringLiteral("unprocessable"), message}; }

/// A user-perceived character that is, or begins with, a line break: CR LF counts as one.
bool holdsLineBreak(const QString& typed)
{
    for (const QString& character : text::characters(typed))
        if (text::isNewline(text::firstCodePoint(character)))
            return true;
    return false;
}

} // namespace

Abbreviation AbbreviationInput::abbreviation() const
{
    Abbreviation abbreviation;
    // Must stay first: the checks below dereference typed without asking again whether it was
    // sent.
    if (!typed || typed->isEmpty())
        throw unprocessable(QStringLiteral("An abbreviation needs “typed” — the characters that set it off."));
    if (holdsLineBreak(*typed))
        throw unprocessable(QStringLiteral("“typed” cannot contain a line break — pressing ↩ ends the run being watched."));
    if (const std::optional<QString> tooLong = nameLength::problem(*typed, QStringLiteral("typed text")))
        throw unprocessable(*tooLong);
    // Stored exactly as sent: spaces at either end are not trimmed away.
    abbreviation.typed = *typed;
    if (kind) {
        const auto known = json::fromRawValue<AbbreviationKind>(*kind);
        if (!known)
            throw unprocessable(QStringLiteral("%1 is not an abbreviation kind. Use “text” or “pipeline”.")
                                    .arg(text::curlyQuoted(*kind)));
        abbreviation.kind = *known;
    }
    if (expansion)
        abbreviation.expansion = *expansion;
    if (enabled)
        abbreviation.enabled = *enabled;
    // Asked of the assembled model, so kind and expansion have to be in place by now; when no
    // expansion was sent, the model's default is what gets judged.
    if (!abbreviation.hasExpansion())
        throw unprocessable(
            QStringLiteral("An abbreviation needs an “expansion”, or it would swallow the characters that set it off."));
    return abbreviation;
}

AbbreviationInput AbbreviationInput::fromJson(const json::Value& value)
{
    const json::Object& o = json::asObject(value);
    return {json::ifPresent<QString>(o, "typed"), json::ifPresent<QString>(o, "kind"),
            json::ifPresent<QString>(o, "expansion"), json::ifPresent<bool>(o, "enabled")};
}

} // namespace qb
