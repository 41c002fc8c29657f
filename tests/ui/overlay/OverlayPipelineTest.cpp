#include "store/VaultStateFixture.h"

#include "clipboard/Paster.h"
#include "clipboard/ResultWriter.h"
#include "platform/memory/MemoryKeySynthesizer.h"
#include "platform/memory/MemoryListDealer.h"
#include "platform/memory/MemoryPasteboard.h"
#include "platform/memory/MemoryWorkspace.h"
#include "support/RecordingNotices.h"
#include "ui/overlay/OverlayModel.h"
#include "ui/overlay/OverlayPipeline.h"
#include "util/SerialQueue.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QScopeGuard>
#include <QSemaphore>
#include <QThread>

#include <atomic>

using namespace qb;
using namespace qbtest;

namespace {

// The live flag decides whether a preview may run the script. When it is false the preview stops
// at this filter and names it as pending, and only Return runs it.
Action scriptAction(const QString& keyword, const QString& script, bool live)
{
    Action action;
    action.name = keyword;
    action.kind = ActionKind::script;
    action.script = script;
    action.allowsLivePreview = live;
    return action;
}

// The constructor body runs after the in-class initialisers, so the writer, dealer and paster
// already exist when the pipeline is given their addresses.
class OverlayPipelineTest : public VaultStateTest {
protected:
    OverlayPipelineTest()
    {
        // This single entry is what $1 means in the tests that do not replace the history, so "$1
        // | upper" gives HELLO.
        state->setHistory({textEntry(QStringLiteral("hello"), clock)});
        model = std::make_unique<OverlayModel>(*state);
        // The callbacks capture this and read the fixture when called: previousApp returns
        // whatever previous holds at that moment, and hide only counts, so a test can tell one
        // hide from two.
        pipeline = std::make_unique<OverlayPipeline>(
            *model, *state,
            OverlayPipeline::Services{.writer = &writer,
                                      .dealer = &dealer,
                                      .paster = &paster,
                                      .notices = notices,
                                      .previousApp = [this] { return previous; },
                                      .hide = [this] { ++hidden; }});
    }

    /// Types the query and waits for its preview to settle.
    const PipelineState& preview(const QString& query)
    {
        model->setQuery(query);
        // A missing state counts as unsettled, so a query that is no pipeline would use up the
        // whole wait here and fail. Such queries are set directly on the model instead.
        EXPECT_TRUE(spinUntil([&] { return pipeline->state() && !pipeline->state()->evaluating; })) << query.toStdString();
        // Returned when no state came, so that the caller's own assertions fail instead of an
        // empty optional being read. It is static because the function hands out a reference. The
        // usual return value refers to the pipeline's current state, so read it before setting the
        // next query.
        static const PipelineState none;
        return pipeline->state() ? *pipeline->state() : none;
    }

    /// Sets the query, presses Return and waits until the run did something visible.
    void run(const QString& query)
    {
        model->setQuery(query);
        // The baselines are taken before Return is pressed, since an effect may happen within
        // run() itself and would otherwise be counted as old.
        const std::size_t before = notices->shown.size();
        const qint64 changes = pasteboard.changeCount();
        const int hides = hidden;
        pipeline->run();
        // Any one of a notice, a clipboard write or a hide ends the wait. The result is ignored on
        // purpose: a run without a visible effect just times out here and the test's expectations
        // decide.
        spinUntil([&] {
            return notices->shown.size() > before || pasteboard.changeCount() != changes || hidden != hides;
        });
        // The first visible effect need not be the last. Draining first lets queued evaluations
        // finish, and processing events afterwards handles what they posted to the main thread; in
        // the other order such a post could be left undelivered.
        OverlayPipeline::evaluationQueue().drain();
        QCoreApplication::processEvents();
    }

    [[nodiscard]] QStringList noticeTexts() const
    {
        QStringList texts;
        for (const auto& shown : notices->shown)
            texts << shown.text;
        return texts;
    }

    // Puts the extra actions ahead of the existing ones. The combined list is built in a separate
    // vector before setActions, because current is a reference to what the state holds.
    void addActions(std::vector<Action> extra)
    {
        std::vector<Action> actions = std::move(extra);
        const std::vector<Action>& current = state->actions();
        actions.insert(actions.end(), current.begin(), current.end());
        state->setActions(actions);
    }

    /// A secret sealed by this test's vault.
    void storeSecret(const QString& name, const QString& plaintext)
    {
        auto sealed = vault->seal(plaintext);
        // A fatal assertion in a helper returns from the helper only. If sealing fails, the test
        // is marked failed but goes on without the variable.
        ASSERT_TRUE(sealed);
        std::vector<Entry> variables = state->variables();
        variables.push_back(Entry{.name = name, .versions = {EntryVersion{.date = clock, .sealed = sealed.value()}}});
        state->setVariables(variables);
    }

