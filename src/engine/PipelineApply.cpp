#include "engine/PipelineKinds.h"

namespace qb::pipeline {

Application apply(const Action& action, const QString& text, const std::optional<ListValue>& list,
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
    context.noteSecretsNamedIn(action.secretBearingText());
    const kinds::Step step{action, text, atHand, arguments, context, runScripts};
    if (kinds::isListOrHistoryKind(action.kind))
        return kinds::listOrHistoryKind(step);
    return kinds::textKind(step);
}

namespace kinds {

bool readsTheStartingEntry(ActionKind kind) { return kind == ActionKind::undo || kind == ActionKind::ocr; }

QString joined(const QStringList& arguments) { return arguments.join(u' '); }

Application withText(QString text)
{
    Application result;
    result.text = std::move(text);
    return result;
}

} // namespace kinds

} // namespace qb::pipeline
