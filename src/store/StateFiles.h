#pragma once

#include "models/Entry.h"
#include "store/DataFile.h"
#include "store/SaveSchedule.h"
#include "util/SerialQueue.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace qb {

class AppState;

/// Reads the state's three files at start-up and writes them back after changes: "config.json"
/// (settings and the user's lists), "history.json" and "shell-history.json". A file that was
/// there but could not be read whole is kept aside, or else never written over. A save that
/// fails (a full disk) leaves the file as it was and is tried again, later and later, until it
/// succeeds; the state in memory stays as it is meanwhile, and the user hears of it once. A
/// file behind a link with no file there at launch is only ever made, never replaced: one found
/// there later, never read, is left alone for the run. Such a link leading nowhere a file can be
/// made (round, into a missing folder or one that may not be opened) is told at launch, and the
/// file saved as soon as it can be made.
class StateFiles {
public:
    /// The files the state saves.
    enum class Saved { config, history, shellHistory };

    /// `steadyClock` gives milliseconds on a steady clock, which the history's save is timed by.
    StateFiles(AppState& state, std::function<qint64()> steadyClock);

    /// Quiet intervals after the last change before a file is rewritten.
    static constexpr int configSaveDelayMs = 300;
    static constexpr int shellHistorySaveDelayMs = 500;
    static constexpr int historySaveDelayMs = 2000;
    /// The file is never more than this far behind the history, for a history that writes in
    /// under `historyWriteBudgetMs`.
    static constexpr int historyLagLimitMs = 5000;
    static constexpr int historyWriteBudgetMs = 1000;
    /// The longest a change to the history waits before its save starts while changes keep
    /// coming: the write itself must still land within the limit.
    static constexpr int historySaveLongestWaitMs = historyLagLimitMs - historyWriteBudgetMs;

    /// A failed save is tried again after this long, twice as long after each further failure,
    /// up to the longest delay; and at once with the next change.
    static constexpr int saveRetryFirstDelayMs = 1000;
    static constexpr int saveRetryLongestDelayMs = 60000;

    /// How much of "history.json" is read at a time at start-up.
    static constexpr qsizetype historyReadPieceBytes = qsizetype(4) << 20;

    /// Where "history.json" is written, one write after the other.
    [[nodiscard]] static SerialQueue& historyWriteQueue();
    /// Where "config.json" is written: a queue of its own, so that a change of the settings
    /// never waits behind the write of a long history.
    [[nodiscard]] static SerialQueue& configWriteQueue();

    [[nodiscard]] QString configPath() const;
    [[nodiscard]] QString historyPath() const;
    /// Where the history file of a data folder is.
    [[nodiscard]] static QString historyPathIn(const QString& dataFolder);
    [[nodiscard]] QString shellHistoryPath() const;
    [[nodiscard]] QString pathOf(Saved file) const;

    /// Whether the program writes a file of this name into the data folder: its three files,
    /// their copies kept aside when damaged, and the vault's public key.
    [[nodiscard]] static bool isOwnFile(const QString& name);

    /// Reads the files into the state.
    void load();
    /// Marks loading as over and rewrites each file after every change to what it holds.
    void startSaving();
    /// Whether loading has finished; no data file is written before.
    [[nodiscard]] bool isLoaded() const { return m_loaded; }
    /// Set when a file was not read whole: image files that only the lost part referred to
    /// are kept for this run.
    [[nodiscard]] bool keepsImageFiles() const { return m_keepsImageFiles; }

    /// Writes "config.json" from the state, once loaded, unless this run must leave it alone: on
    /// the config-write queue, behind every write asked for before; `synchronously` waits until
    /// it is written. With nothing changed since the last write landed, and the file as that
    /// write left it, nothing is encoded or written. Encoding a configuration of many thousand abbreviations or variables takes
    /// long enough to be felt, so the debounced save never waits for it.
    void saveConfig(bool synchronously = true);
    /// Writes "history.json" on the history-write queue, behind every write asked for before;
    /// `synchronously` waits until it is written.
    void saveHistory(bool synchronously);
    /// Has "history.json" written as the history is now, and calls `then` on this thread, with
    /// the history the file holds, once it is: once no other write is on its way, so that file
    /// and state refer to nothing that `then` does not see. Never waits; at once while nothing
    /// is written yet.
    void whenHistoryWritten(std::function<void(const QList<Entry>& written)> then);
    /// Writes "shell-history.json".
    void saveShellHistory();
    /// Writes the three files at once; the history before returning.
    void saveAll();

