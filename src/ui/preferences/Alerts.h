#pragma once

#include <QString>

namespace qb {

/// Questions asked before a far-reaching change: an application-modal alert whose first button
/// confirms and is the default, with "Cancel" beside it. Tests answer them from a script.
class Alerts {
public:
    struct Question {
        QString message;
        QString informative;
        /// The first button's title.
        QString confirm;
    };

    virtual ~Alerts() = default;

    /// Blocks until answered; true for the first button.
    [[nodiscard]] virtual bool confirm(const Question& question) = 0;
};

/// The alerts on screen, as `QMessageBox`.
class DialogAlerts : public Alerts {
public:
    [[nodiscard]] bool confirm(const Question& question) override;
};

} // namespace qb
