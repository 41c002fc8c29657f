/*
 * Runs the import model against fake sources and a real AppState in a temporary folder, from
 * survey through selection and retention offer to the merged history and its closing sentence.
 * Surveys run away from the test's thread, one after another, and their outcomes reach the model
 * later, so the tests spin until a row's reading or a callback changes instead of checking at
 * once. A semaphore can hold a survey midway, which makes the order of work and the loss of a
 * model observable. The work queue is static and shared by the tests, so each fixture lets its
 * surveys go and drains it at the end.
 */
#include "import/ImportModel.h"
#include "store/AppState.h"
#include "support/TestSupport.h"
#include "util/SerialQueue.h"

#include <QMutex>
#include <QSemaphore>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace qb;
using qbtest::spinUntil;

namespace {

/// The surveys' progress as the sources see it, and the gate each one waits at.
struct Gate {
    // Guards started, which a survey appends to on the queue's thread while the test reads it on
    // its own.
    QMutex mutex;
    QStringList started;
    // Begins with no permits, so a survey stops here until the test releases one; each permit lets
    // exactly one through.
    QSemaphore open;

    void enter(const QString& id)
    {
        {
            // The lock ends with this inner block, before the wait. Held across acquire, it would
            // block seen(), and the test could then never get as far as opening the gate.
            const QMutexLocker lock(&mutex);
            started.append(id);
        }
        open.acquire();
    }
    QStringList seen()
    {
        // The list is copied while the lock is held, so the caller may compare it at leisure while
        // further surveys start.
        const QMutexLocker lock(&mutex);
        return started;
    }
};

/// A source whose survey waits at the gate and then answers what it was given.
class FakeSource : public ImportSource {
public:
    FakeSource(QString id, std::shared_ptr<Gate> gate, std::function<ImportSurvey()> answer,
               std::vector<Entry> entries = {})
        : m_id(std::move(id)), m_gate(std::move(gate)), m_answer(std::move(answer)), m_entries(std::move(entries))
    {
    }
    QString id() const override { return m_id; }
    QString name() const override { return m_id; }
    QStringList bundleIdentifiers() const override { return {}; }
    bool isInstalled(const ImportEnvironment&) const override { return true; }
    ImportSurvey survey(const ImportEnvironment&) const override
    {
        // The id is noted before the wait, so seen() tells which surveys have started, not which
        // have finished. Without a gate the survey answers straight away.
        if (m_gate)
            m_gate->enter(m_id);
        return m_answer();
    }
    std::vector<Entry> read(const ImportEnvironment&) const override
    {
        // Lets a source survey well and then fail when it is read: an id beginning with "bad" and
        // no entries throws, while any other source without entries just reads as empty.
        if (m_entries.empty() && m_id.startsWith("bad"))
            throw ImportFailure::unreadable(m_id);
        return m_entries;
    }

private:
    QString m_id;
    std::shared_ptr<Gate> m_gate;
    std::function<ImportSurvey()> m_answer;
    std::vector<Entry> m_entries;
};

// Builds a survey from the three figures the tests vary; the fields not named here keep their
// defaults.
ImportSurvey found(std::int64_t count, std::optional<RetentionPeriod> retention = std::nullopt, std::int64_t skipped = 0)
{
    return {.count = count, .retention = retention, .skipped = skipped};
}

class ImportModelTest : public ::testing::Test {
protected:
    // The order of these members matters: state takes its folder's path and its clock from the two
    // above it, so they must be built before it and outlive it.
    QTemporaryDir folder;
    QDateTime clock{QDate(2026, 3, 10), QTime(12, 0), QTimeZone::utc()};
    AppState state{AppState::Environment{.dataFolder = folder.path(), .clock = [this] { return clock; },
                                         .timeZone = QTimeZone::utc()}};
    // Shared with the fake sources, so a survey still under way keeps the gate alive even when the
    // model that asked for it is gone.
    std::shared_ptr<Gate> gate = std::make_shared<Gate>();

