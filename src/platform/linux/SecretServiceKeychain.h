#pragma once

#include "platform/Keychain.h"

#include <chrono>

namespace qb {

/// The keychain on the desktop's Secret Service (GNOME Keyring, KWallet) through libsecret.
/// Each call runs on a thread of its own and is given up after the timeout, so a keyring that
/// hangs or wants to show a prompt never holds up the caller. A locked keyring is reported as
/// locked; it is never unlocked from here.
class SecretServiceKeychain : public Keychain {
public:
    explicit SecretServiceKeychain(std::chrono::milliseconds timeout = std::chrono::seconds(5));

    Result read(const QString& service, const QString& account) override;
    Result store(const QString& service, const QString& account, const QByteArray& data,
                 const QString& label) override;
    Result remove(const QString& service, const QString& account) override;

    /// Whether the session bus has, or can start, a Secret Service.
    [[nodiscard]] static bool serviceReachable();

private:
    std::chrono::milliseconds m_timeout;
};

} // namespace qb
