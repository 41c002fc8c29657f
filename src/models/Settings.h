#pragma once

#include "models/ExcludedApp.h"
#include "models/OverlayCommand.h"
#include "models/Retention.h"
#include "models/Shortcut.h"
#include "models/ShortcutBinding.h"
#include "models/SoundSettings.h"
#include "models/ThemeSelection.h"
#include "util/Json.h"

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace qb {

/// Every user preference, with the first-run flags and the time of the last update check.
/// Copied whole; the application state holds the one live copy.
struct Settings {
    /// Where the user last put the overlay, in screen coordinates.
    struct OverlayPosition {
        double x = 0;
        double y = 0;

        /// Strict: both coordinates are required numbers.
        [[nodiscard]] static OverlayPosition fromJson(const json::Value& value);
        [[nodiscard]] json::Value toJson() const;

        friend bool operator==(const OverlayPosition&, const OverlayPosition&) = default;
    };

    /// The local HTTP API.
    struct APISettings {
        /// The port used when none, or one outside `minimumPort`…`maximumPort`, is stored.
        static constexpr std::uint16_t defaultPort = 28787;
        static constexpr std::uint16_t minimumPort = 1024;
        static constexpr std::uint16_t maximumPort = 49151;

        bool enabled = false;
        std::uint16_t port = defaultPort;

        /// Lenient key by key; a port out of range reads as the default port.
        [[nodiscard]] static APISettings fromJson(const json::Value& value);
        [[nodiscard]] json::Value toJson() const;

        friend bool operator==(const APISettings&, const APISettings&) = default;
    };

    /// How long secret variables stay open after the user authenticates.
    enum class UnlockWindow { fiveMinutes, hour, day };
    /// How long an unlock with this window lasts.
    [[nodiscard]] static constexpr std::chrono::milliseconds length(UnlockWindow window)
    {
        switch (window) {
        case UnlockWindow::fiveMinutes: return std::chrono::minutes(5);
        case UnlockWindow::hour: return std::chrono::hours(1);
        case UnlockWindow::day: return std::chrono::hours(24);
        }
        return std::chrono::minutes(5);
    }

    /// Which of the two application chords is being set.
    enum class AppChord { overlay, collect };

    bool showMenuBarIcon = true;
    bool automaticallyPaste = true;
    bool checkForUpdatesAutomatically = true;
    Shortcut overlayShortcut = Shortcut::overlayDefault();
    bool showShortcutHints = true;
    bool stickyOverlay = false;
    /// Nothing: the overlay opens in the middle of the screen.
    std::optional<OverlayPosition> overlayPosition;
    Shortcut collectShortcut = Shortcut::collectDefault();
    bool appendOnDoubleCopy = false;
    Retention retention;
    /// False while the user has still to review the periods; see `reviewedRetentionKinds`.
    bool hasReviewedRetention = true;
    /// While the review is open: the kinds whose period the user has chosen since. Only those
    /// expire; a period the user never chose removes nothing. Empty once the review has ended.
    std::vector<EntryKind> reviewedRetentionKinds;
    std::optional<QDateTime> lastUpdateCheck;
    bool hasExplainedAccessibility = false;
    bool hasOfferedImport = false;
    bool hasFinishedOnboarding = true;
    bool hasOfferedTutorial = false;
    std::vector<ExcludedApp> excludedApps;
    /// The user's chords for overlay commands, by the command's raw value; kept as stored,
    /// also under keys that name no command.
    std::map<QString, Shortcut> shortcuts;
    std::vector<ShortcutBinding> shortcutBindings;
    UnlockWindow secretUnlockWindow = UnlockWindow::fiveMinutes;
    APISettings api;
    SoundSettings sounds;
    ThemeSelection theme;

    friend bool operator==(const Settings&, const Settings&) = default;

    /// Reads from the defaults up, each key on its own; throws JsonError only when `value`
    /// is not an object.
    [[nodiscard]] static Settings fromJson(const json::Value& value);
    /// Every key, leaving out an absent overlay position and last update check.
    [[nodiscard]] json::Value toJson() const;

    // --- retention review ---------------------------------------------------------------

    /// Whether entries of `kind` may expire: the review has ended, or that kind's period was chosen.
    [[nodiscard]] bool isRetentionReviewed(EntryKind kind) const;
    /// The user chose the period of `kind`; choosing the last one ends the review.
    void markRetentionReviewed(EntryKind kind);
    /// Ends the review for every kind at once.
    void endRetentionReview();
    /// The periods are not the user's choice: nothing expires until each is chosen again.
    void reopenRetentionReview();
    /// The periods that expire entries now: forever for a kind not reviewed yet.
    [[nodiscard]] Retention retentionInForce() const;

    /// Whether copies made in, and typing into, the application are to be ignored.
    [[nodiscard]] bool excludes(const std::optional<QString>& bundleIdentifier) const;

    // --- chords -----------------------------------------------------------------------

    /// The command's chord: the user's override, else its default.
    [[nodiscard]] Shortcut effectiveShortcut(OverlayCommand command) const;
    /// The first command whose chord is `chord`.
    [[nodiscard]] std::optional<OverlayCommand> command(const Shortcut& chord) const;
    /// The first binding holding `chord`, whatever its scope and whether or not it is complete.
    [[nodiscard]] std::optional<ShortcutBinding> shortcutBinding(const Shortcut& chord) const;
    /// The first complete overlay binding holding `chord`.
    [[nodiscard]] std::optional<ShortcutBinding> overlayBinding(const Shortcut& chord) const;
    /// The first complete action binding that runs the action with exactly this keyword.
    [[nodiscard]] std::optional<ShortcutBinding> binding(const QString& runningKeyword) const;
    /// Every complete binding that works whatever application is in front, in order.
    [[nodiscard]] std::vector<ShortcutBinding> systemWideBindings() const;

    /// Why `chord` may not open the overlay or gather copies, or nothing when it may.
    [[nodiscard]] std::optional<QString> rejection(const Shortcut& chord, AppChord appChord) const;
    /// Why `chord` may not be the chord of `command`, or nothing when it may.
    [[nodiscard]] std::optional<QString> rejection(const Shortcut& chord, OverlayCommand command) const;
    /// Why `chord` may not be the chord of the binding `bindingId` used in `scope`, or nothing.
    [[nodiscard]] std::optional<QString> rejection(const Shortcut& chord, const QUuid& bindingId,
                                                   ShortcutBinding::Scope scope) const;
};

namespace json {
template <> struct EnumCases<Settings::UnlockWindow> {
    static constexpr std::array<std::pair<Settings::UnlockWindow, std::string_view>, 3> cases{{
        {Settings::UnlockWindow::fiveMinutes, "fiveMinutes"},
        {Settings::UnlockWindow::hour, "hour"},
        {Settings::UnlockWindow::day, "day"},
    }};
};
} // namespace json

} // namespace qb
