/*
 * Drives `ItemTransferController` through whole exports and imports, with fakes for the file
 * panels and the notices and real files in a temporary folder. A test fills the application state,
 * sets the answer the next panel gives, then clicks the real window buttons or hands the
 * controller a path. It then compares the alerts, notices, written files and state with what the
 * user should see. Reads end asynchronously, so an import test has to spin the event loop until
 * `isReading()` turns false before it looks for a window or an alert.
 */
#include "items/ItemBundle.h"
#include "store/StateFixture.h"
#include "support/RecordingNotices.h"
#include "ui/windows/ItemChecklistView.h"
#include "ui/windows/ItemTransferController.h"
#include "ui/windows/ItemTransferPanels.h"

#include <QAccessible>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <sys/stat.h>

using namespace qb;

namespace {

/// Panels that answer as the test says and remember what they were asked.
class FakePanels : public ItemTransferPanels {
public:
    struct Alert {
        QString message;
        QString informative;
    };
    // Alerts pile up across calls, so a test either clears this list before it counts or expects a
    // growing size.
    std::vector<Alert> alerts;
    std::vector<QString> suggested;
    /// What the next panel answers; the panel waits in `pending` when unset.
    std::optional<std::optional<QString>> answer;
    // Set only when a panel opens while `answer` is unset; a later unanswered panel would
    // overwrite it.
    Chosen pending;
    int importPanels = 0;

    void chooseExportFile(const QString& suggestedName, Chosen chosen) override
    {
        suggested.push_back(suggestedName);
        respond(std::move(chosen));
    }
    void chooseImportFile(Chosen chosen) override
    {
        ++importPanels;
        respond(std::move(chosen));
    }
    void alert(const QString& message, const QString& informative) override { alerts.push_back({message, informative}); }

private:
    // The callback runs inside the choose call, so a click on the export button has finished its
    // work by the time `click()` returns. `answer` is not used up: later panels get the same reply
    // until a test changes it.
    void respond(Chosen chosen)
    {
        if (answer)
            chosen(*answer);
        else
            pending = std::move(chosen);
    }
};

class ItemTransferControllerTest : public qbtest::StateTest {
protected:
    qbtest::RecordingNotices notices;
    FakePanels panels;
    // Declared after `notices` and `panels` because it is constructed with them. Members are
    // destroyed in reverse order, so the controller goes before the two objects it was given.
    std::unique_ptr<ItemTransferController> controller = std::make_unique<ItemTransferController>(notices, panels);
    QTemporaryDir files;

    void SetUp() override
    {
        ASSERT_TRUE(state->files().isLoaded());
        // A save still waiting here could fire in the middle of a test, rewriting the config file
        // after it was captured or leaving the timer active when a test expects it idle.
        ASSERT_TRUE(qbtest::spinUntil([&] { return !state->files().configSaveTimer()->isActive(); }));
        // The debounced save writes on the queue: the file holds it once the queue is through.
        StateFiles::configWriteQueue().drain();
    }

    QString path(const QString& name) const { return files.filePath(name); }

    /// Opens the file and waits for its read to end.
    void open(const QString& file)
    {
        controller->open(file, *state);
        // A failed ASSERT in a helper returns from the helper only, so the calling test would
        // carry on to its own checks.
        ASSERT_TRUE(qbtest::spinUntil([&] { return !controller->isReading(); }));
    }