    void TearDown() override
    {
        // Nothing may stay waiting at the gate for the next test.
        gate->open.release(100);
        // Must follow the release: a survey still waiting for a permit would keep the queue from
        // ever running empty. The hundred permits are far more than the surveys any test here
        // starts.
        ImportModel::queue().drain();
    }

    std::shared_ptr<const ImportSource> source(const QString& id, ImportSurvey survey, std::vector<Entry> entries = {})
    {
        // Passes no gate, so the survey answers without waiting; the lambda keeps its own copy of
        // the answer.
        return std::make_shared<FakeSource>(id, nullptr, [survey] { return survey; }, std::move(entries));
    }
    // Returns a copy of the reading, so it stays valid when the row changes while the test spins.
    static ImportModel::Reading reading(const ImportModel& model, int row) { return model.rows().at(row).reading; }
    static bool isChecking(const ImportModel::Reading& r) { return std::holds_alternative<ImportModel::Checking>(r); }

    // Changes the text and file periods only; the image period and all other settings are read
    // first and written back as they were.
    void setRetention(RetentionPeriod text, RetentionPeriod files)
    {
        Settings settings = state.settings();
        settings.retention.text = text;
        settings.retention.files = files;
        state.setSettings(settings);
    }
};

} // namespace

// Two gated sources and one file share the queue. Holding the first at the gate shows that the
// second has not started, and each further permit moves the work on by one row.
TEST_F(ImportModelTest, SurveysOneAtATimeInRowOrderThenFiles)
{
    QTemporaryDir files;
    const QString file = files.filePath("h.txt");
    qbtest::writeFile(file, "one\ntwo\n");
    const auto gated = [&](const QString& id, ImportSurvey s) {
        return std::make_shared<FakeSource>(id, gate, [s] { return s; });
    };
    // Source b counts 0 entries but 4 skipped ones, the case that tells an empty row from one with
    // something to import.
    ImportModel model(state, {gated("a", found(3)), gated("b", found(0, std::nullopt, 4))});
    model.survey();
    model.survey(); // the second call does nothing
    model.add(file);
    ASSERT_TRUE(spinUntil([&] { return gate->seen().size() == 1; }));
    // Only a has started although b is queued behind it; surveys running side by side would soon
    // show both ids here.
    EXPECT_EQ(gate->seen(), QStringList{"a"});
    EXPECT_TRUE(isChecking(reading(model, 0)));

    // A single permit: a finishes, and b then stops at the gate in its turn.
    gate->open.release();
    ASSERT_TRUE(spinUntil([&] { return !isChecking(reading(model, 0)); }));
    EXPECT_TRUE(model.rows()[0].isSelected);
    ASSERT_TRUE(spinUntil([&] { return gate->seen().size() == 2; }));
    gate->open.release();
    // A source that holds nothing is empty, whatever it could not read.
    ASSERT_TRUE(spinUntil([&] { return !isChecking(reading(model, 1)); }));
    EXPECT_TRUE(std::holds_alternative<ImportModel::Empty>(reading(model, 1)));
    ASSERT_TRUE(spinUntil([&] { return !isChecking(reading(model, 2)); }));
    // Row 2 is the added file. The pointer is checked first because the next line goes through it;
    // the two lines of the file count as 2, so the last newline adds no third entry.
    ASSERT_NE(model.rows()[2].survey(), nullptr);
    EXPECT_EQ(model.rows()[2].survey()->count, 2);
    // The file's survey does not pass the gate, and two calls of survey() leave just two ids, so
    // the second call queued nothing.
    EXPECT_EQ(gate->seen(), (QStringList{"a", "b"}));

    // Unticked by hand, then surveyed again: ready ticks it again; the file keeps one row.
    model.setSelected(false, "file:" + file);
    // The row is found again by its id, "file:" and the path, and goes back to checking instead of
    // a fourth row being made.
    model.add(file);
    EXPECT_EQ(model.rows().size(), 3u);
    EXPECT_TRUE(isChecking(reading(model, 2)));
    ASSERT_TRUE(spinUntil([&] { return !isChecking(reading(model, 2)); }));
    EXPECT_TRUE(model.rows()[2].isSelected);
}

