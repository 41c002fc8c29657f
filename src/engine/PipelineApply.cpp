#include "engine/PipelineKinds.h"

namespace qb {

Pipeline::Application Pipeline::apply(const Action& action, const QString& text, const std::optional<ListValue>& list,
                                      const QStringList& arguments, const Context& context, bool runScripts)
{
    const ListValue atHand = list ? *list : ListValue::lines(text);
    // Nothing of an action happens before every secret it names can be read, whatever its kind:
    // the run waits for the user to unlock them.
    if (auto secret = context.lockedSecretNamedIn(action.secretBearingText())) {
        Application waiting;
        waiting.text = text;
        waiting.pendingSecret = std::move(secret);
        return waiting;
    }
    const pipelinekinds::Step step{action, text, atHand, arguments, context, runScripts};
    if (pipelinekinds::isListOrHistoryKind(action.kind))
        return pipelinekinds::listOrHistoryKind(step);
    return pipelinekinds::textKind(step);
}

namespace pipelinekinds {

bool readsTheStartingEntry(ActionKind kind) { return kind == ActionKind::undo || kind == ActionKind::ocr; }

QString joined(const QStringList& arguments) { return arguments.join(u' '); }

Pipeline::Application withText(QString text)
{
    Pipeline::Application result;
    result.text = std::move(text);
    return result;
}

} // namespace pipelinekinds

} // namespace qb
