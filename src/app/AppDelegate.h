#pragma once

#include "app/GlobalChords.h"
#include "hotkey/HotKeyManager.h"
#include "platform/InstanceBus.h"
#include "platform/Notices.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace qb {

class APIServer;
class AbbreviationWatcher;
class Alerts;
class AppState;
class ClipboardCoordinator;
class OnboardingController;
class StatusItemController;
class UpdateChecker;

/// The application's centre once this process knows it is the only instance: starts the
/// services in their fixed order, follows the settings and the requests of later launches,
/// and saves everything when the program quits. Owns no data of its own. Main thread only.
class AppDelegate : public QObject {
    Q_OBJECT
public:
    /// The services the launch starts. Each may be missing: its steps are then left out.
    struct Services {
        /// Requests from later launches.
        InstanceBus* instances = nullptr;
        /// The tray icon and its menu.
        StatusItemController* statusItem = nullptr;
        /// The global chords and what they reach.
        HotKeyManager* hotKeys = nullptr;
        GlobalChords::Targets chordTargets = {};
        /// Turns copies into entries; started once the chords are registered.
        ClipboardCoordinator* clipboard = nullptr;
        /// Starts the double-copy watcher, telling the copy road of its gestures.
        std::function<void(QPointer<ClipboardCoordinator> clipboard)> watchDoubleCopies = nullptr;
        /// The local API.
        APIServer* api = nullptr;
        /// The notices on screen.
        std::shared_ptr<Notices> notices = nullptr;
        /// The scheduled update checks.
        UpdateChecker* updates = nullptr;
        /// Opens a file as an items file, in the import window or with an alert.
        std::function<void(const QString& path)> importItems = nullptr;
        /// The first-run sequence.
        OnboardingController* onboarding = nullptr;
        /// Abbreviations typed in any application.
        AbbreviationWatcher* abbreviations = nullptr;
        /// Asks whether to quit when what the user has cannot be saved.
        Alerts* alerts = nullptr;
    };

    AppDelegate(AppState& state, Services services, QObject* parent = nullptr);
    ~AppDelegate() override;

    /// The launch, once: every service in its order. Chords are registered before copies are
    /// captured, the API starts before the launch notices, and the first run comes last.
    void launch();
    /// A later launch asked for the tray icon (and maybe to open files): turns it back on, says
    /// so when it was off, and opens the first file.
    void showMenuBarIconRequested(const QStringList& paths);
    /// Files opened with the program: the first is read as an items file, the rest ignored.
    void openFiles(const QStringList& paths);
    /// The user asked to quit: everything is written at once, and when some of it cannot be (or
    /// a file left as it is for the run holds changes), the user chooses between quitting all the same and keeping it running (to save once
    /// there is room). Answers whether to quit.
    [[nodiscard]] bool mayQuit();
    /// The program is quitting: everything is written at once and the chords let go; what
    /// could not be written is named on standard error.
    void willTerminate();
    /// Writes everything at once, copies still on their way into the history included.
    void saveEverything();

    /// The chords, once the launch has wired them; null without a hot-key manager.
    [[nodiscard]] GlobalChords* chords() const { return m_chords.get(); }

private:
    void showStatusItem(bool visible);
    void wireHotKeys();
    void startClipboard();
    void startAbbreviations();
    void observeSettings();
    void observeExternalRequests();
    void showLaunchNotices();
    void notify(const QString& text, Notices::Tone tone, double duration) const;
    /// What quitting costs the files left as they are in this run.
    [[nodiscard]] static QString heldBackWords(const QStringList& files);

    AppState& m_state;
    Services m_services;
    std::unique_ptr<GlobalChords> m_chords;
};

} // namespace qb
