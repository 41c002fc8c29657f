#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace qb {

/// What the update checks ask of the screen: the offer window, the alerts, and the browser.
/// The shell gives the widgets; tests give answers of their own. Main thread.
class UpdatePrompts {
public:
    /// The user's answer to an offer.
    enum class Answer { install, download, later };

    struct Offer {
        QString version;
        QString current;
        std::optional<QString> notes;
        bool canInstall = false;
    };

    virtual ~UpdatePrompts() = default;

    /// Shows the offer and returns once the user has answered; closing it is `later`.
    virtual Answer offer(const Offer& offer) = 0;
    /// What an alert with one button tells: a plain answer, or that something failed.
    enum class AlertKind { information, failure };

    /// An alert with one button.
    virtual void alert(const QString& message, const QString& informative, AlertKind kind) = 0;
    /// The alert of a failed installation, with "Download…" and "Cancel"; true for "Download…".
    virtual bool failureAlert(const QString& message, const QString& informative) = 0;
    /// Hands a link to the browser; only ever given `https` links.
    virtual void openLink(const QUrl& link) = 0;
};

} // namespace qb
