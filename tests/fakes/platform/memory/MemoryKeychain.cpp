/*
 * Keeps data and labels in two maps under the same service and account pair, and reports each
 * outcome as a status. Every operation looks at the set failure first, so a failing keychain
 * changes neither map.
 */
#include "platform/memory/MemoryKeychain.h"

namespace qb {

Keychain::Result MemoryKeychain::read(const QString& service, const QString& account)
{
    if (m_failure)
        return *m_failure;
    const auto found = items.find({service, account});
    if (found == items.end())
        return {Status::notFound, {}, {}};
    return {Status::success, found->second, {}};
}

Keychain::Result MemoryKeychain::store(const QString& service, const QString& account, const QByteArray& data,
                                       const QString& label)
{
    if (m_failure)
        return *m_failure;
    items[{service, account}] = data;
    labels[{service, account}] = label;
    return {Status::success, {}, {}};
}

Keychain::Result MemoryKeychain::remove(const QString& service, const QString& account)
{
    if (m_failure)
        return *m_failure;
    labels.erase({service, account});
    // `erase` gives the number of items removed, 0 or 1, which decides the status.
    return {items.erase({service, account}) ? Status::success : Status::notFound, {}, {}};
}

// Without a status the failure is cleared, and items stored earlier can be read again.
void MemoryKeychain::failWith(std::optional<Status> status, const QString& detail)
{
    if (status)
        m_failure = Result{*status, {}, detail};
    else
        m_failure.reset();
}

} // namespace qb
