#pragma once

#include "clipboard/ClipboardMonitor.h"
#include "clipboard/ResultWriter.h"
#include "engine/RulesEngine.h"
#include "models/Action.h"
#include "models/Entry.h"
#include "models/SoundSettings.h"
#include "platform/ListDealer.h"
#include "platform/Notices.h"
#include "platform/TextRecognizer.h"
#include "platform/Workspace.h"
#include "store/TextKey.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUuid>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

namespace qb {

class AppState;
class SerialQueue;

/// Turns what the clipboard monitor sees into history entries and runs the user's triggers on
/// each text copy; puts entries and the results of actions back on the clipboard and pastes
/// them; and serves the recording switch, the gathering of copies and the double-copy mark.
/// Main thread only.
class ClipboardCoordinator : public QObject {
    Q_OBJECT
public:
    struct Services {
        ClipboardMonitor& monitor;
        /// May be null.
        std::shared_ptr<Notices> notices = nullptr;
        /// Deals lists out one element per paste; without it only a list's first element goes
        /// on the clipboard.
        ListDealer* pasteQueue = nullptr;
        /// Reads the words of image copies; without it images keep no text.
        TextRecognizer* recognizer = nullptr;
        /// Plays the cue of a moment.
        std::function<void(SoundEvent)> playSound = nullptr;
        /// Plays the paste sound, brings the application forward and presses the paste keys
        /// (`Paster::paste`); without it nothing is pasted.
        std::function<void(const std::optional<Workspace::Application>& into)> paste = nullptr;
    };

    /// How long after `appendNextCopy()` the next copy is joined to the one before it.
    static constexpr qint64 appendWindowMs = 1500;
    /// How long a copy held back for a possible double copy waits at most for the second press
    /// to be told of: the gesture's half second, and the way the keyboard takes to this program.
    static constexpr int gestureWaitMs = 800;

    ClipboardCoordinator(AppState& state, Services services, QObject* parent = nullptr);
    ~ClipboardCoordinator() override;

    /// Gives the monitor its callbacks and starts polling, once at launch.
    void start(double interval = ClipboardMonitor::defaultInterval);

    /// Marks the next copy, within 1.5 s, to be joined to the copy before it. `secondPress`, the
    /// server's time of the gesture's second press (0: unknown), tells whether the application's
    /// copy of that press has been read already: the keyboard and the clipboard reach this program
    /// by ways of their own, so the copy may come first; it is then joined at once.
    void appendNextCopy(std::uint32_t secondPress = 0);
    /// A copy chord was pressed that may begin a double copy, at `pressTime` on the server's
    /// clock (0: unknown). The copy that press makes waits until the gesture is decided: it is
    /// the one joined to the copy before it when the second press comes, and is recorded on its
    /// own when none comes.
    void copyChordPressed(std::uint32_t pressTime);
    /// The possible double copy ended without its second press: the copy it held back is
    /// recorded as usual.
    void doubleCopyAbandoned();
    /// Starts a gathering, or ends it and deals the gathered copies out.
    void toggleCollecting();
    /// Flips the recording switch and says so.
    void toggleRecording();

    /// Puts the entry back on the clipboard (plain: its text alone) and pastes it into the
    /// application when automatic pasting is on.
    void use(const Entry& entry, bool plain = false, const std::optional<Workspace::Application>& pasteInto = std::nullopt);
    /// Runs the action on the text in the background, then puts the result on the clipboard,
    /// records it and pastes it; `completion` then gets the outcome.
    void run(const Action& action, const QString& text,
             const std::optional<Workspace::Application>& pasteInto = std::nullopt,
             std::function<void(const RulesEngine::Outcome&)> completion = nullptr);

    /// Whether a copy is on its way into the history, or its trigger walk is out or waiting for
    /// its turn.
    [[nodiscard]] bool isProcessing() const { return m_processing || !m_arrivals.empty(); }
    /// How many copies are on their way into the history.
    [[nodiscard]] qsizetype pendingCopies() const { return qsizetype(m_arrivals.size()); }
    /// Records at once, in order, the copies still on their way into the history, reading their
    /// texts here: for the end of the run, when no copy may be left behind.
    void recordPending();

    /// Where a copy's text is read before it is recorded (its canonical form and hash, and its
    /// comparison with the texts it may repeat), one copy after the other, so that nothing on
    /// the main thread grows with the size of a copy.
    static SerialQueue& copyQueue();
    /// The result writing the coordinator does, for the others who write results.
    [[nodiscard]] ResultWriter& writer() { return m_writer; }
    [[nodiscard]] ClipboardMonitor& monitor() const { return m_services.monitor; }

    // The roads of a copy, as the monitor hands them over.
    void handleCopy(const QString& text, const std::optional<Formatting>& formatting,
                    const std::optional<FileList>& files, const std::optional<SourceApp>& app);
    void handleCopy(const QByteArray& image, const QString& type, const std::optional<SourceApp>& app);

private:
    /// A copy whose triggers are yet to be walked.
    struct Walk {
        QUuid entry;
        QString text;
        /// The clipboard's change count the copy came with: its result is written only while
        /// the clipboard still holds that copy.
        qint64 changeCount = 0;
    };

