/*
 * Joins fixed constants into system-facing names and the data path.
 */
#include "util/AppIdentity.h"

#include <QStandardPaths>

namespace qb::identity {

QString qualified(QStringView suffix)
{
    return QString::fromLatin1(reverseDomainPrefix) + suffix.toString();
}

QString dataFolder()
{
    // Creates no folder; an empty location would give "/Quillbarrow".
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QLatin1Char('/')
        + QString::fromLatin1(productName);
}

} // namespace qb::identity