    // Gives the export tests known counts: three actions, one trigger and two variables that are
    // treated as secrets. An untouched export window ticks the first four of those six, hence "4
    // items to export."
    static void userItems(AppState& s)
    {
        std::vector<Action> actions;
        for (const QString& keyword : {u"zz-one"_qs, u"zz-two"_qs, u"zz-three"_qs}) {
            Action a;
            a.name = keyword;
            actions.push_back(a);
        }
        // Gives one action a folder, so the export test can find it in the written JSON.
        actions[1].folder = QStringLiteral("A/B");
        // The shipped actions join the state, yet the expected totals stay at three actions: they
        // must not be offered for export.
        for (const Action& shipped : Action::standardLibrary())
            actions.push_back(shipped);
        s.setActions(actions);
        Trigger t;
        t.name = QStringLiteral("Runs two");
        t.actionNames = {QStringLiteral("zz-two")};
        s.setTriggers({t});
        std::vector<Entry> secrets{Entry{.name = QStringLiteral("!a")}, Entry{.name = QStringLiteral("!b")}};
        s.setVariables(secrets);
        // Emptied so that no abbreviation adds to the expected counts.
        s.setAbbreviations({});
    }
};

TEST_F(ItemTransferControllerTest, RefusedFilesAlertOpenNothingAndChangeNothing)
{
    // Captured before the first refusal and compared byte for byte after the last one in the list.
    const QByteArray config = qbtest::readFile(state->files().configPath());
    ASSERT_FALSE(config.isEmpty());
    const QStringList refused = {"not-json.json",   "array.json",         "string.json",        "empty-object.json",
                                 "format-case.json", "format-blank.json", "no-format.json",     "version-2.json",
                                 "version-2.0.json", "version-string.json", "version-fraction.json",
                                 "version-missing.json", "exported-fraction.json", "exported-no-zone.json",
                                 "variable-no-value.json", "no-abbreviations.json", "empty-lists.json",
                                 "missing-actions.json"};
    for (const QString& name : refused) {
        SCOPED_TRACE(name.toStdString());
        const QString file = QStringLiteral(QB_ITEMS_DATA "/") + name;
        panels.alerts.clear();
        open(file);
        ASSERT_EQ(panels.alerts.size(), 1u);
        EXPECT_EQ(panels.alerts[0].message, "Nothing was imported.");
        // The expected text comes from reading the same bytes directly, so the test checks that
        // the controller passes the reader's reason on unchanged, whatever its wording.
        EXPECT_EQ(panels.alerts[0].informative,
                  ItemBundle::read(qbtest::readFile(file)).error().errorDescription());
        EXPECT_EQ(controller->importWindow(), nullptr);
    }
    // Both checks are needed: a changed state would first show as a running save timer, and reach
    // the file only later.
    EXPECT_FALSE(state->files().configSaveTimer()->isActive());
    EXPECT_EQ(qbtest::readFile(state->files().configPath()), config);

    // From here on the path itself cannot be read, which has a different headline from a file that
    // was read and then refused.
    panels.alerts.clear();
    QDir(files.path()).mkdir("folder.json");
    open(path("folder.json"));
    ASSERT_EQ(panels.alerts.size(), 1u);
    EXPECT_EQ(panels.alerts[0].message, "That file could not be read.");
    EXPECT_FALSE(panels.alerts[0].informative.isEmpty());
    open(path("gone.json"));
    ASSERT_EQ(panels.alerts.size(), 2u);
    EXPECT_EQ(panels.alerts[1].message, "That file could not be read.");
    // No one writes to it: opening it the usual way would wait for good.
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("pipe.json")).constData(), 0600), 0);
    open(path("pipe.json"));
    ASSERT_EQ(panels.alerts.size(), 3u);
    EXPECT_EQ(panels.alerts[2].message, "That file could not be read.");
    EXPECT_EQ(panels.alerts[2].informative, "It is not a file: a folder, a pipe or a device cannot be read as one.");
    EXPECT_EQ(controller->importWindow(), nullptr);
}

TEST_F(ItemTransferControllerTest, ExportWritesTheTickedItemsAndSaysWhatWent)
{
    userItems(*state);
    controller->exportItems(*state);
    ItemExportWindow* window = controller->exportWindow();
    ASSERT_TRUE(window);
    controller->exportItems(*state);
    EXPECT_EQ(controller->exportWindow(), window) << "fronted, not made again";
    EXPECT_EQ(window->summary()->text(), "4 items to export.");

    // `file.txt` is a regular file, so nothing can be created beneath it. The write fails whatever
    // permissions the test runs with.
    panels.answer = path("file.txt/f.json");
    ASSERT_TRUE(qbtest::writeFile(path("file.txt"), "a regular file"));
    window->goButton()->click();
    ASSERT_EQ(panels.alerts.size(), 1u);
    EXPECT_EQ(panels.alerts[0].message, "The file could not be written.");
    EXPECT_FALSE(panels.alerts[0].informative.isEmpty());
    // A failed write leaves the same window open, so the next click can retry with another path.
    EXPECT_EQ(controller->exportWindow(), window);

    panels.answer = path("f.json");
    window->goButton()->click();
    EXPECT_EQ(panels.suggested.back(), ItemExportModel::suggestedFilename());
    EXPECT_EQ(controller->exportWindow(), nullptr);
    ASSERT_EQ(notices.shown.size(), 1u);
    // U+2068 and U+2069 isolate the file name's text direction, so a right-to-left name cannot
    // reorder the sentence around it. The 5 is the notice's duration.
    EXPECT_EQ(notices.shown[0], (qbtest::RecordingNotices::Shown{
                                    "Exported 3 actions and 1 trigger to \u2068f.json\u2069. 2 secrets were left out.",
                                    Notices::Tone::plain, 5}));

    const QByteArray bytes = qbtest::readFile(path("f.json"));
    EXPECT_TRUE(bytes.contains("\"folder\": \"A/B\""));
    EXPECT_FALSE(bytes.contains("\"!a\""));
    const auto read = ItemBundle::read(bytes);
    ASSERT_TRUE(read.ok());
    // A fresh model with its default ticks must yield what the untouched window wrote. `exported`
    // is copied across because the two bundles were made separately; everything else has to match.
    ItemBundle expected = ItemExportModel(*state).bundle();
    expected.exported = read.value().exported;
    EXPECT_EQ(read.value(), expected);
}

