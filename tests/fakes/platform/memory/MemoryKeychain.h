#pragma once

#include "platform/Keychain.h"

#include <map>
#include <optional>
#include <utility>

namespace qb {

/// A keychain held in memory, which can be made to fail as a locked or unreachable keyring would.
class MemoryKeychain : public Keychain {
public:
    Result read(const QString& service, const QString& account) override;
    Result store(const QString& service, const QString& account, const QByteArray& data,
                 const QString& label) override;
    Result remove(const QString& service, const QString& account) override;

    /// Every call from now on fails with `status` (and `detail`); nothing puts it back to working.
    void failWith(std::optional<Status> status, const QString& detail = {});

    /// The stored items by service and account, for tests to look at or tamper with.
    std::map<std::pair<QString, QString>, QByteArray> items;
    /// The label each item was last stored with.
    std::map<std::pair<QString, QString>, QString> labels;

private:
    std::optional<Result> m_failure;
};

} // namespace qb
