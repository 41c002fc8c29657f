/*
 * Checks the import window: the texts a view makes of survey readings, how ticks move between view
 * and model, and how the shared controller opens and closes its one window. Sources with fixed
 * surveys feed a real ImportModel. Its survey() answers come in while the event loop runs, so the
 * tests spin until the model has selected what it found before they read the view.
 */
#include "ui/windows/ImportView.h"

#include "import/MacSources.h"
#include "store/AppState.h"
#include "support/RecordingNotices.h"
#include "support/TestSupport.h"

#include <QCheckBox>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace qb;

namespace {

// A source that counts as installed and answers the survey it was given, so a test sets the counts
// and the retention the view shows. Its read() gives no entries; the tests here look at surveys
// and stop short of an import.
class FixedSource : public ImportSource {
public:
    FixedSource(QString name, ImportSurvey survey) : m_name(std::move(name)), m_survey(survey) {}
    QString id() const override { return m_name; }
    QString name() const override { return m_name; }
    QStringList bundleIdentifiers() const override { return {}; }
    bool isInstalled(const ImportEnvironment&) const override { return true; }
    ImportSurvey survey(const ImportEnvironment&) const override { return m_survey; }
    std::vector<Entry> read(const ImportEnvironment&) const override { return {}; }

private:
    QString m_name;
    ImportSurvey m_survey;
};

class ImportViewTest : public ::testing::Test {
protected:
    // Declared before the state, whose initializer takes this folder's path, and so also removed
    // after the state is gone.
    QTemporaryDir folder;
    AppState state{AppState::Environment{.dataFolder = folder.path()}};

    static void SetUpTestSuite()
    {
        // The expected texts hold "1,234" and "May 1, 2024", which depend on the locale, and a
        // date that depends on the time zone. Both are fixed for the whole suite, before any view
        // is made.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        qputenv("TZ", "UTC");
    }
    static ImportModel::Row row(ImportModel::Reading reading)
    {
        return {std::make_shared<FixedSource>("X", ImportSurvey{}), std::move(reading), false};
    }
};

} // namespace

