/*
 * Wraps an abbreviation for output: of() copies the model and derives two flags from it, and
 * toJson() adds them to the JSON object the model writes for itself.
 */
#include "api/resources/AbbreviationPayload.h"

#include "util/Text.h"

namespace qb {

namespace {

bool isLetterOrNumber(char32_t c) { return text::isLetterCodePoint(c) || text::isNumberCodePoint(c); }

bool goesOffInsideWords(const QString& typed)
{
    // Without this, the loop would meet no offending character and empty text would count as going
    // off inside words.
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
    return {a, a.isArmed(), goesOffInsideWords(a.typed)};
}

json::Value AbbreviationPayload::toJson() const
{
    json::Value value = abbreviation.toJson();
    json::put(value.as_object(), "armed", armed);
    json::put(value.as_object(), "firesInsideWords", firesInsideWords);
    return value;
}

} // namespace qb
