// The import window on a real display: an Alfred history copied over is surveyed, imported
// with Return, and lands in history.json.
#include "import/MacSources.h"
#include "store/AppState.h"
#include "support/RecordingNotices.h"
#include "support/TestSupport.h"
#include "ui/windows/ImportView.h"

#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace qb;

// Four things must be in place before the window opens: the database on disk, the retention, the
// notices and the environment. The window is then driven as a user would drive it, and the result
// is checked first in the notice and then in the saved file.
TEST(ImportWindowOnScreen, AlfredsHistoryComesInWithReturn)
{
    // The expected texts hold an English date, "May 1, 2024", so language and time zone are fixed
    // before anything is formatted.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    qputenv("TZ", "UTC");
    ImportEnvironment environment = ImportEnvironment::system();
    // The same environment is handed to the controller below, so the importer looks for the
    // database exactly where this test writes it.
    const QString database = AlfredSource::databasePath(environment);
    QDir().mkpath(QFileInfo(database).path());
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(database).constData(), &db), SQLITE_OK);
    // Five rows give two items: the two A rows become one, B is the second, the picture row
    // (dataType 1) is only counted as unreadable, and the empty text is neither imported nor
    // mentioned.
    for (const char* sql : {"CREATE TABLE clipboard (item TEXT, ts REAL, app TEXT, apppath TEXT, dataType INTEGER)",
                            "INSERT INTO clipboard VALUES ('A', 736248600, NULL, NULL, 0)",
                            "INSERT INTO clipboard VALUES ('B', 736248500, NULL, NULL, 0)",
                            "INSERT INTO clipboard VALUES ('A', 736248400, NULL, NULL, 0)",
                            "INSERT INTO clipboard VALUES ('picture', 736248300, NULL, NULL, 1)",
                            "INSERT INTO clipboard VALUES ('', 736248200, NULL, NULL, 0)"})
        ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql;
    sqlite3_close(db);

    QTemporaryDir data;
    AppState state{AppState::Environment{.dataFolder = data.path()}};
    // The copied history is from 2024: a retention that keeps text forever keeps it.
    Settings settings = state.settings();
    settings.retention.text = RetentionPeriod::forever;
    state.setSettings(settings);
    auto notices = std::make_shared<qbtest::RecordingNotices>();
    ImportController& controller = ImportController::shared();
    controller.setNotices(notices);
    controller.setEnvironment(environment);
    controller.show(state);
    QDialog* window = controller.window();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));

    // The survey's result is awaited, so the labels are looked up afresh at each poll.
    const auto detailShown = [&] {
        for (QLabel* label : window->findChildren<QLabel*>(QStringLiteral("detail")))
            if (label->text() == QString::fromUtf8("2 items, back to May 1, 2024 · 1 image and file clip cannot be read"))
                return true;
        return false;
    };
    ASSERT_TRUE(qbtest::spinUntil(detailShown, 10000));
    EXPECT_EQ(controller.view()->importButton()->text(), "Import 2 Items");
    if (const QByteArray shots = qgetenv("QB_SCREENSHOTS"); !shots.isEmpty())
        window->grab().save(QString::fromUtf8(shots) + "/import-window.png");

    window->activateWindow();
    QTest::keyClick(window, Qt::Key_Return);
    // The controller giving up its window marks the end of the import; the window pointer is not
    // used after this.
    ASSERT_TRUE(qbtest::spinUntil([&] { return controller.window() == nullptr; }, 10000));
    ASSERT_EQ(notices->shown.size(), 1u);
    // The picture the row said cannot be read is named again after.
    EXPECT_EQ(notices->shown[0].text, "Imported 2 items from Alfred. Left out of Alfred: 1 image and file clip.");
    EXPECT_EQ(notices->shown[0].duration, 5.0);

    // The history is written out first, so that the file read next holds the import.
    state.files().saveAll();
    const QByteArray saved = qbtest::readFile(data.filePath("history.json"));
    EXPECT_TRUE(saved.contains("\"value\":\"A\"")) << saved.toStdString();
    EXPECT_TRUE(saved.contains("\"value\":\"B\""));
    // Alfred counts seconds from 2001-01-01 UTC, so 736248600 is 09:30:00 on May 1, 2024. That is
    // the newer A row; the older one is 09:26:40 and B is 09:28:20, so this text shows that the
    // merged item keeps its latest time.
    EXPECT_TRUE(saved.contains("2024-05-01T09:30:00Z"));
}
