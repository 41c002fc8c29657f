/*
 * Turns what the user does in the Advanced pane into settings edits, key store calls and clipboard
 * writes, and hands back the texts and flags to draw. Edits of the API settings go through one
 * helper, which changes a copy and publishes it only if it differs; the server is only asked for
 * its state. Changes in the settings, the server or the model itself are announced by one signal
 * without details, so a listener has to read everything again. The port text stays empty until the
 * pane first appears.
 */
#include "ui/preferences/advanced/AdvancedPaneModel.h"

#include "api/APIKeyStore.h"
#include "api/APIServer.h"
#include "platform/Pasteboard.h"
#include "store/AppState.h"
#include "ui/preferences/Alerts.h"
#include "platform/Notices.h"

#include <QDesktopServices>
#include <QUrl>

namespace qb {

namespace {

const QString portMessage = QStringLiteral("Choose a port between 1024 and 49151.");

/// The port typed in the field: decimal digits after an optional "+", spaces and tabs around
/// it, at most 65535.
std::optional<quint32> readPort(const QString& typed)
{
    // For example, a blank followed by "+8080" and a tab is narrowed to "8080" before a digit is
    // read. A blank after the sign or among the digits fails the digit test below.
    qsizetype start = 0;
    qsizetype end = typed.size();
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (start < end && blank(typed[start]))
        ++start;
    while (end > start && blank(typed[end - 1]))
        --end;
    if (start < end && typed[start] == u'+')
        ++start;
    // Empty text, blanks alone and a lone "+" end here, so they can't come out as port 0.
    if (start == end)
        return std::nullopt;
    quint32 value = 0;
    for (qsizetype i = start; i < end; ++i) {
        const QChar c = typed[i];
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + quint32(c.unicode() - u'0');
        // Checked after each digit, so the value is at most 65535 before the next step and 65535 *
        // 10 + 9 = 655359 still fits: a long string can't overflow. "70000" is refused at its
        // fifth digit.
        if (value > 65535)
            return std::nullopt;
    }
    return value;
}

} // namespace

AdvancedPaneModel::AdvancedPaneModel(AppState& state, Services services, QObject* parent)
    : QObject(parent), m_state(state), m_services(services)
{
    // `this->` is needed because the lambda's own name hides the signal of the same name.
    const auto changed = [this] { Q_EMIT this->changed(); };
    connect(&m_state, &AppState::settingsChanged, this, changed);
    if (m_services.server) {
        connect(m_services.server, &APIServer::isRunningChanged, this, changed);
        connect(m_services.server, &APIServer::failureChanged, this, changed);
    }
    m_hasKey = m_services.keys && m_services.keys->key().has_value();
}

void AdvancedPaneModel::appeared()
{
    m_port = QString::number(savedPort());
    m_hasKey = m_services.keys && m_services.keys->key().has_value();
    Q_EMIT changed();
}

void AdvancedPaneModel::disappeared()
{
    m_revealed.reset();
    Q_EMIT changed();
}

quint16 AdvancedPaneModel::savedPort() const
{
    return m_state.settings().api.port;
}

void AdvancedPaneModel::editAPI(const std::function<void(Settings::APISettings&)>& change)
{
    // Works on a copy and compares, so applying the port that is already saved publishes nothing.
    Settings settings = m_state.settings();
    change(settings.api);
    if (settings != m_state.settings())
        m_state.setSettings(std::move(settings));
}

void AdvancedPaneModel::tell(const QString& text, Notices::Tone tone) const
{
    if (m_services.notices)
        m_services.notices->show(text, tone, noticeSeconds);
}

std::optional<QString> AdvancedPaneModel::currentKey() const
{
    return m_services.keys ? m_services.keys->key() : std::optional<QString>();
}

// --- local API ---

bool AdvancedPaneModel::enabled() const
{
    return m_state.settings().api.enabled;
}

void AdvancedPaneModel::setEnabled(bool on)
{
    // Without this, repeating the present state could still make a key.
    if (on == enabled())
        return;
    // The key comes first, so the server finds it rather than making one of its own whose
    // keyring failure nobody would hear of.
    if (on && m_services.keys && !m_services.keys->key()) {
        if (!m_services.keys->readFailure()) {
            putNewKeyInForce();
            m_hasKey = true;
        }
        m_portError.reset();
    }
    editAPI([on](Settings::APISettings& api) { api.enabled = on; });
    Q_EMIT changed();
}

void AdvancedPaneModel::setPortText(const QString& text)
{
    if (text == m_port)
        return;
    m_port = text;
    Q_EMIT changed();
}

bool AdvancedPaneModel::canApplyPort() const
{
    // Compares text, so an empty or invalid entry counts as different too; commitPort() decides
    // whether it is a port.
    return m_port != QString::number(savedPort());
}

void AdvancedPaneModel::commitPort()
{
    // Unreadable text and a number out of range take the same way out: "80a" gives nothing, and
    // "80" parses but lies below the minimum.
    const std::optional<quint32> port = readPort(m_port);
    if (port && *port >= Settings::APISettings::minimumPort && *port <= Settings::APISettings::maximumPort) {
        m_portError.reset();
        editAPI([port](Settings::APISettings& api) { api.port = quint16(*port); });
    } else {
        m_portError = portMessage;
        m_port = QString::number(savedPort());
    }
    Q_EMIT changed();
}

QString AdvancedPaneModel::baseURL() const
{
    // Uses the saved port, not the text in the field, so the address and the commands don't change
    // while someone types.
    return QStringLiteral("http://127.0.0.1:") + QString::number(savedPort());
}

bool AdvancedPaneModel::isRunning() const
{
    return m_services.server && m_services.server->isRunning();
}

QString AdvancedPaneModel::statusText() const
{
    // Running wins over a failure; with no server, or one that reports neither, the text is
    // "Starting…". The switch is not consulted, so the caller has to hide this text while the API
    // is off.
    if (isRunning())
        return QStringLiteral("Listening on ") + baseURL();
    if (m_services.server && m_services.server->failure())
        return *m_services.server->failure();
    return QStringLiteral("Starting…");
}

void AdvancedPaneModel::openDocs() const
{
    const QUrl url(baseURL() + QStringLiteral("/docs"), QUrl::StrictMode);
    if (url.isValid())
        QDesktopServices::openUrl(url);
}

// --- key ---

std::optional<QString> AdvancedPaneModel::readFailure() const
{
    // Once a key has been made after a failed read, that failure is no longer reported.
    if (!m_services.keys || m_hasKey)
        return std::nullopt;
    return m_services.keys->readFailure();
}

QString AdvancedPaneModel::noKeyText() const
{
    return readFailure().value_or(QStringLiteral("No key yet — the API cannot be reached until there is one."));
}

QString AdvancedPaneModel::keyText() const
{
    // The mask has a fixed length, so it doesn't tell how long the key is.
    return m_revealed.value_or(QString(maskLength, QChar(0x2022)));
}

void AdvancedPaneModel::toggleReveal()
{
    // Without a key the read gives nothing, and the text stays masked.
    if (m_revealed)
        m_revealed.reset();
    else if (m_services.keys)
        m_revealed = m_services.keys->key();
    Q_EMIT changed();
}

QString AdvancedPaneModel::generateTitle() const
{
    return m_hasKey ? QStringLiteral("Generate New Key") : QStringLiteral("Generate Key");
}

void AdvancedPaneModel::putNewKeyInForce()
{
    // Needs a key store; setEnabled() checks for one before calling. Only a failed store is told,
    // so switching on is otherwise silent.
    if (const std::optional<QString> lost = APIKeyStore::storeFailure(m_services.keys->generate()))
        tell(*lost, Notices::Tone::failure);
}

void AdvancedPaneModel::generate()
{
    if (!m_services.keys)
        return;
    // A keyring that could not be read may hold a key that something uses: ask as for a
    // replacement.
    if ((m_hasKey || readFailure()) && m_services.alerts &&
        !m_services.alerts->confirm({QStringLiteral("Generate a new API key?"),
                                     QStringLiteral("The key you have now stops working at once. Anything using it — a "
                                                    "script, another app — has to be given the new one."),
                                     QStringLiteral("Generate New Key")}))
        return;
    // The key is read back and left revealed, so the new one is on view at once. A failed store
    // changes only the notice: the key still counts as present.
    const Keychain::Result stored = m_services.keys->generate();
    m_revealed = m_services.keys->key();
    m_hasKey = true;
    if (const std::optional<QString> lost = APIKeyStore::storeFailure(stored))
        tell(*lost, Notices::Tone::failure);
    else
        tell(QStringLiteral("New API key generated. The old one no longer works."), Notices::Tone::plain);
    Q_EMIT changed();
}

void AdvancedPaneModel::confirmRevoke()
{
    if (!m_services.keys)
        return;
    if (m_services.alerts &&
        !m_services.alerts->confirm({QStringLiteral("Revoke the API key?"),
                                     QStringLiteral("The API cannot be reached at all until another key is generated, "
                                                    "whether or not the server is running."),
                                     QStringLiteral("Revoke")}))
        return;
    // The pane lets go of the key even if the keyring reports a failed delete; the notice then
    // says so, and appeared() asks the store again.
    const Keychain::Result removed = m_services.keys->revoke();
    m_revealed.reset();
    m_hasKey = false;
    if (const std::optional<QString> kept = APIKeyStore::deleteFailure(removed))
        tell(*kept, Notices::Tone::failure);
    else
        tell(QStringLiteral("API key revoked."), Notices::Tone::warning);
    Q_EMIT changed();
}

void AdvancedPaneModel::copy(const QString& text, const QString& notice)
{
    if (!m_services.pasteboard)
        return;
    // The concealed type has to go along with the text: the notices promise that the copy stays
    // out of the clipboard history.
    m_services.pasteboard->writeText(text, {{Pasteboard::concealedType, QByteArray()}});
    tell(notice, Notices::Tone::plain);
}

void AdvancedPaneModel::copyKey()
{
    if (const std::optional<QString> key = currentKey())
        copy(*key, QStringLiteral("API key copied. It is not kept in the clipboard history."));
}

namespace {

QString curlCommand(const QString& base, const QString& key)
{
    // Both values go into one arg() call, which fills the placeholders in a single pass, so a "%2"
    // inside the key would be left as it is.
    return QStringLiteral("curl -H \"x-api-key: %1\" %2/v1/history?limit=5").arg(key, base);
}

QString mcpCommand(const QString& base, const QString& key)
{
    return QStringLiteral("claude mcp add --transport http quillbarrow %1/mcp --header \"x-api-key: %2\"").arg(base, key);
}

const QString ellipsis = QStringLiteral("…");

} // namespace

void AdvancedPaneModel::copyCurl()
{
    if (const std::optional<QString> key = currentKey())
        copy(curlCommand(baseURL(), *key), QStringLiteral("Copied, key and all. It is not kept in the clipboard history."));
}

void AdvancedPaneModel::copyMCP()
{
    if (const std::optional<QString> key = currentKey())
        copy(mcpCommand(baseURL(), *key), QStringLiteral("Copied, key and all. It is not kept in the clipboard history."));
}

bool AdvancedPaneModel::showsTryIt() const
{
    return enabled() && isRunning() && m_hasKey;
}

QString AdvancedPaneModel::curlExample() const
{
    // An ellipsis stands in the key's place, so the command on screen doesn't give it away;
    // copyCurl() puts in the real one.
    return curlCommand(baseURL(), ellipsis);
}

QString AdvancedPaneModel::mcpExample() const
{
    return mcpCommand(baseURL(), ellipsis);
}

} // namespace qb