    // Declaration order matters from here on: the monitor takes the pasteboard, the writer takes
    // the monitor, and the paster takes the keys and workspace, so each must be constructed after
    // what it uses.
    MemoryPasteboard pasteboard;
    ClipboardMonitor monitor{pasteboard, state->imageStore()};
    std::shared_ptr<RecordingNotices> notices = std::make_shared<RecordingNotices>();
    ResultWriter writer{monitor, *state, notices};
    MemoryListDealer dealer{pasteboard};
    MemoryKeySynthesizer keys;
    MemoryWorkspace workspace;
    Paster paster{{.keys = keys, .workspace = &workspace}};
    // Compared as a whole with workspace.activated, to show that a paste goes back to the
    // application that was in front before the overlay.
    std::optional<Workspace::Application> previous =
        Workspace::Application{QStringLiteral("org.example.Writer"), QStringLiteral("Writer"), 7};
    int hidden = 0;
    // The model is declared before the pipeline that refers to it, so the pipeline is destroyed
    // first. Both go before the services above.
    std::unique_ptr<OverlayModel> model;
    std::unique_ptr<OverlayPipeline> pipeline;
};

// An unfinished tail does not blank the preview. For "$1 | upp" the finished part, $1, is
// evaluated to hello while upp is reported separately as the filter being typed.
TEST_F(OverlayPipelineTest, PreviewsWhatCanBeEvaluatedAndSaysWhatIsBeingTyped)
{
    const PipelineState& typing = preview(QStringLiteral("$1 | upp"));
    ASSERT_TRUE(typing.outcome);
    EXPECT_EQ(typing.outcome->text, QStringLiteral("hello"));
    EXPECT_EQ(typing.incompleteFilter, QStringLiteral("upp"));

    const PipelineState& bare = preview(QStringLiteral("$1 | "));
    EXPECT_EQ(bare.incompleteFilter, QString());
    ASSERT_TRUE(bare.outcome);
    EXPECT_EQ(bare.outcome->text, QStringLiteral("hello"));

    // A bare $ after the arrow names nothing yet, so the value is still computed as HELLO but
    // there is no destination. Once "title" follows, the destination is set and the naming flag
    // drops.
    const PipelineState& naming = preview(QStringLiteral("$1 | upper > $"));
    ASSERT_TRUE(naming.outcome);
    EXPECT_EQ(naming.outcome->text, QStringLiteral("HELLO"));
    EXPECT_FALSE(naming.destination);
    EXPECT_TRUE(pipeline->isNamingEmptyDestination());

    const PipelineState& stored = preview(QStringLiteral("$1 | upper > $title"));
    ASSERT_TRUE(stored.destination);
    EXPECT_EQ(stored.destination->name, QStringLiteral("title"));
    EXPECT_FALSE(pipeline->isNamingEmptyDestination());

    // Plain search text has no pipeline state at all. The old state must be gone as soon as
    // setQuery returns, so nothing is awaited.
    model->setQuery(QStringLiteral("plain words"));
    EXPECT_FALSE(pipeline->state());
}

// These checks come straight after setQuery without spinning, so a false evaluating flag means the
// query started no evaluation, not that one has already finished.
TEST_F(OverlayPipelineTest, UnevaluatedStatesEvaluateNothing)
{
    struct Case {
        QString query;
        // The flag in the fragment tells the sigils apart: false for a name after $, true for a
        // list name after @.
        std::optional<pipeline::Fragment> reference;
        std::optional<QString> parseError;
    };
    // The first two queries name things that do not exist, which might still be the start of a
    // longer name. The other three lack a closing bracket. All are treated as input still being
    // typed, so none reports a parse error.
    const Case cases[] = {
        {QStringLiteral("$nosuch"), pipeline::Fragment{QStringLiteral("nosuch"), false}, {}},
        {QStringLiteral("@nolist"), pipeline::Fragment{QStringLiteral("nolist"), true}, {}},
        {QStringLiteral("$1 | upper $("), {}, {}},
        {QStringLiteral("@names[1"), {}, {}},
        {QStringLiteral("@<a, b"), {}, {}},
    };
    // The list must exist so that "@names[1" is incomplete only because of its bracket, not
    // because the name is unknown.
    state->setVariables({Entry{.name = QStringLiteral("names"),
                               .versions = {EntryVersion{.value = QStringLiteral("a\nb"), .list = ListValue({"a", "b"})}}}});
    for (const Case& c : cases) {
        model->setQuery(c.query);
        ASSERT_TRUE(pipeline->state()) << c.query.toStdString();
        const PipelineState& s = *pipeline->state();
        EXPECT_EQ(s.incompleteReference, c.reference) << c.query.toStdString();
        EXPECT_FALSE(s.evaluating) << c.query.toStdString();
        EXPECT_FALSE(s.outcome) << c.query.toStdString();
        EXPECT_FALSE(s.parseError) << c.query.toStdString();
    }

    // A history position is complete whatever the history holds.
    const PipelineState& far = preview(QStringLiteral("$12"));
    EXPECT_FALSE(far.incompleteReference);
    EXPECT_TRUE(far.outcome);
}

TEST_F(OverlayPipelineTest, ScriptsWithoutLivePreviewWaitForReturn)
{
    // The script leaves a file behind, so a test can tell whether it ran even when its output is
    // not shown.
    const QString marker = folder.filePath(QStringLiteral("ran"));
    // QString::arg replaces %1 with the marker path and leaves %s for the shell's printf. The
    // input reaches the script as its first argument, so hello becomes hello!.
    addActions({scriptAction(QStringLiteral("shout"), QStringLiteral("touch '%1'; printf '%s!' \"$1\"").arg(marker), false),
                scriptAction(QStringLiteral("echoed"), QStringLiteral("printf '%s?' \"$1\""), true)});

    const PipelineState& held = preview(QStringLiteral("$1 | shout"));
    ASSERT_TRUE(held.outcome);
    EXPECT_EQ(held.outcome->pendingFilter, QStringLiteral("shout"));
    EXPECT_FALSE(QFile::exists(marker));

    const PipelineState& live = preview(QStringLiteral("$1 | echoed"));
    ASSERT_TRUE(live.outcome);
    EXPECT_EQ(live.outcome->text, QStringLiteral("hello?"));

    // Return runs the same script the preview held back, which both creates the marker and writes
    // its output.
    run(QStringLiteral("$1 | shout"));
    EXPECT_TRUE(QFile::exists(marker));
    EXPECT_EQ(pasteboard.text(), QStringLiteral("hello!"));
}

TEST_F(OverlayPipelineTest, ALateResultForAnEarlierQueryIsDropped)
{
    // Hold the queue so both previews wait, then let them run in order.
    QSemaphore gate;
    // The semaphore starts at zero, so this job blocks the queue until release(). The second query
    // is therefore in place before the first one is evaluated.
    OverlayPipeline::evaluationQueue().post([&gate] { gate.acquire(); });
    std::vector<std::optional<PipelineState>> published;
    // Every published state is kept, since looking only at the final one would miss a stale HELLO
    // that was shown briefly and then replaced.
    QObject::connect(pipeline.get(), &OverlayPipeline::stateChanged, [&] { published.push_back(pipeline->state()); });

    model->setQuery(QStringLiteral("$1 | upper"));
    model->setQuery(QStringLiteral("$1 | lower"));
    gate.release();
    ASSERT_TRUE(spinUntil([&] { return pipeline->state() && !pipeline->state()->evaluating; }));
    EXPECT_EQ(pipeline->state()->outcome->text, QStringLiteral("hello"));
    for (const auto& s : published) {
        if (s && s->outcome) {
            EXPECT_NE(s->outcome->text, QStringLiteral("HELLO"));
        }
    }

    // A change of the history re-evaluates the same text and keeps the last result on show.
    state->setHistory({textEntry(QStringLiteral("WORLD"), clock)});
    // Checked before any events are spun: the new evaluation is under way while hello, the result
    // from the old history, is still shown. Only when it settles does world take its place.
    ASSERT_TRUE(pipeline->state()->evaluating);
    ASSERT_TRUE(pipeline->state()->outcome);
    EXPECT_EQ(pipeline->state()->outcome->text, QStringLiteral("hello"));
    ASSERT_TRUE(spinUntil([&] { return !pipeline->state()->evaluating; }));
    EXPECT_EQ(pipeline->state()->outcome->text, QStringLiteral("world"));
}

TEST_F(OverlayPipelineTest, ADestinationStoresAndPastesNothing)
{
    run(QStringLiteral("$1 | upper > $title"));
    EXPECT_EQ(hidden, 1);
    // The name is isolated after its sigil, as in every sentence of the overlay.
    EXPECT_EQ(noticeTexts(), QStringList{QStringLiteral("Stored $\u2068title\u2069")});
    // A stored result leaves the clipboard untouched and sends no keys; the notice is what tells
    // the user that the run succeeded.
    EXPECT_EQ(pasteboard.changeCount(), 0);
    EXPECT_TRUE(keys.sent().isEmpty());
    ASSERT_TRUE(variable(QStringLiteral("title")));
    EXPECT_EQ(variable(QStringLiteral("title"))->value(), QStringLiteral("HELLO"));

    // The debounced saves write both files.
    ASSERT_TRUE(spinUntil([&] { return readFile(state->files().configPath()).contains("HELLO"); }, 3000));
    ASSERT_TRUE(spinUntil([&] { return readFile(state->files().shellHistoryPath()).contains("upper"); }, 3000));
    const QJsonArray commands = QJsonDocument::fromJson(readFile(state->files().shellHistoryPath())).array();
    ASSERT_FALSE(commands.isEmpty());
    // The command is kept without its leading "$1 | ", so what is recorded is the part that can be
    // applied to another input.
    EXPECT_EQ(commands.first().toString(), QStringLiteral("upper > $title"));

    run(QStringLiteral("$1 | upper >> $title"));
    // The double arrow appends with no separator: HELLO followed by HELLO gives HELLOHELLO.
    EXPECT_EQ(noticeTexts().last(), QStringLiteral("Added to $\u2068title\u2069"));
    EXPECT_EQ(variable(QStringLiteral("title"))->value(), QStringLiteral("HELLOHELLO"));
}

TEST_F(OverlayPipelineTest, AResultIsWrittenRecordedAndPastedIntoThePreviousApplication)
{
    run(QStringLiteral("$1 | upper"));
    EXPECT_EQ(hidden, 1);
    EXPECT_EQ(pasteboard.text(), QStringLiteral("HELLO"));
    // The result becomes the newest entry and carries the query that made it as its source.
    EXPECT_EQ(state->history().front().value(), QStringLiteral("HELLO"));
    EXPECT_EQ(state->history().front().current().source, QStringLiteral("$1 | upper"));
    // The key press may come after run() has returned, so it is awaited. The exact list comparison
    // then rules out a second paste.
    ASSERT_TRUE(spinUntil([&] { return !keys.sent().isEmpty(); }));
    EXPECT_EQ(keys.sent(), QStringList{QStringLiteral("paste")});
    EXPECT_EQ(workspace.activated, QList<Workspace::Application>{*previous});
}

// The result's key for the history is made beside the evaluation, never on the main thread: a
// result canonically equal to an entry (here decomposed, the entry composed) still refreshes that
// entry rather than adding one.
TEST_F(OverlayPipelineTest, AResultEqualToAnEntryRefreshesIt)
{
    // The composed form has one character for the accented letter, while the query uses e followed
    // by the combining accent U+0301. The two are canonically equal but differ as stored strings.
    const QString composed = QStringLiteral("caf\u00e9");
    // The entry starts in second place and a minute older, so its move to the front shows that it
    // was refreshed.
    state->setHistory({textEntry(QStringLiteral("hello"), clock), textEntry(composed, clock.addSecs(-60))});
    const QUuid cafe = state->history().back().id;
    // Where the keys of the result's text are made, from here on.
    static std::atomic<int> madeOnMain;
    static std::atomic<int> madeElsewhere;
    // The counters are static so that the watch needs no captures, and atomic because it can be
    // called from the evaluation thread. Being static they outlive one run of the test, hence the
    // reset.
    madeOnMain = 0;
    madeElsewhere = 0;
    TextKey::setMadeWatch([](const QString& value) {
        // Only the decomposed text is counted. Keys made for the composed entry or for other
        // strings say nothing about where the result's key was made.
        if (value != QStringLiteral("cafe\u0301"))
            return;
        ++(QThread::currentThread() == QCoreApplication::instance()->thread() ? madeOnMain : madeElsewhere);
    });
    // Removes the watch on every way out, including an early return from a failed assertion, so it
    // does not count keys in later tests.
    const auto unwatch = qScopeGuard([] { TextKey::setMadeWatch(nullptr); });
    run(QStringLiteral("'cafe\u0301' | trim"));
    EXPECT_EQ(pasteboard.text(), QStringLiteral("cafe\u0301"));
    // Still two entries: the old one keeps its id and its composed text, although the clipboard
    // received the decomposed text exactly as evaluated.
    ASSERT_EQ(state->history().size(), 2u);
    EXPECT_EQ(state->history().front().id, cafe);
    EXPECT_EQ(state->history().front().value(), composed);
    EXPECT_EQ(madeOnMain, 0) << "the result's key was made on the main thread";
    EXPECT_GE(madeElsewhere, 1) << "the result's key was not made beside the evaluation";
}

// Forgetting reaches both ends of the run: the result is not added, and the entry it was made from
// is gone from the history, yet the clipboard still gets the value.
TEST_F(OverlayPipelineTest, AForgettingRunRecordsNothing)
{
    const QUuid original = state->history().front().id;
    run(QStringLiteral("$1 | upper | forget"));
    EXPECT_EQ(pasteboard.text(), QStringLiteral("HELLO"));
    for (const Entry& entry : state->history()) {
        EXPECT_NE(entry.value(), QStringLiteral("HELLO"));
        EXPECT_NE(entry.id, original);
    }
}

TEST_F(OverlayPipelineTest, AListIsDealtOutAndAnnounced)
{
    // The dealer counts the whole list, puts a on the clipboard and keeps b and c for later
    // pastes. The history records the list as one entry, not one per item.
    run(QStringLiteral("@<a, b, c>"));
    EXPECT_EQ(dealer.total(), 3);
    EXPECT_EQ(dealer.remaining(), (QStringList{"b", "c"}));
    EXPECT_EQ(pasteboard.text(), QStringLiteral("a"));
    EXPECT_EQ(state->history().front().current().list, ListValue({"a", "b", "c"}));
    ASSERT_FALSE(notices->shown.empty());
    EXPECT_TRUE(notices->shown.back().text.startsWith(QStringLiteral("3 items — the first is on the clipboard")))
        << notices->shown.back().text.toStdString();
}

// $1 is a history position and is refused as a destination. The refusal must leave no trace: one
// failure notice, no clipboard write, no shell history and an overlay that stays open.
TEST_F(OverlayPipelineTest, ErrorsKeepTheOverlayOpenAndStoreNothing)
{
    run(QStringLiteral("$1 | upper > $1"));
    EXPECT_EQ(hidden, 0);
    ASSERT_EQ(notices->shown.size(), 1u);
    EXPECT_EQ(notices->shown.front().tone, Notices::Tone::failure);
    EXPECT_EQ(pasteboard.changeCount(), 0);
    EXPECT_TRUE(state->shellHistory().isEmpty());
}

TEST_F(OverlayPipelineTest, ALockedSecretAsksOnceThenRunsTheTextTypedAtReturn)
{
    // Without an automatic reply the request stays open, so the test can change the query while
    // the prompt is waiting.
    authenticator->autoReply.reset();
    storeSecret(QStringLiteral("!token"), QStringLiteral("s3cret"));
    model->setQuery(QStringLiteral("$!token | upper"));
    pipeline->run();
    ASSERT_TRUE(spinUntil([&] { return authenticator->waiting() == 1; }));
    // The prompt took the focus: the panel hid and emptied its query.
    model->reset();
    authenticator->answer({OwnerAuthenticator::Outcome::authenticated, {}});
    // The result comes from the query as it stood at Return, although the model has been reset
    // since. No request is left waiting afterwards, so the one answer was enough.
    ASSERT_TRUE(spinUntil([&] { return pasteboard.text() == QStringLiteral("S3CRET"); }));
    EXPECT_EQ(authenticator->waiting(), 0u);
    ASSERT_TRUE(spinUntil([&] { return !keys.sent().isEmpty(); }));
    EXPECT_EQ(workspace.activated, QList<Workspace::Application>{*previous});
}

// Return on a run that read a secret: the value is pasted, marked concealed on the clipboard so no
// clipboard manager keeps it, and never recorded, so neither the API, the assistants nor the
// overlay's next start can list it; nor is it stored in a variable that is no secret.
TEST_F(OverlayPipelineTest, AValueMadeFromASecretIsConcealedAndNeverRecorded)
{
    storeSecret(QStringLiteral("!tok"), QStringLiteral("s3cret"));
    storeSecret(QStringLiteral("!pair"), QStringLiteral("first\nsecond"));
    // A full copy, compared after each secret run, so a changed or reordered entry would be
    // noticed as well as an added one.
    const History before = state->history();

    run(QStringLiteral("$!tok | upper"));
    EXPECT_EQ(pasteboard.text(), QStringLiteral("S3CRET"));
    EXPECT_TRUE(pasteboard.types().contains(Pasteboard::concealedType));
    ASSERT_TRUE(spinUntil([&] { return !keys.sent().isEmpty(); }));
    // The monitor is made to look at the clipboard now. The history staying equal shows that the
    // concealed write is not picked up by that route either.
    monitor.poll();
    EXPECT_EQ(state->history(), before);

    run(QStringLiteral("@!pair"));
    EXPECT_EQ(dealer.total(), 2);
    EXPECT_EQ(pasteboard.text(), QStringLiteral("first"));
    EXPECT_TRUE(pasteboard.types().contains(Pasteboard::concealedType));
    // Dealing the next item is a fresh clipboard write, made after the run has ended, so the
    // concealed mark has to be carried along with the rest of the list.
    ASSERT_TRUE(dealer.paste());
    EXPECT_EQ(pasteboard.text(), QStringLiteral("second"));
    EXPECT_TRUE(pasteboard.types().contains(Pasteboard::concealedType));
    EXPECT_EQ(state->history(), before);

    // A run that reads no secret is recorded as ever, its write unmarked.
    run(QStringLiteral("$1 | upper"));
    EXPECT_FALSE(pasteboard.types().contains(Pasteboard::concealedType));
    EXPECT_EQ(state->history().front().value(), QStringLiteral("HELLO"));

    // Earlier runs in this test have already hidden the overlay, so the refusal is checked against
    // the count at this point and not against zero.
    const int hides = hidden;
    run(QStringLiteral("$!tok > $plain"));
    EXPECT_EQ(hidden, hides);
    EXPECT_EQ(variable(QStringLiteral("plain")), nullptr);
    EXPECT_EQ(noticeTexts().last(), QStringLiteral("$\u2068plain\u2069: a value made from a secret is kept only in a "
                                                   "secret variable, such as “\u2068!plain\u2069”."));
    // The same kind of value is accepted when the destination's name starts with an exclamation
    // mark, and it is stored sealed, so the test has to open it to read it.
    run(QStringLiteral("$!tok | upper > $!loud"));
    ASSERT_NE(variable(QStringLiteral("!loud")), nullptr);
    EXPECT_EQ(opened(variable(QStringLiteral("!loud"))->current()), QStringLiteral("S3CRET"));

    // A secret set by typing its value: the query holds the value, so it is kept neither in the
    // shell history nor as the label of the stored version, both written in the clear.
    run(QStringLiteral("'typed-s3cret' > $!typed"));
    ASSERT_NE(variable(QStringLiteral("!typed")), nullptr);
    EXPECT_EQ(opened(variable(QStringLiteral("!typed"))->current()), QStringLiteral("typed-s3cret"));
    EXPECT_EQ(variable(QStringLiteral("!typed"))->current().source, std::nullopt);
    for (const QString& command : state->shellHistory())
        EXPECT_FALSE(command.contains(QStringLiteral("typed-s3cret"))) << command.toStdString();
    // The runs before it are kept as ever.
    EXPECT_FALSE(state->shellHistory().isEmpty());
}

// A cancelled prompt counts as a failed run: exactly one failure notice, nothing written to the
// clipboard, and the overlay left open so that the query can be tried again.
TEST_F(OverlayPipelineTest, ACancelledPromptIsReportedAndTheOverlayStays)
{
    authenticator->autoReply = OwnerAuthenticator::Reply{OwnerAuthenticator::Outcome::cancelled, {}};
    storeSecret(QStringLiteral("!token"), QStringLiteral("s3cret"));
    run(QStringLiteral("$!token | upper"));
    EXPECT_EQ(hidden, 0);
    ASSERT_EQ(notices->shown.size(), 1u);
    EXPECT_EQ(notices->shown.front().tone, Notices::Tone::failure);
    EXPECT_EQ(pasteboard.changeCount(), 0);
}

TEST_F(OverlayPipelineTest, ASecretSealedElsewhereIsReportedAfterUnlocking)
{
    QTemporaryDir otherFolder;
    // This second store has its own folder and keychain, so what it seals cannot be opened by the
    // fixture's vault. It shares the authenticator, so the prompt succeeds and the failure comes
    // only when the value is read.
    SecretStore other({otherFolder.path(), std::make_shared<MemoryKeychain>(), authenticator, nullptr});
    auto foreign = other.seal(QStringLiteral("theirs"));
    ASSERT_TRUE(foreign);
    storeSecret(QStringLiteral("!mine"), QStringLiteral("ours")); // makes this vault
    std::vector<Entry> variables = state->variables();
    variables.push_back(Entry{.name = QStringLiteral("!theirs"), .versions = {EntryVersion{.sealed = foreign.value()}}});
    state->setVariables(variables);

    run(QStringLiteral("$!theirs | upper"));
    ASSERT_TRUE(spinUntil([&] { return !notices->shown.empty(); }));
    EXPECT_EQ(notices->shown.back().text, QStringLiteral("“\u2068!theirs\u2069” could not be read. It was sealed on a different "
                                                         "computer or with a different keyring."));
    EXPECT_EQ(hidden, 0);
    EXPECT_EQ(pasteboard.changeCount(), 0);
}

TEST_F(OverlayPipelineTest, ASecretThatCannotBeSealedIsNeverReportedAsStored)
{
    keychain->failWith(Keychain::Status::unavailable, QStringLiteral("no keyring"));
    // Into the destination, and as an assignment made inside the run.
    for (const QString& query : {QStringLiteral("$1 | upper > $!pw"), QStringLiteral("$($1 > $!pw) | upper")}) {
        // Cleared on each round, or the first query's notice would spoil the count of one for the
        // second.
        notices->shown.clear();
        run(query);
        EXPECT_EQ(hidden, 0) << query.toStdString();
        ASSERT_EQ(notices->shown.size(), 1u) << query.toStdString();
        EXPECT_EQ(notices->shown.front().tone, Notices::Tone::failure);
        EXPECT_TRUE(notices->shown.front().text.startsWith(QStringLiteral("$!pw: ")))
            << notices->shown.front().text.toStdString();
        EXPECT_EQ(pasteboard.changeCount(), 0) << query.toStdString();
        EXPECT_FALSE(variable(QStringLiteral("!pw")));
    }
}

TEST_F(OverlayPipelineTest, ChoosingAKindSaysWhatTheListShows)
{
    state->setHistory({textEntry(QStringLiteral("https://example.org"), clock)});
    model->beginFiltering();
    // Turns a filter into its position among the choices, which is what chooseFilter expects. The
    // empty optional is itself a choice and stands for showing everything.
    const auto index = [](std::optional<OverlayFilter> filter) {
        const auto& choices = OverlayModel::filterChoices();
        return int(std::find(choices.begin(), choices.end(), filter) - choices.begin());
    };
    EXPECT_TRUE(pipeline->chooseFilter(index(OverlayFilter::link)));
    EXPECT_TRUE(pipeline->chooseFilter(index(OverlayFilter::image)));
    EXPECT_TRUE(pipeline->chooseFilter(index(std::nullopt)));
    Settings settings = state->settings();
    // The hint in the notice is built from the current shortcut, so after this change choosing
    // links again says Super+F where it said Ctrl+F.
    settings.shortcuts[QStringLiteral("filterByKind")] = Shortcut::make(3, {Shortcut::Modifier::control});
    state->setSettings(settings);
    EXPECT_TRUE(pipeline->chooseFilter(index(OverlayFilter::link)));
    // A position beyond the choices is refused and adds no notice, which is why the expected list
    // below holds only the accepted choices.
    EXPECT_FALSE(pipeline->chooseFilter(42));
    EXPECT_EQ(noticeTexts(), (QStringList{QStringLiteral("Showing links only — Ctrl+F to change"),
                                          QStringLiteral("No images here"), QStringLiteral("Showing everything"),
                                          QStringLiteral("Showing links only — Super+F to change")}));
}

} // namespace

