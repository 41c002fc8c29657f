/*
 * Tests how the General pane handles history retention, clearing, importing and excluded
 * applications. The tests change settings or history through a GeneralPaneModel and compare the
 * result in the live state, after a save and reload, or in the recorded notices. Retention is the
 * delicate part: when the stored periods could not be read, a review stays open, and entries of a
 * kind the user has not yet decided on must not be dropped. Tests that write their own
 * configuration file have to rebuild the state and then the model from it. Entry ages are counted
 * back from the fixture's clock, so the outcome does not depend on when the tests run.
 */
#include "platform/memory/MemoryWorkspace.h"
#include "store/HistoryRetention.h"
#include "store/StateFixture.h"
#include "support/RecordingNotices.h"
#include "ui/preferences/general/GeneralPaneModel.h"
#include "ui/preferences/general/GeneralPreferencesView.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>

using namespace qb;
using Tone = Notices::Tone;

namespace {

// In seconds, the unit ago() is given here. RetentionPeriod::day is a separate, scoped name and
// does not clash with it.
constexpr qint64 day = 86400;

// The model keeps pointers to the notices and the workspace, and its callbacks read the other
// members through the fixture. It is declared last so that it is built after them and destroyed
// before them.
class HistorySectionTest : public qbtest::StateTest {
protected:
    GeneralPaneModel::Services services()
    {
        // The lambdas capture the fixture and not the lists, so a test can change chosen or
        // installedSources after the model exists and the next call sees the new value.
        return {.notices = &notices,
                .workspace = &workspace,
                .chooseDesktopFiles = [this] { return chosen; },
                .importSources = [this] { return installedSources; },
                .showImport = [this](AppState&) { ++importWindows; }};
    }
    Settings saved()
    {
        state->files().saveAll();
        return makeState()->settings();
    }
    History savedHistory()
    {
        state->files().saveAll();
        return makeState()->history();
    }
    void setReviewed(bool reviewed)
    {
        // Settings are replaced as a whole, so the current ones are copied first; starting from a
        // blank Settings would reset the other fields.
        Settings settings = state->settings();
        settings.hasReviewedRetention = reviewed;
        state->setSettings(settings);
    }
    // Keeps the order of the history, so comparing the result checks the order of the entries as
    // well as which ones are left.
    static std::vector<QString> texts(const History& history)
    {
        std::vector<QString> out;
        for (const Entry& entry : history)
            out.push_back(entry.value());
        return out;
    }

