/*
 * Splits a folder path at each "/", trims the pieces and joins the non-empty ones: "/A// B "
 * becomes "A/B".
 */
#include "models/FolderTidy.h"

#include "util/Text.h"

#include <QStringList>

namespace qb::foldertidy {

QString tidied(QStringView path)
{
    QStringList components;
    for (QStringView piece : path.split(u'/')) {
        const QString name = text::trimmedSpaces(piece);
        if (!name.isEmpty())
            components.append(name);
    }
    return components.join(u'/');
}

} // namespace qb::foldertidy
