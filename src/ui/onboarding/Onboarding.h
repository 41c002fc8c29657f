#pragma once

#include <QObject>

#include <functional>
#include <vector>

namespace qb {

class AppState;
class TutorialController;

/// The first-run steps, in the order they are taken.
enum class OnboardingStep { accessibility, importHistory, tutorial };

namespace onboarding {

/// The facts the first-run steps depend on.
struct Conditions {
    bool hasFinishedOnboarding = false;
    bool automaticallyPaste = true;
    /// Whether the program may already send keys to other applications.
    bool isTrusted = true;
    bool hasExplainedAccessibility = false;
    bool hasOfferedImport = false;
    bool hasOfferedTutorial = false;
    /// Whether another clipboard manager's history can be imported.
    bool hasImportSources = false;
};

/// The steps due under the conditions, in order; none once onboarding has finished.
[[nodiscard]] std::vector<OnboardingStep> steps(const Conditions& conditions);

} // namespace onboarding

/// Brings other clipboard managers' histories over; filled in by the import once it exists.
class HistoryImport {
public:
    virtual ~HistoryImport() = default;
    /// Whether some installed clipboard manager has a history to import.
    [[nodiscard]] virtual bool hasSources() const = 0;
    /// Opens the import window over those sources and calls `then` when it closes.
    virtual void show(const std::function<void()>& then) = 0;
};

/// Takes a new user through the first-run steps, each offered at most once: the import of
/// another clipboard manager's history, then the offer of the tutorial. Main thread only.
class OnboardingController : public QObject {
    Q_OBJECT
public:
    /// `tutorial` and `import` may be null: their steps are then passed over.
    OnboardingController(AppState& state, TutorialController* tutorial, HistoryImport* import,
                         QObject* parent = nullptr);

    /// Starts the first-run sequence when it is due; answers whether any step was due. Once no
    /// step remains, onboarding is marked finished.
    bool startIfNeeded();

private:
    void run(std::vector<OnboardingStep> remaining);

    AppState& m_state;
    TutorialController* m_tutorial;
    HistoryImport* m_import;
};

} // namespace qb
