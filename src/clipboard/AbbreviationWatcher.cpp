#include "clipboard/AbbreviationWatcher.h"

#include "clipboard/Paster.h"
#include "clipboard/ResultWriter.h"
#include "models/Shortcut.h"
#include "store/AppState.h"
#include "store/HistoryClearing.h"
#include "store/PipelineRuns.h"
#include "util/Subscribe.h"
#include "util/EmbeddedName.h"
#include "util/Text.h"

#include <QDebug>
#include <QGuiApplication>
#include <QLocale>
#include <QPointer>

#include <algorithm>
#include <array>
#include <utility>

namespace qb {

namespace {

constexpr std::uint32_t keysymBackSpace = 0xff08;

/// Keys that move the caret or leave the field: what was typed before them no longer ends
/// where the caret is. The keypad's own keys move it too while Num Lock is off.
constexpr std::array<std::uint32_t, 25> breaksTheRun{
    0xff0d, // Return
    0xff8d, // KP_Enter
    0xff09, // Tab
    0xfe20, // ISO_Left_Tab (Shift+Tab)
    0xff1b, // Escape
    0xffff, // Delete
    0xff50, // Home
    0xff57, // End
    0xff55, // Prior
    0xff56, // Next
    0xff51, // Left
    0xff52, // Up
    0xff53, // Right
    0xff54, // Down
    0xff89, // KP_Tab
    0xff95, // KP_Home
    0xff96, // KP_Left
    0xff97, // KP_Up
    0xff98, // KP_Right
    0xff99, // KP_Down
    0xff9a, // KP_Prior
    0xff9b, // KP_Next
    0xff9c, // KP_End
    0xff9d, // KP_Begin
    0xff9f, // KP_Delete
};

/// Shift, Ctrl, Caps Lock, Alt, Super and the level shifts type nothing of their own.
bool isModifierKey(std::uint32_t keysym)
{
    return (keysym >= 0xffe1 && keysym <= 0xffee) || keysym == 0xfe03 || keysym == 0xfe11 || keysym == 0xff7e;
}

constexpr std::uint32_t emptiesTheRun = std::uint32_t(Shortcut::Modifier::command) | std::uint32_t(Shortcut::Modifier::control);

} // namespace

AbbreviationWatcher::AbbreviationWatcher(AppState& state, Services services, QObject* parent)
    : QObject(parent), m_state(state), m_services(std::move(services))
{
    if (!m_services.clock)
        m_services.clock = [] { return QDateTime::currentDateTimeUtc(); };
    if (!m_services.ownWindowHasKeyboard)
        m_services.ownWindowHasKeyboard = [] {
            return QGuiApplication::applicationState() == Qt::ApplicationActive && QGuiApplication::focusWindow();
        };
    m_typed.limit = runLimit;
    m_releaseWait.setSingleShot(true);
    m_releaseWait.setInterval(releaseWaitMilliseconds);
    connect(&m_releaseWait, &QTimer::timeout, this, [this] {
        // The server would drop our press of a key the user still holds, wherever the expansion
        // has that letter: held this long, the abbreviation stays as typed.
        qWarning().noquote() << QStringLiteral("Quillbarrow: a key was held down for %1 s, so an abbreviation was "
                                               "left as typed").arg(releaseWaitMilliseconds / 1000);
        m_heldKeys.clear();
        m_typeOnRelease = nullptr;
        m_isExpanding = false;
        m_interrupted = false;
        m_typedAfter.clear();
    });
}

AbbreviationWatcher::~AbbreviationWatcher()
{
    if (m_connection) {
        QObject::disconnect(m_connection);
        m_services.keys.unwatch();
    }
}

void AbbreviationWatcher::start()
{
    connect(&m_state, &AppState::abbreviationsChanged, this, [this] { update(m_state.abbreviations()); });
    m_followedExclusions = m_state.settings().excludedApps;
    connect(&m_state, &AppState::settingsChanged, this, [this] {
        if (m_state.settings().excludedApps == m_followedExclusions)
            return;
        m_followedExclusions = m_state.settings().excludedApps;
        readFrontApp();
    });
    if (m_services.workspace)
        connect(m_services.workspace, &Workspace::activeApplicationChanged, this, [this] {
            m_typed.text.clear();
            readFrontApp();
            interrupt();
        });
    readFrontApp();
    update(m_state.abbreviations());
}

qsizetype AbbreviationWatcher::runLength() const
{
    return text::characterCount(m_typed.text);
}

void AbbreviationWatcher::update(const std::vector<Abbreviation>& abbreviations)
{
    m_abbreviations = Abbreviation::armed(abbreviations);
    // Edited abbreviations never fire on what was typed before the edit.
    m_typed = TypedText{.text = {}, .limit = std::max(runLimit, Abbreviation::longestTyped(m_abbreviations))};
    if (m_abbreviations.empty())
        stopWatching();
    else
        startWatching();
}

void AbbreviationWatcher::readFrontApp()
{
    std::optional<QString> identifier;
    if (m_services.workspace)
        if (const std::optional<Workspace::Application> front = m_services.workspace->activeApplication())
            identifier = front->identifier;
    m_isFrontAppExcluded = m_state.settings().excludes(identifier);
}

void AbbreviationWatcher::startWatching()
{
    if (m_connection)
        return;
    if (!m_services.keys.watch()) {
        if (!m_trouble || m_trouble->kind != Trouble::Kind::tapRefused)
            qWarning().noquote() << QStringLiteral("Quillbarrow: could not watch the keyboard for abbreviations");
        setTrouble(Trouble{Trouble::Kind::tapRefused, std::nullopt});
        return;
    }
    m_connection = connect(&m_services.keys, &KeyWatcher::keyEvent, this, &AbbreviationWatcher::handle);
    setTrouble(std::nullopt);
    startPolling();
}

void AbbreviationWatcher::stopWatching()
{
    if (m_connection) {
        QObject::disconnect(m_connection);
        m_connection = {};
        m_services.keys.unwatch();
    }
    m_typed.text.clear();
    stopPolling();
    setTrouble(std::nullopt);
}

void AbbreviationWatcher::handle(const KeyWatcher::Event& event)
{
    if (event.kind == KeyWatcher::Event::Kind::typingHeld) {
        if (const std::shared_ptr<std::promise<std::optional<QString>>> typedOn = std::exchange(m_typedOn, nullptr)) {
            const QString after = std::exchange(m_typedAfter, QString());
            typedOn->set_value(std::exchange(m_interrupted, false) ? std::nullopt : std::optional(after));
        }
        return;
    }
    if (event.origin == KeyWatcher::Origin::own)
        return;
    if (event.kind == KeyWatcher::Event::Kind::buttonPress) {
        // A click may move the caret anywhere, in an excluded application too.
        m_typed.text.clear();
        interrupt();
        return;
    }
    if (event.kind == KeyWatcher::Event::Kind::keyRelease) {
        if (std::erase(m_heldKeys, event.keycode) > 0 && m_heldKeys.empty())
            released();
        return;
    }
    if (event.kind != KeyWatcher::Event::Kind::keyPress)
        return;
    if (m_isExpanding) {
        followWhileWaiting(event);
        return;
    }
    if (m_isFrontAppExcluded)
        return;
    if (m_services.ownWindowHasKeyboard()) {
        // Our own fields take no expansion, and what is typed there is no part of a run
        // typed elsewhere.
        m_typed.text.clear();
        return;
    }
    if (event.modifiers & emptiesTheRun) {
        m_typed.text.clear();
        return;
    }
    if (event.keysym == keysymBackSpace) {
        const qsizetype count = text::characterCount(m_typed.text);
        if (count > 0)
            m_typed.text = text::prefixCharacters(m_typed.text, count - 1);
        return;
    }
    if (std::find(breaksTheRun.begin(), breaksTheRun.end(), event.keysym) != breaksTheRun.end()) {
        m_typed.text.clear();
        return;
    }
    m_typed.append(event.text);
    if (const std::optional<Abbreviation> match = Abbreviation::match(m_abbreviations, m_typed.text)) {
        m_heldKeys = {event.keycode};
        expand(*match);
    }
}

void AbbreviationWatcher::interrupt()
{
    // Until the typing holds the keys, what the user does still reaches the application.
    if (m_isExpanding && (!m_typing || m_typedOn))
        m_interrupted = true;
}

void AbbreviationWatcher::followWhileWaiting(const KeyWatcher::Event& event)
{
    // Once typing holds the keys, the paster sends the user's keys on after it.
    if ((m_typing && !m_typedOn) || m_interrupted)
        return;
    const bool erasesTheAbbreviation = event.keysym == keysymBackSpace && m_typedAfter.isEmpty();
    if ((event.modifiers & emptiesTheRun) || erasesTheAbbreviation
        || std::find(breaksTheRun.begin(), breaksTheRun.end(), event.keysym) != breaksTheRun.end()) {
        interrupt();
        return;
    }
    if (!isModifierKey(event.keysym) && std::find(m_heldKeys.begin(), m_heldKeys.end(), event.keycode) == m_heldKeys.end())
        m_heldKeys.push_back(event.keycode);
    if (event.keysym == keysymBackSpace)
        m_typedAfter = text::prefixCharacters(m_typedAfter, text::characterCount(m_typedAfter) - 1);
    else
        m_typedAfter += event.text;
}

void AbbreviationWatcher::expand(const Abbreviation& abbreviation)
{
    m_typed.text.clear();
    m_interrupted = false;
    m_typedAfter.clear();
    if (m_services.playSound)
        m_services.playSound();
    if (abbreviation.kind == AbbreviationKind::text) {
        type(abbreviation.expansion, abbreviation);
        return;
    }
    m_isExpanding = true;
    m_typedIn = m_services.workspace ? m_services.workspace->activeApplication() : std::nullopt;
    RulesEngine::runAsyncToDestination(abbreviation.expansion, m_state.runs().context(), true,
                                       [watcher = QPointer(this), abbreviation](RulesEngine::PipelineRun run) {
                                           if (watcher)
                                               watcher->finishPipeline(abbreviation, std::move(run));
                                       });
}

void AbbreviationWatcher::finishPipeline(const Abbreviation& abbreviation, RulesEngine::PipelineRun run)
{
    pipeline::Outcome& outcome = run.outcome;
    const bool finished = outcome.errors.isEmpty() && !outcome.pendingFilter && !outcome.pendingSecret;
    // The pipeline's own destination is stored like the assignments made inside it, with the
    // abbreviation as the source, whether or not its result is typed.
    std::vector<pipeline::Assignment> assignments = std::move(outcome.assignments);
    if (finished && run.destination)
        assignments.push_back({*run.destination, pipeline::Value{outcome.text, outcome.list}});
    const ResultWriter::Stored stored =
        ResultWriter::store(m_state, assignments, abbreviation.typed, outcome.madeFromSecret);
    report(outcome.errors + stored.errors, outcome.warnings, m_services.notices.get());
    if (outcome.forgets && outcome.forgottenEntry)
        m_state.clearing().forget(*outcome.forgottenEntry);
    if (outcome.pendingFilter && m_services.notices)
        m_services.notices->show(QStringLiteral("%1 waits on %2, which does not run on its own.")
                                     .arg(text::quotedName(abbreviation.typed), text::quotedName(*outcome.pendingFilter)),
                                 Notices::Tone::warning, 4.0);
    // What the user did meanwhile may have moved the caret or the focus: typing now would erase
    // and type wherever that is. Characters typed on only stand after the abbreviation.
    const bool stillThere = !m_interrupted
                         && (!m_services.workspace || m_services.workspace->activeApplication() == m_typedIn);
    m_typedIn.reset();
    if (finished && stillThere) {
        type(outcome.text, abbreviation);
    } else {
        m_heldKeys.clear();
        m_releaseWait.stop();
        m_typeOnRelease = nullptr;
        m_isExpanding = false;
        m_interrupted = false;
        m_typedAfter.clear();
    }
}

void AbbreviationWatcher::type(const QString& text, const Abbreviation& abbreviation)
{
    m_isExpanding = true;
    auto replace = [this, count = int(text::characterCount(abbreviation.typed)), text, typed = abbreviation.typed] {
        const QString after = std::exchange(m_typedAfter, QString());
        if (std::exchange(m_interrupted, false)) {
            m_isExpanding = false;
            return;
        }
        m_typing = true;
        m_typedOn = std::make_shared<std::promise<std::optional<QString>>>();
        m_services.paster.replace(count + int(text::characterCount(after)), text + after,
                                  [watcher = QPointer(this), typed](const Paster::Replaced& replaced) {
            if (!watcher)
                return;
            if (replaced.cutShort && watcher->m_services.notices) {
                const QLocale locale;
                watcher->m_services.notices->show(
                    QStringLiteral("%1 stopped after %2 of %3 characters: another window took the keyboard, so the "
                                   "rest was typed nowhere.")
                        .arg(text::quotedName(typed), locale.toString(qint64(replaced.typed)),
                             locale.toString(qint64(replaced.length))),
                    Notices::Tone::warning, 4.0);
            }
            watcher->m_typing = false;
            watcher->m_typedOn.reset();
            watcher->m_typedAfter.clear();
            watcher->m_isExpanding = false;
            watcher->m_typed.text.clear();
        }, m_typedOn->get_future().share());
    };
    if (m_heldKeys.empty()) {
        replace();
        return;
    }
    m_typeOnRelease = std::move(replace);
    m_releaseWait.start();
}

void AbbreviationWatcher::released()
{
    m_heldKeys.clear();
    m_releaseWait.stop();
    if (std::function<void()> replace = std::exchange(m_typeOnRelease, nullptr))
        replace();
}

void AbbreviationWatcher::startPolling()
{
    if (m_secureInputPoll)
        return;
    // A look that can never find anything is not worth waking the program for every 10 s.
    if constexpr (!secureInput::canBeOn) {
        recheck();
        return;
    }
    m_secureInputPoll = std::make_unique<QTimer>();
    m_secureInputPoll->setInterval(pollMilliseconds);
    m_secureInputPoll->setTimerType(Qt::CoarseTimer);
    connect(m_secureInputPoll.get(), &QTimer::timeout, this, &AbbreviationWatcher::recheck);
    m_secureInputPoll->start();
    recheck();
}

void AbbreviationWatcher::stopPolling()
{
    m_secureInputPoll.reset();
    m_secureInput = {};
}

void AbbreviationWatcher::recheck()
{
    if (!m_connection)
        return;
    // No X11 client can hide its keys from the server's record, so the sample is always clear;
    // the watch stays for desktops where one can.
    const bool isOn = secureInput::isOn();
    const std::optional<QString> holder = isOn ? secureInput::holder() : std::nullopt;
    const SecureInputWatch::Verdict verdict = m_secureInput.sample(isOn, holder, false, m_services.clock());
    if (verdict.suppressed)
        setTrouble(Trouble{Trouble::Kind::suppressed, verdict.by});
    else if (m_trouble && m_trouble->kind == Trouble::Kind::suppressed)
        setTrouble(std::nullopt);
}

void AbbreviationWatcher::setTrouble(std::optional<Trouble> trouble)
{
    if (m_trouble == trouble)
        return;
    m_trouble = std::move(trouble);
    Q_EMIT troubleChanged();
}

} // namespace qb
