// Parses arbitrary text as a pipeline and runs it against a small history, some variables and
// every shipped action but those that start programs or read pictures: no crash, no hang, and
// a run that stops with at most one error.
#include "FuzzSupport.h"
#include "engine/PipelineEvaluation.h"
#include "engine/PipelineParser.h"
#include "models/Action.h"

#include <QTimeZone>

#include <algorithm>

namespace pipeline = qb::pipeline;

namespace {

pipeline::Context makeContext()
{
    pipeline::Context context;
    for (const char* text : {"Hello, World", "1\n2\n3", "2026-08-06 15:04:05", "# Title\n\n- *a*\n- b", "<b>x</b>"}) {
        qb::Entry entry;
        entry.versions.front().value = QString::fromUtf8(text);
        context.history.append(entry);
    }
    for (const char* name : {"name", "n", "!secret"}) {
        qb::Entry variable;
        variable.name = QString::fromUtf8(name);
        variable.versions.front().value = QStringLiteral("42");
        context.variables.push_back(variable);
    }
    context.actions = qb::Action::standardLibrary();
    std::erase_if(context.actions, [](const qb::Action& action) {
        return action.kind == qb::ActionKind::script || action.kind == qb::ActionKind::ocr;
    });
    context.now = QDateTime::fromSecsSinceEpoch(1786000000, QTimeZone::utc());
    context.secrets = pipeline::Context::SecretAccess::masked();
    return context;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qb::fuzz::startHeadlessApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Long pipelines only make the run slower, not deeper.
    if (size > 512)
        return 0;
    static const pipeline::Context context = makeContext();
    const QString text = qb::fuzz::text(data, size);
    pipeline::Expression expression;
    try {
        expression = pipeline::parse(text);
    } catch (const pipeline::ParseError&) {
        return 0;
    }
    const pipeline::Outcome outcome = pipeline::evaluate(expression, context, false);
    qb::fuzz::require(outcome.errors.size() <= 1);
    (void)pipeline::expand(text, context, false);
    return 0;
}