namespace {

// Replaces the base fixture's pipeline with one whose activate and gather callbacks record the row
// index they are given. These tests look at the query text and those indices, so no writer, dealer
// or paster is supplied.
class OverlayCompletionsTest : public OverlayPipelineTest {
protected:
    OverlayCompletionsTest()
    {
        // The order sets the positions the tests expect: one is $1, two is $2 and three is $3.
        state->setHistory({textEntry(QStringLiteral("one"), clock), textEntry(QStringLiteral("two"), clock),
                           textEntry(QStringLiteral("three"), clock)});
        state->setVariables({Entry{.name = QStringLiteral("title"), .versions = {EntryVersion{.value = QStringLiteral("T")}}},
                             Entry{.name = QStringLiteral("names"),
                                   .versions = {EntryVersion{.value = QStringLiteral("a\nb"), .list = ListValue({"a", "b"})}}}});
        // The row actions' row texts, as the overlay's row actions give them.
        auto reference = [this](const OverlayRow& row) -> std::optional<pipeline::Reference> {
            const Entry* entry = row.entry();
            if (!entry)
                return std::nullopt;
            if (row.rowCase() == OverlayRow::Case::variable)
                return pipeline::Reference::name(entry->name);
            // The position is found by id, since a row's place in a filtered list says nothing
            // about its place in the history. Positions count from one, so the entry at index 2
            // becomes $3.
            for (std::size_t i = 0; i < state->history().size(); ++i)
                if (state->history()[i].id == entry->id)
                    return pipeline::Reference::index(std::int64_t(i) + 1);
            return std::nullopt;
        };
        pipeline = std::make_unique<OverlayPipeline>(
            *model, *state,
            OverlayPipeline::Services{.reference = reference,
                                      .rowReference =
                                          [reference](const OverlayRow& row) -> std::optional<pipeline::Reference> {
                                              // A variable holding a list is referred to as a
                                              // list, giving @names, and any other row falls back
                                              // to the plain reference. That lambda is captured by
                                              // copy because it is local to this constructor.
                                              const Entry* entry = row.entry();
                                              if (row.rowCase() == OverlayRow::Case::variable && entry->current().list)
                                                  return pipeline::Reference::list(entry->name);
                                              return reference(row);
                                          },
                                      .activate = [this](int index) { activated.push_back(index); },
                                      .gather = [this](int index) {
                                          gathered.push_back(index);
                                          return true;
                                      }});
    }

