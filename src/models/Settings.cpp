/*
 * Reads and writes the preferences as JSON, works out which kinds of entry may expire, and decides
 * whether a chord is free. Loading starts from a default object and passes the stored review kinds
 * through the same marking method the running program uses, so both follow one rule. Expiry rests
 * on the review flag and the list of chosen kinds, which change together. The chord lookups feed
 * three rejection overloads, whose checks run in a fixed order: the first that hits supplies the
 * sentence shown to the user, and an empty result means the chord may be used.
 */
#include "models/Settings.h"

#include "models/KeyCodes.h"
#include "util/Text.h"

#include <algorithm>

namespace qb {

Settings::OverlayPosition Settings::OverlayPosition::fromJson(const json::Value& value)
{
    const json::Object& object = json::asObject(value);
    // Both are required, so the zeros in the struct never stand in for a missing coordinate.
    return {json::required<double>(object, "x"), json::required<double>(object, "y")};
}

json::Value Settings::OverlayPosition::toJson() const
{
    json::Object object;
    json::put(object, "x", x);
    json::put(object, "y", y);
    return object;
}

Settings::APISettings Settings::APISettings::fromJson(const json::Value& value)
{
    const json::Object& object = json::asObject(value);
    APISettings api;
    api.enabled = json::value(object, "enabled", false);
    // Read wider than the field so that the range check sees the real number. Narrowed first,
    // 70000 would wrap to 4464 and pass as a valid port.
    const std::int64_t port = json::value<std::int64_t>(object, "port", defaultPort);
    // Both ends are allowed. Otherwise the port keeps its initial value: a stored 1023 leaves
    // 28787.
    if (port >= minimumPort && port <= maximumPort)
        api.port = std::uint16_t(port);
    return api;
}

json::Value Settings::APISettings::toJson() const
{
    json::Object object;
    json::put(object, "enabled", enabled);
    json::put(object, "port", int(port));
    return object;
}

Settings Settings::fromJson(const json::Value& value)
{
    const json::Object& o = json::asObject(value);
    // Each read below passes the field's current value as its fallback, so the defaults are
    // written once, in the struct.
    Settings s;
    s.showMenuBarIcon = json::value(o, "showMenuBarIcon", s.showMenuBarIcon);
    s.automaticallyPaste = json::value(o, "automaticallyPaste", s.automaticallyPaste);
    s.checkForUpdatesAutomatically = json::value(o, "checkForUpdatesAutomatically", s.checkForUpdatesAutomatically);
    s.overlayShortcut = json::value(o, "overlayShortcut", s.overlayShortcut);
    s.showShortcutHints = json::value(o, "showShortcutHints", s.showShortcutHints);
    s.stickyOverlay = json::value(o, "stickyOverlay", s.stickyOverlay);
    s.overlayPosition = json::optional<OverlayPosition>(o, "overlayPosition");
    s.collectShortcut = json::value(o, "collectShortcut", s.collectShortcut);
    s.appendOnDoubleCopy = json::value(o, "appendOnDoubleCopy", s.appendOnDoubleCopy);
    s.retention = json::value(o, "retention", s.retention);
    s.hasReviewedRetention = json::value(o, "hasReviewedRetention", s.hasReviewedRetention);
    // Must follow the read of the flag: once the review is over, a stored list is ignored and
    // stays empty. Marking the kinds one by one drops duplicates, and a list that names every kind
    // ends the review here, setting the flag to true.
    if (!s.hasReviewedRetention)
        for (const EntryKind kind : json::value(o, "reviewedRetentionKinds", std::vector<EntryKind>{}))
            s.markRetentionReviewed(kind);
    s.lastUpdateCheck = json::optional<QDateTime>(o, "lastUpdateCheck");
    s.hasExplainedAccessibility = json::value(o, "hasExplainedAccessibility", s.hasExplainedAccessibility);
    s.hasOfferedImport = json::value(o, "hasOfferedImport", s.hasOfferedImport);
    // The default is true, so stored settings without this key count as having finished
    // onboarding.
    s.hasFinishedOnboarding = json::value(o, "hasFinishedOnboarding", s.hasFinishedOnboarding);
    s.hasOfferedTutorial = json::value(o, "hasOfferedTutorial", s.hasOfferedTutorial);
    s.excludedApps = json::value(o, "excludedApps", s.excludedApps);
    s.shortcuts = json::value(o, "shortcuts", s.shortcuts);
    s.shortcutBindings = json::value(o, "shortcutBindings", s.shortcutBindings);
    s.secretUnlockWindow = json::value(o, "secretUnlockWindow", s.secretUnlockWindow);
    s.api = json::value(o, "api", s.api);
    s.sounds = json::value(o, "sounds", s.sounds);
    s.theme = json::value(o, "theme", s.theme);
    return s;
}

json::Value Settings::toJson() const
{
    json::Object o;
    json::put(o, "showMenuBarIcon", showMenuBarIcon);
    json::put(o, "automaticallyPaste", automaticallyPaste);
    json::put(o, "checkForUpdatesAutomatically", checkForUpdatesAutomatically);
    json::put(o, "overlayShortcut", overlayShortcut);
    json::put(o, "showShortcutHints", showShortcutHints);
    json::put(o, "stickyOverlay", stickyOverlay);
    json::putOptional(o, "overlayPosition", overlayPosition);
    json::put(o, "collectShortcut", collectShortcut);
    json::put(o, "appendOnDoubleCopy", appendOnDoubleCopy);
    json::put(o, "retention", retention);
    // Written even when false: a missing key reads as true, which would end an open review at the
    // next load.
    json::put(o, "hasReviewedRetention", hasReviewedRetention);
    // Leaving out an empty list loses nothing, since a missing key reads as an empty list.
    if (!reviewedRetentionKinds.empty())
        json::put(o, "reviewedRetentionKinds", reviewedRetentionKinds);
    json::putOptional(o, "lastUpdateCheck", lastUpdateCheck);
    json::put(o, "hasExplainedAccessibility", hasExplainedAccessibility);
    json::put(o, "hasOfferedImport", hasOfferedImport);
    json::put(o, "hasFinishedOnboarding", hasFinishedOnboarding);
    json::put(o, "hasOfferedTutorial", hasOfferedTutorial);
    json::put(o, "excludedApps", excludedApps);
    json::put(o, "shortcuts", shortcuts);
    json::put(o, "shortcutBindings", shortcutBindings);
    json::put(o, "secretUnlockWindow", secretUnlockWindow);
    json::put(o, "api", api);
    json::put(o, "sounds", sounds);
    json::put(o, "theme", theme);
    return o;
}

bool Settings::isRetentionReviewed(EntryKind kind) const
{
    // The flag has to be asked as well as the list, because ending the review empties the list.
    return hasReviewedRetention
           || std::find(reviewedRetentionKinds.begin(), reviewedRetentionKinds.end(), kind)
                  != reviewedRetentionKinds.end();
}

void Settings::markRetentionReviewed(EntryKind kind)
{
    // Keeps the list free of duplicates, which the size comparison below relies on: marking text
    // twice must not count as two kinds. It also keeps the list empty after the review has ended.
    if (isRetentionReviewed(kind))
        return;
    reviewedRetentionKinds.push_back(kind);
    // With no duplicates in the list, equal sizes mean that every kind has been chosen.
    if (reviewedRetentionKinds.size() == json::allCases<EntryKind>().size())
        endRetentionReview();
}

void Settings::endRetentionReview()
{
    hasReviewedRetention = true;
    // The flag now answers for every kind. Clearing the list also lets two settings whose reviews
    // ended in different ways compare equal.
    reviewedRetentionKinds.clear();
}

void Settings::reopenRetentionReview()
{
    // Both parts are reset, as a kind left in the list would go on expiring. The periods in
    // `retention` stay as they are and can still be shown as the proposal.
    hasReviewedRetention = false;
    reviewedRetentionKinds.clear();
}

Retention Settings::retentionInForce() const
{
    // Changes a copy, so the stored periods survive until the user chooses. With text at 3 months
    // and reviewed, and images at 7 days and not reviewed, the result is 3 months for text and
    // forever for images.
    Retention inForce = retention;
    for (const EntryKind kind : json::allCases<EntryKind>())
        if (!isRetentionReviewed(kind))
            inForce.setPeriod(kind, RetentionPeriod::forever);
    return inForce;
}

bool Settings::excludes(const std::optional<QString>& bundleIdentifier) const
{
    // An application without an identifier is never excluded, even if a listed app has an empty
    // one.
    if (!bundleIdentifier || bundleIdentifier->isEmpty())
        return false;
    // Case is ignored, so "com.example.Editor" in the list also excludes "COM.example.editor".
    for (const ExcludedApp& app : excludedApps)
        if (app.bundleIdentifier.compare(*bundleIdentifier, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// --- chords ---------------------------------------------------------------------------

namespace {

using Modifier = Shortcut::Modifier;

// Ends without punctuation because both callers add the rest of the sentence.
QString noModifierPrefix()
{
    return QStringLiteral("Use at least one of %1, %2 or %3")
        .arg(keyCodes::modifierName(Modifier::command), keyCodes::modifierName(Modifier::option),
             keyCodes::modifierName(Modifier::control));
}

QString noModifierEverywhere()
{
    return noModifierPrefix() + QStringLiteral(" — this chord is taken from every app.");
}

QString noModifierOverlay()
{
    return noModifierPrefix()
           + QStringLiteral(" — or %1 with a key that types nothing.").arg(keyCodes::modifierName(Modifier::shift));
}

// Tested only for chords used in the overlay. An application chord needs no such test: Shift alone
// is refused there for lacking Command, Option or Control.
const Shortcut shiftTab{48, std::uint32_t(Modifier::shift)};

QString shiftTabMessage()
{
    return shiftTab.displayString() + QStringLiteral(" moves the highlight backwards.");
}

QString overlayChordMessage(const Shortcut& chord)
{
    return chord.displayString() + QStringLiteral(" already opens the overlay.");
}

QString gatheringChordMessage(const Shortcut& chord)
{
    return chord.displayString() + QStringLiteral(" already starts and stops gathering copies.");
}

/// The two wordings differ only in "already": an app chord or binding would take a chord
/// that is in use, while a command's chord merely meets another one.
QString bindingMessage(const Shortcut& chord, const ShortcutBinding& holder, bool appChordFamily)
{
    const QString where = holder.scope == ShortcutBinding::Scope::overlay ? QStringLiteral("in the overlay")
                                                                          : QStringLiteral("while any app is in front");
    return chord.displayString() + (appChordFamily ? QStringLiteral(" already runs ") : QStringLiteral(" runs "))
           + holder.label() + QLatin1Char(' ') + where + QLatin1Char('.');
}

// Here "already" goes with the false case, the reverse of bindingMessage. True gives a sentence
// ending "in the overlay", for an application chord or a binding; false gives "is already", for
// one command meeting another.
QString commandMessage(const Shortcut& chord, OverlayCommand holder, bool appChordFamily)
{
    const QString quotedTitle = QChar(0x201C) + title(holder) + QChar(0x201D);
    if (appChordFamily)
        return chord.displayString() + QStringLiteral(" is ") + quotedTitle + QStringLiteral(" in the overlay.");
    return chord.displayString() + QStringLiteral(" is already ") + quotedTitle + QLatin1Char('.');
}

} // namespace

Shortcut Settings::effectiveShortcut(OverlayCommand command) const
{
    // The search starts from a command's raw value, so stored keys that name no command are never
    // used.
    const auto found = shortcuts.find(json::rawValue(command));
    return found != shortcuts.end() ? found->second : defaultShortcut(command);
}

std::optional<OverlayCommand> Settings::command(const Shortcut& chord) const
{
    // Compares the chords in effect, so a command moved to another chord gives up its default one.
    // If two commands share a chord, the earlier in the case list wins.
    for (OverlayCommand c : json::allCases<OverlayCommand>())
        if (effectiveShortcut(c) == chord)
            return c;
    return std::nullopt;
}

std::optional<ShortcutBinding> Settings::shortcutBinding(const Shortcut& chord) const
{
    // An incomplete binding counts here, so it still reserves its chord in the rejections below,
    // although overlayBinding passes over it.
    for (const ShortcutBinding& b : shortcutBindings)
        if (b.shortcut == chord)
            return b;
    return std::nullopt;
}

std::optional<ShortcutBinding> Settings::overlayBinding(const Shortcut& chord) const
{
    for (const ShortcutBinding& b : shortcutBindings)
        if (b.isComplete() && b.scope == ShortcutBinding::Scope::overlay && b.shortcut == chord)
            return b;
    return std::nullopt;
}

std::optional<ShortcutBinding> Settings::binding(const QString& runningKeyword) const
{
    // The kind is checked as well as the keyword, so a binding of another kind with the same
    // keyword is not returned.
    for (const ShortcutBinding& b : shortcutBindings)
        if (b.isComplete() && b.kind == ShortcutBinding::Kind::action
            && text::canonicallyEqual(b.keyword, runningKeyword))
            return b;
    return std::nullopt;
}

std::vector<ShortcutBinding> Settings::systemWideBindings() const
{
    // Holds copies, so the result does not follow later changes to the settings.
    std::vector<ShortcutBinding> out;
    for (const ShortcutBinding& b : shortcutBindings)
        if (b.isComplete() && b.scope == ShortcutBinding::Scope::everywhere)
            out.push_back(b);
    return out;
}

std::optional<QString> Settings::rejection(const Shortcut& chord, AppChord appChord) const
{
    if (!chord.hasCommandOptionOrControl())
        return noModifierEverywhere();
    // Each application chord is refused only for clashing with the other one. Setting the overlay
    // to the chord it already has passes this step and goes on to the checks below.
    if (chord == overlayShortcut) {
        if (appChord == AppChord::collect)
            return overlayChordMessage(chord);
    } else if (chord == collectShortcut && appChord == AppChord::overlay) {
        return gatheringChordMessage(chord);
    }
    // Bindings are asked before commands, so a chord held by both is reported with the binding's
    // label.
    if (auto holder = shortcutBinding(chord))
        return bindingMessage(chord, *holder, true);
    if (auto holder = command(chord))
        return commandMessage(chord, *holder, true);
    return std::nullopt;
}

std::optional<QString> Settings::rejection(const Shortcut& chord, OverlayCommand command) const
{
    if (!ShortcutBinding::isUsable(chord, ShortcutBinding::Scope::overlay))
        return noModifierOverlay();
    if (chord == shiftTab)
        return shiftTabMessage();
    if (chord == overlayShortcut)
        return overlayChordMessage(chord);
    if (chord == collectShortcut)
        return gatheringChordMessage(chord);
    // The parameter hides the method of the same name, hence `this->`. A command may be given the
    // chord it already holds.
    if (auto holder = this->command(chord); holder && *holder != command)
        return commandMessage(chord, *holder, false);
    if (auto holder = shortcutBinding(chord))
        return bindingMessage(chord, *holder, false);
    return std::nullopt;
}

std::optional<QString> Settings::rejection(const Shortcut& chord, const QUuid& bindingId,
                                           ShortcutBinding::Scope scope) const
{
    // The wording follows the scope that was tested, since the overlay accepts chords that the
    // everywhere scope does not.
    if (!ShortcutBinding::isUsable(chord, scope))
        return scope == ShortcutBinding::Scope::overlay ? noModifierOverlay() : noModifierEverywhere();
    if (scope == ShortcutBinding::Scope::overlay && chord == shiftTab)
        return shiftTabMessage();
    if (chord == overlayShortcut)
        return overlayChordMessage(chord);
    if (chord == collectShortcut)
        return gatheringChordMessage(chord);
    // Comparing ids lets a binding be saved again with its own chord; only a different holder is a
    // clash.
    if (auto holder = shortcutBinding(chord); holder && holder->id != bindingId)
        return bindingMessage(chord, *holder, true);
    // No holder is exempt here, unlike in the command overload, because a binding is never itself
    // a command.
    if (auto holder = command(chord))
        return commandMessage(chord, *holder, true);
    return std::nullopt;
}

} // namespace qb