    /// A copy on its way into the history. Copies are recorded in the order they came, each once
    /// what its text needs has been read on the copy queue.
    struct Arrival {
        quint64 serial = 0;
        QString text = {};
        std::optional<Formatting> formatting = std::nullopt;
        std::optional<FileList> files = std::nullopt;
        /// An image copy's bytes and their type; then there is no text.
        std::optional<QByteArray> image = std::nullopt;
        QString imageType = {};
        std::optional<SourceApp> app = std::nullopt;
        /// The clipboard's change count the copy came with.
        qint64 changeCount = 0;
        /// The server's time the clipboard got the owner of this copy; 0 when unknown.
        std::uint32_t changeTime = 0;
        /// Joined to the copy before it rather than recorded on its own.
        bool append = false;
        /// Made by the first press of a possible double copy: waits until the gesture is decided.
        bool held = false;
        /// The text's key, once made.
        std::optional<TextKey> key = std::nullopt;
        /// Work for it is out on the copy queue.
        bool out = false;
    };

    void arrive(Arrival arrival);
    /// Called on the copy queue: hands its work for the copy back to the main thread.
    static void handBack(QPointer<ClipboardCoordinator> self, quint64 serial, TextKey key);
    /// Where work for the copy on the queue comes back.
    void readBack(quint64 serial, TextKey key);
    /// Records the copies at the front of the line that are ready, sending the first that needs
    /// its text compared with the history's to the queue.
    void recordArrivals();
    void recordText(const Arrival& arrival);
    void recordImage(const Arrival& arrival);

    bool takeAppend();
    /// Whether a copy whose clipboard owner dates from `changeTime` was made by the press of the
    /// double copy under way.
    [[nodiscard]] bool madeByGesturePress(std::uint32_t changeTime) const;
    /// Records the copies held back for a double copy that did not come.
    void releaseHeldCopies();
    /// Once a double copy is joined: the entry a copy of its presses made on its own, recorded
    /// before the gesture was decided (on a busy machine the keyboard can be told of after the
    /// copy, or the wait for the second press run out), holding the joined text still, goes.
    void forgetGestureEntry(const QUuid& joined, const QString& text);
    bool appendToPrevious(const QString& text);
    /// Starts the next waiting walk when none is out.
    void walkNext();
    void applyWalk(const Walk& walk, const RulesEngine::Outcome& outcome);
    void applyRun(const Action& action, const QString& text, const std::optional<Workspace::Application>& pasteInto,
                  const RulesEngine::Outcome& outcome);
    void autoPaste(const std::optional<Workspace::Application>& into);
    void notify(const QString& text, Notices::Tone tone, double duration) const;
    void play(SoundEvent event) const;
    /// Deals the list out; the first element goes on the clipboard even without a queue.
    bool deal(const ListValue& list, bool concealed = false);
    void interruptList();
    [[nodiscard]] std::optional<Entry> newestHolding(const QString& text) const;

    AppState& m_state;
    Services m_services;
    ResultWriter m_writer;
    bool m_processing = false;
    bool m_walking = false;
    std::deque<Walk> m_walks;
    std::deque<Arrival> m_arrivals;
    quint64 m_nextSerial = 0;
    bool m_recordingArrivals = false;
    std::optional<QDateTime> m_appendBy;
    /// The first press of a double copy under way (its server time, 0 when unknown), until the
    /// gesture is decided or `m_gestureWait` runs out.
    std::optional<std::uint32_t> m_gesturePress;
    QTimer m_gestureWait;
    /// The server's time of the last press told of that may begin a double copy, kept after the
    /// wait for its gesture runs out: a second press told late is still its gesture's.
    std::optional<std::uint32_t> m_lastPress;
    /// The presses of the double copy being joined (their server times), while its join is on
    /// its way.
    struct Presses {
        std::uint32_t first = 0;
        std::uint32_t second = 0;
    };
    std::optional<Presses> m_joining;
    /// The entry the last text copy recorded on its own made (rather than refreshed), with the
    /// time the clipboard got that copy's owner.
    struct MadeEntry {
        QUuid id;
        std::uint32_t changeTime = 0;
    };
    std::optional<MadeEntry> m_madeEntry;
    /// Both presses of a double copy copy the same selection; once one is joined, the other's
    /// copy, until this deadline, is the same gesture and is not kept.
    struct GestureRepeat {
        QString text;
        QDateTime until;
        /// The entry it was joined to, once it is: a repeat that takes the clipboard from the
        /// joined text gives it back.
        std::optional<QUuid> joined = std::nullopt;
    };
    std::optional<GestureRepeat> m_gestureRepeat;
    /// The last text copy recorded on its own, with the time the clipboard got its owner.
    struct LastCopy {
        QString text;
        std::uint32_t changeTime = 0;
        quint64 serial = 0;
    };
    std::optional<LastCopy> m_lastCopy;
};

} // namespace qb