    /// The debounced saves, restarted by every change to what they write; the history's runs
    /// at the latest `historySaveLongestWaitMs` after the first change it has not written.
    [[nodiscard]] const QTimer* configSaveTimer() const { return m_configSaveTimer; }
    [[nodiscard]] const QTimer* historySaveTimer() const { return m_historySaveTimer; }
    [[nodiscard]] const QTimer* shellHistorySaveTimer() const { return m_shellHistorySaveTimer; }
    /// Runs the failed saves again.
    [[nodiscard]] const QTimer* saveRetryTimer() const { return m_retryTimer; }

    /// Whether the last save of the file failed: the file holds what it held before, and the
    /// save is to be tried again.
    [[nodiscard]] bool isFailing(Saved file) const { return recordOf(file).failing; }
    /// The files whose last save failed, each named with why ("history.json (No space left on
    /// device)"): what they hold is behind the state.
    [[nodiscard]] QStringList unsaved() const;
    /// The files left as they are for this run (not read whole and not kept aside, or found
    /// there unread once a link could be followed) whose contents changed since the launch:
    /// those changes are lost at quitting.
    [[nodiscard]] QStringList heldBackWithChanges() const;
    /// Whether nothing is written to the file in this run.
    [[nodiscard]] bool isHeldBack(Saved file) const { return recordOf(file).heldBack; }

    /// What the user is told at launch of "history.json" and "shell-history.json" when they
    /// could not be read whole, in that order, then of each file that is a link to a file that
    /// cannot be made, "vault.pub" last; each was said on standard error as well. The damage of the configuration
    /// is the state's load warning. Empty when all is well.
    [[nodiscard]] const QStringList& launchWarnings() const { return m_launchWarnings; }

private:
    /// Deletes the new files of writes into the data folder that never finished, and those of
    /// writes through its links beside the files they lead to; no other file.
    void removeUnfinishedWrites();
    /// Finds each file behind a link with no file there, and why it cannot be made if it cannot.
    void findLinksThatCannotBeMade();
    /// Whether a file read with `status` starts empty as one not made yet: missing, or behind a
    /// link with no file found there at launch.
    bool readAsNotMadeYet(Saved file, DataFile::Read::Status status);
    /// Tells, for each file that is a link to a file that cannot be made, why it cannot be saved;
    /// and the same of "vault.pub", which the secret store writes.
    void tellLinksThatCannotBeMade();
    /// A file made through a link turned up there once the link could be followed, and it was
    /// never read: it is left alone for the run, and the user told.
    void holdBackFoundFile(Saved file);
    void loadConfig();
    /// Keeps the bytes beside the file and says what was lost; when no copy can be kept, the
    /// file is left alone for the run.
    void keepDamagedConfig(const QByteArray& bytes, const QString& summary);
    void loadHistory();
    void readHistoryFile();
    void readShellHistoryFile();
    /// Copies a file that could not be read beside itself, under a name no earlier copy has;
    /// answers the copy's name, or nothing when no copy could be made.
    std::optional<QString> keepDamagedCopy(const QString& path, const QString& stem);
    /// Says a launch warning on standard error and keeps it for the launch notice.
    void tell(const QString& warning);
    /// One line on standard error, "Quillbarrow: " and the text.
    static void say(const QString& line);

