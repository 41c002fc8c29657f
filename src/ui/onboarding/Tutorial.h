#pragma once

#include "models/Settings.h"
#include "models/Trigger.h"

#include <QString>

#include <array>
#include <optional>
#include <vector>

namespace qb {

/// The steps of the guided tutorial, in the order it takes them.
enum class TutorialStep { copy, open, search, command, variable, trigger };

/// What the tutorial can see the user do.
enum class TutorialEvent { copied, overlayShown, searched, commandRun, variableStored, triggerArmed };

namespace tutorialStep {
inline constexpr std::array<TutorialStep, 6> all{TutorialStep::copy,    TutorialStep::open,
                                                 TutorialStep::search,  TutorialStep::command,
                                                 TutorialStep::variable, TutorialStep::trigger};
[[nodiscard]] QString rawValue(TutorialStep step);
[[nodiscard]] std::optional<TutorialStep> fromRawValue(const QString& raw);
/// The one event that completes the step.
[[nodiscard]] TutorialEvent completedBy(TutorialStep step);
/// How many of that event the step waits for.
[[nodiscard]] int eventsNeeded(TutorialStep step);
[[nodiscard]] QString title(TutorialStep step);
[[nodiscard]] QString confirmation(TutorialStep step);
} // namespace tutorialStep

/// How far one tutorial has got.
struct TutorialRun {
    /// What recording an event did, in rising order: from `advanced` on a step was completed.
    enum class Change { ignored, counted, advanced, finished };

    std::vector<TutorialStep> steps;
    /// The current step; equal to the number of steps once all are done.
    int index = 0;
    /// Events already counted towards the current step.
    int done = 0;

    [[nodiscard]] bool isOver() const { return index >= int(steps.size()); }
    [[nodiscard]] std::optional<TutorialStep> current() const;
    /// Counts the event when it is the current step's; an event for any other step is forgotten.
    Change record(TutorialEvent event);
    /// Moves past the current step without its event.
    Change skip();

    bool operator==(const TutorialRun&) const = default;
};

namespace tutorial {

/// The keyword of the shipped action that strips tracking parameters from links.
inline const QString trackingActionKeyword = QStringLiteral("remove-url-tracking");
/// The name of the sample trigger that runs it.
inline const QString trackingSampleName = QStringLiteral("Remove Tracking Parameters From URL");

/// What the instructions quote from the user's setup.
struct Naming {
    Settings settings;
    QString trackingTrigger;

    bool operator==(const Naming&) const = default;
};

/// What decides which steps a tutorial takes.
struct Conditions {
    bool trackingTriggerArmed = false;
};

/// Every step, leaving out the trigger step when the link-cleaning trigger is already on.
[[nodiscard]] std::vector<TutorialStep> steps(const Conditions& conditions);
/// Whether some switched-on trigger runs the link-cleaning action.
[[nodiscard]] bool isTrackingTriggerArmed(const std::vector<Trigger>& triggers);
/// The first trigger that runs the link-cleaning action, the user's before the samples.
[[nodiscard]] QString trackingTriggerName(const std::vector<Trigger>& triggers);
/// What the card asks the user to do for the step, with the user's chords and trigger name.
[[nodiscard]] QString instruction(TutorialStep step, const Naming& naming);

} // namespace tutorial

} // namespace qb
