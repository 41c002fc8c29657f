#pragma once

#include <QByteArray>
#include <QString>

namespace qb {

/// The user's keyring: generic-password items found by service and account.
/// Every call answers within a bounded time; none waits on a prompt.
class Keychain {
public:
    /// How a call ended. Only `notFound` says the item is absent: a keyring that is
    /// locked, refuses, cannot be reached or does not answer in time says nothing about it.
    enum class Status { success, notFound, locked, refused, unavailable, timedOut };

    struct Result {
        Status status = Status::unavailable;
        /// The item's bytes, for a successful read. Secret: wipe once done.
        QByteArray data;
        /// The keyring's own words for a failure, when it gave any.
        QString detail;

        [[nodiscard]] bool ok() const { return status == Status::success; }
    };

    virtual ~Keychain() = default;

    /// Reads the item's bytes.
    [[nodiscard]] virtual Result read(const QString& service, const QString& account) = 0;
    /// Stores the bytes, replacing any item with the same service and account. `label` is what
    /// keyring managers show for it.
    [[nodiscard]] virtual Result store(const QString& service, const QString& account, const QByteArray& data,
                                       const QString& label) = 0;
    /// Deletes the item; `notFound` when there was none.
    [[nodiscard]] virtual Result remove(const QString& service, const QString& account) = 0;

    /// The failure told in words for the user, lower case and ending with a full stop, to follow
    /// "…: " in a message: the keyring's own words when it gave any.
    [[nodiscard]] static QString describe(const Result& result);
};

} // namespace qb
