/*
 * Records each reason, then answers through the event loop or queues the completion until `answer`
 * is called.
 */
#include "platform/memory/MemoryOwnerAuthenticator.h"

#include <QTimer>

namespace qb {

void MemoryOwnerAuthenticator::authenticate(const QString& reason, Completion completion)
{
    reasons.append(reason);
    if (autoReply) {
        QTimer::singleShot(0, [completion = std::move(completion), reply = *autoReply] { completion(reply); });
        return;
    }
    m_pending.push_back(std::move(completion));
}

void MemoryOwnerAuthenticator::answer(const Reply& reply)
{
    // Emptied before the calls, so a completion that asks again waits for the next answer.
    std::vector<Completion> completions = std::exchange(m_pending, {});
    for (const Completion& completion : completions)
        completion(reply);
}

} // namespace qb
