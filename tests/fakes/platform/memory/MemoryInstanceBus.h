#pragma once

#include "platform/InstanceBus.h"

#include <vector>

namespace qb {

/// An instance bus whose answers the test sets, recording the hand-overs asked for.
class MemoryInstanceBus : public InstanceBus {
    Q_OBJECT
public:
    using InstanceBus::InstanceBus;

    [[nodiscard]] Claim claim() override { return claimAnswer; }
    [[nodiscard]] std::optional<QString> handOver(const QStringList& paths) override
    {
        handedOver.push_back(paths);
        return handOverFailure;
    }

    /// Plays a later launch's request.
    void deliver(const QStringList& paths) { Q_EMIT showMenuBarIconRequested(paths); }

    Claim claimAnswer = Claim::claimed;
    std::optional<QString> handOverFailure;
    std::vector<QStringList> handedOver;
};

} // namespace qb
