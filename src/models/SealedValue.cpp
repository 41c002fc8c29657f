/*
 * Stores a sealed value as a JSON object of two byte fields; both keys are required on reading, so
 * half a value is not accepted.
 */
#include "models/SealedValue.h"

namespace qb {

SealedValue SealedValue::fromJson(const json::Value& value)
{
    const json::Object& object = json::asObject(value);
    return {json::required<QByteArray>(object, "ephemeralPublicKey"), json::required<QByteArray>(object, "ciphertext")};
}

json::Value SealedValue::toJson() const
{
    json::Object object;
    json::put(object, "ephemeralPublicKey", ephemeralPublicKey);
    json::put(object, "ciphertext", ciphertext);
    return object;
}

} // namespace qb