    qbtest::RecordingNotices notices;
    MemoryWorkspace workspace;
    QStringList chosen;
    QStringList installedSources;
    int importWindows = 0;
    std::unique_ptr<GeneralPaneModel> model = std::make_unique<GeneralPaneModel>(*state, services());
};

TEST_F(HistorySectionTest, ClearingByAgeSaysHowMuchWent)
{
    struct Case {
        std::vector<qint64> agesInSeconds;
        RetentionPeriod period;
        QString notice;
    };
    // The expected count follows from the ages. With a week, 9 and 10 days are over the limit and
    // 60 seconds is not, so 2 go; with a quarter, 9 days is well within the limit and nothing
    // goes. The rows also cover an empty history and the singular "1 item".
    const Case cases[] = {
        {{}, RetentionPeriod::day, "Nothing in the history is older than 24 hours."},
        {{60, 2 * day}, RetentionPeriod::day, "Dropped 1 item older than 24 hours."},
        {{60, 9 * day, 10 * day}, RetentionPeriod::week, "Dropped 2 items older than 7 days."},
        {{60, 9 * day}, RetentionPeriod::quarter, "Nothing in the history is older than 3 months."},
    };
    for (const Case& c : cases) {
        History history;
        for (qint64 age : c.agesInSeconds)
            history.push_back(textEntry(QStringLiteral("t%1").arg(age), ago(age)));
        state->setHistory(history);
        // Cleared on every round so that the size check below sees the notice of this case alone.
        notices.shown.clear();
        model->clearOlderThan(c.period);
        ASSERT_EQ(notices.shown.size(), 1u);
        EXPECT_EQ(notices.shown.front(), (qbtest::RecordingNotices::Shown{c.notice, Tone::plain, 2.5}));
    }
    // Left over from the last case, which dropped neither of its two entries.
    EXPECT_EQ(model->storedCountText(), "2 items stored");
    state->setHistory({textEntry("one", clock)});
    EXPECT_EQ(model->storedCountText(), "1 item stored");
}

TEST_F(HistorySectionTest, ClearHistoryKeepsThePinsAndClearPinsTooDoesNot)
{
    // The middle entry has a third argument, the time it was pinned. It lies between the two
    // others, so a clear has to take entries from both sides of it.
    state->setHistory({textEntry("one", ago(10)), textEntry("pinned", ago(20), ago(5)), textEntry("two", ago(30))});
    EXPECT_EQ(model->storedCountText(), "3 items stored");
    EXPECT_EQ(model->pinnedCountText(), "1 pinned, which a clear keeps");
    model->clearHistory();
    EXPECT_EQ(texts(savedHistory()), std::vector<QString>{"pinned"});
    EXPECT_EQ(model->pinnedCount(), 1);
    // Clearing by age reports a count, but this clear is silent.
    EXPECT_TRUE(notices.shown.empty());

    model->clearHistoryAndPins();
    EXPECT_TRUE(savedHistory().empty());
    EXPECT_EQ(model->pinnedCount(), 0);
    EXPECT_EQ(model->storedCountText(), "0 items stored");
}

TEST_F(HistorySectionTest, AfterAnUnreadableRetentionOnlyThePeriodsChosenExpire)
{
    {
        // The inner block matters: the file is closed, and its contents flushed, when it ends,
        // before makeState() reads it. The retention is a bare word where one period for each kind
        // is expected, so it cannot be read.
        QFile config(QDir(folder.path()).filePath("config.json"));
        ASSERT_TRUE(config.open(QIODevice::WriteOnly));
        config.write(R"({"settings": {"retention": "forever", "hasReviewedRetention": true}})");
    }
    // The model refers to the old state, so it has to go before that state is replaced.
    model.reset();
    state = makeState();
    model = std::make_unique<GeneralPaneModel>(*state, services());
    // The file claims the review was done, but that answer was about periods that are now lost, so
    // the review has to open again.
    ASSERT_TRUE(model->needsRetentionReview());
    Entry oldFiles = textEntry("/old/files", ago(200 * day));
    // Giving the entry a file list is what makes it count under the file period and not the text
    // period.
    oldFiles.current().files = FileList{};
    state->setHistory({textEntry("new", ago(60)), textEntry("40 days", ago(40 * day)), textEntry("old", ago(200 * day)),
                       oldFiles});

    // One period chosen: text follows it at once, as the box says, with no sweep to wait for;
    // the file lists keep a default the user never chose.
    model->setRetention(EntryKind::text, RetentionPeriod::week);
    // Text is settled, but images and file lists are not, so the review stays open and its wording
    // separates what is kept now from what will be kept.
    EXPECT_TRUE(model->needsRetentionReview());
    EXPECT_EQ(model->retentionReviewText(), "Quillbarrow keeps text for 7 days, and will keep images for 7 days and file "
                                            "lists for 3 months once you choose.");
    EXPECT_EQ(model->retentionReviewCaption(),
              "Nothing older will be dropped from images and file lists until you choose their period.");
    // With text at 7 days, the entries of 40 and 200 days are gone. The file list is just as old
    // as the second one, and past the 3 months named above, yet it stays because nobody chose that
    // period.
    EXPECT_EQ(texts(state->history()), (std::vector<QString>{"new", "/old/files"}));
    // Both ways of dropping old entries are tried, since either one could take the file list by
    // applying the default period.
    EXPECT_EQ(state->retention().expire(clock), 0);
    state->retention().prune(clock);
    EXPECT_EQ(texts(state->history()), (std::vector<QString>{"new", "/old/files"}));

    // What was chosen outlives a restart, and so does what was not.
    Settings settings = saved();
    // The kinds already decided are stored next to the unfinished flag. Without that list a
    // restart could not tell the chosen text period from the defaults beside it.
    EXPECT_FALSE(settings.hasReviewedRetention);
    EXPECT_EQ(settings.reviewedRetentionKinds, std::vector<EntryKind>{EntryKind::text});
    model.reset();
    state = makeState();
    model = std::make_unique<GeneralPaneModel>(*state, services());
    // The reloaded state must hold back in the same way; a review remembered by the old objects
    // alone would lose the file list here.
    EXPECT_EQ(state->retention().expire(clock), 0);
    EXPECT_EQ(texts(state->history()), (std::vector<QString>{"new", "/old/files"}));

    // The last period chosen ends the review: the notice goes and file lists follow their period.
    model->setRetention(EntryKind::image, RetentionPeriod::day);
    model->setRetention(EntryKind::files, RetentionPeriod::month);
    // Text was chosen earlier, so images and then file lists complete the three kinds.
    EXPECT_FALSE(model->needsRetentionReview());
    settings = saved();
    // The periods stand in the order text, images, files, matching the three choices made above.
    EXPECT_EQ(settings.retention, (Retention{RetentionPeriod::week, RetentionPeriod::day, RetentionPeriod::month}));
    EXPECT_TRUE(settings.hasReviewedRetention);
    // Once the review is finished the flag says it all, and the list of single kinds is emptied so
    // that the two cannot disagree.
    EXPECT_TRUE(settings.reviewedRetentionKinds.empty());
    // At 200 days the file list is past the month just chosen for it, so this time it does go.
    EXPECT_EQ(texts(state->history()), std::vector<QString>{"new"});
}

TEST_F(HistorySectionTest, TheButtonsEndTheWholeReviewAndDropOnlyWhenAsked)
{
    state->setHistory({textEntry("new", ago(60)), textEntry("old", ago(200 * day))});
    setReviewed(false);
    model->keepEverything();
    Settings settings = saved();
    EXPECT_EQ(settings.retention, (Retention{RetentionPeriod::forever, RetentionPeriod::forever, RetentionPeriod::forever}));
    EXPECT_TRUE(settings.hasReviewedRetention);
    // Ending the review with no time limits must not cost the user even the entry that is 200 days
    // old.
    EXPECT_EQ(state->history().size(), 2u);

    Settings limits = state->settings();
    limits.retention = Retention{};
    limits.hasReviewedRetention = false;
    // A partly finished review: images are decided, text is not. The button has to finish it for
    // the remaining kinds as well.
    limits.reviewedRetentionKinds = {EntryKind::image};
    state->setSettings(limits);
    // Storing the limits drops nothing by itself while text is undecided. The old entry goes when
    // useTheseLimits() is called, and not before.
    EXPECT_EQ(state->history().size(), 2u);
    model->useTheseLimits();
    settings = saved();
    EXPECT_EQ(settings.retention, Retention{});
    EXPECT_TRUE(settings.hasReviewedRetention);
    EXPECT_TRUE(settings.reviewedRetentionKinds.empty());
    EXPECT_EQ(texts(savedHistory()), std::vector<QString>{"new"});
}

TEST_F(HistorySectionTest, UseTheseLimitsDropsExactlyWhatTheStatedLimitsDrop)
{
    // Text readable, the rest not: the review waits, over the periods read leniently.
    {
        // Each kind is read on its own here: text and files have usable periods, while the number
        // given for images is not one and is replaced by 7 days. One bad value is enough to open
        // the review.
        QFile config(QDir(folder.path()).filePath("config.json"));
        ASSERT_TRUE(config.open(QIODevice::WriteOnly));
        config.write(R"({"settings": {"retention": {"text": "day", "image": 5, "files": "forever"}}})");
    }
    model.reset();
    state = makeState();
    model = std::make_unique<GeneralPaneModel>(*state, services());
    ASSERT_TRUE(model->needsRetentionReview());
    EXPECT_EQ(model->retentionReviewText(),
              "Quillbarrow now keeps text for 24 hours, images for 7 days and file lists with no time limit.");
    EXPECT_EQ(model->retention(EntryKind::text), RetentionPeriod::day);
    EXPECT_EQ(model->retention(EntryKind::files), RetentionPeriod::forever);

    Entry oldFiles = textEntry("/old/files", ago(400 * day));
    oldFiles.current().files = FileList{};
    // One entry for each outcome: an hour is within the 24 hours for text, two days and two months
    // are past it, and the file list of 400 days stays because files have no limit.
    const History history{textEntry("an hour", ago(3600)), textEntry("two days", ago(2 * day)),
                          textEntry("two months", ago(60 * day)), oldFiles};
    state->setHistory(history);
    // What the stated periods make expired, worked out apart from the pane.
    const Retention stated{RetentionPeriod::day, RetentionPeriod::week, RetentionPeriod::forever};
    std::vector<QString> kept;
    // Gives the positions of the expired entries, so the loop below keeps those whose index is not
    // among them. The history is passed unchanged, which keeps the positions valid.
    const std::vector<qsizetype> expired = HistoryRetention::expired(history, stated, clock, QTimeZone::utc());
    for (qsizetype i = 0; i < qsizetype(history.size()); ++i)
        if (std::find(expired.begin(), expired.end(), i) == expired.end())
            kept.push_back(history[std::size_t(i)].value());
    // Pins the computed list to names written out by hand. Otherwise a mistake in the expiry rule
    // would show up on both sides of the final comparison and go unnoticed.
    ASSERT_EQ(kept, (std::vector<QString>{"an hour", "/old/files"}));

    model->useTheseLimits();
    EXPECT_FALSE(model->needsRetentionReview());
    EXPECT_EQ(saved().retention, stated);
    EXPECT_EQ(texts(savedHistory()), kept);
}

TEST_F(HistorySectionTest, TheImportRow)
{
    struct Case {
        QStringList installed;
        QString summary;
    };
    const Case cases[] = {
        {{}, "Bring a history over from a file"},
        {{"CopyQ"}, "Bring a history over from CopyQ, or a file"},
        {{"Alfred", "Maccy"}, "Bring a history over from Alfred, Maccy, or a file"},
    };
    for (const Case& c : cases) {
        // The same model is asked again after the list changes, so the summary has to look up the
        // sources anew and not remember the first answer.
        installedSources = c.installed;
        EXPECT_EQ(model->importSummary(), c.summary);
    }
    ASSERT_FALSE(state->settings().hasOfferedImport);
    model->openImport();
    EXPECT_EQ(importWindows, 1);
    // Opening the import window counts as having been offered an import, and that must survive a
    // restart.
    EXPECT_TRUE(saved().hasOfferedImport);
}

TEST_F(HistorySectionTest, RunningApplicationsOfferedOnceEachSortedByName)
{
    const qint64 self = QCoreApplication::applicationPid();
    // What should happen to the rows: the second Zed with the same id is merged into the first,
    // the entry with this process's own id is left out, and so is the one without an id. xterm has
    // no name and is shown by its id. The two Writers differ in letter case and both stay, as does
    // the other program that is also called Zed.
    workspace.running = {
        {"org.example.Zed", "Zed", 10},
        {"org.example.App10", "app10", 11},
        {"org.example.App2", "App2", 12},
        {"org.example.Zed", "Zed", 13},
        {"quillbarrow", "Quillbarrow", self},
        {"", "Nameless", 14},
        {"org.example.Writer", "Writer", 15},
        {"ORG.EXAMPLE.WRITER", "Writer", 16},
        {"xterm", "", 17},
        {"org.example.Other", "Zed", 18},
    };
    // Names are sorted without regard to letter case and with digits read as numbers, so App2
    // comes before app10. Equal names stay in the order in which they were running.
    std::vector<ExcludedApp> expected{{"org.example.App2", "App2"},   {"org.example.App10", "app10"},
                                      {"org.example.Writer", "Writer"}, {"ORG.EXAMPLE.WRITER", "Writer"},
                                      {"xterm", "xterm"},               {"org.example.Zed", "Zed"},
                                      {"org.example.Other", "Zed"}};
    EXPECT_EQ(model->addableRunningApps(), expected);

    // Excluded in another letter case: neither twin is offered, and neither is added again.
    model->exclude({"org.example.writer", "Writer"});
    // Both spellings leave the list although a third one was excluded, because an exclusion is
    // matched without regard to letter case.
    std::erase_if(expected, [](const ExcludedApp& a) { return a.name == "Writer"; });
    EXPECT_EQ(model->addableRunningApps(), expected);
    model->exclude({"ORG.EXAMPLE.WRITER", "Writer"});
    // Excluding the same id in capitals adds no second record.
    EXPECT_EQ(model->excludedApps().size(), 1u);

    // With everything excluded only "Choose…" stays, without a divider.
    for (const ExcludedApp& app : model->addableRunningApps())
        model->exclude(app);
    EXPECT_TRUE(model->addableRunningApps().empty());
    GeneralPreferencesView view(*state, services());
    // Sent by hand in place of opening the menu, so that its entries are checked as they would be
    // when the user sees it.
    view.excludeMenu()->aboutToShow();
    ASSERT_EQ(view.excludeMenu()->actions().size(), 1);
    EXPECT_EQ(view.excludeMenu()->actions().front()->text(), "Choose…");
}

TEST_F(HistorySectionTest, RemovingTakesEveryRecordOfExactlyThatId)
{
    Settings settings = state->settings();
    // Removal, unlike exclusion, compares ids exactly. Of these four records the first and third
    // share an id and go together, while the one in lower case stays.
    settings.excludedApps = {{"org.example.A", "A"}, {"org.example.a", "a"}, {"org.example.A", "A again"}, {"b", "B"}};
    state->setSettings(settings);
    GeneralPreferencesView view(*state, services());
    // Records already stored are shown as they are, one row for each, without merging the repeated
    // id.
    EXPECT_EQ(view.excludedRows().size(), 4u);
    model->removeExcluded(QStringLiteral("org.example.A"));
    EXPECT_EQ(saved().excludedApps, (std::vector<ExcludedApp>{{"org.example.a", "a"}, {"b", "B"}}));
    EXPECT_EQ(view.excludedRows().size(), 2u);
}

TEST_F(HistorySectionTest, ChosenDesktopFilesAreExcludedAndTheRestNamed)
{
    workspace.desktopFiles.insert("/usr/share/applications/org.example.Editor.desktop", {"org.example.Editor", "Editor", std::nullopt});
    workspace.desktopFiles.insert("/home/u/.local/share/applications/term.desktop", {"term", "Terminal", std::nullopt});
    workspace.desktopFiles.insert("/usr/share/applications/Tool.desktop", {"tool", "Tool", std::nullopt});
    Settings settings = state->settings();
    // Already excluded in capitals, while the desktop file gives the id in lower case, so choosing
    // that file must not add a second record.
    settings.excludedApps = {{"TOOL", "Tool"}};
    state->setSettings(settings);
    // The text file sits between the applications on purpose: it must be reported without stopping
    // the files after it from being added.
    chosen = {"/usr/share/applications/org.example.Editor.desktop", "/home/u/notes.txt",
              "/home/u/.local/share/applications/term.desktop", "/usr/share/applications/Tool.desktop"};

    model->chooseApp();
    // New records follow the existing one in the order chosen. Tool.desktop adds nothing, since
    // its id matches TOOL when letter case is ignored.
    EXPECT_EQ(saved().excludedApps,
              (std::vector<ExcludedApp>{{"TOOL", "Tool"}, {"org.example.Editor", "Editor"}, {"term", "Terminal"}}));
    ASSERT_EQ(notices.shown.size(), 1u);
    // The file is named without its folder or suffix. The two escapes around the name are Unicode
    // isolation marks, which keep a name written right to left from reordering the rest of the
    // sentence.
    EXPECT_EQ(notices.shown.front(),
              (qbtest::RecordingNotices::Shown{"\u2068notes\u2069 is not an application's desktop file, so it cannot be excluded.",
                                               Tone::warning, 2.5}));

    // A cancelled dialog is represented by an empty list.
    chosen.clear();
    model->chooseApp();
    EXPECT_EQ(state->settings().excludedApps.size(), 3u) << "a cancelled dialog changes nothing";
}

} // namespace
