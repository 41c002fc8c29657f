/*
 * Words a keyring result for a message, preferring the keyring's own detail to the fixed sentence
 * for the status.
 */
#include "platform/Keychain.h"

namespace qb {

QString Keychain::describe(const Result& result)
{
    // A detail wins whatever the status is, and gains a full stop only when it lacks one.
    if (!result.detail.isEmpty())
        return result.detail.endsWith(QLatin1Char('.')) ? result.detail : result.detail + QLatin1Char('.');
    switch (result.status) {
    case Status::success:
        return QStringLiteral("the keyring answered.");
    case Status::notFound:
        return QStringLiteral("the keyring holds no such item.");
    case Status::locked:
        return QStringLiteral("the keyring is locked.");
    case Status::refused:
        return QStringLiteral("the keyring refused the request.");
    case Status::unavailable:
        return QStringLiteral("the keyring cannot be reached.");
    case Status::timedOut:
        return QStringLiteral("the keyring did not answer in time.");
    }
    // Reached only by a value outside the enumeration, as each status returns above.
    return QStringLiteral("the keyring cannot be reached.");
}

} // namespace qb
