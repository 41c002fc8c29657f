/*
 * Copies an abbreviation into the form the API sends as JSON, adding whether it is armed and
 * whether its typed text goes off inside words.
 */
#include "api/AbbreviationPayload.h"

#include "util/Text.h"

namespace qb {

namespace {

bool isLetterOrNumber(char32_t c) { return text::isLetterCodePoint(c) || text::isNumberCodePoint(c); }

// True when the text is letters and numbers throughout: "b2b" passes, ";sig" does not. Empty text
// is ruled out first, since the loop would find nothing against it.
bool goesOffInsideWords(const QString& typed)
{
    if (typed.isEmpty())
        return false;
    for (const QString& character : text::characters(typed))
        if (!isLetterOrNumber(text::firstCodePoint(character)))
            return false;
    return true;
}

} // namespace

AbbreviationPayload AbbreviationPayload::of(const Abbreviation& a)
{
    return {a.id, a.typed, a.kind, a.expansion, a.enabled, a.isArmed(), goesOffInsideWords(a.typed)};
}

json::Value AbbreviationPayload::toJson() const
{
    json::Object object;
    json::put(object, "id", id);
    json::put(object, "typed", typed);
    json::put(object, "kind", kind);
    json::put(object, "expansion", expansion);
    json::put(object, "enabled", enabled);
    json::put(object, "armed", armed);
    json::put(object, "firesInsideWords", firesInsideWords);
    return object;
}

} // namespace qb
