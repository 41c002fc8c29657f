#include "EngineFixture.h"
#include "support/TestSupport.h"

#include "engine/PipelineEvaluation.h"
#include "engine/PipelineParser.h"
#include "engine/RulesEngine.h"
#include "platform/memory/MemoryKeychain.h"
#include "platform/memory/MemoryOwnerAuthenticator.h"
#include "store/AppState.h"
#include "store/SecretStore.h"
#include "util/SerialQueue.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QThread>

using namespace qbtest;
using qb::RulesEngine;
using qb::Trigger;

namespace {

bool onMainThread() { return QThread::currentThread() == QCoreApplication::instance()->thread(); }

} // namespace

TEST(RulesQueue, AnswersOnTheMainThreadInTheOrderOfTheRuns)
{
    EXPECT_EQ(RulesEngine::queue().label(), u"app.quillbarrow.rules"_qs);

    const pipeline::Context context = engineFixture();
    QStringList answers;
    bool allOnMain = true;
    auto answer = [&](const QString& text) {
        allOnMain = allOnMain && onMainThread();
        answers.append(text);
    };

    // The first run is the slowest: later ones still answer after it.
    Trigger slow;
    slow.name = u"Slow"_qs;
    slow.conditions = {qb::TriggerCondition{.kind = qb::ConditionKind::script, .source = u"sleep 0.3"_qs}};
    slow.actionNames = {u"sfx"_qs};
    RulesEngine::processCopy(u"first"_qs, {slow}, context, [&](RulesEngine::Outcome o) { answer(o.text); });
    RulesEngine::applyAsync(actionNamed(context, u"sfx"_qs), u"second"_qs, context,
                            [&](RulesEngine::Outcome o) { answer(o.text); });
    RulesEngine::runAsync(u"'third' | sfx > $kept"_qs, context, true, [&](pipeline::Outcome o) {
        // The pipeline's own destination is the caller's to store.
        EXPECT_TRUE(o.assignments.empty());
        answer(o.text);
    });
    pipeline::Outcome unparsed;
    RulesEngine::runAsync(u"$1 | | sfx"_qs, context, true, [&](pipeline::Outcome o) {
        unparsed = o;
        answer(u"unparsed"_qs);
    });
    // Never answered from within the call that handed the work in.
    EXPECT_TRUE(answers.isEmpty());

    ASSERT_TRUE(spinUntil([&] { return answers.size() == 4; }, 15000));
    EXPECT_EQ(answers, (QStringList{u"first!"_qs, u"second!"_qs, u"third!"_qs, u"unparsed"_qs}));
    EXPECT_TRUE(allOnMain);

    pipeline::Outcome expected;
    expected.errors = QStringList{pipeline::ParseError(pipeline::ParseError::Case::emptyFilter).description()};
    EXPECT_EQ(unparsed, expected);
}

TEST(RulesQueue, SampleTriggersOnCopiesRecordedInTheState)
{
    QTemporaryDir folder;
    qb::SecretStore vault({folder.path(), std::make_shared<qb::MemoryKeychain>(),
                           std::make_shared<qb::MemoryOwnerAuthenticator>(), nullptr,
                           [] { return QDateTime::currentDateTimeUtc(); }});
    qb::AppState state(qb::AppState::Environment{.dataFolder = folder.path(), .secrets = &vault});
    state.setActions(Action::standardLibrary());
    std::vector<Trigger> triggers = Trigger::samples();
    for (Trigger& trigger : triggers)
        trigger.enabled = true;
    state.setTriggers(triggers);
    state.setVariables({textEntry(u"https://jira.example"_qs, u"jiraBaseURL"_qs)});

    const QStringList copies{
        u"{\"b\":[1,2],\"a\":\"x\"}"_qs,
        u"[not json"_qs,
        u"ABC-123"_qs,
        u"https://shop.example/item?utm_source=mail&id=7\n"_qs,
    };
    // As the copy coordinator does: record the copy, walk the triggers on a snapshot, and give
    // the entry the outcome back on the main thread.
    std::vector<RulesEngine::Outcome> outcomes;
    for (const QString& copy : copies) {
        const qb::Entry entry = state.recording().record(copy);
        RulesEngine::processCopy(copy, state.triggers(), state.runs().context(),
                                 [&state, &outcomes, id = entry.id](RulesEngine::Outcome outcome) {
                                     if (outcome.source)
                                         state.recording().update(id, outcome.text, outcome.source,
                                                                  outcome.formatting, outcome.list);
                                     outcomes.push_back(std::move(outcome));
                                 });
    }
    ASSERT_TRUE(spinUntil([&] { return qsizetype(outcomes.size()) == copies.size(); }, 30000));

    EXPECT_EQ(outcomes[0].text, u"{\n  \"b\": [\n    1,\n    2\n  ],\n  \"a\": \"x\"\n}"_qs);
    EXPECT_EQ(outcomes[0].source, u"JSON copied"_qs);
    // It looks like JSON but does not parse: the script condition fails.
    RulesEngine::Outcome untouched;
    untouched.text = copies[1];
    EXPECT_EQ(outcomes[1], untouched);
    EXPECT_EQ(outcomes[2].text, u"https://jira.example/browse/ABC-123"_qs);
    // The link is a URL, so the tracking trigger after it fires on it too and leaves it alone.
    EXPECT_EQ(outcomes[2].source, u"Jira ticket copied › Remove Tracking Parameters From URL"_qs);
    EXPECT_EQ(outcomes[3].text, u"https://shop.example/item?id=7"_qs);
    EXPECT_EQ(outcomes[3].source, u"Remove Tracking Parameters From URL"_qs);
    for (const RulesEngine::Outcome& outcome : outcomes) {
        EXPECT_TRUE(outcome.errors.isEmpty()) << outcome.errors.join(u'\n').toStdString();
        EXPECT_TRUE(outcome.warnings.isEmpty());
    }

    // The history shows the results, newest first, each with the trigger that made it.
    const qb::Entry& newest = state.history().front();
    EXPECT_EQ(newest.versions.front().value, u"https://shop.example/item?id=7"_qs);
    EXPECT_EQ(newest.versions.front().source, u"Remove Tracking Parameters From URL"_qs);
    EXPECT_EQ(newest.versions.size(), 2u);
}