// The tick and the selection are separate things: a failed row can carry a tick, yet selected()
// leaves it out, and selected() is what an import goes by. The second half destroys a model while
// its survey is still held at the gate.
TEST_F(ImportModelTest, FailedRowsAreNeverSelectedAndAGoneModelChangesNothing)
{
    QTemporaryDir files;
    {
        ImportModel model(state, {});
        model.add(files.filePath("missing.txt"));
        ASSERT_TRUE(spinUntil([&] { return !isChecking(reading(model, 0)); }));
        EXPECT_EQ(std::get<ImportModel::Failed>(reading(model, 0)).text,
                  "missing.txt's history is not where this app knows to look for it.");
        model.setSelected(true, model.rows()[0].id());
        EXPECT_TRUE(model.rows()[0].isSelected);
        EXPECT_TRUE(model.selected().empty());
    }
    auto model = std::make_unique<ImportModel>(state, std::vector<std::shared_ptr<const ImportSource>>{
                                                          std::make_shared<FakeSource>("late", gate, [] { return found(1); })});
    model->survey();
    ASSERT_TRUE(spinUntil([&] { return gate->seen().size() == 1; }));
    // The destructor has to return while the survey waits, since the gate opens only afterwards; a
    // destructor that waited for the queue would hang here.
    model.reset();
    gate->open.release();
    // Draining ends the survey itself, but its outcome still has to be delivered, hence the spin
    // below. Nothing is compared after it: the test passes if the late outcome touches no
    // destroyed model.
    ImportModel::queue().drain();
    qbtest::spinFor(50); // the queued outcome arrives, finds no model and is dropped
}

