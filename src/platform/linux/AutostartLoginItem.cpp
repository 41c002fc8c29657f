/*
 * Turns starting at login on and off by creating or removing one desktop file, whose presence is
 * the whole state: nothing is cached, so each query looks at the disk. The path comes from the
 * folder given at construction, and the contents from the program given there, quoted for the Exec
 * key. Failures to change the file are thrown as `Failure`.
 */
#include "platform/linux/AutostartLoginItem.h"

#include "util/AppIdentity.h"
#include "util/AtomicFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>

namespace qb {

namespace {

// The Exec key quotes an argument holding anything beyond the plain characters, escaping the
// characters that stay special inside quotes.
QString quotedForExec(const QString& argument)
{
    static const QString plain = QStringLiteral(
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789/._-+,:@");
    // An empty argument must be quoted too, or it would vanish from the command line. The percent
    // sign is not among the plain characters, so an argument holding one always goes on to the
    // doubling below.
    if (!argument.isEmpty() && std::all_of(argument.begin(), argument.end(), [](QChar c) { return plain.contains(c); }))
        return argument;
    QString quoted;
    for (QChar c : argument) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        quoted += c;
    }
    // A literal percent sign is written twice in every Exec key, quoted or not.
    quoted.replace(QStringLiteral("%"), QStringLiteral("%%"));
    // For example, /opt/50% off/app comes out as "/opt/50%% off/app", quotes included.
    return u'"' + quoted + u'"';
}

} // namespace

AutostartLoginItem::AutostartLoginItem(QString program, QString folder)
    : m_program(std::move(program)), m_folder(std::move(folder))
{
}

QString AutostartLoginItem::defaultProgram()
{
    // Qt knows the executable's path only once the application object exists; before that the bare
    // command name stands in.
    return QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QStringLiteral("quillbarrow");
}

QString AutostartLoginItem::defaultFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/autostart");
}

QString AutostartLoginItem::path() const
{
    return m_folder + QLatin1Char('/') + QString::fromLatin1(identity::reverseDomainPrefix) + QStringLiteral(".desktop");
}

QByteArray AutostartLoginItem::contents() const
{
    const QString name = QString::fromLatin1(identity::productName);
    QString text;
    text += QStringLiteral("[Desktop Entry]\n");
    text += QStringLiteral("Type=Application\n");
    text += QStringLiteral("Name=%1\n").arg(name);
    text += QStringLiteral("Comment=Keeps a history of what you copy\n");
    // The text put in by `arg` is not scanned again, so doubled percent signs in the path survive.
    text += QStringLiteral("Exec=%1\n").arg(quotedForExec(m_program));
    text += QStringLiteral("Terminal=false\n");
    text += QStringLiteral("X-GNOME-Autostart-enabled=true\n");
    return text.toUtf8();
}

bool AutostartLoginItem::isEnabled() const
{
    return QFileInfo(path()).isFile();
}

void AutostartLoginItem::setEnabled(bool enabled)
{
    const QString file = path();
    if (!enabled) {
        // `exists` follows links and is false for a dangling one, so the link itself is checked
        // too; otherwise it would be left behind.
        if (!QFileInfo::exists(file) && !QFileInfo(file).isSymLink())
            return;
        QFile existing(file);
        if (!existing.remove())
            throw Failure{existing.errorString()};
        return;
    }
    // A file already in place is kept as it is, whatever its Exec line says.
    if (isEnabled())
        return;
    if (!QDir().mkpath(m_folder))
        throw Failure{QStringLiteral("Could not make the folder %1.").arg(m_folder)};
    // Read by the desktop session, so not the owner's alone.
    if (const std::optional<QString> failure = AtomicFile::replace(file, contents(), AtomicFile::Access::shared))
        throw Failure{*failure};
}

} // namespace qb
