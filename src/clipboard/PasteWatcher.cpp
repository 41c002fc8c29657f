/*
 * Filters key events down to pastes made outside this program and hands each to one callback. The
 * connection doubles as the armed state: it is set only after the key watcher agrees to watch, and
 * disarming uses it to match that watch with one unwatch.
 */
#include "clipboard/PasteWatcher.h"

#include "models/Shortcut.h"

#include <QDebug>
#include <QGuiApplication>

namespace qb {

PasteWatcher::PasteWatcher(KeyWatcher& keys, std::function<bool()> ownApplicationActive)
    : m_keys(keys), m_ownApplicationActive(std::move(ownApplicationActive))
{
    // On X11 the application stays "active" after its focused window closes while another
    // application takes the focus; a window of ours holding the focus is what counts.
    if (!m_ownApplicationActive)
        m_ownApplicationActive = [] {
            return QGuiApplication::applicationState() == Qt::ApplicationActive && QGuiApplication::focusWindow();
        };
}

PasteWatcher::~PasteWatcher()
{
    disarm();
}

bool PasteWatcher::isPaste(const KeyWatcher::Event& event)
{
    constexpr std::uint32_t v = 0x76, capitalV = 0x56;
    // Modifier::command is Ctrl here. Both letter cases count because Shift or Caps Lock turns the
    // keysym into the capital.
    return event.kind == KeyWatcher::Event::Kind::keyPress && (event.keysym == v || event.keysym == capitalV)
        && (event.modifiers & std::uint32_t(Shortcut::Modifier::command)) != 0
        && (event.modifiers & std::uint32_t(Shortcut::Modifier::control)) == 0;
}

bool PasteWatcher::arm(std::function<void()> onPaste)
{
    // Arming again first gives up the earlier watch, so a refusal below leaves no callback armed.
    disarm();
    if (!m_keys.watch()) {
        qWarning().noquote() << QStringLiteral("Quillbarrow: could not watch the keyboard for pastes");
        return false;
    }
    m_onPaste = std::move(onPaste);
    // This class is no QObject, so its destruction does not end the connection; the destructor has
    // to disarm.
    m_connection = QObject::connect(&m_keys, &KeyWatcher::keyEvent, &m_keys, [this](const KeyWatcher::Event& event) {
        if (isPaste(event) && !m_ownApplicationActive() && m_onPaste)
            m_onPaste();
    });
    return true;
}

void PasteWatcher::disarm()
{
    if (!m_connection)
        return;
    QObject::disconnect(m_connection);
    m_connection = {};
    m_onPaste = nullptr;
    m_keys.unwatch();
}

} // namespace qb
