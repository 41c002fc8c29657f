/*
 * Builds the path from Qt's generic data location without creating the folder.
 */
#include "util/Product.h"

#include <QStandardPaths>

namespace qb::product {

QString dataFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Quillbarrow");
}

} // namespace qb::product
