#include "util/EmbeddedName.h"

namespace qb::text {

QString isolated(QStringView name)
{
    return u'\u2068' + name.toString() + u'\u2069';
}

QString quotedName(QStringView name)
{
    return u'\u201C' + isolated(name) + u'\u201D';
}

} // namespace qb::text
