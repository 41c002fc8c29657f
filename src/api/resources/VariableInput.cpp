/*
 * Parses the body of a variable write; fromJson does not call check(), so a body with both keys or
 * neither still parses.
 */
#include "api/resources/VariableInput.h"

#include "api/APIFault.h"

namespace qb {

void VariableInput::check() const
{
    // Only presence is tested: an empty text or an empty list counts as sent.
    if (!value && !list)
        throw APIFault{422, QStringLiteral("unprocessable"), QStringLiteral("Send “value” for text, or “list” for a list.")};
    if (value && list)
        throw APIFault{422, QStringLiteral("unprocessable"), QStringLiteral("Send “value” or “list”, not both.")};
}

VariableInput VariableInput::fromJson(const json::Value& value)
{
    const json::Object& o = json::asObject(value);
    return {json::ifPresent<QString>(o, "value"), json::ifPresent<QStringList>(o, "list"),
            json::ifPresent<QString>(o, "source")};
}

} // namespace qb
