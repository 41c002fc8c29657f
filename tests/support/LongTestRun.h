#pragma once

#include "models/Action.h"
#include "support/TestSupport.h"

#include <QThreadPool>

#include <gtest/gtest.h>

#include <vector>

namespace qbtest {

/// "long", a pipeline of a hundred steps of "nap", a script that sleeps a fifth of a second:
/// twenty seconds unless the run is stopped.
inline std::vector<qb::Action> longRunActions()
{
    qb::Action nap;
    nap.name = "nap";
    nap.kind = qb::ActionKind::script;
    nap.script = "sleep 0.2; cat";
    qb::Action long_;
    long_.name = "long";
    long_.kind = qb::ActionKind::pipeline;
    for (int i = 0; i < 100; ++i)
        long_.pipeline += "| nap ";
    return {nap, long_};
}

/// Starts an editor's test run of the long pipeline once, or twice, then closes the editor:
/// each run must stop before its next step, a step's nap and not the whole pipeline.
/// `open` makes the editor over what runs "long".
template <class Open> void expectClosingOrRunningAgainStopsALongRun(Open open)
{
    QThreadPool::globalInstance()->waitForDone();
    for (const int runs : {1, 2}) {
        SCOPED_TRACE(runs == 1 ? "closed while running" : "run again, then closed");
        auto editor = open();
        editor->setSampleInput("sample");
        for (int i = 0; i < runs; ++i)
            editor->runTest();
        ASSERT_TRUE(editor->testing());
        editor.reset();
        EXPECT_TRUE(QThreadPool::globalInstance()->waitForDone(scaledTimeout(4000)));
    }
}

} // namespace qbtest
