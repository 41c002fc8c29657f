/*
 * Keeps keychain items and their labels in maps keyed by service and account. A result set through
 * failWith is returned by read, store and remove before they touch the maps, so a forced failure
 * leaves the contents as they were until it is reset.
 */
#include "platform/memory/MemoryKeychain.h"

namespace qb {

Keychain::Result MemoryKeychain::read(const QString& service, const QString& account)
{
    if (failure_)
        return *failure_;
    const auto found = items.find({service, account});
    if (found == items.end())
        return {Status::notFound, {}, {}};
    return {Status::success, found->second, {}};
}

Keychain::Result MemoryKeychain::store(const QString& service, const QString& account, const QByteArray& data,
                                       const QString& label)
{
    if (failure_)
        return *failure_;
    items[{service, account}] = data;
    labels[{service, account}] = label;
    return {Status::success, {}, {}};
}

Keychain::Result MemoryKeychain::remove(const QString& service, const QString& account)
{
    if (failure_)
        return *failure_;
    labels.erase({service, account});
    // erase gives the number of items it removed, 0 or 1, which picks the status: removing the
    // same pair twice gives success, then notFound.
    return {items.erase({service, account}) ? Status::success : Status::notFound, {}, {}};
}

void MemoryKeychain::failWith(std::optional<Status> status, const QString& detail)
{
    if (status)
        failure_ = Result{*status, {}, detail};
    else
        failure_.reset();
}

} // namespace qb
