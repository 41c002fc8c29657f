#include "app/AppDelegate.h"

#include "api/APIServer.h"
#include "app/Console.h"
#include "clipboard/AbbreviationWatcher.h"
#include "clipboard/ClipboardCoordinator.h"
#include "models/RetentionWords.h"
#include "store/AppState.h"
#include "ui/onboarding/Onboarding.h"
#include "ui/preferences/Alerts.h"
#include "ui/tray/StatusItemController.h"
#include "update/UpdateChecker.h"
#include "util/Subscribe.h"
#include "util/Text.h"

#include <QPointer>

namespace qb {

AppDelegate::AppDelegate(AppState& state, Services services, QObject* parent)
    : QObject(parent), m_state(state), m_services(std::move(services))
{
}

AppDelegate::~AppDelegate()
{
    // The manager outlives the delegate; its callback must not reach a chord table that is gone.
    if (m_services.hotKeys)
        m_services.hotKeys->onHotKey = nullptr;
}

void AppDelegate::launch()
{
    // The order is fixed: the tray icon, then the chords, registered before copies are
    // captured; the watchers of typing and copying; the API and the update checks before the
    // launch notices; the first-run sequence last, when everything else runs.
    showStatusItem(m_state.settings().showMenuBarIcon);
    wireHotKeys();
    startClipboard();
    startAbbreviations();
    if (m_services.api)
        m_services.api->start(m_state);
    observeSettings();
    observeExternalRequests();
    if (m_services.updates)
        m_services.updates->startAutomaticChecks();
    showLaunchNotices();
    // The first run may hold the launch in a dialog until the user answers.
    if (m_services.onboarding)
        m_services.onboarding->startIfNeeded();
}

void AppDelegate::showStatusItem(bool visible)
{
    if (m_services.statusItem)
        m_services.statusItem->setVisible(visible);
}

void AppDelegate::wireHotKeys()
{
    if (!m_services.hotKeys)
        return;
    m_chords = std::make_unique<GlobalChords>(*m_services.hotKeys, m_state, m_services.chordTargets);
    m_services.hotKeys->onHotKey = [chords = m_chords.get()](const HotKeyManager::Target& target) {
        chords->perform(target);
    };
    m_chords->apply(m_state.settings());
}

void AppDelegate::startClipboard()
{
    if (!m_services.clipboard)
        return;
    m_services.clipboard->start();
    if (m_services.watchDoubleCopies)
        m_services.watchDoubleCopies(QPointer<ClipboardCoordinator>(m_services.clipboard));
}

void AppDelegate::startAbbreviations()
{
    if (m_services.abbreviations)
        m_services.abbreviations->start();
}

void AppDelegate::observeSettings()
{
    // Every change of any setting re-applies the tray icon and the chords; the manager
    // registers anew only when their table changed, and a shown icon stays as it is.
    subscribe(&m_state, &AppState::settingsChanged, this, [this] {
        showStatusItem(m_state.settings().showMenuBarIcon);
        if (m_chords)
            m_chords->apply(m_state.settings());
    });
    subscribe(&m_state, &AppState::isRecordingChanged, this, [this] {
        if (m_services.statusItem)
            m_services.statusItem->showRecording(m_state.isRecording());
    });
    connect(&m_state, &AppState::saveFailed, this,
            [this](const QString& message) { notify(message, Notices::Tone::failure, 8.0); });
}

void AppDelegate::observeExternalRequests()
{
    if (m_services.instances)
        connect(m_services.instances, &InstanceBus::showMenuBarIconRequested, this,
                &AppDelegate::showMenuBarIconRequested);
}

void AppDelegate::showLaunchNotices()
{
    // Shown one after the other on the one notice, so what is told of damaged files comes last,
    // in one notice: the retention notice comes back at every launch until it is answered,
    // while a damaged file is told of once. The configuration's warning stays readable in the
    // preferences.
    if (!m_state.settings().hasReviewedRetention)
        notify(retentionWords::launchNotice(m_state.settings()), Notices::Tone::warning, 8.0);
    QStringList damage;
    if (const std::optional<AppState::LoadWarning>& warning = m_state.loadWarning())
        damage.append(warning->summary
                      + (warning->backupURL ? QStringLiteral(" A copy of the file was kept — see Preferences → General.")
                                            : QStringLiteral(" See Preferences → General.")));
    damage.append(m_state.files().launchWarnings());
    if (!damage.isEmpty())
        notify(damage.join(u' '), Notices::Tone::failure, 6.0 + 2.0 * double(damage.size() - 1));
}

void AppDelegate::showMenuBarIconRequested(const QStringList& paths)
{
    // A launch that only opens a file finds the icon on as a rule: the notice tells of an icon
    // that comes back, never of one that was there all along.
    const bool wasHidden = !m_state.settings().showMenuBarIcon;
    if (wasHidden) {
        Settings settings = m_state.settings();
        settings.showMenuBarIcon = true;
        m_state.setSettings(std::move(settings));
    }
    showStatusItem(true);
    if (wasHidden)
        notify(QStringLiteral("Tray icon re-enabled"), Notices::Tone::plain, 2.5);
    openFiles(paths);
}

void AppDelegate::openFiles(const QStringList& paths)
{
    if (paths.isEmpty())
        return;
    if (m_services.importItems)
        m_services.importItems(paths.front());
    else
        console::say(QStringLiteral("items files cannot be imported in this build, so %1 was not opened").arg(paths.front()));
}

bool AppDelegate::mayQuit()
{
    saveEverything();
    const QStringList unsaved = m_state.files().unsaved();
    const QStringList heldBack = m_state.files().heldBackWithChanges();
    if ((unsaved.isEmpty() && heldBack.isEmpty()) || !m_services.alerts)
        return true;
    QStringList informative;
    if (!unsaved.isEmpty())
        informative.append(QStringLiteral("Could not save %1. Quit now and the changes since the last save are lost; "
                                          "cancel and Quillbarrow keeps running, and saves them as soon as it can "
                                          "write again.")
                               .arg(text::joinedWithAnd(unsaved)));
    if (!heldBack.isEmpty())
        informative.append(heldBackWords(heldBack));
    return m_services.alerts->confirm(Alerts::Question{
        .message = QStringLiteral("Quit without saving?"),
        .informative = informative.join(u' '),
        .confirm = QStringLiteral("Quit Anyway"),
        .cancelIsDefault = true,
    });
}

QString AppDelegate::heldBackWords(const QStringList& files)
{
    return files.size() == 1
        ? QStringLiteral("%1 is left as it is in this run, so the changes made to it are lost when Quillbarrow quits.")
              .arg(files.front())
        : QStringLiteral("%1 are left as they are in this run, so the changes made to them are lost when Quillbarrow "
                         "quits.")
              .arg(text::joinedWithAnd(files));
}

void AppDelegate::willTerminate()
{
    saveEverything();
    // Whatever the way out, what could not be saved is named where it can still be read.
    if (const QStringList unsaved = m_state.files().unsaved(); !unsaved.isEmpty())
        console::say(QStringLiteral("quitting with changes unsaved: %1 could not be written, so each holds what it "
                                    "held before the changes")
                         .arg(text::joinedWithAnd(unsaved)));
    if (const QStringList heldBack = m_state.files().heldBackWithChanges(); !heldBack.isEmpty())
        console::say(QStringLiteral("quitting with changes unsaved: ") + heldBackWords(heldBack));
    if (m_services.hotKeys)
        m_services.hotKeys->unregisterAll();
}

void AppDelegate::saveEverything()
{
    // Copies still on their way into the history are kept like the rest.
    if (m_services.clipboard)
        m_services.clipboard->recordPending();
    m_state.files().saveAll();
}

void AppDelegate::notify(const QString& text, Notices::Tone tone, double duration) const
{
    if (m_services.notices)
        m_services.notices->show(text, tone, duration);
}

} // namespace qb
