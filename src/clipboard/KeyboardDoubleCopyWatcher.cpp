#include "clipboard/KeyboardDoubleCopyWatcher.h"

#include "models/Shortcut.h"
#include "store/AppState.h"
#include "util/Subscribe.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QGuiApplication>

namespace qb {

namespace {

constexpr std::uint32_t ctrl = std::uint32_t(Shortcut::Modifier::command);
constexpr std::uint32_t shift = std::uint32_t(Shortcut::Modifier::shift);
constexpr std::uint32_t chordModifiers = ctrl | shift | std::uint32_t(Shortcut::Modifier::option)
                                       | std::uint32_t(Shortcut::Modifier::control);

constexpr std::uint32_t keysymInsert = 0xff63;
constexpr std::uint32_t keysymControlL = 0xffe3, keysymControlR = 0xffe4;

/// Shift, Ctrl, Caps Lock, Alt, Super and the level shifts: pressing one of them while Ctrl
/// stays down is no other key between the two copies.
bool isModifierKey(std::uint32_t keysym)
{
    return (keysym >= 0xffe1 && keysym <= 0xffee) || keysym == 0xfe03 || keysym == 0xfe11 || keysym == 0xff7e;
}

} // namespace

KeyboardDoubleCopyWatcher::KeyboardDoubleCopyWatcher(KeyWatcher& keys, std::function<bool()> ownApplicationActive,
                                                     std::function<qint64()> clock, QObject* parent)
    : DoubleCopyWatcher(parent), m_keys(keys), m_ownApplicationActive(std::move(ownApplicationActive)),
      m_clock(std::move(clock))
{
    if (!m_ownApplicationActive)
        m_ownApplicationActive = [] { return QGuiApplication::applicationState() == Qt::ApplicationActive; };
    if (!m_clock)
        m_clock = [timer = [] {
            QElapsedTimer started;
            started.start();
            return started;
        }()] { return timer.elapsed(); };
}

KeyboardDoubleCopyWatcher::~KeyboardDoubleCopyWatcher()
{
    if (m_connection) {
        QObject::disconnect(m_connection);
        m_keys.unwatch();
    }
}

void KeyboardDoubleCopyWatcher::start(AppState& state)
{
    subscribe(&state, &AppState::settingsChanged, this, [this, &state] {
        const bool on = state.settings().appendOnDoubleCopy;
        if (m_followed == on)
            return;
        m_followed = on;
        if (on)
            startWatching();
        else
            stopWatching();
    });
}

void KeyboardDoubleCopyWatcher::startWatching()
{
    if (m_connection)
        return;
    if (!m_keys.watch()) {
        if (m_trouble != Trouble::tapRefused)
            qWarning().noquote() << QStringLiteral("Quillbarrow: could not watch the keyboard for Ctrl+C Ctrl+C");
        setTrouble(Trouble::tapRefused);
        return;
    }
    m_connection = connect(&m_keys, &KeyWatcher::keyEvent, this, &KeyboardDoubleCopyWatcher::handle);
    setTrouble(std::nullopt);
}

void KeyboardDoubleCopyWatcher::stopWatching()
{
    if (m_connection) {
        QObject::disconnect(m_connection);
        m_connection = {};
        m_keys.unwatch();
    }
    abandon();
    setTrouble(std::nullopt);
}

void KeyboardDoubleCopyWatcher::recheckPermission()
{
    // Nothing on X11 withholds a permission to watch the keyboard, so there is never one that
    // has been granted since; a refused watch is tried again by stopping and starting.
}

std::optional<KeyboardDoubleCopyWatcher::Chord> KeyboardDoubleCopyWatcher::copyChord(const KeyWatcher::Event& event)
{
    const std::uint32_t held = event.modifiers & chordModifiers;
    if (event.keysym == 'c' || event.keysym == 'C') {
        if (held == ctrl)
            return Chord::ctrlC;
        if (held == (ctrl | shift))
            return Chord::ctrlShiftC;
    }
    if (event.keysym == keysymInsert && held == ctrl)
        return Chord::ctrlInsert;
    return std::nullopt;
}

void KeyboardDoubleCopyWatcher::handle(const KeyWatcher::Event& event)
{
    if (event.origin == KeyWatcher::Origin::own)
        return;
    if (event.kind == KeyWatcher::Event::Kind::keyRelease) {
        // Letting go of Ctrl ends a possible gesture; letting go of C does not.
        if (event.keysym == keysymControlL || event.keysym == keysymControlR)
            abandon();
        return;
    }
    if (event.kind != KeyWatcher::Event::Kind::keyPress || m_ownApplicationActive() || event.repeat
        || isModifierKey(event.keysym))
        return;
    const std::optional<Chord> chord = copyChord(event);
    if (!chord) {
        abandon();
        return;
    }
    // The server's time of the press when it is known: the gesture is judged by when the keys
    // were pressed, not by when a busy main thread got to them.
    const std::uint32_t now = event.time != 0 ? event.time : std::uint32_t(m_clock());
    if (m_firstTap && m_firstTap->chord == *chord && std::uint32_t(now - m_firstTap->at) <= gestureMilliseconds) {
        m_firstTap.reset();
        m_secondPress = event.time;
        if (onDoubleCopy)
            onDoubleCopy();
        return;
    }
    // Too late, or another copy chord: this press may begin a new gesture.
    abandon();
    m_firstTap = FirstTap{now, *chord};
    if (onFirstPress)
        onFirstPress(event.time);
}

void KeyboardDoubleCopyWatcher::abandon()
{
    if (std::exchange(m_firstTap, std::nullopt) && onAbandoned)
        onAbandoned();
}

void KeyboardDoubleCopyWatcher::setTrouble(std::optional<Trouble> trouble)
{
    if (m_trouble == trouble)
        return;
    m_trouble = trouble;
    Q_EMIT troubleChanged();
}

} // namespace qb
