#pragma once

#include "models/Settings.h"
#include "platform/Notices.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace qb {

class Alerts;
class APIKeyStore;
class APIServer;
class AppState;
class Pasteboard;

/// What the Advanced pane shows and does: the local API's switch and port, written into the
/// settings at once, and the one API key (shown, copied, made anew, revoked), with every keyring
/// failure told. Holds the port field's text, the revealed key and the port message; the server
/// follows the settings on its own. Main thread only.
class AdvancedPaneModel : public QObject {
    Q_OBJECT
public:
    /// The server, the pasteboard, the alerts and the notices may be missing: the status rows,
    /// the copy buttons, the questions (taken as confirmed) and the notices are then left out.
    struct Services {
        APIKeyStore* keys = nullptr;
        APIServer* server = nullptr;
        Pasteboard* pasteboard = nullptr;
        Alerts* alerts = nullptr;
        Notices* notices = nullptr;
    };

    static constexpr double noticeSeconds = 2.5;
    static constexpr int maskLength = 24;

    AdvancedPaneModel(AppState& state, Services services, QObject* parent = nullptr);

    /// Each time the pane comes into view: the port field shows the saved port, and whether a key
    /// exists is asked again.
    void appeared();
    /// When it leaves the view: the key is masked again.
    void disappeared();

    // --- local API ---
    [[nodiscard]] bool enabled() const;
    /// Switching on without a key makes one silently, unless the keyring could not be read.
    void setEnabled(bool on);
    [[nodiscard]] const QString& portText() const { return m_port; }
    void setPortText(const QString& text);
    [[nodiscard]] bool canApplyPort() const;
    /// Stores the typed port when it is one from 1024 to 49151; otherwise says so and puts the
    /// saved port back in the field.
    void commitPort();
    [[nodiscard]] const std::optional<QString>& portError() const { return m_portError; }
    [[nodiscard]] QString baseURL() const;
    [[nodiscard]] bool hasServer() const { return m_services.server != nullptr; }
    [[nodiscard]] bool isRunning() const;
    /// The status row's text: "Listening on …", the server's failure, or "Starting…".
    [[nodiscard]] QString statusText() const;
    void openDocs() const;

    // --- key ---
    [[nodiscard]] bool hasKey() const { return m_hasKey; }
    /// Why the keyring could not be read, shown where "No key yet" would be.
    [[nodiscard]] std::optional<QString> readFailure() const;
    [[nodiscard]] QString noKeyText() const;
    /// The revealed key, or the mask.
    [[nodiscard]] QString keyText() const;
    [[nodiscard]] bool isRevealed() const { return m_revealed.has_value(); }
    void toggleReveal();
    [[nodiscard]] QString generateTitle() const;
    void generate();
    void confirmRevoke();
    [[nodiscard]] bool canCopy() const { return m_services.pasteboard != nullptr; }
    void copyKey();
    void copyCurl();
    void copyMCP();
    /// Shown only with the API on, the server listening and a key.
    [[nodiscard]] bool showsTryIt() const;
    [[nodiscard]] QString curlExample() const;
    [[nodiscard]] QString mcpExample() const;

Q_SIGNALS:
    /// Anything the pane shows may have changed.
    void changed();

private:
    [[nodiscard]] quint16 savedPort() const;
    void editAPI(const std::function<void(Settings::APISettings&)>& change);
    /// Makes a key, puts it in force and tells a keyring that did not store it.
    void putNewKeyInForce();
    void copy(const QString& text, const QString& notice);
    void tell(const QString& text, Notices::Tone tone) const;
    [[nodiscard]] std::optional<QString> currentKey() const;

    AppState& m_state;
    Services m_services;
    std::optional<QString> m_revealed;
    bool m_hasKey = false;
    QString m_port;
    std::optional<QString> m_portError;
};

} // namespace qb