// An offer is made when the longest chosen period differs from the text or the file period. With
// Alfred at a month and text already at a month, a file period of a week is enough for one. Two
// apps with the same period still get the "longest of the apps" wording; one app alone is named.
TEST(ImportRetention, Offers)
{
    const QDateTime now(QDate(2026, 3, 10), QTime(12, 0), QTimeZone::utc());
    const QTimeZone utc = QTimeZone::utc();
    using R = RetentionPeriod;
    const struct {
        std::vector<std::pair<QString, R>> chosen;
        R text, files;
        std::optional<ImportModel::Offer> offer;
    } cases[] = {
        {{}, R::month, R::month, std::nullopt},
        {{{"Alfred", R::month}}, R::month, R::month, std::nullopt},
        {{{"Alfred", R::month}}, R::month, R::week, ImportModel::Offer{R::month, "Keep text and file lists for 1 month, as Alfred does"}},
        {{{"A", R::week}, {"B", R::quarter}}, R::day, R::day,
         ImportModel::Offer{R::quarter, "Keep text and file lists for 3 months, the longest of the apps you have chosen"}},
        {{{"A", R::month}, {"B", R::month}}, R::day, R::day,
         ImportModel::Offer{R::month, "Keep text and file lists for 1 month, the longest of the apps you have chosen"}},
        {{{"A", R::week}, {"B", R::forever}, {"C", R::quarter}}, R::day, R::day,
         ImportModel::Offer{R::forever, "Keep text and file lists for Unlimited, the longest of the apps you have chosen"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ImportModel::adoptable(c.chosen, c.text, c.files, now, utc), c.offer);

    // The first argument is the period to be taken, the second the one in force. Forever is longer
    // than any other, and a period does not shorten itself.
    EXPECT_TRUE(ImportModel::shortens(R::quarter, R::forever, now, utc));
    EXPECT_FALSE(ImportModel::shortens(R::forever, R::quarter, now, utc));
    EXPECT_TRUE(ImportModel::shortens(R::week, R::month, now, utc));
    EXPECT_FALSE(ImportModel::shortens(R::month, R::month, now, utc));
}

// The switch starts on when the history is empty or the offered period shortens neither period in
// force, and off otherwise.
TEST_F(ImportModelTest, TheOffersSwitchStartsWhereNothingCanBeLost)
{
    using R = RetentionPeriod;
    const auto offered = [&](R period) {
        // A new model for each call, so that the returned switch is the computed default and not
        // left over from an earlier one.
        ImportModel model(state, {source("Alfred", found(2, period))});
        model.survey();
        // ASSERT_TRUE returns without a value and would not compile in a lambda that returns bool,
        // so a timeout is only recorded here.
        EXPECT_TRUE(spinUntil([&] { return !model.selected().empty(); }));
        return model.matchRetention();
    };
    setRetention(R::forever, R::forever);
    EXPECT_TRUE(offered(R::quarter)); // an empty history loses nothing
    // The entry is dated now and would outlast a quarter, yet the switch starts off: the periods
    // are compared, not the ages of the entries.
    History history{Entry{.versions = {EntryVersion{.value = "kept", .date = clock}}}};
    state.setHistory(history);
    EXPECT_FALSE(offered(R::quarter)); // any finite period shortens forever
    setRetention(R::week, R::day);
    EXPECT_TRUE(offered(R::month)); // longer than both

    // A hand-set switch goes back to the computed default at the next tick.
    ImportModel model(state, {source("Alfred", found(2, R::month)), source("Other", found(1))});
    // Text and files are still kept for a week and a day, so the month on offer shortens neither
    // and the computed default is on.
    model.survey();
    ASSERT_TRUE(spinUntil([&] { return model.selected().size() == 2; }));
    model.setMatchRetention(false);
    // Other is ticked already, so the selection stays the same; the call alone is enough to
    // compute the switch anew.
    model.setSelected(true, "Other");
    EXPECT_TRUE(model.matchRetention());
}

// The second sentence gives read minus imported, so 10 read and 7 imported leave 3. A count of
// zero or below reads as nothing imported, and with nothing read and nothing failed the summary is
// empty.
TEST(ImportSummary, Sentences)
{
    // The default locale is set because the expected "1,234" depends on its thousands separator.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const struct {
        qsizetype imported, read;
        QStringList from, failures;
        const char* summary;
    } cases[] = {
        {7, 10, {"Alfred", "Maccy"}, {}, "Imported 7 items from Alfred and Maccy. 3 were already here or older than the retention."},
        {1, 1, {"Maccy"}, {}, "Imported 1 item from Maccy."},
        {1234, 1235, {"Alfred"}, {}, "Imported 1,234 items from Alfred. 1 was already here or older than the retention."},
        {0, 4, {"Alfred"}, {}, "Nothing was imported — your history already holds it, or the retention drops all of it."},
        {-3, 4, {"Alfred"}, {}, "Nothing was imported — your history already holds it, or the retention drops all of it."},
        {0, 0, {}, {"Alfred", "CopyQ", "f.txt"}, "Alfred, CopyQ and f.txt could not be read."},
        {2, 2, {"A"}, {"B"}, "Imported 2 items from A. B could not be read."},
        {0, 0, {"A"}, {}, ""},
    };
    // The expected texts are UTF-8 literals and some hold a dash outside ASCII, so they are
    // decoded as UTF-8 explicitly.
    for (const auto& c : cases)
        EXPECT_EQ(ImportModel::summary(c.imported, c.read, c.from, c.failures), QString::fromUtf8(c.summary));
}

TEST_F(ImportModelTest, RunMergesAndSummarises)
{
    const auto entry = [&](const char* text, int secondsAgo) {
        return Entry{.versions = {EntryVersion{.value = text, .date = clock.addSecs(-secondsAgo)}}};
    };
    state.setHistory(History{entry("already", 5)});
    // Maccy's survey says 1 entry but its read gives 2. The summary goes by what was read: 2 and 2
    // make 4, of which "a" and "b" come in, leaving the second "already" and the second "a" as the
    // 2 that were here.
    ImportModel model(state, {source("Alfred", found(2), {entry("a", 10), entry("already", 20)}),
                              source("Maccy", found(1), {entry("a", 30), entry("b", 40)}),
                              source("bad", found(1))});
    int calls = 0;
    // Had this call reported back, the count of calls below would be off by one.
    model.run([&](QString) { ++calls; }); // nothing selected yet: no call back
    model.survey();
    ASSERT_TRUE(spinUntil([&] { return model.selected().size() == 3; }));
    QString summary;
    model.run([&](QString s) {
        ++calls;
        summary = s;
    });
    // The flag is up as soon as run returns, which is what turns away the second run on the next
    // line.
    EXPECT_TRUE(model.isImporting());
    model.run([&](QString) { ++calls; }); // a run under way: no second one
    ASSERT_TRUE(spinUntil([&] { return calls > 0; }));
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(model.isImporting());
    // The source that fails to read is named at the end and does not keep the other two from being
    // imported.
    EXPECT_EQ(summary, "Imported 2 items from Alfred and Maccy. 2 were already here or older than the retention. "
                       "bad could not be read.");
    QStringList texts;
    for (const Entry& e : state.history())
        texts.append(e.value());
    // The merged history is newest first, at 5, 10 and 40 seconds ago, with each repeated text
    // held once.
    EXPECT_EQ(texts, (QStringList{"already", "a", "b"}));
}

// Both rounds use the same state, so settings and history are set afresh each time. The 21-day-old
// text tells the order of steps: it is past the week in force but within the adopted month, so
// merging under the old period would lose it.
TEST_F(ImportModelTest, AdoptingTheOfferPutsItsPeriodsIntoForceBeforeTheMerge)
{
    for (const bool reviewed : {false, true}) {
        SCOPED_TRACE(reviewed ? "reviewed before" : "never reviewed");
        Settings settings = state.settings();
        settings.hasReviewedRetention = reviewed;
        settings.retention = {RetentionPeriod::week, RetentionPeriod::week, RetentionPeriod::week};
        state.setSettings(settings);
        const StoredImage image = *state.imageStore().store("picture bytes", "public.png");
        state.setHistory(History{Entry{.versions = {EntryVersion{.date = clock.addDays(-3), .image = image}}},
                                 Entry{.versions = {EntryVersion{.value = "three weeks", .date = clock.addDays(-21)}}}});

        const QDateTime y2001(QDate(2001, 5, 1), QTime(12, 0), QTimeZone::utc());
        // Of the two entries read, the one from 2001 is past the month and is dropped in the
        // merge, which gives 1 imported and 1 left over in the summary.
        ImportModel model(state, {source("Alfred", found(2, RetentionPeriod::month),
                                         {Entry{.versions = {EntryVersion{.value = "new", .date = clock}}},
                                          Entry{.versions = {EntryVersion{.value = "from 2001", .date = y2001}}}})});
        model.survey();
        ASSERT_TRUE(spinUntil([&] { return !model.selected().empty(); }));
        // Set by hand, so that the test does not hang on which way the switch starts.
        model.setMatchRetention(true);
        QString summary;
        bool done = false;
        model.run([&](QString s) {
            summary = s;
            done = true;
        });
        ASSERT_TRUE(spinUntil([&] { return done; }));

        // The adopted periods count as chosen; the image period was not, and waits if it did.
        EXPECT_EQ(state.settings().hasReviewedRetention, reviewed);
        EXPECT_TRUE(state.settings().isRetentionReviewed(EntryKind::text));
        EXPECT_TRUE(state.settings().isRetentionReviewed(EntryKind::files));
        EXPECT_EQ(state.settings().isRetentionReviewed(EntryKind::image), reviewed);
        EXPECT_EQ(state.settings().retention.text, RetentionPeriod::month);
        EXPECT_EQ(state.settings().retention.files, RetentionPeriod::month);
        EXPECT_EQ(state.settings().retention.image, RetentionPeriod::week);
        EXPECT_EQ(summary, "Imported 1 item from Alfred. 1 was already here or older than the retention.");
        QStringList kinds;
        for (const Entry& e : state.history())
            kinds.append(e.isImage() ? "image" : e.value());
        // The row from 2001 is past the adopted month; the three-week text is within it.
        EXPECT_EQ(kinds, (QStringList{"new", "image", "three weeks"}));
    }
}

namespace {

/// A source that reads what it was given and leaves out what it says.
class LeavingSource : public FakeSource {
public:
    // The survey is copied twice, into the answer the base class gives and into this class, so
    // that what is said before the import and after it comes from the same figures.
    LeavingSource(QString id, ImportSurvey survey, std::vector<Entry> entries)
        : FakeSource(std::move(id), nullptr, [survey] { return survey; }, std::move(entries)), m_survey(survey)
    {
    }
    // Gives the skipped count and the left-out notes along with the entries, so they are known
    // from the reading itself and can go into the closing sentence.
    ImportReading reading(const ImportEnvironment& environment) const override
    {
        return {read(environment), m_survey.skipped, m_survey.leftOut};
    }

private:
    ImportSurvey m_survey;
};

} // namespace

// Alfred's period of a day is shorter than the week in force, so taking it costs entries, and that
// loss must be told both in the offer and in the summary.
TEST_F(ImportModelTest, WhatIsLeftOutAndWhatTheRetentionRemovesIsSaidBeforeAndAfter)
{
    const auto entry = [&](const char* text, int daysAgo) {
        return Entry{.versions = {EntryVersion{.value = text, .date = clock.addDays(-daysAgo)}}};
    };
    Settings settings = state.settings();
    settings.hasReviewedRetention = false;
    settings.retention = {RetentionPeriod::week, RetentionPeriod::week, RetentionPeriod::week};
    state.setSettings(settings);
    // Thirty days old but pinned, so it outlasts both the week and the day.
    Entry pinned = entry("pinned, old", 30);
    pinned.pinnedAt = clock;
    state.setHistory(History{entry("today", 0), entry("two days", 2), entry("ten days", 10), pinned});

    ImportSurvey copyq = found(2, std::nullopt, 3);
    copyq.leftOut = {"100 items in the tab “Work”"};
    ImportModel model(state, {std::make_shared<LeavingSource>("CopyQ", copyq, std::vector<Entry>{entry("new", 0), entry("newer", 0)}),
                              source("Alfred", found(1, RetentionPeriod::day), {entry("from Alfred", 0)})});
    model.survey();
    ASSERT_TRUE(spinUntil([&] { return model.selected().size() == 2; }));

    // Before: the offer says how many entries of the history taking it removes (the pinned one stays).
    const auto offer = model.adoptableRetention();
    // The two entries are those of two and of ten days ago. The latter is past the week already,
    // yet it is still in the history and so counts among those removed.
    ASSERT_TRUE(offer);
    EXPECT_EQ(offer->summary, "Keep text and file lists for 24 hours, as Alfred does");
    EXPECT_EQ(offer->removes, 2);
    EXPECT_EQ(ImportModel::removalWarning(offer->removes), " — removes the 2 older entries of your history now");
    EXPECT_EQ(ImportModel::removalWarning(0), "");

    // Needed here: a day shortens the week and the history is not empty, so the switch starts off.
    model.setMatchRetention(true);
    QString summary;
    model.run([&](QString s) { summary = s; });
    ASSERT_TRUE(spinUntil([&] { return !summary.isEmpty(); }));
    // After: what came in, what each source left out, what the retention removed.
    EXPECT_EQ(summary, "Imported 3 items from CopyQ and Alfred. "
                       "Left out of CopyQ: 3 image and file clips and 100 items in the tab “Work”. "
                       "Keeping text and file lists for 24 hours removed 2 older entries from your history.");
    // Four entries, less the 2 removed, plus the 3 imported; the pinned one is among those that
    // stay.
    EXPECT_EQ(state.history().size(), 5u);
    // One clip takes the singular, and nothing skipped and nothing noted gives no sentence at all,
    // which is why Alfred has none in the summary above.
    EXPECT_EQ(ImportModel::leftOutSentence("f.json", 1, {}), "Left out of f.json: 1 image and file clip.");
    EXPECT_EQ(ImportModel::leftOutSentence("f.json", 0, {}), "");
}
