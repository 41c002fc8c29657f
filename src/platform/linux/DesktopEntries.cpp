/*
 * Parses .desktop files into a list held in memory and looks applications up in it by id or by a
 * window's WM_CLASS. scan() walks the folders in order, lets the first file to claim an id keep
 * it, and rebuilds m_entries; find() and icon() call it themselves, so callers need no setup step.
 * m_sinceScan, started by scan(), tells both lookups whether there is a list yet and whether a
 * miss may read the folders again. read() stands apart: it parses the one file it is given and
 * neither uses nor changes the list.
 */
#include "platform/linux/DesktopEntries.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSet>
#include <QStandardPaths>

#include <functional>

namespace qb {

namespace {

/// A miss reads the folders again only this long after the last reading.
constexpr qint64 rescanAfterMs = 30000;

/// A desktop-file value with its escapes undone.
QString unescaped(QStringView value)
{
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        // A lone backslash at the very end has nothing to escape and is kept as it stands.
        if (c != u'\\' || i + 1 == value.size()) {
            out += c;
            continue;
        }
        // Stepping past the backslash consumes the pair together, so "a\sb\;" becomes "a b;": an
        // unknown escape yields the character itself.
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

/// The keys of the "[Desktop Entry]" group.
QHash<QString, QString> desktopEntryGroup(const QString& path)
{
    QHash<QString, QString> keys;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return keys;
    bool inGroup = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[')) {
            if (inGroup)
                break;
            inGroup = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        // -1 means no equals sign and 0 an empty key; both are skipped, as is anything before the
        // group's header.
        const qsizetype equals = line.indexOf(u'=');
        if (!inGroup || equals <= 0)
            continue;
        const QString key = line.left(equals).trimmed();
        // The first of two equal keys wins. Trimming comes before unescaping, so a space written
        // as \s at either end of the value survives.
        if (!keys.contains(key))
            keys.insert(key, unescaped(QStringView(line).mid(equals + 1).trimmed()));
    }
    return keys;
}

/// Name[ll_CC], Name[ll], then Name.
QString localizedName(const QHash<QString, QString>& keys)
{
    // With a system locale of "de_AT", section() cuts out "de" for the second try. A key that is
    // present but empty is passed over like an absent one.
    const QString locale = QLocale::system().name();
    for (const QString& key : {QStringLiteral("Name[%1]").arg(locale),
                               QStringLiteral("Name[%1]").arg(locale.section(u'_', 0, 0)), QStringLiteral("Name")})
        if (const QString name = keys.value(key); !name.isEmpty())
            return name;
    return {};
}

} // namespace

DesktopEntries::DesktopEntries(QStringList directories) : m_directories(std::move(directories)) {}

QStringList DesktopEntries::defaultDirectories()
{
    return QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation);
}

QString DesktopEntries::identifier(const QString& path) const
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    QString id = QFileInfo(path).fileName();
    for (const QString& directory : m_directories) {
        // The closing slash keeps "/usr/share/applications-old/x.desktop" from counting as inside
        // "/usr/share/applications".
        const QString root = QDir(directory).absolutePath() + u'/';
        if (absolute.startsWith(root)) {
            // "/usr/share/applications/kde/foo.desktop" becomes "kde/foo.desktop", then
            // "kde-foo.desktop", and "kde-foo" after the chop below.
            id = absolute.mid(root.size());
            id.replace(u'/', u'-');
            break;
        }
    }
    // Cuts the last eight characters without looking at them: callers must pass only names with
    // that suffix, which scan() ensures by its filter and read() by its first test.
    id.chop(int(qstrlen(".desktop")));
    return id;
}

