/*
 * Treats folder paths as lists of cleaned names: components splits and trims, and the other
 * functions compare, shorten or extend that list and join it again. Input therefore need not be
 * tidy, and comparison goes name by name rather than by text prefix.
 */
#include "models/FolderPath.h"

#include "util/Text.h"

#include <algorithm>

namespace qb::folderPath {

QStringList components(QStringView path)
{
    QStringList out;
    // " Work //Reports/" splits into four pieces, of which "Work" and "Reports" remain.
    for (QStringView piece : path.split(u'/')) {
        QString name = text::trimmedSpaces(piece);
        if (!name.isEmpty())
            out.append(std::move(name));
    }
    return out;
}

QString tidied(QStringView path) { return components(path).join(u'/'); }

QStringList tidied(const QStringList& paths)
{
    QStringList kept;
    for (const QString& path : paths) {
        QString tidy = tidied(path);
        if (tidy.isEmpty())
            continue;
        // Compared after tidying, so "Work/" and " Work" count as repeats, while "work" does not.
        const bool repeated = std::any_of(kept.cbegin(), kept.cend(),
                                          [&](const QString& k) { return text::canonicallyEqual(k, tidy); });
        if (!repeated)
            kept.append(std::move(tidy));
    }
    return kept;
}

QString displayed(QStringView path)
{
    return components(path).join(QStringLiteral(" \u25B8 "));
}

QString name(QStringView path)
{
    const QStringList parts = components(path);
    return parts.isEmpty() ? QString() : parts.last();
}

QString parent(QStringView path)
{
    QStringList parts = components(path);
    if (!parts.isEmpty())
        parts.removeLast();
    return parts.join(u'/');
}

QString child(QStringView parent, QStringView name)
{
    if (parent.isEmpty())
        return tidied(name);
    // Tidying the joined text splits `name` as well: "A/B" under "Work" gives "Work/A/B".
    return tidied(QString(parent.toString() + u'/').append(name));
}

namespace {

bool leadingEqual(const QStringList& path, const QStringList& ancestor)
{
    if (path.size() < ancestor.size())
        return false;
    // Whole names are compared, so "Workshop" does not lie in "Work".
    for (qsizetype i = 0; i < ancestor.size(); ++i)
        if (!text::canonicallyEqual(path[i], ancestor[i]))
            return false;
    return true;
}

} // namespace

bool same(QStringView a, QStringView b)
{
    return text::canonicallyEqual(tidied(a), tidied(b));
}

bool isDescendant(QStringView path, QStringView ancestor)
{
    if (ancestor.isEmpty())
        return true;
    return leadingEqual(components(path), components(ancestor));
}

QString rewriting(QStringView path, QStringView from, QStringView to)
{
    if (!from.isEmpty() && !isDescendant(path, from))
        return path.toString();
    // Moving "Work/Reports/May" from "Work/Reports" to "Archive" drops two components and gives
    // "Archive/May". An empty `from` drops none, so the whole path goes beneath `to`.
    const QStringList below = components(path).mid(components(from).size());
    QStringList parts = components(to);
    parts.append(below);
    return parts.join(u'/');
}

} // namespace qb::folderPath
