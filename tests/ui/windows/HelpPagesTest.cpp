/*
 * Checks where a help page's address leads, first against a temporary folder and then against the
 * build's own pages, with a QObject taking the URLs that opening a page hands to the desktop.
 */
#include "support/TestSupport.h"
#include "ui/windows/HelpPages.h"

#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace qb;

namespace {

// Takes the place of the desktop's browser for one scheme while it lives.
class OpenedUrls : public QObject {
    Q_OBJECT
public:
    explicit OpenedUrls(const QStringList& schemes) : m_schemes(schemes)
    {
        // The handler is looked up by name, so open() has to stay a slot and the class needs the
        // moc output included at the file's end.
        for (const QString& scheme : m_schemes)
            QDesktopServices::setUrlHandler(scheme, this, "open");
    }
    ~OpenedUrls() override
    {
        // Handlers belong to the whole process, so they are given back before another test opens a
        // URL.
        for (const QString& scheme : m_schemes)
            QDesktopServices::unsetUrlHandler(scheme);
    }
    QList<QUrl> urls;

public Q_SLOTS:
    void open(const QUrl& url) { urls.append(url); }

private:
    QStringList m_schemes;
};

} // namespace

TEST(HelpPagesTest, APresentPageOpensItsFileAndAMissingOneTheSitesPage)
{
    QTemporaryDir folder;
    ASSERT_TRUE(qbtest::writeFile(folder.filePath("index.html"), "<html></html>"));
    EXPECT_EQ(helpPages::address(helpPages::Page::index, folder.path()),
              QUrl::fromLocalFile(folder.filePath("index.html")));
    // The folder holds index.html alone, so api falls to the site, while url() below answers
    // nothing for it.
    EXPECT_EQ(helpPages::address(helpPages::Page::api, folder.path()).toString(),
              "https://quillbarrow.app/docs/api.html");
    EXPECT_EQ(helpPages::address(helpPages::Page::standardLibrary, QString()).toString(),
              "https://quillbarrow.app/docs/standard-library.html");
    EXPECT_EQ(helpPages::url(helpPages::Page::api, folder.path()), std::nullopt);
}

TEST(HelpPagesTest, TheBuildCarriesEveryPageAndOpeningHandsItToTheDesktop)
{
    const QString folder = helpPages::folder();
    ASSERT_FALSE(folder.isEmpty());
    for (helpPages::Page page : helpPages::allPages) {
        const QString path = folder + "/" + helpPages::rawValue(page) + ".html";
        EXPECT_TRUE(QFileInfo(path).isFile()) << path.toStdString();
        EXPECT_TRUE(qbtest::readFile(path).contains("<h1>")) << path.toStdString();
    }
    // https is taken too: a fall to the site would be recorded and fail the comparison, not start
    // a browser.
    OpenedUrls opened({"file", "https"});
    helpPages::open(helpPages::Page::index);
    EXPECT_EQ(opened.urls, QList<QUrl>{QUrl::fromLocalFile(folder + "/index.html")});
}

#include "HelpPagesTest.moc"
