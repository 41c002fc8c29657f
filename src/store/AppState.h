#pragma once

#include "clipboard/content/ImageStore.h"
#include "models/Abbreviation.h"
#include "models/Action.h"
#include "models/CustomTheme.h"
#include "models/Entry.h"
#include "models/ListProgressSource.h"
#include "models/Settings.h"
#include "models/Trigger.h"
#include "store/CopyGathering.h"
#include "store/HistoryClearing.h"
#include "store/HistoryMerging.h"
#include "store/HistoryPins.h"
#include "store/HistoryRecording.h"
#include "store/HistoryRetention.h"
#include "store/IndexedHistory.h"
#include "store/LibraryFolders.h"
#include "store/PipelineRuns.h"
#include "store/SaveSchedule.h"
#include "store/SecretStore.h"
#include "store/VariableEdits.h"
#include "util/AppIdentity.h"
#include "util/SerialQueue.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QTimeZone>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace qb {

/// The user's data while the program runs: settings, themes, actions, triggers,
/// abbreviations, variables, the history and the shell history, each a property with a
/// change signal, and the loading and saving of their files. Lives on the main thread; every
/// member is used there only. The work done on the data is reached by its job, e.g.
/// `state.recording().record(text)`.
class AppState : public QObject {
    Q_OBJECT
    Q_PROPERTY(qb::Settings settings READ settings WRITE setSettings NOTIFY settingsChanged)
    Q_PROPERTY(std::vector<qb::CustomTheme> themes READ themes WRITE setThemes NOTIFY themesChanged)
    Q_PROPERTY(std::vector<qb::Action> actions READ actions WRITE setActions NOTIFY actionsChanged)
    Q_PROPERTY(QStringList actionFolders READ actionFolders WRITE setActionFolders NOTIFY actionFoldersChanged)
    Q_PROPERTY(std::vector<qb::Trigger> triggers READ triggers WRITE setTriggers NOTIFY triggersChanged)
    Q_PROPERTY(QStringList triggerFolders READ triggerFolders WRITE setTriggerFolders NOTIFY triggerFoldersChanged)
    Q_PROPERTY(std::vector<qb::Abbreviation> abbreviations READ abbreviations WRITE setAbbreviations NOTIFY
                   abbreviationsChanged)
    Q_PROPERTY(std::vector<qb::Entry> variables READ variables WRITE setVariables NOTIFY variablesChanged)
    Q_PROPERTY(std::deque<qb::Entry> history READ history WRITE setHistory NOTIFY historyChanged)
    Q_PROPERTY(QStringList shellHistory READ shellHistory WRITE setShellHistory NOTIFY shellHistoryChanged)
    Q_PROPERTY(std::optional<qb::AppState::LoadWarning> loadWarning READ loadWarning WRITE setLoadWarning NOTIFY
                   loadWarningChanged)
    Q_PROPERTY(bool isRecording READ isRecording WRITE setRecording NOTIFY isRecordingChanged)
    Q_PROPERTY(std::optional<qb::Gathering> collected READ collected WRITE setCollected NOTIFY collectedChanged)

public:
    /// What reading the configuration file found damaged.
    struct LoadWarning {
        /// The sentence shown to the user.
        QString summary;
        /// The copy of the damaged file, when one was made.
        std::optional<QUrl> backupURL;

        bool operator==(const LoadWarning&) const = default;
    };

    /// Where the state keeps its files and what it takes the time and calendar from.
    struct Environment {
        QString dataFolder = identity::dataFolder();
        std::function<QDateTime()> clock = [] { return QDateTime::currentDateTimeUtc(); };
        /// Milliseconds on a steady clock, which the history's save is timed by; when empty, the
        /// state keeps its own.
        std::function<qint64()> steadyClock = {};
        /// Months of retention are counted in this zone's calendar.
        QTimeZone timeZone = QTimeZone::systemTimeZone();
        /// The image files; when null the state keeps its own store on "images" in the data folder.
        ImageStore* images = nullptr;
        /// The vault of secret variables; when null, the shared one.
        SecretStore* secrets = nullptr;
        /// How far a list being dealt out has got; when null, no list ever is.
        const ListProgressSource* listProgress = nullptr;
    };

    /// The instance for the run, on the real data folder and clock.
    [[nodiscard]] static AppState& shared();

    /// A state over its own data folder and clock. Only `shared()` and tests make one.
    explicit AppState(Environment environment, QObject* parent = nullptr);
    ~AppState() override;

    AppState(const AppState&) = delete;
    AppState& operator=(const AppState&) = delete;

