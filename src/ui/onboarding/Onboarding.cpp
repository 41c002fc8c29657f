/*
 * Decides which first-run steps are still due and walks through them one at a time.
 * `startIfNeeded` turns the settings and the import's sources into a list of steps; `run` takes
 * the first and hands the rest on in a callback, which goes to the import window or the tutorial's
 * offer to be called when that is done. With the list used up, `run` marks onboarding finished,
 * and later starts do nothing.
 */
#include "ui/onboarding/Onboarding.h"

#include "store/AppState.h"
#include "ui/onboarding/TutorialController.h"

#include <QPointer>

namespace qb {

namespace onboarding {

std::vector<OnboardingStep> steps(const Conditions& c)
{
    if (c.hasFinishedOnboarding)
        return {};
    std::vector<OnboardingStep> due;
    if (c.automaticallyPaste && !c.isTrusted && !c.hasExplainedAccessibility)
        due.push_back(OnboardingStep::accessibility);
    if (c.hasImportSources && !c.hasOfferedImport)
        due.push_back(OnboardingStep::importHistory);
    if (!c.hasOfferedTutorial)
        due.push_back(OnboardingStep::tutorial);
    return due;
}

} // namespace onboarding

OnboardingController::OnboardingController(AppState& state, TutorialController* tutorial, HistoryImport* import,
                                           QObject* parent)
    : QObject(parent), m_state(state), m_tutorial(tutorial), m_import(import)
{
}

bool OnboardingController::startIfNeeded()
{
    const Settings& settings = m_state.settings();
    if (settings.hasFinishedOnboarding)
        return false;
    const std::vector<OnboardingStep> due = onboarding::steps({
        .hasFinishedOnboarding = settings.hasFinishedOnboarding,
        .automaticallyPaste = settings.automaticallyPaste,
        // X11 lets every client send keys: pasting needs no permission to be asked for.
        .isTrusted = true,
        .hasExplainedAccessibility = settings.hasExplainedAccessibility,
        .hasOfferedImport = settings.hasOfferedImport,
        .hasOfferedTutorial = settings.hasOfferedTutorial,
        .hasImportSources = m_import && m_import->hasSources(),
    });
    // An empty list goes through too: `run` then marks onboarding finished at once, though the
    // answer is false.
    run(due);
    return !due.empty();
}

void OnboardingController::run(std::vector<OnboardingStep> remaining)
{
    if (remaining.empty()) {
        Settings settings = m_state.settings();
        settings.hasFinishedOnboarding = true;
        m_state.setSettings(std::move(settings));
        return;
    }
    const OnboardingStep step = remaining.front();
    std::vector<OnboardingStep> rest(remaining.begin() + 1, remaining.end());
    // The callback may come after this controller is gone; the guarded pointer then makes it do
    // nothing. The rest is captured by value because `remaining` ends with this call.
    QPointer<OnboardingController> self(this);
    const auto next = [self, rest] {
        if (self)
            self->run(rest);
    };
    switch (step) {
    case OnboardingStep::accessibility:
        // Never due here (every process may send keys), so there is nothing to explain.
        next();
        return;
    case OnboardingStep::importHistory:
        if (m_import && !m_state.settings().hasOfferedImport && m_import->hasSources()) {
            Settings settings = m_state.settings();
            // Set before the window opens, so the offer counts as made even if the callback never
            // comes.
            settings.hasOfferedImport = true;
            m_state.setSettings(std::move(settings));
            m_import->show(next);
            return;
        }
        next();
        return;
    case OnboardingStep::tutorial:
        if (m_tutorial) {
            // `offer` calls `next` before it starts the tutorial, so onboarding is already marked
            // finished when the card comes up.
            m_tutorial->offer(next);
            return;
        }
        next();
        return;
    }
}

} // namespace qb
