#include "util/EmbeddedName.h"

#include "util/Text.h"

namespace qb::text {

QString isolated(QStringView name)
{
    // Nothing to keep apart: an empty isolate would only be two invisible characters more.
    if (name.isEmpty())
        return {};
    return u'\u2068' + name.toString() + u'\u2069';
}

QString quotedName(QStringView name)
{
    return u'\u201C' + isolated(name) + u'\u201D';
}

QString isolatedToken(QChar sigil, QStringView name)
{
    return sigil + isolated(name);
}

QString shortenedName(QStringView name, qsizetype characters)
{
    QString shown = prefixCharacters(name, characters);
    if (shown.size() < name.size())
        shown += u'…';
    return shown;
}

} // namespace qb::text
