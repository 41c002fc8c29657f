#pragma once

#include <QString>
#include <QUrl>

#include <array>
#include <optional>

/// The help pages: HTML files installed with the program, opened in the desktop's browser; a
/// page missing there is opened from the documentation site instead.
namespace qb::helpPages {

enum class Page {
    index,
    quickStart,
    generalSettings,
    copying,
    overlay,
    pipelines,
    variables,
    actions,
    standardLibrary,
    triggers,
    abbreviations,
    api,
    mcp,
};

inline constexpr std::array<Page, 13> allPages{Page::index,     Page::quickStart,      Page::generalSettings,
                                               Page::copying,   Page::overlay,         Page::pipelines,
                                               Page::variables, Page::actions,         Page::standardLibrary,
                                               Page::triggers,  Page::abbreviations,   Page::api,
                                               Page::mcp};

/// The page's file name without ".html".
[[nodiscard]] QString rawValue(Page page);
/// The documentation site's folder of pages, ending in "/docs/".
[[nodiscard]] const QUrl& website();
/// The folder of installed pages: "share/quillbarrow/docs" beside the program, else the build's.
[[nodiscard]] QString folder();
/// The installed page's file, or nothing when `folder` does not hold it.
[[nodiscard]] std::optional<QUrl> url(Page page, const QString& folder = helpPages::folder());
/// What opening the page opens: the installed file, else the site's page of the same name.
[[nodiscard]] QUrl address(Page page, const QString& folder = helpPages::folder());
/// Opens the page with the desktop's handler; whether anything opened it is not looked at.
void open(Page page);

} // namespace qb::helpPages
