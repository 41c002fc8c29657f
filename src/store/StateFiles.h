#pragma once

#include "models/Entry.h"
#include "store/SaveSchedule.h"
#include "util/SerialQueue.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <vector>

namespace qb {

class AppState;

/// Reads the state's three files at start-up and writes them back after changes: "config.json"
/// (settings and the user's lists), "history.json" and "shell-history.json". A file that was
/// there but could not be read whole is kept aside, or else never written over.
class StateFiles {
public:
    /// `steadyClock` gives milliseconds on a steady clock, which the history's save is timed by.
    StateFiles(AppState& state, std::function<qint64()> steadyClock);

    /// Quiet intervals after the last change before a file is rewritten.
    static constexpr int configSaveDelayMs = 300;
    static constexpr int shellHistorySaveDelayMs = 500;
    static constexpr int historySaveDelayMs = 2000;
    /// The longest a change to the history waits to be written while changes keep coming.
    static constexpr int historySaveLongestWaitMs = 5000;

    /// How much of "history.json" is read at a time at start-up.
    static constexpr qsizetype historyReadPieceBytes = qsizetype(4) << 20;

    /// The one thread besides the main thread that writes into the data folder.
    [[nodiscard]] static SerialQueue& historyWriteQueue();

    [[nodiscard]] QString configPath() const;
    [[nodiscard]] QString historyPath() const;
    /// Where the history file of a data folder is.
    [[nodiscard]] static QString historyPathIn(const QString& dataFolder);
    [[nodiscard]] QString shellHistoryPath() const;

    /// Reads the files into the state.
    void load();
    /// Marks loading as over and rewrites each file after every change to what it holds.
    void startSaving();
    /// Whether loading has finished; no data file is written before.
    [[nodiscard]] bool isLoaded() const { return m_loaded; }
    /// Set when a file was not read whole: image files that only the lost part referred to
    /// are kept for this run.
    [[nodiscard]] bool keepsImageFiles() const { return m_keepsImageFiles; }

    /// Writes "config.json" from the state, once loaded, unless this run must leave it alone.
    void saveConfig();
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

private:
    void loadConfig();
    /// Keeps the bytes beside the file and says what was lost; when no copy can be kept, the
    /// file is left alone for the run.
    void keepDamagedConfig(const QByteArray& bytes, const QStringList& damaged);
    void loadHistory();
    void readHistoryFile();
    /// On this thread, once write number `serial` reached the disk.
    void historyWritten(quint64 serial, const QList<Entry>& written);

    AppState& m_state;
    std::function<qint64()> m_steadyClock;
    bool m_loaded = false;
    QTimer* m_configSaveTimer = nullptr;
    QTimer* m_historySaveTimer = nullptr;
    QTimer* m_shellHistorySaveTimer = nullptr;
    SaveSchedule m_historySchedule{historySaveDelayMs, historySaveLongestWaitMs};
    /// Set when "config.json" or "history.json" is there but was not read whole and no copy
    /// of it could be kept: saving would destroy what the user may still recover.
    bool m_configHeldBack = false;
    bool m_historyHeldBack = false;
    bool m_keepsImageFiles = false;
    /// Numbers the history writes asked for, so that the last one is known when it lands.
    quint64 m_historyWritesAsked = 0;
    std::vector<std::function<void(const QList<Entry>&)>> m_afterHistoryWritten;
};

} // namespace qb
