/*
 * Shows files and folders by sending a D-Bus message to the running file manager, and falls back
 * to QDesktopServices when none can be asked.
 */
#include "platform/linux/FreedesktopFileManager.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace qb {

namespace {

constexpr char service[] = "org.freedesktop.FileManager1";

// Asks the file manager without waiting for its answer: a slow one must not hold the window.
bool callFileManager(const QString& method, const QString& path)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Asks the bus whether the name has an owner right now; a file manager that is not running
    // leads to the fallback.
    if (!bus.isConnected() || !bus.interface() || !bus.interface()->isServiceRegistered(QString::fromLatin1(service)))
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(service), QStringLiteral("/org/freedesktop/FileManager1"),
                                                       QString::fromLatin1(service), method);
    // Both methods take a list of URIs, even for one path, followed by a startup id.
    call << QStringList{QUrl::fromLocalFile(path).toString()} << QString();
    // True means the message was queued, not that the file manager acted on it.
    return bus.send(call);
}

} // namespace

void FreedesktopFileManager::reveal(const QString& path)
{
    // The fallback opens the containing folder without selecting the file: "/home/me/a.txt" opens
    // "/home/me".
    if (!callFileManager(QStringLiteral("ShowItems"), path))
        QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
}

void FreedesktopFileManager::openFolder(const QString& path)
{
    if (!callFileManager(QStringLiteral("ShowFolders"), path))
        QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

} // namespace qb
