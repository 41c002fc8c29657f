#pragma once

#include "engine/RulesEngine.h"
#include "hotkey/SecureInput.h"
#include "models/Abbreviation.h"
#include "models/ExcludedApp.h"
#include "models/TypedText.h"
#include "platform/KeyWatcher.h"
#include "platform/Notices.h"
#include "platform/Workspace.h"

#include <QDateTime>
#include <QMetaObject>
#include <QObject>
#include <QTimer>

#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <vector>

namespace qb {

class AppState;
class Paster;

/// Expands abbreviations as the user types in any application: the run of characters typed
/// since the last interruption is kept, and when it ends with an armed abbreviation's typed text
/// that text is erased and the expansion typed in its place (the text as written, or what its
/// pipeline gives). Keys typed into the program's own windows expand nothing. The run holds whatever the user types, passwords too: it is never logged or
/// shown and is emptied at every interruption. Main thread only.
class AbbreviationWatcher : public QObject {
    Q_OBJECT
public:
    /// What keeps expansion from working now.
    struct Trouble {
        enum class Kind {
            /// Another application has hidden the keys for 45 s or more (never on X11).
            suppressed,
            /// Watching the keyboard needs a permission the program lacks (never on X11).
            needsAccessibility,
            /// The X server would not let the keyboard be watched.
            tapRefused,
        };
        Kind kind = Kind::tapRefused;
        /// The application that hides the keys, when known.
        std::optional<QString> by;

        friend bool operator==(const Trouble&, const Trouble&) = default;
    };

    struct Services {
        KeyWatcher& keys;
        /// Erases the abbreviation and types its expansion.
        Paster& paster;
        /// The application in front; may be missing, then nothing is excluded.
        Workspace* workspace = nullptr;
        /// May be null.
        std::shared_ptr<Notices> notices = nullptr;
        /// Plays the abbreviation sound.
        std::function<void()> playSound = nullptr;
        /// The time of a secure-input sample; the current time by default.
        std::function<QDateTime()> clock = nullptr;
        /// Whether a window of this program has the keyboard; by default, whether one of ours
        /// holds the focus. Nothing typed there expands: the field may be the abbreviation's own.
        std::function<bool()> ownWindowHasKeyboard = nullptr;
    };

    /// How often secure keyboard entry is sampled while the keyboard is watched.
    static constexpr int pollMilliseconds = 10'000;
    /// The least number of characters the run keeps.
    static constexpr qsizetype runLimit = 64;
    /// How long typing waits at most for the keys held down since an abbreviation was completed
    /// (the one that completed it first) to be let go, as a paste waits for its chord's keys;
    /// held longer, nothing is typed.
    static constexpr int releaseWaitMilliseconds = 30'000;

    AbbreviationWatcher(AppState& state, Services services, QObject* parent = nullptr);
    ~AbbreviationWatcher() override;

    /// Follows the state's abbreviations, the excluded applications and the application in
    /// front from now on. Once.
    void start();

    [[nodiscard]] const std::optional<Trouble>& trouble() const { return m_trouble; }
    /// Samples secure keyboard entry now.
    void recheck();
    /// Lets go of the keyboard and empties the run; `update` starts again.
    void stopWatching();
    /// Arms the abbreviations that can fire and starts a new, empty run; watches the keyboard
    /// while any is armed.
    void update(const std::vector<Abbreviation>& abbreviations);

    /// The armed abbreviations, in list order.
    [[nodiscard]] const std::vector<Abbreviation>& abbreviations() const { return m_abbreviations; }
    [[nodiscard]] bool isWatching() const { return bool(m_connection); }
    [[nodiscard]] bool isExpanding() const { return m_isExpanding; }
    /// How many characters the run now holds (its text stays inside the watcher).
    [[nodiscard]] qsizetype runLength() const;

Q_SIGNALS:
    void troubleChanged();

private:
    void readFrontApp();
    void startWatching();
    void handle(const KeyWatcher::Event& event);
    void startPolling();
    void stopPolling();
    void expand(const Abbreviation& abbreviation);
    void finishPipeline(const Abbreviation& abbreviation, RulesEngine::PipelineRun run);
    void type(const QString& text, const Abbreviation& abbreviation);
    /// The keys held were let go, or waited for long enough: typing may begin.
    void released();
    /// The user did something that may have moved the caret while the expansion waited: it
    /// must not be typed.
    void interrupt();
    /// A key the user pressed while the expansion waits to be typed.
    void followWhileWaiting(const KeyWatcher::Event& event);
    void setTrouble(std::optional<Trouble> trouble);

    AppState& m_state;
    Services m_services;
    std::optional<Trouble> m_trouble;
    QMetaObject::Connection m_connection;
    TypedText m_typed;
    std::vector<Abbreviation> m_abbreviations;
    bool m_isExpanding = false;
    bool m_isFrontAppExcluded = false;
    /// While a pipeline runs: the application it was typed in, and whether the user has done
    /// anything since.
    std::optional<Workspace::Application> m_typedIn;
    bool m_interrupted = false;
    /// The characters the user typed on after the abbreviation while its expansion waited (for
    /// its pipeline, or for the completing key to be let go): they stand after the abbreviation,
    /// so they are erased with it and typed again after the expansion.
    QString m_typedAfter;
    /// The erasing and typing is out with the paster, which holds back what the user types
    /// meanwhile and sends it on after.
    bool m_typing = false;
    /// Until the paster holds the keys back, what the user types on still reaches the
    /// application: it is told here once the hold is seen in the stream of keys, or that a key
    /// meanwhile moved the caret or erased into the abbreviation, and nothing may be typed.
    std::shared_ptr<std::promise<std::optional<QString>>> m_typedOn;
    /// The keys held down since the abbreviation was completed, the completing one first: typing
    /// waits for them, as a key the server holds down for the user would not take our press,
    /// and one let go while the user's keys are held back would stay down.
    std::vector<std::uint32_t> m_heldKeys;
    std::function<void()> m_typeOnRelease;
    QTimer m_releaseWait;
    std::vector<ExcludedApp> m_followedExclusions;
    SecureInputWatch m_secureInput;
    std::unique_ptr<QTimer> m_secureInputPoll;
};

} // namespace qb
