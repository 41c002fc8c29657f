#pragma once

#include <QString>

namespace qb {

/// Starting the program when the user logs in.
class LoginItem {
public:
    /// The system refused; `message` is its own words.
    struct Failure {
        QString message;
    };

    virtual ~LoginItem() = default;

    /// Whether the program starts at login.
    [[nodiscard]] virtual bool isEnabled() const = 0;
    /// Turns starting at login on or off; doing what is already so does nothing. Throws
    /// `Failure` when the system refuses, having changed nothing.
    virtual void setEnabled(bool enabled) = 0;
};

} // namespace qb
