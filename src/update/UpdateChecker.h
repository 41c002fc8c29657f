#pragma once

#include "update/ReleaseNotes.h"
#include "update/UpdateChecks.h"
#include "update/UpdatePrompts.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QSslConfiguration>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <compare>
#include <memory>
#include <optional>
#include <vector>

class QNetworkAccessManager;

namespace qb {

class AppState;
class Notices;
class UpdateInstaller;

/// Finds out whether a newer version has been published: fetches the update feed on a schedule
/// and on demand, offers what is newer with its notes, and acts on the user's answer. Also
/// holds what the whole update subsystem shares: where the feed lives, the running version,
/// and the one order of version texts. Main thread.
class UpdateChecker : public UpdateChecks {
    Q_OBJECT
    Q_PROPERTY(bool isChecking READ isChecking NOTIFY changed)
    Q_PROPERTY(QString statusText READ statusText NOTIFY changed)
public:
    /// How often the schedule looks whether a check is due, how long after launch it first
    /// looks, and how old the last check must be.
    static constexpr int intervalMs = 6 * 60 * 60 * 1000;
    static constexpr int launchDelayMs = 8000;
    static constexpr qint64 dueAfterSeconds = 24 * 60 * 60;
    /// A feed that sends nothing for this long is given up.
    static constexpr int feedTimeoutMs = 15'000;

    /// The update feed as published; keys it does not list are ignored.
    struct Feed {
        QString version;
        std::optional<QString> url;
        std::optional<QString> notes;
        std::optional<QString> sha256;
        std::optional<std::vector<ReleaseNotes::Release>> releases;

        bool operator==(const Feed&) const = default;

        /// Nothing for a body that is not JSON, has no "version", or has a listed key of the
        /// wrong type; null counts as absent.
        [[nodiscard]] static std::optional<Feed> read(const QByteArray& body);
    };

    struct Services {
        AppState& state;
        std::shared_ptr<Notices> notices;
        std::shared_ptr<UpdatePrompts> prompts;
        UpdateInstaller* installer = nullptr;
        /// Where the feed is fetched from; empty takes `feedURL()`.
        QUrl feed = {};
        /// The TLS settings of the fetch; none takes the system's.
        std::optional<QSslConfiguration> tls = std::nullopt;
        int launchDelayMs = UpdateChecker::launchDelayMs;
    };

    explicit UpdateChecker(Services services, QObject* parent = nullptr);
    ~UpdateChecker() override;

    /// The shared checker, once the shell has made it; null before.
    [[nodiscard]] static UpdateChecker* shared();
    static void setShared(std::unique_ptr<UpdateChecker> checker);

    /// "https://", the feed host this build was configured with, and "/appcast.json".
    [[nodiscard]] static const QUrl& feedURL();
    /// The running version, as the build was configured; "0.0.0" when it has none.
    [[nodiscard]] static QString currentVersion();
    /// Orders two dotted version texts part by part as numbers, missing parts counting as 0:
    /// `greater` when `a` is the newer. Only a part's number characters are read, and a part
    /// that is not then a plain decimal that fits 64 bits counts as 0.
    [[nodiscard]] static std::strong_ordering compare(const QString& a, const QString& b);
    /// The notes to show when running `current` and offered `feed`: those of the releases after
    /// `current` up to the feed's version, newest first.
    [[nodiscard]] static std::optional<QString> notes(const Feed& feed, const QString& current);
    /// Whether a link may be handed to the browser: `https` with a host, nothing else.
    [[nodiscard]] static bool isOpenable(const QUrl& link);

    [[nodiscard]] bool isChecking() const override { return m_isChecking; }
    [[nodiscard]] QString statusText() const override { return m_statusText; }

    /// Starts (or restarts) the schedule: a look every six hours and one shortly after launch.
    void startAutomaticChecks();
    /// Checks when automatic checks are on and the last check is a day old.
    void checkIfDue();
    /// Fetches the feed. Checks the user asked for tell every outcome in an alert.
    void check(bool userInitiated) override;
    /// Whether `feed` can be installed in place here.
    [[nodiscard]] bool canInstall(const Feed& feed) const;
    /// Shows the offer and acts on the answer.
    void presentUpdate(const Feed& feed);
    /// Hands the offer to the installer.
    void install(const Feed& feed);

private:
    void handleReply(const QByteArray& body, const std::optional<QString>& error, bool userInitiated);
    void setChecking(bool checking);
    void setStatusText(const QString& text);
    void openDownload(const Feed& feed);

    Services m_services;
    QNetworkAccessManager* m_network;
    QPointer<QTimer> m_timer;
    bool m_isChecking = false;
    QString m_statusText = QStringLiteral("Not checked yet.");
};

} // namespace qb
