/*
 * Builds the full UTF-8 line first, then hands it to one fwrite and flushes before returning.
 */
#include "app/Console.h"

#include "util/AppIdentity.h"

#include <cstdio>

namespace qb::console {

void say(const QString& text)
{
    const QByteArray line = (QString::fromLatin1(identity::productName) + QStringLiteral(": ") + text + u'\n').toUtf8();
    std::fwrite(line.constData(), 1, std::size_t(line.size()), stderr);
    std::fflush(stderr);
}

} // namespace qb::console
