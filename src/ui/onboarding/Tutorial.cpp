/*
 * Holds the tutorial's rules and words, with no window or signals of its own. `tutorial::steps`
 * picks the steps to take, and a `TutorialRun` walks through them: `record` checks each event
 * against what the current step waits for, and `skip` moves on without one. The `Change` both
 * return tells the caller whether the step stayed, moved on or was the last. The texts are chosen
 * per step, and `instruction` mixes in the user's shortcuts and trigger name.
 */
#include "ui/onboarding/Tutorial.h"

#include "models/KeyCodes.h"

#include <algorithm>

namespace qb {

namespace {

// The fixed keys the instructions name, read as the keyboard labels them.
constexpr std::uint32_t returnKey = 36;
constexpr std::uint32_t tabKey = 48;
constexpr std::uint32_t escapeKey = 53;

} // namespace

namespace tutorialStep {

QString rawValue(TutorialStep step)
{
    switch (step) {
    case TutorialStep::copy:
        return QStringLiteral("copy");
    case TutorialStep::open:
        return QStringLiteral("open");
    case TutorialStep::search:
        return QStringLiteral("search");
    case TutorialStep::command:
        return QStringLiteral("command");
    case TutorialStep::variable:
        return QStringLiteral("variable");
    case TutorialStep::trigger:
        return QStringLiteral("trigger");
    }
    return {};
}

// Searches `all` by way of `rawValue`, so the two directions cannot drift apart. A step left out
// of `all` would not be found here, nor taken by `tutorial::steps`.
std::optional<TutorialStep> fromRawValue(const QString& raw)
{
    for (TutorialStep step : all) {
        if (rawValue(step) == raw)
            return step;
    }
    return std::nullopt;
}

TutorialEvent completedBy(TutorialStep step)
{
    switch (step) {
    case TutorialStep::copy:
        return TutorialEvent::copied;
    case TutorialStep::open:
        return TutorialEvent::overlayShown;
    case TutorialStep::search:
        return TutorialEvent::searched;
    case TutorialStep::command:
        return TutorialEvent::commandRun;
    case TutorialStep::variable:
        return TutorialEvent::variableStored;
    case TutorialStep::trigger:
        return TutorialEvent::triggerArmed;
    }
    return TutorialEvent::copied;
}

// The copy step's instruction asks for three things in words, so this number and that text have to
// change together.
int eventsNeeded(TutorialStep step)
{
    return step == TutorialStep::copy ? 3 : 1;
}

QString title(TutorialStep step)
{
    switch (step) {
    case TutorialStep::copy:
        return QStringLiteral("Copy a few things");
    case TutorialStep::open:
        return QStringLiteral("Open the overlay");
    case TutorialStep::search:
        return QStringLiteral("Find one of them again");
    case TutorialStep::command:
        return QStringLiteral("Run a filter over one");
    case TutorialStep::variable:
        return QStringLiteral("Keep one under a name");
    case TutorialStep::trigger:
        return QStringLiteral("Have it fix copies for you");
    }
    return {};
}

QString confirmation(TutorialStep step)
{
    switch (step) {
    case TutorialStep::copy:
        return QStringLiteral("Kept. Nothing you copy leaves this computer.");
    case TutorialStep::open:
        return QStringLiteral("That is the overlay, and that chord is the only one you have to remember.");
    case TutorialStep::search:
        return QStringLiteral("A screenshot is searched by the words in it, too — every image is read on its way in.");
    case TutorialStep::command:
        return QStringLiteral("That is a pipeline. About fifty filters ship; the help pages list every one.");
    case TutorialStep::variable:
        return QStringLiteral("That one never expires and is never pruned. Typing its name in the overlay finds it.");
    case TutorialStep::trigger:
        return QStringLiteral("Armed. A link copied with utm_source or fbclid on it now arrives clean, and what you "
                              "actually copied stays behind it in that entry.");
    }
    return {};
}

} // namespace tutorialStep

std::optional<TutorialStep> TutorialRun::current() const
{
    // The sign is checked before the cast below, which would turn a negative index into a huge
    // one. A run with no steps is over from the start.
    if (index < 0 || isOver())
        return std::nullopt;
    return steps[std::size_t(index)];
}

// An event that is not the current step's leaves the run untouched, so nothing is saved up for a
// later step. On the copy step the first two copies give `counted` with `done` at 1 and 2; the
// third moves `index` from 0 to 1, clears `done` and gives `advanced`. Completing the last step
// brings `index` to the number of steps and gives `finished`.
TutorialRun::Change TutorialRun::record(TutorialEvent event)
{
    const std::optional<TutorialStep> step = current();
    if (!step || tutorialStep::completedBy(*step) != event)
        return Change::ignored;
    ++done;
    if (done < tutorialStep::eventsNeeded(*step))
        return Change::counted;
    ++index;
    done = 0;
    return isOver() ? Change::finished : Change::advanced;
}

TutorialRun::Change TutorialRun::skip()
{
    if (isOver())
        return Change::ignored;
    ++index;
    // A partial count goes with the skipped step: two copies already counted are dropped, and the
    // next step starts from 0.
    done = 0;
    return isOver() ? Change::finished : Change::advanced;
}

namespace tutorial {

std::vector<TutorialStep> steps(const Conditions& conditions)
{
    std::vector<TutorialStep> result;
    for (TutorialStep step : tutorialStep::all) {
        // The controller reports this step's event only when the trigger goes from off to on, so
        // with one already armed the run would wait at its end for something already done. Without
        // it the run has five steps instead of six.
        if (step == TutorialStep::trigger && conditions.trackingTriggerArmed)
            continue;
        result.push_back(step);
    }
    return result;
}

namespace {
// Leaves `enabled` out, since `trackingTriggerName` also has to find a trigger that is still off:
// that is the one the user is asked to switch on.
bool runsTrackingAction(const Trigger& trigger)
{
    return trigger.actionNames.contains(trackingActionKeyword);
}
} // namespace

bool isTrackingTriggerArmed(const std::vector<Trigger>& triggers)
{
    return std::any_of(triggers.begin(), triggers.end(),
                       [](const Trigger& trigger) { return trigger.enabled && runsTrackingAction(trigger); });
}

// Takes the first match in list order, switched on or not. The samples are tried only when none of
// the user's triggers fits, and the fixed name is used when no sample does either.
QString trackingTriggerName(const std::vector<Trigger>& triggers)
{
    for (const std::vector<Trigger>& list : {triggers, Trigger::samples()}) {
        const auto found = std::find_if(list.begin(), list.end(), runsTrackingAction);
        if (found != list.end())
            return found->name;
    }
    return trackingSampleName;
}

// The overlay and variable chords are read from `naming` on each call, so a changed shortcut shows
// once the caller passes new settings. Return, Tab and Escape come from the constants above and do
// not follow the settings.
QString instruction(TutorialStep step, const Naming& naming)
{
    switch (step) {
    case TutorialStep::copy:
        return QStringLiteral("Switch to another app and copy three things — a line of text, a URL, whatever is to "
                              "hand. Everything you copy from now on is kept.");
    case TutorialStep::open:
        return QStringLiteral("Press ") + keyCodes::displayString(naming.settings.overlayShortcut)
               + QStringLiteral(". That is everything you have copied, newest first — ↑ and ↓ move the highlight, "
                                "and ")
               + keyCodes::name(escapeKey) + QStringLiteral(" closes it having changed nothing.");
    case TutorialStep::search:
        return QStringLiteral("Type a word from one of those copies. What you copied is matched by whole words; "
                              "names — an action, a variable — are matched the way a command palette does.");
    case TutorialStep::command:
        return QStringLiteral("Highlight a row and press ") + keyCodes::name(tabKey)
               + QStringLiteral(". The bar becomes a command over that row — type upper on the end of it, then ")
               + keyCodes::name(returnKey) + QStringLiteral(" to run it.");
    case TutorialStep::variable:
        return QStringLiteral("Open the overlay again, highlight a row worth keeping, and press ")
               + keyCodes::displayString(naming.settings.effectiveShortcut(OverlayCommand::assignVariable))
               + QStringLiteral(". Type a name after the $ and press ") + keyCodes::name(returnKey) + QStringLiteral(".");
    case TutorialStep::trigger:
        return QStringLiteral("A trigger runs on what you copy, before you paste it. Open Preferences → Triggers "
                              "from the tray menu and switch on “")
               + naming.trackingTrigger + QStringLiteral("”.");
    }
    return {};
}

} // namespace tutorial

} // namespace qb