    /// Where each save ends, on the main thread: a failure is remembered, tried again and told
    /// once; a success clears it.
    void saveFinished(Saved file, const std::optional<QString>& failure);
    /// The same for the history's write numbered `serial`: the answer of a write that an
    /// answer of a later one has overtaken (one waited for at quitting) says nothing any more.
    /// Once it landed, and it was the last asked for, what waits for the file is told.
    void historySaveFinished(quint64 serial, const QList<Entry>& written, const std::optional<QString>& failure);
    /// The same for the configuration's write numbered `serial`.
    void configSaveFinished(quint64 serial, const std::optional<QString>& failure);
    void retryFailedSaves();
    /// After a file stopped failing: the retries stop once none fails, and the failures the
    /// user heard of are over once only files told at launch still fail.
    void afterFailuresEnded();

    AppState& m_state;
    std::function<qint64()> m_steadyClock;
    bool m_loaded = false;
    QTimer* m_configSaveTimer = nullptr;
    QTimer* m_historySaveTimer = nullptr;
    QTimer* m_shellHistorySaveTimer = nullptr;
    QTimer* m_retryTimer = nullptr;
    quint64 m_configSaves = 0;
    quint64 m_configSaveAnswered = 0;
    quint64 m_historySaves = 0;
    quint64 m_historySaveAnswered = 0;
    /// The history's revision the last write asked for holds, and what that write came to (a
    /// failure, or nothing): a save waited for finds it there rather than encoding it all again.
    std::optional<quint64> m_historyRevisionAsked;
    std::shared_ptr<std::optional<QString>> m_lastHistoryOutcome;
    /// The configuration a write on its way holds, until that write is answered: a save waited
    /// for that would write the same (a quit right after the debounced save) waits for it
    /// instead of encoding it all again.
    struct ConfigWrite;
    std::shared_ptr<const ConfigWrite> m_configOnItsWay;
    /// The last write that landed, while nothing has been asked since: a save of the same
    /// configuration to a file nobody else has touched since (a quit, or Preferences closing,
    /// with nothing changed) writes nothing and encodes nothing.
    std::shared_ptr<const ConfigWrite> m_configWritten;
    int m_retryDelayMs = saveRetryFirstDelayMs;
    /// Set once the user has been told that saving fails, until every file is saved again but
    /// those whose failure was told at launch.
    bool m_toldSaveFailure = false;
    /// Lets a history write finishing on its queue find out whether these files are still there.
    std::shared_ptr<StateFiles*> m_alive = std::make_shared<StateFiles*>(this);
    QStringList m_launchWarnings;
    SaveSchedule m_historySchedule{historySaveDelayMs, historySaveLongestWaitMs};
    /// What is known of one of the files.
    struct FileRecord {
        /// Whether its last save failed: it holds what it held before, and the save is to be
        /// tried again; and why it failed.
        bool failing = false;
        QString failure = {};
        /// Set for a file that is there but was not read whole and of which no copy could be
        /// kept, or that a link made in the run leads to: saving would destroy what the user may
        /// still recover, so nothing is written to it in this run.
        bool heldBack = false;
        /// Why it is a link to a file that cannot be made, as found at launch; such a file is
        /// read as not there yet and written once it can be made.
        std::optional<QString> unmadeLink = std::nullopt;
        /// Whether its failure to save was told at launch, until it is saved: its failures are
        /// not told again, and tell nothing of another file's.
        bool toldAtLaunch = false;
        /// Whether its writes may only make it: one not there at launch behind a link must not
        /// replace a file that turns up there (once the link is mended, or as a sync fills its
        /// folder), which the program never read. Read and set by the writes on their queues.
        std::shared_ptr<std::atomic<int>> making = nullptr;
        /// Whether what it holds changed since loading was over: a file held back loses those
        /// changes at quitting.
        bool changedSinceStart = false;
    };
    /// One record a file, in the order of `Saved`.
    std::array<FileRecord, 3> m_files;
    [[nodiscard]] FileRecord& recordOf(Saved file) { return m_files[std::size_t(file)]; }
    [[nodiscard]] const FileRecord& recordOf(Saved file) const { return m_files[std::size_t(file)]; }
    bool m_keepsImageFiles = false;
    std::vector<std::function<void(const QList<Entry>&)>> m_afterHistoryWritten;
};

} // namespace qb
