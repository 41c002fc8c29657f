/*
 * Turns a help page into an address the desktop can open. The page's name becomes a file name in
 * the installed folder, and when no such file is there the same name is resolved against the
 * documentation site.
 */
#include "ui/windows/HelpPages.h"

#include "util/RuntimeFiles.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>

namespace qb::helpPages {

QString rawValue(Page page)
{
    switch (page) {
    case Page::index:
        return QStringLiteral("index");
    case Page::quickStart:
        return QStringLiteral("quick-start");
    case Page::generalSettings:
        return QStringLiteral("general-settings");
    case Page::copying:
        return QStringLiteral("copying");
    case Page::overlay:
        return QStringLiteral("overlay");
    case Page::pipelines:
        return QStringLiteral("pipelines");
    case Page::variables:
        return QStringLiteral("variables");
    case Page::actions:
        return QStringLiteral("actions");
    case Page::standardLibrary:
        return QStringLiteral("standard-library");
    case Page::triggers:
        return QStringLiteral("triggers");
    case Page::abbreviations:
        return QStringLiteral("abbreviations");
    case Page::api:
        return QStringLiteral("api");
    case Page::mcp:
        return QStringLiteral("mcp");
    }
    // Reached only by a value outside the enum: each listed page has returned by now, and a new
    // one needs its case here.
    return {};
}

const QUrl& website()
{
    static const QUrl site(QStringLiteral("https://" QB_DOCS_HOST "/docs/"));
    return site;
}

QString folder()
{
    // A folder passes the test only if it holds index.html, so an empty directory is not taken for
    // the pages.
    return runtimeFiles::folder(QStringLiteral("share/quillbarrow/docs"), [](const QString& path) {
        return QFileInfo::exists(path + QStringLiteral("/index.html"));
    });
}

std::optional<QUrl> url(Page page, const QString& folder)
{
    if (folder.isEmpty())
        return std::nullopt;
    const QString path = folder + QLatin1Char('/') + rawValue(page) + QStringLiteral(".html");
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    return QUrl::fromLocalFile(path);
}

QUrl address(Page page, const QString& folder)
{
    if (const std::optional<QUrl> local = url(page, folder))
        return *local;
    // The site's address ends in a slash, so the name is added to it: "overlay.html" gives
    // "/docs/overlay.html". Without the slash it would replace "docs".
    return website().resolved(QUrl(rawValue(page) + QStringLiteral(".html")));
}

void open(Page page)
{
    QDesktopServices::openUrl(address(page));
}

} // namespace qb::helpPages
