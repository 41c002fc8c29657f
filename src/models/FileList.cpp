/*
 * Turns the URLs of a copy into local paths and derives from them the names, a short label and the
 * paths still on disk.
 */
#include "models/FileList.h"

#include <QFileInfo>

namespace qb {

namespace {

QString lastPathComponent(const QString& path)
{
    QStringView rest(path);
    // Trailing slashes are dropped so that "/home/docs/" gives "docs"; the size test keeps the
    // root "/" from becoming empty.
    while (rest.size() > 1 && rest.endsWith(QLatin1Char('/')))
        rest.chop(1);
    if (rest == QLatin1StringView("/"))
        return rest.toString();
    // Without a slash lastIndexOf gives -1, so the slice starts at 0 and the whole text is the
    // name.
    return rest.mid(rest.lastIndexOf(QLatin1Char('/')) + 1).toString();
}

} // namespace

std::optional<FileList> FileList::make(const QList<QUrl>& urls)
{
    if (urls.isEmpty())
        return std::nullopt;
    FileList list;
    for (const QUrl& url : urls)
        list.paths.append(url.toLocalFile());
    return list;
}

QStringList FileList::names() const
{
    QStringList out;
    for (const QString& path : paths)
        out.append(lastPathComponent(path));
    return out;
}

QString FileList::label() const
{
    const QStringList all = names();
    if (all.isEmpty())
        return QStringLiteral("No files");
    if (all.size() <= 3)
        return all.join(QStringLiteral(", "));
    // Five files show two names "and 3 more".
    return QStringLiteral("%1, %2 and %3 more").arg(all[0], all[1]).arg(all.size() - 2);
}

QStringList FileList::existing() const
{
    QStringList out;
    // The disk is asked on each call; a symbolic link whose target is gone counts as missing.
    for (const QString& path : paths)
        if (QFileInfo::exists(path))
            out.append(path);
    return out;
}

FileList FileList::fromJson(const json::Value& value)
{
    return {json::required<QStringList>(json::asObject(value), "paths")};
}

json::Value FileList::toJson() const
{
    json::Object object;
    json::put(object, "paths", paths);
    return object;
}

} // namespace qb