void DesktopEntries::scan()
{
    m_entries.clear();
    m_sinceScan.start();
    QSet<QString> seen;
    for (const QString& directory : m_directories) {
        QDirIterator files(directory, {QStringLiteral("*.desktop")}, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            const QString id = identifier(path);
            // An earlier folder's file of the same id hides this one, hidden or not.
            if (seen.contains(id))
                continue;
            // Recorded before the file is parsed, so one that is unreadable or of another type
            // claims the id as well.
            seen.insert(id);
            const QHash<QString, QString> keys = desktopEntryGroup(path);
            if (keys.value(QStringLiteral("Type")) != QLatin1String("Application")
                || keys.value(QStringLiteral("Hidden")) == QLatin1String("true"))
                continue;
            m_entries.push_back(
                {{id, localizedName(keys)}, keys.value(QStringLiteral("StartupWMClass")), keys.value(QStringLiteral("Icon"))});
        }
    }
}

std::optional<DesktopEntries::Application> DesktopEntries::read(const QString& path) const
{
    if (!path.endsWith(QLatin1String(".desktop")) || !QFileInfo(path).isFile())
        return std::nullopt;
    const QHash<QString, QString> keys = desktopEntryGroup(path);
    const QString id = identifier(path);
    // An unreadable file gave no keys and fails the Type test. The id is empty for a file named
    // just ".desktop". Unlike scan(), this does not look at Hidden.
    if (keys.value(QStringLiteral("Type")) != QLatin1String("Application") || id.isEmpty())
        return std::nullopt;
    const QString name = localizedName(keys);
    return Application{id, name.isEmpty() ? id : name};
}

std::optional<QString> DesktopEntries::icon(const QString& identifier)
{
    // The first pass searches the list at hand, reading the folders only if that was never done.
    // The second runs after a miss, and only with a list at least rescanAfterMs old: a miss 10
    // seconds after a scan gives up at once, one after 40 seconds scans and searches again.
    for (int pass = 0; pass < 2; ++pass) {
        if (!m_sinceScan.isValid() || (pass == 1 && m_sinceScan.elapsed() >= rescanAfterMs))
            scan();
        else if (pass == 1)
            break;
        for (const Entry& entry : m_entries)
            if (entry.application.identifier == identifier)
                return entry.icon;
    }
    return std::nullopt;
}

std::optional<DesktopEntries::Application> DesktopEntries::find(const QString& instance, const QString& className)
{
    if (instance.isEmpty() && className.isEmpty())
        return std::nullopt;
    // An empty field of an entry matches nothing; otherwise an entry without StartupWMClass would
    // fit a window whose class or instance name is empty.
    const auto is = [](const QString& a, const QString& b, Qt::CaseSensitivity cs) {
        return !a.isEmpty() && a.compare(b, cs) == 0;
    };
    // Ordered from the strictest match to the loosest; the order decides which application wins.
    const std::vector<std::function<bool(const Entry&)>> rules{
        [&](const Entry& e) { return is(e.wmClass, className, Qt::CaseSensitive); },
        [&](const Entry& e) { return is(e.wmClass, instance, Qt::CaseSensitive); },
        [&](const Entry& e) {
            return is(e.wmClass, className, Qt::CaseInsensitive) || is(e.wmClass, instance, Qt::CaseInsensitive);
        },
        [&](const Entry& e) {
            return is(e.application.identifier, className, Qt::CaseInsensitive)
                || is(e.application.identifier, instance, Qt::CaseInsensitive);
        },
        [&](const Entry& e) {
            const QString& id = e.application.identifier;
            // Without a dot, the last section would be the whole id, which the rule before has
            // already compared. "org.example.Viewer" is compared here as "Viewer".
            if (!id.contains(u'.'))
                return false;
            const QString last = id.section(u'.', -1);
            return is(last, className, Qt::CaseInsensitive) || is(last, instance, Qt::CaseInsensitive);
        },
    };
    for (int pass = 0; pass < 2; ++pass) {
        if (!m_sinceScan.isValid() || (pass == 1 && m_sinceScan.elapsed() >= rescanAfterMs))
            scan();
        else if (pass == 1)
            break;
        // Each rule goes through the whole list before the next is tried, so an exact class match
        // in the last entry beats a looser one in the first. Within a rule, the earlier folder's
        // entry wins.
        for (const auto& rule : rules)
            for (const Entry& entry : m_entries)
                if (rule(entry))
                    return entry.application;
    }
    return std::nullopt;
}

} // namespace qb
