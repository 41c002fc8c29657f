#pragma once

#include "models/EntryKind.h"
#include "models/Settings.h"

#include <QIcon>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace qb {

class Alerts;
class AppState;
class DoubleCopyWatcher;
class FileManager;
class LoginItem;
class Notices;
class RefusedChords;
class SecretStore;
class UpdateChecks;
class Workspace;

/// What the General pane shows and does: the application-wide settings, written into the state
/// the moment a control changes, and the services around them (the login item, the double-copy
/// watcher, the secrets, the items windows, the update checks). Holds only whether the program
/// starts at login. Main thread only.
class GeneralPaneModel : public QObject {
    Q_OBJECT
public:
    /// Each may be missing: its controls are then disabled or left out.
    struct Services {
        LoginItem* loginItem = nullptr;
        DoubleCopyWatcher* doubleCopy = nullptr;
        UpdateChecks* updates = nullptr;
        SecretStore* secrets = nullptr;
        FileManager* fileManager = nullptr;
        Alerts* alerts = nullptr;
        Notices* notices = nullptr;
        std::function<void(AppState&)> exportItems = nullptr;
        std::function<void(AppState&)> importItems = nullptr;
        /// The running applications and the desktop files that may be excluded.
        Workspace* workspace = nullptr;
        /// Asks the user for desktop files to exclude; nothing when the user cancels.
        std::function<QStringList()> chooseDesktopFiles = nullptr;
        /// The names of the other clipboard managers installed, in their fixed order.
        std::function<QStringList()> importSources = nullptr;
        /// Opens the window that brings another manager's history over.
        std::function<void(AppState&)> showImport = nullptr;
        /// The global chords the desktop refused.
        RefusedChords* refusedChords = nullptr;
    };

    /// How long the notice of a clear by age stays.
    static constexpr double clearNoticeSeconds = 2.5;
    /// How long the notice of a file that cannot be excluded stays.
    static constexpr double excludeNoticeSeconds = 2.5;

    /// How long the notice of a refused login item stays.
    static constexpr double loginFailureSeconds = 5;

    GeneralPaneModel(AppState& state, Services services, QObject* parent = nullptr);

    [[nodiscard]] AppState& state() const { return m_state; }
    [[nodiscard]] const Settings& settings() const;
    /// Each time the pane is shown: the login item's status read again, the double-copy
    /// watcher asked to recheck its permission, and refused chords asked for again.
    void appeared();

    // --- load warning ---
    /// The warning's summary and " What could be read was kept.", or nothing without one.
    [[nodiscard]] std::optional<QString> loadWarningText() const;
    /// Names the kept copy of the damaged file, when there is one.
    [[nodiscard]] std::optional<QString> backupCaption() const;
    void revealCopy();
    void dismissLoadWarning();

    // --- startup ---
    [[nodiscard]] bool hasLoginItem() const { return m_services.loginItem != nullptr; }
    [[nodiscard]] bool launchAtLogin() const { return m_launchAtLogin; }
    /// Asks for the change, tells the user when it is refused, and ends showing what the login
    /// item reports.
    void setLaunchAtLogin(bool enabled);
    void refreshLaunchAtLogin();

    // --- overlay ---
    [[nodiscard]] std::optional<QString> rejection(const Shortcut& chord, Settings::AppChord appChord) const;
    /// Stores the chord unless it is refused; answers the refusal.
    std::optional<QString> setChord(Settings::AppChord appChord, const Shortcut& chord);
    /// Why the chord set does not reach the program, when the desktop refused it.
    [[nodiscard]] std::optional<QString> chordTrouble(Settings::AppChord appChord) const;
    void setAutomaticallyPaste(bool on);
    void setShowShortcutHints(bool on);
    void setStickyOverlay(bool on);
    [[nodiscard]] QString positionText() const;
    [[nodiscard]] bool canCentreAgain() const;
    void centreAgain();

    // --- copying ---
    void setAppendOnDoubleCopy(bool on);
    /// Why a second Ctrl+C is not noticed, while appending is on and the watcher has trouble.
    [[nodiscard]] std::optional<QString> doubleCopyTrouble() const;
    /// "Try Again": the watcher stopped and started again, while appending is on.
    void retryDoubleCopy();

    // --- tray ---
    /// Turning it on writes at once; turning it off asks first, and writes only when confirmed.
    void setShowMenuBarIcon(bool on);
    [[nodiscard]] QString hideIconInformative() const;

    // --- history ---
    [[nodiscard]] static QString periodLabel(RetentionPeriod period);
    [[nodiscard]] RetentionPeriod retention(EntryKind kind) const;
    /// Stores the period, then marks the limits as reviewed: two writes, in that order.
    void setRetention(EntryKind kind, RetentionPeriod period);
    [[nodiscard]] bool needsRetentionReview() const { return !settings().hasReviewedRetention; }
    /// The review notice's sentence: the periods "Use These Limits" puts in force, as they stand.
    [[nodiscard]] QString retentionReviewText() const;
    /// What the review notice says is kept safe: every kind, or those whose period is not chosen yet.
    [[nodiscard]] QString retentionReviewCaption() const;
    /// Ends the review with the periods as they stand, those the notice names, and drops at once
    /// what they make expired.
    void useTheseLimits();
    /// Every kind kept forever, then the review ended.
    void keepEverything();
    [[nodiscard]] QString storedCountText() const;
    [[nodiscard]] qsizetype pinnedCount() const;
    [[nodiscard]] QString pinnedCountText() const;
    /// Drops what is older than the period and says how much went.
    void clearOlderThan(RetentionPeriod period);
    void clearHistory();
    void clearHistoryAndPins();
    [[nodiscard]] QString importSummary() const;
    void openImport();

    // --- excluded applications ---
    [[nodiscard]] const std::vector<ExcludedApp>& excludedApps() const { return settings().excludedApps; }
    /// Removes every record with exactly that id.
    void removeExcluded(const QString& identifier);
    /// The running applications not excluded yet, each once, sorted by name.
    [[nodiscard]] std::vector<ExcludedApp> addableRunningApps() const;
    /// Appends the application unless one of its id is excluded already, case aside.
    void exclude(const ExcludedApp& app);
    /// Asks for desktop files and excludes the applications they describe.
    void chooseApp();
    [[nodiscard]] QIcon icon(const ExcludedApp& app) const;

    // --- items file ---
    /// "3 actions", "1 trigger", … for the non-zero counts of what the user wrote.
    [[nodiscard]] QStringList itemCounts() const;
    [[nodiscard]] QString itemSummary() const;
    [[nodiscard]] bool canExport() const { return !itemCounts().isEmpty(); }
    [[nodiscard]] QString exportHelp() const;
    void exportItems();
    void importItems();

    // --- secrets ---
    void setSecretUnlockWindow(Settings::UnlockWindow window);
    [[nodiscard]] bool secretsUnlocked() const;
    void lockNow();

    // --- updates ---
    void setCheckForUpdatesAutomatically(bool on);
    [[nodiscard]] bool canCheckForUpdates() const;
    [[nodiscard]] bool isCheckingForUpdates() const;
    [[nodiscard]] QString updateStatus() const;
    void checkForUpdates();
    [[nodiscard]] static QString version();

    // --- data folder ---
    [[nodiscard]] QString dataFolder() const;
    void openDataFolder();

Q_SIGNALS:
    /// Anything the pane shows may have changed.
    void changed();

private:
    void edit(const std::function<void(Settings&)>& change);

    AppState& m_state;
    Services m_services;
    bool m_launchAtLogin = false;
};

} // namespace qb