TEST_F(ImportViewTest, DetailLines)
{
    const QDateTime may(QDate(2024, 5, 1), QTime(9, 30), QTimeZone::utc());
    // Covers the alternatives a reading may hold, each with its exact line. The parts of a survey
    // are joined by a middle dot and left out when they have nothing to say: a count of 1 with 2
    // skipped and no oldest date gives "1 item · 2 image and file clips cannot be read".
    const struct {
        ImportModel::Reading reading;
        const char* detail;
    } cases[] = {
        {ImportSurvey{.count = 2, .oldest = may, .skipped = 1}, "2 items, back to May 1, 2024 · 1 image and file clip cannot be read"},
        {ImportSurvey{.count = 1, .skipped = 2}, "1 item · 2 image and file clips cannot be read"},
        {ImportSurvey{.count = 1234}, "1,234 items"},
        {ImportSurvey{.count = 208, .skipped = 2, .leftOut = {"100 items in the tab “Work”", "3 items in the tab “Notes”"}},
         "208 items · 2 image and file clips cannot be read · left out: 100 items in the tab “Work” and 3 items in the tab “Notes”"},
        {ImportModel::Failed{"Maccy's history is not where this app knows to look for it."},
         "Maccy's history is not where this app knows to look for it."},
        {ImportModel::Checking{}, "Looking…"},
        {ImportModel::Empty{}, "Its clipboard history is empty."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ImportView::detail(row(c.reading)), QString::fromUtf8(c.detail));
}

TEST_F(ImportViewTest, ButtonAndRows)
{
    // The counts are picked for the button's text: 1000 and 234 make 1,234, which shows the digit
    // grouping, and unticking A leaves 234. C has nothing to import.
    ImportModel model(state, {std::make_shared<FixedSource>("A", ImportSurvey{.count = 1000}),
                              std::make_shared<FixedSource>("B", ImportSurvey{.count = 234}),
                              std::make_shared<FixedSource>("C", ImportSurvey{.count = 0})});
    ImportView view(model, nullptr, [](std::optional<QString>) {});
    EXPECT_EQ(ImportView::importTitle(model), "Import");
    EXPECT_FALSE(view.importButton()->isEnabled());
    model.survey();
    // Two of the three sources end up selected, because C's survey counted 0.
    ASSERT_TRUE(qbtest::spinUntil([&] { return model.selected().size() == 2; }));
    EXPECT_EQ(view.importButton()->text(), "Import 1,234 Items");
    EXPECT_TRUE(view.importButton()->isEnabled());
    // The focus, which nobody moved, waits on the button Return presses.
    EXPECT_EQ(view.focusWidget(), view.importButton());
    // The empty source's box cannot be ticked.
    const QList<QCheckBox*> boxes = view.findChildren<QCheckBox*>();
    // The boxes are told apart by their accessible name, which is the source's name.
    const auto box = [&](const char* name) {
        const auto found = std::find_if(boxes.begin(), boxes.end(), [&](QCheckBox* b) { return b->accessibleName() == name; });
        return found == boxes.end() ? nullptr : *found;
    };
    ASSERT_TRUE(box("A") && box("C"));
    EXPECT_FALSE(box("C")->isEnabled());
    // A click on a tick changes the model, which redraws the rows while the box still handles
    // its click: the box lives on, unticked.
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    // The pointer turns null if redrawing the rows deletes the box, so the assertion after the
    // click tells a box that was kept from one that was replaced.
    const QPointer<QCheckBox> a = box("A");
    QTest::mouseClick(a, Qt::LeftButton);
    ASSERT_TRUE(a);
    EXPECT_FALSE(a->isChecked());
    EXPECT_EQ(view.importButton()->text(), "Import 234 Items");
    // No source here surveyed a retention, so there is no offer to take one over.
    EXPECT_FALSE(view.retentionBox()->isVisibleTo(&view));
    // The model's own change shows on the same box.
    model.setSelected(true, "A");
    EXPECT_TRUE(a->isChecked());
    EXPECT_EQ(view.importButton()->text(), "Import 1,234 Items");
}

TEST_F(ImportViewTest, OneWindowAndItsCallbacks)
{
    // The controller is shared by the whole process, so the test gives it its own notices and
    // environment before the first window opens.
    ImportController& controller = ImportController::shared();
    auto notices = std::make_shared<qbtest::RecordingNotices>();
    controller.setNotices(notices);
    QTemporaryDir home;
    ImportEnvironment environment = ImportEnvironment::system();
    // An empty folder stands for the home, so nothing under the real one is looked at.
    environment.home = home.path();
    controller.setEnvironment(environment);

    int first = 0;
    int second = 0;
    controller.show(state, [&] { ++first; });
    QDialog* window = controller.window();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), "Import Clipboard History");
    // Titled and closable, neither minimised, maximised nor resized. Without the customize hint
    // the X11 window manager is left to its own buttons, minimise and maximise among them.
    const Qt::WindowFlags flags = window->windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::CustomizeWindowHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowTitleHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
    // Equal minimum and maximum sizes are what keep the window from being resized.
    EXPECT_EQ(window->minimumSize(), window->maximumSize());
    // A second request while the window is open keeps that window and runs its own callback at
    // once; the first callback goes on waiting for the window to close.
    controller.show(state, [&] { ++second; });
    EXPECT_EQ(controller.window(), window);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(first, 0);

    controller.view()->notNowButton()->click();
    // Closing finishes in the event loop, so both the window's end and the callback are waited
    // for.
    ASSERT_TRUE(qbtest::spinUntil([&] { return controller.window() == nullptr && first == 1; }));
    EXPECT_EQ(second, 1);
    EXPECT_TRUE(notices->shown.empty());

    // Escape declines too, and a closed window runs what was waiting once, when its view is
    // gone: a dialog opened then runs no loop inside the window's destructor.
    QPointer<ImportView> view;
    bool viewWasGone = false;
    controller.show(state, [&] {
        ++first;
        viewWasGone = view.isNull();
    });
    // The view exists only once show() has run. The callback holds this pointer by reference, so
    // it sees the value set here, or null if the view has been destroyed by then.
    view = controller.view();
    controller.window()->reject();
    ASSERT_TRUE(qbtest::spinUntil([&] { return first == 2; }));
    EXPECT_EQ(controller.window(), nullptr);
    EXPECT_TRUE(viewWasGone);
}

TEST_F(ImportViewTest, TheRetentionBoxSaysWhatTakingItRemoves)
{
    Settings settings = state.settings();
    // The app's own retention is a week and the source's is a day. The entry three days old is
    // within the first and beyond the second, so taking the source's setting would remove that 1
    // entry and keep today's.
    settings.retention = {RetentionPeriod::week, RetentionPeriod::week, RetentionPeriod::week};
    state.setSettings(settings);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    state.setHistory(History{Entry{.versions = {EntryVersion{.value = "today", .date = now}}},
                             Entry{.versions = {EntryVersion{.value = "old", .date = now.addDays(-3)}}}});
    ImportModel model(state, {std::make_shared<FixedSource>("Alfred", ImportSurvey{.count = 1, .retention = RetentionPeriod::day})});
    ImportView view(model, nullptr, [](std::optional<QString>) {});
    model.survey();
    ASSERT_TRUE(qbtest::spinUntil([&] { return model.selected().size() == 1; }));
    EXPECT_EQ(view.retentionBox()->text(),
              "Keep text and file lists for 24 hours, as Alfred does — removes the 1 older entry of your history now");
}