    // --- published properties ------------------------------------------------------

    [[nodiscard]] const Settings& settings() const { return m_settings; }
    /// A changed retention expires what the new periods have outlived at once.
    void setSettings(Settings settings);
    [[nodiscard]] const std::vector<CustomTheme>& themes() const { return m_themes; }
    void setThemes(std::vector<CustomTheme> themes);
    /// The user's actions followed by the shipped ones.
    [[nodiscard]] const std::vector<Action>& actions() const { return m_actions; }
    void setActions(std::vector<Action> actions);
    /// Folder paths of actions, kept so that empty folders survive.
    [[nodiscard]] const QStringList& actionFolders() const { return m_actionFolders; }
    void setActionFolders(QStringList folders);
    [[nodiscard]] const std::vector<Trigger>& triggers() const { return m_triggers; }
    void setTriggers(std::vector<Trigger> triggers);
    [[nodiscard]] const QStringList& triggerFolders() const { return m_triggerFolders; }
    void setTriggerFolders(QStringList folders);
    [[nodiscard]] const std::vector<Abbreviation>& abbreviations() const { return m_abbreviations; }
    void setAbbreviations(std::vector<Abbreviation> abbreviations);
    /// Named entries: variables and lists, secret ones sealed.
    [[nodiscard]] const std::vector<Entry>& variables() const { return m_variables; }
    void setVariables(std::vector<Entry> variables);
    /// Newest first.
    [[nodiscard]] const History& history() const { return m_history.entries(); }
    void setHistory(History history);
    /// Commands run from the overlay's search bar, most recent first.
    [[nodiscard]] const QStringList& shellHistory() const { return m_shellHistory; }
    void setShellHistory(QStringList commands);
    [[nodiscard]] const std::optional<LoadWarning>& loadWarning() const { return m_loadWarning; }
    void setLoadWarning(std::optional<LoadWarning> warning);
    /// While false, copies are not recorded. Every launch starts recording.
    [[nodiscard]] bool isRecording() const { return m_isRecording; }
    void setRecording(bool recording);
    [[nodiscard]] const std::optional<Gathering>& collected() const { return m_collected; }
    void setCollected(std::optional<Gathering> gathering);

    // --- where it lives ----------------------------------------------------------------

    [[nodiscard]] const QString& dataFolder() const { return m_environment.dataFolder; }
    [[nodiscard]] ImageStore& imageStore() const { return *m_images; }
    /// The vault the state seals with and reads secrets from.
    [[nodiscard]] SecretStore& secretStore() const;
    /// Where runs read how far a list being dealt out has got, once the program's paste queue
    /// exists; null for none. It must outlive the state's use of it.
    void setListProgress(const ListProgressSource* source) { m_environment.listProgress = source; }
    /// The current time, by the state's clock.
    [[nodiscard]] QDateTime now() const { return m_environment.clock(); }
    [[nodiscard]] const QTimeZone& timeZone() const { return m_environment.timeZone; }

    // --- loading and saving the files ---------------------------------------------------

    /// Whether loading has finished; no data file is written before.
    [[nodiscard]] bool isLoaded() const { return m_loaded; }
    /// The one thread besides the main thread that writes into the data folder.
    [[nodiscard]] static SerialQueue& historyWriteQueue();

    /// Quiet intervals after the last change before a file is rewritten.
    static constexpr int configSaveDelayMs = 300;
    static constexpr int shellHistorySaveDelayMs = 500;
    static constexpr int historySaveDelayMs = 2000;
    /// The longest a change to the history waits to be written while changes keep coming.
    static constexpr int historySaveLongestWaitMs = 5000;

    [[nodiscard]] QString configPath() const;
    [[nodiscard]] QString historyPath() const;
    [[nodiscard]] QString shellHistoryPath() const;

    /// Writes "config.json" from the state, once loaded, unless this run must leave it alone.
    void saveConfig();
    /// Writes "history.json" on the history-write queue, behind every write asked for before;
    /// `synchronously` waits until it is written.
    void saveHistory(bool synchronously);
    /// Writes "shell-history.json".
    void saveShellHistory();
    /// Writes the three files at once; the history before returning.
    void saveAll();

    /// The debounced saves, restarted by every change to what they write; the history's runs
    /// at the latest `historySaveLongestWaitMs` after the first change it has not written.
    [[nodiscard]] const QTimer* configSaveTimer() const { return m_configSaveTimer; }
    [[nodiscard]] const QTimer* historySaveTimer() const { return m_historySaveTimer; }
    [[nodiscard]] const QTimer* shellHistorySaveTimer() const { return m_shellHistorySaveTimer; }