    /// The index of the first row that passes.
    int rowWhere(const std::function<bool(const OverlayRow&)>& test) const
    {
        // Searches the rows shown for the current query, so call it after setQuery: an index found
        // for one query may mean another row under the next. Returns -1 when no row passes.
        for (int i = 0; i < model->rows()->count(); ++i)
            if (test(*model->row(i)))
                return i;
        return -1;
    }
    int variableRow(const QString& name) const
    {
        // Rows without an entry are skipped before the name is read.
        return rowWhere([&](const OverlayRow& r) { return r.entry() && r.entry()->name == name; });
    }
    int itemRow(const QString& text) const
    {
        // The case is tested first, so a variable that happens to hold the same text is not
        // mistaken for a history item.
        return rowWhere([&](const OverlayRow& r) {
            return r.rowCase() == OverlayRow::Case::item && r.entry()->value() == text;
        });
    }
    int actionRow(const QString& keyword) const
    {
        return rowWhere([&](const OverlayRow& r) { return r.action() && r.action()->name == keyword; });
    }

    std::vector<int> activated;
    std::vector<int> gathered;
};

TEST_F(OverlayCompletionsTest, UsingARowCompletesWhatThePipelineIsTyping)
{
    // Only the fragment being typed is replaced. "$1 > $ti" becomes "$1 > $title", with the part
    // before the arrow kept as it was.
    model->setQuery(QStringLiteral("$1 > $ti"));
    pipeline->use(variableRow("title"));
    EXPECT_EQ(model->query(), QStringLiteral("$1 > $title"));

    model->setQuery(QStringLiteral("$ti"));
    pipeline->use(variableRow("title"));
    EXPECT_EQ(model->query(), QStringLiteral("$title"));

    model->setQuery(QStringLiteral("@na"));
    pipeline->use(variableRow("names"));
    EXPECT_EQ(model->query(), QStringLiteral("@names"));

    model->setQuery(QStringLiteral("$1 | upp"));
    pipeline->use(actionRow("upper"));
    EXPECT_TRUE(model->query().startsWith(QStringLiteral("$1 | upper"))) << model->query().toStdString();

    // The list is closed, so there is nothing left to complete, and using a row passes its index
    // to gather instead.
    model->setQuery(QStringLiteral("@<a, b>"));
    pipeline->use(0);
    EXPECT_EQ(gathered, std::vector<int>{0});

    // With an empty query no pipeline is being typed, so the row is activated in the ordinary way.
    model->setQuery(QString());
    pipeline->use(itemRow("two"));
    EXPECT_EQ(activated, std::vector<int>{itemRow("two")});
    // An index past the last row is ignored: no second activation is recorded.
    pipeline->use(999);
    EXPECT_EQ(activated.size(), 1u);
}

TEST_F(OverlayCompletionsTest, TabStartsAPipelineOnTheRow)
{
    model->setQuery(QString());
    // A history row becomes the input of a new pipeline, with the bar already typed so that a
    // filter can follow.
    EXPECT_TRUE(pipeline->startShellEntry(itemRow("three")));
    EXPECT_EQ(model->query(), QStringLiteral("$3 | "));

    model->setQuery(QStringLiteral("upper"));
    // An action row becomes the filter instead, applied to the newest entry, $1. The trailing
    // space leaves room for what comes next.
    EXPECT_TRUE(pipeline->startShellEntry(actionRow("upper")));
    EXPECT_EQ(model->query(), QStringLiteral("$1 | upper "));

    model->setQuery(QString());
    EXPECT_FALSE(pipeline->startShellEntry(999));
}

TEST_F(OverlayCompletionsTest, InsertingAReferenceCompletesFirstThenAppends)
{
    // A reference being typed is completed in place, so the result is $title and not a second
    // reference after $ti.
    model->setQuery(QStringLiteral("$ti"));
    pipeline->insertReference(variableRow("title"));
    EXPECT_EQ(model->query(), QStringLiteral("$title"));

    // Here the query is only search text, so the reference takes its place. The list variable
    // comes out with @, and the item two as its history position, $2.
    model->setQuery(QStringLiteral("names"));
    pipeline->insertReference(variableRow("names"));
    EXPECT_EQ(model->query(), QStringLiteral("@names"));
    model->setQuery(QStringLiteral("two"));
    pipeline->insertReference(itemRow("two"));
    EXPECT_EQ(model->query(), QStringLiteral("$2"));
}

} // namespace
