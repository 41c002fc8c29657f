#pragma once

#include "platform/OwnerAuthenticator.h"

#include <QStringList>

#include <vector>

namespace qb {

/// An owner check that tests answer: at once (through the event loop) with `autoReply`, or
/// by hand with `answer`.
class MemoryOwnerAuthenticator : public OwnerAuthenticator {
public:
    std::optional<QString> unavailableReason() const override { return unavailable; }
    void authenticate(const QString& reason, Completion completion) override;

    /// Answers every waiting request with `reply`.
    void answer(const Reply& reply);
    /// How many requests wait for an answer.
    [[nodiscard]] std::size_t waiting() const { return m_pending.size(); }

    /// When set, every request is answered with it on the next turn of the event loop.
    std::optional<Reply> autoReply;
    /// When set, the owner cannot be asked, for this reason.
    std::optional<QString> unavailable;
    /// The reasons of every request so far.
    QStringList reasons;

private:
    std::vector<Completion> m_pending;
};

} // namespace qb