    // --- the jobs done on the data ----------------------------------------------------

    [[nodiscard]] HistoryRecording& recording() { return m_recording; }
    [[nodiscard]] const HistoryRecording& recording() const { return m_recording; }
    [[nodiscard]] HistoryPins& pins() { return m_pins; }
    [[nodiscard]] const HistoryPins& pins() const { return m_pins; }
    [[nodiscard]] HistoryClearing& clearing() { return m_clearing; }
    [[nodiscard]] HistoryRetention& retention() { return m_retention; }
    [[nodiscard]] const HistoryRetention& retention() const { return m_retention; }
    [[nodiscard]] HistoryMerging& merging() { return m_merging; }
    [[nodiscard]] VariableEdits& variableEdits() { return m_variableEdits; }
    [[nodiscard]] const VariableEdits& variableEdits() const { return m_variableEdits; }
    [[nodiscard]] CopyGathering& gathering() { return m_gathering; }
    [[nodiscard]] PipelineRuns& runs() { return m_runs; }
    [[nodiscard]] const PipelineRuns& runs() const { return m_runs; }
    [[nodiscard]] LibraryFolders& library() { return m_library; }
    [[nodiscard]] const LibraryFolders& library() const { return m_library; }

Q_SIGNALS:
    void settingsChanged();
    void themesChanged();
    void actionsChanged();
    void actionFoldersChanged();
    void triggersChanged();
    void triggerFoldersChanged();
    void abbreviationsChanged();
    void variablesChanged();
    void historyChanged();
    void shellHistoryChanged();
    void loadWarningChanged();
    void isRecordingChanged();
    void collectedChanged();

private:
    friend class HistoryRecording;
    friend class HistoryPins;
    friend class HistoryClearing;
    friend class HistoryRetention;
    friend class PipelineRuns;

    void startUp();
    void loadConfig();
    /// Keeps the bytes beside the file and says what was lost; when no copy can be kept, the
    /// file is left alone for the run.
    void keepDamagedConfig(const QByteArray& bytes, const QStringList& damaged);
    void loadHistory();
    void readHistoryFile();
    void subscribeSaves();
    /// Stores a property's new value and announces it: every assignment is announced.
    template <class T, class Signal> void publish(T& field, T value, Signal changed)
    {
        field = std::move(value);
        Q_EMIT(this->*changed)();
    }
    /// The history as it stands, copied at most once per change (shared by saves and runs).
    [[nodiscard]] const QList<Entry>& historySnapshot() const;

    Environment m_environment;
    std::unique_ptr<ImageStore> m_ownImages;
    ImageStore* m_images = nullptr;

    Settings m_settings;
    std::vector<CustomTheme> m_themes;
    std::vector<Action> m_actions;
    QStringList m_actionFolders;
    std::vector<Trigger> m_triggers;
    QStringList m_triggerFolders;
    std::vector<Abbreviation> m_abbreviations;
    std::vector<Entry> m_variables;
    IndexedHistory m_history;
    /// The history as pipeline runs read it, made on first need after each change, so runs
    /// started while the history stands still share one copy.
    mutable std::optional<QList<Entry>> m_historySnapshot;
    QStringList m_shellHistory;
    std::optional<LoadWarning> m_loadWarning;
    bool m_isRecording = true;
    std::optional<Gathering> m_collected;

    bool m_loaded = false;
    /// Set once start-up is over: retention changes made while loading expire nothing.
    bool m_watchesRetention = false;

    QTimer* m_configSaveTimer = nullptr;
    QTimer* m_historySaveTimer = nullptr;
    QTimer* m_shellHistorySaveTimer = nullptr;
    SaveSchedule m_historySchedule{historySaveDelayMs, historySaveLongestWaitMs};
    /// Set when "config.json" or "history.json" is there but was not read whole and no copy
    /// of it could be kept: saving would destroy what the user may still recover.
    bool m_configHeldBack = false;
    bool m_historyHeldBack = false;
    /// Set when a file was not read whole: image files that only the lost part referred to
    /// are kept for this run.
    bool m_keepsImageFiles = false;

    HistoryRecording m_recording{*this};
    HistoryPins m_pins{*this};
    HistoryClearing m_clearing{*this};
    HistoryRetention m_retention{*this};
    HistoryMerging m_merging{*this};
    VariableEdits m_variableEdits{*this};
    CopyGathering m_gathering{*this};
    PipelineRuns m_runs{*this};
    LibraryFolders m_library{*this};
};

} // namespace qb
