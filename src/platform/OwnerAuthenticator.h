#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace qb {

/// Checks that the person at the machine is its owner (the current user's login password).
class OwnerAuthenticator {
public:
    enum class Outcome { authenticated, cancelled, failed };

    struct Reply {
        Outcome outcome = Outcome::failed;
        /// Why it failed, in the user's words; empty when there is nothing to add.
        QString detail;

        bool operator==(const Reply&) const = default;
    };

    using Completion = std::function<void(const Reply&)>;

    virtual ~OwnerAuthenticator() = default;

    /// Nothing when the owner can be asked; otherwise why not (lower case, ending with a full
    /// stop), or empty when the account has no password that could be checked.
    [[nodiscard]] virtual std::optional<QString> unavailableReason() const = 0;

    /// Asks the owner, saying what for (`reason`, e.g. "reveal “!token”"). The completion is
    /// called once, later, on the main thread.
    virtual void authenticate(const QString& reason, Completion completion) = 0;
};

} // namespace qb
