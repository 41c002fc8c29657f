/*
 * Reads .desktop files on request and keeps nothing between calls: the folder list and the list of
 * applications belong to the caller. installed() walks the folders and turns each file that is
 * first to claim its id into an Application through read(), and forWindowClass() then searches
 * such a list. Since each call to installed() reads the disk again, a caller holding on to its
 * result sees newly installed applications only after calling it once more.
 */
#include "platform/linux/DesktopFiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSet>
#include <QStandardPaths>

namespace qb::desktopFiles {

namespace {

/// A value with its escapes undone.
QString unescaped(QStringView value)
{
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        // With no character after it, a final backslash is copied literally.
        if (c != u'\\' || i + 1 == value.size()) {
            out += c;
            continue;
        }
        // The index moves on to the escaped character, so "\\s" written with two backslashes gives
        // a backslash and an "s", not a space.
        switch (value[++i].unicode()) {
        case 's': out += u' '; break;
        case 'n': out += u'\n'; break;
        case 't': out += u'\t'; break;
        case 'r': out += u'\r'; break;
        default: out += value[i]; break;
        }
    }
    return out;
}

/// The keys of the "[Desktop Entry]" group; nothing when the file cannot be read.
std::optional<QHash<QString, QString>> entryGroup(const QString& path)
{
    QFile file(path);
    // Kept apart from an empty result: a file that opens but lacks the group yields an empty table
    // instead.
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QHash<QString, QString> keys;
    bool inGroup = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        // Reading stops at the header that follows the wanted group, so the keys of later groups,
        // such as actions with their own Name and Icon, do not mix in.
        if (line.startsWith(u'[')) {
            if (inGroup)
                break;
            inGroup = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        if (!inGroup || equals <= 0)
            continue;
        const QString key = line.left(equals).trimmed();
        // A repeated key keeps its first value. The raw text is trimmed first, which leaves an
        // escaped space at its edge in place.
        if (!keys.contains(key))
            keys.insert(key, unescaped(QStringView(line).mid(equals + 1).trimmed()));
    }
    return keys;
}

QString localizedName(const QHash<QString, QString>& keys)
{
    // For "pt_BR" the second key tried is "Name[pt]". The result is empty if none of the keys has
    // a value; read() handles that case.
    const QString locale = QLocale::system().name();
    for (const QString& key : {QStringLiteral("Name[%1]").arg(locale),
                               QStringLiteral("Name[%1]").arg(locale.section(u'_', 0, 0)), QStringLiteral("Name")})
        if (const QString name = keys.value(key); !name.isEmpty())
            return name;
    return {};
}

QString identifierOf(const QString& path, const QStringList& directories)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    QString id = QFileInfo(path).fileName();
    for (const QString& directory : directories) {
        // Ending the root in a slash makes the comparison stop at a folder boundary, so a sibling
        // folder with a longer name does not match.
        const QString root = QDir(directory).absolutePath() + u'/';
        if (absolute.startsWith(root)) {
            id = absolute.mid(root.size());
            id.replace(u'/', u'-');
            break;
        }
    }
    // Relies on the name ending in ".desktop": a file at "tools/edit.desktop" under a folder has
    // become "tools-edit.desktop" by now and leaves as "tools-edit".
    id.chop(int(qstrlen(".desktop")));
    return id;
}

} // namespace

QStringList directories()
{
    return QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation);
}

std::optional<Application> read(const QString& path, const QStringList& directories)
{
    if (!path.endsWith(QLatin1String(".desktop")))
        return std::nullopt;
    const std::optional<QHash<QString, QString>> keys = entryGroup(path);
    if (!keys || keys->value(QStringLiteral("Type")) != QLatin1String("Application"))
        return std::nullopt;
    // Pass the same folder list, in the same order, as for installed(): the first folder
    // containing the path determines the id, so another list can give the same file another id.
    Application application{identifierOf(path, directories), localizedName(*keys), keys->value(QStringLiteral("Icon")),
                            keys->value(QStringLiteral("StartupWMClass"))};
    if (application.identifier.isEmpty())
        return std::nullopt;
    // From here on a name is never empty, so callers can show it without a fallback of their own.
    if (application.name.isEmpty())
        application.name = application.identifier;
    return application;
}

std::vector<Application> installed(const QStringList& directories)
{
    std::vector<Application> out;
    QSet<QString> seen;
    for (const QString& directory : directories) {
        QDirIterator files(directory, {QStringLiteral("*.desktop")}, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            // An earlier folder's file of the same id hides this one, hidden or not.
            const QString id = identifierOf(path, directories);
            if (seen.contains(id))
                continue;
            // Claimed before parsing, so a user's copy with Hidden=true also keeps the system's
            // file of that id out.
            seen.insert(id);
            const std::optional<QHash<QString, QString>> keys = entryGroup(path);
            // Hidden is tested here because read() does not test it; read() would describe a
            // hidden file like any other.
            if (!keys || keys->value(QStringLiteral("Hidden")) == QLatin1String("true"))
                continue;
            if (std::optional<Application> application = read(path, directories))
                out.push_back(std::move(*application));
        }
    }
    return out;
}

std::optional<Application> forWindowClass(const std::vector<Application>& installed, const QString& instance,
                                          const QString& className)
{
    const auto is = [](const QString& a, const QString& b, Qt::CaseSensitivity cs) {
        return !a.isEmpty() && a.compare(b, cs) == 0;
    };
    // An exact StartupWMClass anywhere in the list goes before any match by id. Class and instance
    // are tried together on each application, so between two that fit, the earlier in the list
    // wins.
    for (const Application& application : installed)
        if (is(application.wmClass, className, Qt::CaseSensitive) || is(application.wmClass, instance, Qt::CaseSensitive))
            return application;
    // Only reached when no StartupWMClass fits; a window of class "Gimp" then finds the id "gimp".
    for (const Application& application : installed)
        if (is(application.identifier, className, Qt::CaseInsensitive)
            || is(application.identifier, instance, Qt::CaseInsensitive))
            return application;
    return std::nullopt;
}

} // namespace qb::desktopFiles
