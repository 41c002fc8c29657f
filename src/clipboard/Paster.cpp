#include "clipboard/Paster.h"

#include "util/AppIdentity.h"
#include "util/Text.h"

#include <QDebug>
#include <QSet>
#include <QScopeGuard>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <thread>

namespace qb {

Paster::Paster(Services services)
    : m_services(std::move(services)), m_typing(identity::qualified(u".typing"), QThread::HighPriority)
{
}

Paster::~Paster()
{
    // A quit never waits for a long expansion to be typed to its end: the typing stops at the
    // next key, and the keys held back go on.
    m_stopping = true;
}

bool Paster::isTerminal(const QString& identifier)
{
    // Window classes and desktop-file ids of the common terminal emulators, lower-cased; a
    // reverse-domain id is known by its last part too ("org.gnome.Terminal" → "terminal").
    static const QSet<QString> terminals{
        QStringLiteral("xterm"),          QStringLiteral("uxterm"),        QStringLiteral("debian-xterm"),
        QStringLiteral("debian-uxterm"),  QStringLiteral("gnome-terminal"), QStringLiteral("gnome-terminal-server"),
        QStringLiteral("terminal"),       QStringLiteral("konsole"),       QStringLiteral("xfce4-terminal"),
        QStringLiteral("mate-terminal"),  QStringLiteral("lxterminal"),    QStringLiteral("qterminal"),
        QStringLiteral("terminator"),     QStringLiteral("tilix"),         QStringLiteral("alacritty"),
        QStringLiteral("kitty"),          QStringLiteral("wezterm"),       QStringLiteral("foot"),
        QStringLiteral("urxvt"),          QStringLiteral("rxvt"),          QStringLiteral("st"),
        QStringLiteral("st-256color"),    QStringLiteral("terminology"),   QStringLiteral("guake"),
        QStringLiteral("tilda"),          QStringLiteral("sakura"),        QStringLiteral("cool-retro-term"),
        QStringLiteral("kgx"),            QStringLiteral("console"),       QStringLiteral("ptyxis"),
        QStringLiteral("eterm"),          QStringLiteral("yakuake"),       QStringLiteral("roxterm"),
    };
    const QString lower = identifier.toLower();
    return terminals.contains(lower) || terminals.contains(lower.section(QLatin1Char('.'), -1));
}

KeySynthesizer::PasteChord Paster::pasteChord(const QString& identifier)
{
    // Their window classes and Debian's desktop-file ids for them: out of the box they bind no
    // key to the clipboard (Ctrl+V reaches the shell as a ^V), and Shift+Insert pastes the
    // primary selection.
    static const QSet<QString> selectionOnly{
        QStringLiteral("xterm"),      QStringLiteral("uxterm"), QStringLiteral("debian-xterm"),
        QStringLiteral("debian-uxterm"), QStringLiteral("lxterm"), QStringLiteral("koi8rxterm"),
        QStringLiteral("rxvt"),       QStringLiteral("urxvt"),  QStringLiteral("rxvt-unicode"),
        QStringLiteral("aterm"),      QStringLiteral("mrxvt"),  QStringLiteral("eterm"),
    };
    using Chord = KeySynthesizer::PasteChord;
    if (selectionOnly.contains(identifier.toLower()))
        return Chord::shiftInsert;
    return isTerminal(identifier) ? Chord::controlShiftV : Chord::controlV;
}

void Paster::paste(const std::optional<Workspace::Application>& into, double delay)
{
    if (m_services.pasteSound)
        m_services.pasteSound();
    std::optional<Workspace::Application> target;
    if (into && m_services.workspace && m_services.workspace->activate(*into))
        target = into;
    QTimer::singleShot(std::chrono::milliseconds(qRound64(delay * 1000)), &m_mainThread,
                       [this, target] { pressWhenReady(target, activationRetries, 0); });
}

void Paster::pressWhenReady(const std::optional<Workspace::Application>& into, int retriesLeft, int waitedMs)
{
    if (!m_services.keys.available())
        return;
    constexpr int step = 10;
    if (m_services.keys.isKeyHeld()) {
        if (waitedMs >= keyReleaseWaitMs) {
            qWarning().noquote() << QStringLiteral("Quillbarrow: a key was held down for %1 s, so nothing was pasted")
                                        .arg(keyReleaseWaitMs / 1000);
            return;
        }
        QTimer::singleShot(std::chrono::milliseconds(step), &m_mainThread, [this, into, retriesLeft, waitedMs] {
            pressWhenReady(into, retriesLeft, waitedMs + step);
        });
        return;
    }
    std::optional<Workspace::Application> front;
    if (m_services.workspace)
        front = m_services.workspace->activeApplication();
    // A busy window manager may drop an activation, or take it for a window stealing the focus:
    // asked again, the paste does not land in the application the user left.
    const bool inFront = !into
                         || (front && front->identifier == into->identifier
                             && (!front->pid || !into->pid || *front->pid == *into->pid));
    if (!inFront && retriesLeft > 0 && m_services.workspace->activate(*into)) {
        QTimer::singleShot(retryInterval, &m_mainThread, [this, into, retriesLeft, waitedMs] {
            pressWhenReady(into, retriesLeft - 1, waitedMs);
        });
        return;
    }
    // The keys reach whatever is in front now, so that decides the chord.
    const KeySynthesizer::PasteChord chord = front ? pasteChord(front->identifier) : KeySynthesizer::PasteChord::controlV;
    if (chord == KeySynthesizer::PasteChord::shiftInsert && m_services.pasteboard)
        m_services.pasteboard->offerAsSelection();
    m_services.keys.pressPaste(chord);
}

void Paster::replace(int count, const QString& text, std::function<void(const Replaced&)> completion, TypedOn typedOn)
{
    auto finish = [this, completion = std::move(completion)](const Replaced& replaced) {
        if (completion)
            QMetaObject::invokeMethod(&m_mainThread, [completion, replaced] { completion(replaced); },
                                      Qt::QueuedConnection);
    };
    if (!m_services.keys.available() || (count <= 0 && text.isEmpty())) {
        finish(Replaced{0, text::characterCount(text), false});
        return;
    }
    m_typing.post([this, count, text = QString(text), finish = std::move(finish), typedOn = std::move(typedOn)]() mutable {
        KeySynthesizer& keys = m_services.keys;
        Replaced replaced{0, text::characterCount(text), false};
        const auto completed = qScopeGuard([&finish, &replaced] { finish(replaced); });
        // The user typing on meanwhile would land inside the expansion. Whatever happens below,
        // the keys held back are sent on and the keyboards given back.
        keys.beginTyping();
        const auto giveBack = qScopeGuard([&keys] { keys.finishTyping(); });
        const bool marked = keys.markHeld();
        // What reached the application before the hold stands before the caret: told once the
        // key watcher has seen every key up to the hold. Until then nothing is known of what
        // the erasing would meet, so a hold never told types nothing.
        bool typing = true;
        if (typedOn.valid() && marked) {
            typing = typedOn.wait_for(typedOnWait) == std::future_status::ready;
            if (!typing)
                qWarning().noquote() << QStringLiteral(
                    "Quillbarrow: an abbreviation was left as typed: the keys typed up to its expansion were not "
                    "seen within %1 s (the program was busy)").arg(double(typedOnWait.count()) / 1000.0);
            try {
                // No value: a key meanwhile moved the caret or erased into the abbreviation.
                const std::optional<QString> after = typing ? typedOn.get() : std::nullopt;
                typing = after.has_value();
                if (typing) {
                    count += int(text::characterCount(*after));
                    text += *after;
                    replaced.length = text::characterCount(text);
                }
            } catch (const std::future_error&) {
                // Its teller is gone: nothing more was seen.
            }
        }
        if (!typing)
            return;
        count = std::max(count, 0);
        std::u32string run(std::size_t(count), KeySynthesizer::backSpace);
        const QList<uint> characters = text.toUcs4();
        run.append(characters.begin(), characters.end());
        const std::u32string_view all(run);
        const std::size_t atOnce = std::size_t(std::clamp<qsizetype>(keys.keysAtOnce(), 1, keysPerHold));
        for (std::size_t at = 0; at < all.size() && !m_stopping;) {
            const std::u32string_view keysNow = all.substr(at, atOnce);
            const std::size_t sent = std::size_t(std::max<qsizetype>(keys.sendKeys(keysNow), 0));
            at += sent;
            replaced.typed = qsizetype(at > std::size_t(count) ? at - std::size_t(count) : 0);
            if (sent < keysNow.size()) {
                replaced.cutShort = true;
                break;
            }
            if (at < all.size())
                std::this_thread::sleep_for(holdInterval);
        }
        // Characters, not code units: the count the user reads in a notice.
        if (replaced.typed > 0)
            replaced.typed = text::characterCount(QString::fromUcs4(run.data() + count, replaced.typed));
    });
}

} // namespace qb