TEST_F(ItemTransferControllerTest, ExportWindowCancelAndTheClosedWindowStartAfresh)
{
    userItems(*state);
    controller->exportItems(*state);
    ItemExportWindow* window = controller->exportWindow();
    ASSERT_TRUE(window);
    ItemChecklistLines* lines = window->checklist()->lines();
    std::vector<QModelIndex> items;
    // Lines with no check state are not items, so they are left out of the count.
    for (int row = 0; row < lines->rowCount(); ++row)
        if (lines->index(row).data(Qt::CheckStateRole).isValid())
            items.push_back(lines->index(row));
    // Three actions, one trigger and two secrets: the secrets are listed too, though they start
    // unticked.
    ASSERT_EQ(items.size(), 6u);
    EXPECT_EQ(items.front().data(Qt::CheckStateRole).toInt(), Qt::Checked);
    // Unticking one of the four ticked items brings the summary down to three.
    ASSERT_TRUE(lines->setData(items.front(), Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_EQ(items.front().data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_EQ(window->summary()->text(), "3 items to export.");
    // The list-wide "None" comes first: the search bar stands above the sections.
    QPushButton* none = nullptr;
    for (QPushButton* button : window->checklist()->findChildren<QPushButton*>())
        if (!none && button->text() == "None")
            none = button;
    ASSERT_TRUE(none);
    none->click();
    EXPECT_FALSE(none->isEnabled());
    EXPECT_EQ(window->summary()->text(), "Nothing ticked.");
    EXPECT_FALSE(window->goButton()->isEnabled());
    QTest::keyClick(window, Qt::Key_Return);
    EXPECT_TRUE(panels.suggested.empty()) << "Return does nothing with nothing ticked";

    window->close();
    EXPECT_EQ(controller->exportWindow(), nullptr);
    // The earlier window was closed with nothing ticked. A count of four shows that the new one
    // starts from the default ticks instead of inheriting the old ones.
    controller->exportItems(*state);
    ASSERT_TRUE(controller->exportWindow());
    EXPECT_EQ(controller->exportWindow()->summary()->text(), "4 items to export.");

    // The outer optional is set and the inner one empty, which means the user cancelled. Resetting
    // `answer` itself would instead leave the panel waiting.
    panels.answer = std::optional<QString>();
    controller->exportWindow()->goButton()->click();
    EXPECT_TRUE(controller->exportWindow()) << "cancelling the panel keeps the window";
    controller->exportWindow()->cancelButton()->click();
    EXPECT_EQ(controller->exportWindow(), nullptr);
    EXPECT_TRUE(notices.shown.empty());
}

TEST_F(ItemTransferControllerTest, ImportShowsTheFileAndAppliesOnce)
{
    userItems(*state);
    ItemExportModel model(*state);
    // Exported from the very state it is then imported into, so its four items are all already
    // here.
    ASSERT_TRUE(qbtest::writeFile(path("mine.json"), model.bundle().data()));
    ItemBundle other;
    Action fresh;
    fresh.name = QStringLiteral("zz-fresh");
    other.actions = {fresh};
    // Holds one action the state lacks, so there is nothing to replace and importing it adds
    // exactly one.
    ASSERT_TRUE(qbtest::writeFile(path("other.json"), other.data()));

    panels.answer = path("mine.json");
    controller->importItems(*state);
    ASSERT_TRUE(qbtest::spinUntil([&] { return !controller->isReading(); }));
    ItemImportWindow* first = controller->importWindow();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->windowTitle(), "Import Items");
    QAccessibleInterface* told = QAccessible::queryAccessibleInterface(first);
    ASSERT_TRUE(told);
    EXPECT_EQ(told->role(), QAccessible::Dialog) << "a screen reader hears a dialog, not a filler";
    EXPECT_TRUE(first->replaceBox()->isVisibleTo(first));
    EXPECT_EQ(first->replaceCaption()->text(), "4 items in the file are already here and will be left as they are.");
    first->replaceBox()->click();
    EXPECT_EQ(first->replaceCaption()->text(), "4 items here will be overwritten by the file's.");
    controller->importItems(*state);
    EXPECT_EQ(panels.importPanels, 1) << "an open import window is fronted";

    // A second file handed over replaces the first window; nothing came in from it.
    QPointer<ItemImportWindow> earlier = first;
    open(path("other.json"));
    ItemImportWindow* second = controller->importWindow();
    ASSERT_TRUE(second);
    EXPECT_NE(second, first);
    // The replaced window may outlive the call that replaced it, so the loop spins until the
    // `QPointer` sees it destroyed.
    qbtest::spinUntil([&] { return earlier.isNull(); });
    EXPECT_TRUE(earlier.isNull());
    EXPECT_FALSE(second->replaceBox()->isVisibleTo(second)) << "nothing of that file is here";
    const std::size_t before = state->actions().size();
    second->goButton()->click();
    EXPECT_EQ(state->actions().size(), before + 1);
    EXPECT_EQ(controller->importWindow(), nullptr);
    ASSERT_EQ(notices.shown.size(), 1u);
    EXPECT_EQ(notices.shown[0].text, "Imported 1 action.");
    EXPECT_EQ(notices.shown[0].duration, 5);

    open(path("other.json"));
    ASSERT_TRUE(controller->importWindow());
    controller->importWindow()->cancelButton()->click();
    EXPECT_EQ(controller->importWindow(), nullptr);
    EXPECT_EQ(notices.shown.size(), 1u) << "cancelling shows nothing";
    EXPECT_EQ(state->actions().size(), before + 1);
}

TEST_F(ItemTransferControllerTest, AFilePastTheSizeLimitIsRefusedNamingTheLimit)
{
    // Rebuilt with a limit of 2048 bytes, which the alert words as 2 kB, so small files are enough
    // to cross it.
    controller = std::make_unique<ItemTransferController>(notices, panels, nullptr, 2048);
    ItemBundle small;
    Action fresh;
    fresh.name = QStringLiteral("zz-fresh");
    small.actions = {fresh};
    ASSERT_TRUE(qbtest::writeFile(path("small.json"), small.data()));
    // Padded with leading spaces to exactly 5120 bytes, or 5 × 1024, hence "5.0 kB". JSON allows
    // leading whitespace, so size is the only reason to refuse it.
    ASSERT_TRUE(qbtest::writeFile(path("large.json"), QByteArray(5120 - small.data().size(), ' ') + small.data()));

    struct Case {
        QString file;
        const char* informative;
    };
    // A regular file is measured before it is read; a device that never ends is not read at all.
    for (const Case& c : {Case{path("large.json"), "The file is 5.0 kB; an items file can be at most 2 kB."},
                          Case{QStringLiteral("/dev/zero"),
                               "It is not a file: a folder, a pipe or a device cannot be read as one."}}) {
        SCOPED_TRACE(c.file.toStdString());
        panels.alerts.clear();
        open(c.file);
        ASSERT_EQ(panels.alerts.size(), 1u);
        EXPECT_EQ(panels.alerts[0].message, "That file could not be read.");
        EXPECT_EQ(panels.alerts[0].informative, QString::fromUtf8(c.informative));
        EXPECT_EQ(controller->importWindow(), nullptr);
    }

    panels.alerts.clear();
    open(path("small.json"));
    EXPECT_TRUE(panels.alerts.empty());
    ASSERT_TRUE(controller->importWindow());
    controller->importWindow()->cancelButton()->click();
}

TEST_F(ItemTransferControllerTest, TheReadIsOffTheMainThreadAndANewFileGivesUpTheOldRead)
{
    userItems(*state);
    ASSERT_TRUE(qbtest::writeFile(path("mine.json"), ItemExportModel(*state).bundle().data()));
    ItemBundle other;
    Action fresh;
    fresh.name = QStringLiteral("zz-fresh");
    other.actions = {fresh};
    ASSERT_TRUE(qbtest::writeFile(path("other.json"), other.data()));

    // Calls the controller directly because the fixture's `open` would wait for the read to end,
    // and this test needs it still running.
    controller->open(path("mine.json"), *state);
    EXPECT_TRUE(controller->isReading()) << "the file is read on the queue, not in the call";
    EXPECT_TRUE(controller->readProgress());
    EXPECT_EQ(controller->importWindow(), nullptr);
    open(path("other.json"));
    EXPECT_EQ(controller->readProgress(), nullptr);
    ASSERT_TRUE(controller->importWindow());
    // The queue is serial, so whatever the first read found came back before the second's, and
    // was dropped: the window is the second file's.
    ItemImportWindow* window = controller->importWindow();
    ASSERT_TRUE(window);
    // The second file has one action and the first has four items, so the count tells which file
    // the window shows.
    EXPECT_EQ(window->summary()->text(), "1 item to import.");
    EXPECT_TRUE(panels.alerts.empty());
    window->cancelButton()->click();
}

TEST_F(ItemTransferControllerTest, TheWindowIsListedOnTheQueueAgainstTheStateAsItIsWhenItOpens)
{
    ItemBundle bundle;
    for (const QString& typed : {u";one"_qs, u";two"_qs, u";three"_qs})
        bundle.abbreviations.push_back(Abbreviation{.typed = typed, .expansion = typed + u" expanded"_qs, .enabled = true});
    ASSERT_TRUE(qbtest::writeFile(path("abbreviations.json"), bundle.data()));
    // Finds a row by its title and returns its note. An empty note is a valid result, so a missing
    // row is also recorded as a failure to keep the two apart.
    auto noteOf = [&](const QString& typed) {
        ItemChecklistLines* lines = controller->importWindow()->checklist()->lines();
        for (int at = 0; at < lines->rowCount(); ++at)
            if (lines->line(at).row && lines->line(at).row->title == typed)
                return lines->index(at).data(ItemChecklistLines::noteRole).toString();
        ADD_FAILURE() << "no row " << typed.toStdString();
        return QString();
    };

    auto here = [](const QString& typed) {
        Abbreviation abbreviation;
        abbreviation.typed = typed;
        return abbreviation;
    };
    // With the state still, only ";one" is here, giving one match. In the second round the state
    // is swapped to ";two" and ";three" during the read, so the window must show two matches and
    // no note on ";one".
    for (const bool changedWhileRead : {false, true}) {
        SCOPED_TRACE(changedWhileRead ? "the state changed while the file was read" : "the state stood still");
        // Resets the state on each round, since the second must also begin its read with ";one"
        // present.
        state->setAbbreviations({here(u";one"_qs)});
        controller->open(path("abbreviations.json"), *state);
        if (changedWhileRead)
            state->setAbbreviations({here(u";two"_qs), here(u";three"_qs)});
        ASSERT_TRUE(qbtest::spinUntil([&] { return !controller->isReading(); }));
        ItemImportWindow* window = controller->importWindow();
        ASSERT_TRUE(window);
        // The lines came listed with their counts: the main thread never fetched the sections
        // to list them itself, unless the state moved under the read.
        EXPECT_EQ(window->checklist()->checklist().sections().empty(), !changedWhileRead);
        EXPECT_EQ(window->checklist()->lines()->shownCount(), (ItemChecklist::Count{3, 3}));
        EXPECT_EQ(window->summary()->text(), "3 items to import.");
        EXPECT_EQ(noteOf(";one"), changedWhileRead ? "" : "Already here");
        EXPECT_EQ(noteOf(";two"), changedWhileRead ? "Already here" : "");
        EXPECT_EQ(window->replaceCaption()->text(),
                  changedWhileRead ? "2 items in the file are already here and will be left as they are."
                                   : "1 item in the file are already here and will be left as they are.");
        window->cancelButton()->click();
    }
}

} // namespace
