/*
 * Stands between the General pane's controls and the application state, turning each control
 * change into a settings write or a call on a service. Setting changes go through edit(), which
 * works on a copy and stores it only when something differs. Changes in the state and in several
 * services come back as the one signal changed(), after which the pane reads the getters again.
 * The getters compute their answers from the state or a service at each call, except for the start
 * at login, which is held here and refreshed from the login item. Service pointers and callbacks
 * are tested before use, so an absent one leaves its action without effect.
 */
#include "ui/preferences/general/GeneralPaneModel.h"

#include "hotkey/DoubleCopyWatcher.h"
#include "hotkey/RefusedChords.h"
#include "models/RetentionWords.h"
#include "platform/FileManager.h"
#include "platform/LoginItem.h"
#include "platform/Notices.h"
#include "platform/Workspace.h"
#include "store/AppState.h"
#include "store/ConfigFile.h"
#include "store/SecretStore.h"
#include "ui/preferences/Alerts.h"
#include "update/UpdateChecker.h"
#include "update/UpdateChecks.h"
#include "util/EmbeddedName.h"
#include "util/Text.h"

#include <QCollator>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

namespace qb {

// Keeps a reference to the state and plain pointers to the services without owning them, so they
// must outlive the use made of them here. Giving this object as the context of each connection
// ends the connections when it is destroyed.
GeneralPaneModel::GeneralPaneModel(AppState& state, Services services, QObject* parent)
    : QObject(parent), m_state(state), m_services(std::move(services))
{
    // The lambda has the same name as the signal, so the signal has to be reached through this->;
    // the bare name would mean the lambda itself.
    const auto changed = [this] { Q_EMIT this->changed(); };
    connect(&m_state, &AppState::settingsChanged, this, changed);
    connect(&m_state, &AppState::loadWarningChanged, this, changed);
    connect(&m_state, &AppState::actionsChanged, this, changed);
    connect(&m_state, &AppState::triggersChanged, this, changed);
    connect(&m_state, &AppState::variablesChanged, this, changed);
    connect(&m_state, &AppState::historyChanged, this, changed);
    connect(&m_state, &AppState::abbreviationsChanged, this, changed);
    if (m_services.secrets)
        connect(m_services.secrets, &SecretStore::unlockedUntilChanged, this, changed);
    if (m_services.doubleCopy)
        connect(m_services.doubleCopy, &DoubleCopyWatcher::troubleChanged, this, changed);
    if (m_services.updates)
        connect(m_services.updates, &UpdateChecks::changed, this, changed);
    if (m_services.refusedChords)
        connect(m_services.refusedChords, &RefusedChords::changed, this, changed);
    // Read directly rather than through refreshLaunchAtLogin(), which would also emit changed()
    // before anyone can have connected to this object.
    if (m_services.loginItem)
        m_launchAtLogin = m_services.loginItem->isEnabled();
}

const Settings& GeneralPaneModel::settings() const
{
    return m_state.settings();
}

void GeneralPaneModel::appeared()
{
    refreshLaunchAtLogin();
    if (m_services.doubleCopy)
        m_services.doubleCopy->recheckPermission();
    if (m_services.refusedChords)
        m_services.refusedChords->askAgain();
}

// The common path for the settings written here. The change runs before this returns, which is why
// callers may pass lambdas that capture their arguments by reference.
void GeneralPaneModel::edit(const std::function<void(Settings&)>& change)
{
    // A copy, so the state still holds the old values while the change runs and there is something
    // to compare with afterwards.
    Settings settings = m_state.settings();
    change(settings);
    // Setting a value it already has stops here: nothing is stored, and the state has no reason to
    // announce a change.
    if (settings != m_state.settings())
        m_state.setSettings(std::move(settings));
}

// --- load warning ---

std::optional<QString> GeneralPaneModel::loadWarningText() const
{
    if (!m_state.loadWarning())
        return std::nullopt;
    return m_state.loadWarning()->summary + QStringLiteral(" What could be read was kept.");
}

std::optional<QString> GeneralPaneModel::backupCaption() const
{
    // Two things can be absent, the warning itself and its backup: a warning may exist with no
    // copy kept, and then only the summary is shown.
    const std::optional<AppState::LoadWarning>& warning = m_state.loadWarning();
    if (!warning || !warning->backupURL)
        return std::nullopt;
    return QStringLiteral("The file as it was found is saved as ") + warning->backupURL->fileName() +
           QStringLiteral(", so anything missing can still be recovered by hand.");
}

void GeneralPaneModel::revealCopy()
{
    const std::optional<AppState::LoadWarning>& warning = m_state.loadWarning();
    if (warning && warning->backupURL && m_services.fileManager)
        m_services.fileManager->reveal(warning->backupURL->toLocalFile());
}

void GeneralPaneModel::dismissLoadWarning()
{
    // loadWarningText(), backupCaption() and revealCopy() all read this one optional, so emptying
    // it ends all three together. The saved copy is not touched.
    m_state.setLoadWarning(std::nullopt);
}

// --- startup ---

void GeneralPaneModel::setLaunchAtLogin(bool enabled)
{
    if (!m_services.loginItem)
        return;
    // Holds the wanted value only while the request runs; the refresh at the end replaces it with
    // what the login item reports.
    m_launchAtLogin = enabled;
    try {
        // A refusal arrives as an exception. Catching it here lets the refresh below run after a
        // failure too, so the switch does not keep showing a state that was never reached.
        m_services.loginItem->setEnabled(enabled);
    } catch (const LoginItem::Failure& failure) {
        if (m_services.notices)
            m_services.notices->show(
                (enabled ? QStringLiteral("Quillbarrow could not be added to the programs started at login: ")
                         : QStringLiteral("Quillbarrow could not be removed from the programs started at login: ")) +
                    failure.message,
                Notices::Tone::failure, loginFailureSeconds);
    }
    refreshLaunchAtLogin();
}

void GeneralPaneModel::refreshLaunchAtLogin()
{
    if (!m_services.loginItem)
        return;
    m_launchAtLogin = m_services.loginItem->isEnabled();
    // Emitted even when the value is the same as before: after a refused change the control on
    // screen differs from the model and needs the signal to go back.
    Q_EMIT changed();
}

// --- overlay ---

std::optional<QString> GeneralPaneModel::rejection(const Shortcut& chord, Settings::AppChord appChord) const
{
    return m_state.settings().rejection(chord, appChord);
}

std::optional<QString> GeneralPaneModel::setChord(Settings::AppChord appChord, const Shortcut& chord)
{
    // Tested before anything is written, so a refused chord leaves the stored one in force and the
    // caller gets the reason to show. An empty answer means accepted, also when the chord was
    // already the stored one.
    if (std::optional<QString> refusal = rejection(chord, appChord))
        return refusal;
    edit([&](Settings& s) { (appChord == Settings::AppChord::overlay ? s.overlayShortcut : s.collectShortcut) = chord; });
    return std::nullopt;
}

std::optional<QString> GeneralPaneModel::chordTrouble(Settings::AppChord appChord) const
{
    if (!m_services.refusedChords)
        return std::nullopt;
    const Settings& s = m_state.settings();
    // Looked up by the chord now stored, not by its role, so after the user picks another chord
    // the answer is about the new one.
    return m_services.refusedChords->message(appChord == Settings::AppChord::overlay ? s.overlayShortcut : s.collectShortcut);
}

void GeneralPaneModel::setAutomaticallyPaste(bool on)
{
    edit([on](Settings& s) { s.automaticallyPaste = on; });
}

void GeneralPaneModel::setShowShortcutHints(bool on)
{
    edit([on](Settings& s) { s.showShortcutHints = on; });
}

void GeneralPaneModel::setStickyOverlay(bool on)
{
    edit([on](Settings& s) { s.stickyOverlay = on; });
}

QString GeneralPaneModel::positionText() const
{
    // An empty position stands for the middle of the screen, so centring again means clearing the
    // stored value, not computing a new one.
    return settings().overlayPosition ? QStringLiteral("Where you last put it") : QStringLiteral("The middle of the screen");
}

bool GeneralPaneModel::canCentreAgain() const
{
    return settings().overlayPosition.has_value();
}

void GeneralPaneModel::centreAgain()
{
    edit([](Settings& s) { s.overlayPosition.reset(); });
}

// --- copying ---

void GeneralPaneModel::setAppendOnDoubleCopy(bool on)
{
    edit([on](Settings& s) { s.appendOnDoubleCopy = on; });
}

std::optional<QString> GeneralPaneModel::doubleCopyTrouble() const
{
    // With appending off, trouble in the watcher has no effect the user could notice, so it is not
    // reported.
    if (!settings().appendOnDoubleCopy || !m_services.doubleCopy)
        return std::nullopt;
    // Nothing withholds permission to watch the keyboard on X11, so only a refused watch is told.
    if (m_services.doubleCopy->trouble() == DoubleCopyWatcher::Trouble::tapRefused)
        return QStringLiteral("The X server would not let Quillbarrow watch the keyboard, so Ctrl+C Ctrl+C is two "
                              "ordinary copies.");
    return std::nullopt;
}

void GeneralPaneModel::retryDoubleCopy()
{
    if (!settings().appendOnDoubleCopy || !m_services.doubleCopy)
        return;
    // Stopped first so that the start is a fresh attempt at the watch, not a call on a watcher
    // that may still be in its earlier state.
    m_services.doubleCopy->stopWatching();
    m_services.doubleCopy->startWatching();
}

// --- tray ---

QString GeneralPaneModel::hideIconInformative() const
{
    return QStringLiteral("Quillbarrow keeps running in the background and ") + settings().overlayShortcut.displayString() +
           QStringLiteral(" still opens the overlay.\n\nTo bring the icon back, start Quillbarrow again — starting it "
                          "while it is already running shows the icon again.");
}

void GeneralPaneModel::setShowMenuBarIcon(bool on)
{
    if (!on) {
        // Without an alerts service the question cannot be asked, which counts as a no: the icon
        // stays.
        const bool confirmed =
            m_services.alerts &&
            m_services.alerts->confirm({QStringLiteral("Hide the tray icon?"), hideIconInformative(), QStringLiteral("Hide Icon")});
        if (!confirmed) {
            // The switch was turned off on screen: it goes back to what the setting says.
            Q_EMIT changed();
            return;
        }
    }
    // Reached directly when turning on, and only after a confirmation when turning off.
    edit([on](Settings& s) { s.showMenuBarIcon = on; });
}

// --- history ---

QString GeneralPaneModel::periodLabel(RetentionPeriod period)
{
    return period == RetentionPeriod::forever ? QStringLiteral("Unlimited") : phrase(period);
}

RetentionPeriod GeneralPaneModel::retention(EntryKind kind) const
{
    return settings().retention.period(kind);
}

void GeneralPaneModel::setRetention(EntryKind kind, RetentionPeriod period)
{
    // The period is stored before the kind is marked, so the mark never puts the previous period
    // in force. If the chosen period is the one already stored, this writes nothing, yet the mark
    // below is still made.
    edit([&](Settings& s) { s.retention.setPeriod(kind, period); });
    // Only this kind counts as reviewed: a period the user has not chosen removes nothing.
    const bool firstChoice = !settings().isRetentionReviewed(kind);
    // Whether this is the first choice is read before this write, because the mark is what changes
    // that answer.
    edit([&](Settings& s) { s.markRetentionReviewed(kind); });
    // The change of period expired under the old review, which held this kind back: what the
    // box now says is in force goes at once, as "Use These Limits" does.
    if (firstChoice)
        (void)m_state.retention().expire(m_state.now());
}

QString GeneralPaneModel::retentionReviewText() const
{
    return retentionWords::reviewText(settings());
}

QString GeneralPaneModel::retentionReviewCaption() const
{
    return retentionWords::reviewCaption(settings());
}

void GeneralPaneModel::useTheseLimits()
{
    // The review has to end before the expiry runs, since an open review holds kinds back from
    // expiring.
    edit([](Settings& s) { s.endRetentionReview(); });
    (void)m_state.retention().expire(m_state.now());
}

void GeneralPaneModel::keepEverything()
{
    // The periods are set while the review is still open. In the other order the old limits would
    // be in force between the two writes and could remove entries the user asked to keep.
    edit([](Settings& s) { s.retention = {RetentionPeriod::forever, RetentionPeriod::forever, RetentionPeriod::forever}; });
    edit([](Settings& s) { s.endRetentionReview(); });
}

QString GeneralPaneModel::storedCountText() const
{
    const qsizetype count = qsizetype(m_state.history().size());
    return QString::number(count) + (count == 1 ? QStringLiteral(" item stored") : QStringLiteral(" items stored"));
}

qsizetype GeneralPaneModel::pinnedCount() const
{
    return qsizetype(m_state.pins().pinnedEntries().size());
}

QString GeneralPaneModel::pinnedCountText() const
{
    return QString::number(pinnedCount()) + QStringLiteral(" pinned, which a clear keeps");
}

void GeneralPaneModel::clearOlderThan(RetentionPeriod period)
{
    const qsizetype count = m_state.clearing().clearHistory(period, m_state.now());
    // A count of 1 gives "Dropped 1 item older than" and the period, a count of 3 gives "Dropped 3
    // items". The last two places are filled by one arg() call, so the text put into one is not
    // searched for place markers.
    const QString message =
        count < 1 ? QStringLiteral("Nothing in the history is older than ") + periodLabel(period) + QLatin1Char('.')
                  : QStringLiteral("Dropped %1 item%2 older than %3.")
                        .arg(count)
                        .arg(count > 1 ? QStringLiteral("s") : QString(), periodLabel(period));
    if (m_services.notices)
        m_services.notices->show(message, Notices::Tone::plain, clearNoticeSeconds);
}

void GeneralPaneModel::clearHistory()
{
    m_state.clearing().clearHistory();
}

void GeneralPaneModel::clearHistoryAndPins()
{
    m_state.clearing().clearHistoryAndPins();
}

QString GeneralPaneModel::importSummary() const
{
    // Calling an empty std::function throws, so a missing callback is treated as an empty list.
    // Two names A and B give "Bring a history over from A, B, or a file".
    const QStringList names = m_services.importSources ? m_services.importSources() : QStringList();
    if (names.isEmpty())
        return QStringLiteral("Bring a history over from a file");
    return QStringLiteral("Bring a history over from ") + names.join(QStringLiteral(", ")) + QStringLiteral(", or a file");
}

void GeneralPaneModel::openImport()
{
    // Recorded before the window opens and whatever the user does in it; opening the import by
    // hand counts as having been offered it.
    edit([](Settings& s) { s.hasOfferedImport = true; });
    if (m_services.showImport)
        m_services.showImport(m_state);
}

// --- excluded applications ---

void GeneralPaneModel::removeExcluded(const QString& identifier)
{
    edit([&](Settings& s) {
        std::erase_if(s.excludedApps, [&](const ExcludedApp& app) { return app.bundleIdentifier == identifier; });
    });
}

std::vector<ExcludedApp> GeneralPaneModel::addableRunningApps() const
{
    std::vector<ExcludedApp> out;
    if (!m_services.workspace)
        return out;
    const qint64 self = QCoreApplication::applicationPid();
    // Several processes can share one identifier. The first one met is listed and gives the name;
    // later ones are skipped.
    QSet<QString> taken;
    for (const Workspace::Application& running : m_services.workspace->runningApplications()) {
        if (running.pid == self || running.identifier.isEmpty() || settings().excludes(running.identifier)
            || taken.contains(running.identifier))
            continue;
        taken.insert(running.identifier);
        // An application without a name is listed under its identifier, so no row is blank and the
        // sort has something to compare.
        out.push_back({running.identifier, running.name.isEmpty() ? running.identifier : running.name});
    }
    // The C locale compares code points and ignores the options, so it gives way to English.
    QCollator collator(QLocale().language() == QLocale::C ? QLocale(QLocale::English) : QLocale());
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Digits compare as numbers, so "App 2" comes before "App 10". The stable sort leaves equal
    // names in the order the workspace gave them.
    collator.setNumericMode(true);
    std::stable_sort(out.begin(), out.end(),
                     [&](const ExcludedApp& a, const ExcludedApp& b) { return collator.compare(a.name, b.name) < 0; });
    return out;
}

void GeneralPaneModel::exclude(const ExcludedApp& app)
{
    if (settings().excludes(app.bundleIdentifier))
        return;
    edit([&](Settings& s) { s.excludedApps.push_back(app); });
}

void GeneralPaneModel::chooseApp()
{
    if (!m_services.chooseDesktopFiles || !m_services.workspace)
        return;
    // Cancelling gives an empty list and the loop does nothing. Each file is handled by itself, so
    // one that is not an application's gets a notice and the rest are still excluded.
    for (const QString& path : m_services.chooseDesktopFiles()) {
        const std::optional<Workspace::Application> app = m_services.workspace->desktopFile(path);
        if (!app) {
            if (m_services.notices)
                m_services.notices->show(text::isolated(QFileInfo(path).completeBaseName()) +
                                             QStringLiteral(" is not an application's desktop file, so it cannot be excluded."),
                                         Notices::Tone::warning, excludeNoticeSeconds);
            continue;
        }
        exclude({app->identifier, app->name});
    }
}

QIcon GeneralPaneModel::icon(const ExcludedApp& app) const
{
    return m_services.workspace ? m_services.workspace->icon(app.bundleIdentifier) : QIcon();
}

// --- items file ---

QStringList GeneralPaneModel::itemCounts() const
{
    // Only actions are filtered, as their list also holds the shipped library; the other three are
    // counted whole.
    const std::pair<qsizetype, const char*> counts[] = {
        {qsizetype(ConfigFile::userActions(m_state.actions()).size()), "action"},
        {qsizetype(m_state.triggers().size()), "trigger"},
        {qsizetype(m_state.variables().size()), "variable"},
        {qsizetype(m_state.abbreviations().size()), "abbreviation"},
    };
    QStringList out;
    // Zero counts are left out: 3 actions, no triggers and 1 variable give "3 actions" and "1
    // variable". With all at zero the list is empty, which is also what makes canExport() false.
    for (const auto& [count, word] : counts)
        if (count > 0)
            out.append(QStringLiteral("%1 %2%3").arg(count).arg(QLatin1String(word), count == 1 ? QString() : QStringLiteral("s")));
    return out;
}

QString GeneralPaneModel::itemSummary() const
{
    const QStringList counts = itemCounts();
    return counts.isEmpty() ? QStringLiteral("Nothing written yet") : QStringLiteral("You have ") + text::joinedWithAnd(counts);
}

QString GeneralPaneModel::exportHelp() const
{
    return canExport() ? QStringLiteral("Choose what to save to a file")
                       : QStringLiteral("Nothing here yet but the standard library, which ships with the app");
}

void GeneralPaneModel::exportItems()
{
    // Checked again here and not left to the button, so a call with nothing of the user's own
    // opens no export.
    if (canExport() && m_services.exportItems)
        m_services.exportItems(m_state);
}

void GeneralPaneModel::importItems()
{
    if (m_services.importItems)
        m_services.importItems(m_state);
}

// --- secrets ---

void GeneralPaneModel::setSecretUnlockWindow(Settings::UnlockWindow window)
{
    edit([window](Settings& s) { s.secretUnlockWindow = window; });
}

bool GeneralPaneModel::secretsUnlocked() const
{
    return m_services.secrets && m_services.secrets->isUnlocked();
}

void GeneralPaneModel::lockNow()
{
    if (m_services.secrets)
        m_services.secrets->lockNow();
}

// --- updates ---

void GeneralPaneModel::setCheckForUpdatesAutomatically(bool on)
{
    edit([on](Settings& s) { s.checkForUpdatesAutomatically = on; });
}

bool GeneralPaneModel::canCheckForUpdates() const
{
    return m_services.updates && !m_services.updates->isChecking();
}

// Not the opposite of canCheckForUpdates(): without an update service both are false.
bool GeneralPaneModel::isCheckingForUpdates() const
{
    return m_services.updates && m_services.updates->isChecking();
}

QString GeneralPaneModel::updateStatus() const
{
    return m_services.updates ? m_services.updates->statusText() : QStringLiteral("Not checked yet.");
}

void GeneralPaneModel::checkForUpdates()
{
    // This test also covers a missing service, so the pointer can be used on the next line, and it
    // keeps a second check from starting while one runs.
    if (canCheckForUpdates())
        m_services.updates->check(true);
}

QString GeneralPaneModel::version()
{
    return UpdateChecker::currentVersion();
}

// --- data folder ---

QString GeneralPaneModel::dataFolder() const
{
    // A relative folder is resolved against the current directory, so the user sees a full path
    // written with the platform's separators.
    return QDir::toNativeSeparators(QFileInfo(m_state.dataFolder()).absoluteFilePath());
}

void GeneralPaneModel::openDataFolder()
{
    if (m_services.fileManager)
        m_services.fileManager->openFolder(m_state.dataFolder());
}

} // namespace qb
