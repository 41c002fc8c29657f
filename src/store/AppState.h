#pragma once

#include "clipboard/content/ImageStore.h"
#include "models/Settings.h"
#include "store/CollectionEdits.h"
#include "store/CopyGathering.h"
#include "store/HistoryClearing.h"
#include "store/HistoryMerging.h"
#include "store/HistoryPins.h"
#include "store/HistoryRecording.h"
#include "store/HistoryRetention.h"
#include "store/IndexedHistory.h"
#include "store/LibraryFolders.h"
#include "store/PipelineRuns.h"
#include "store/SecretStore.h"
#include "store/StateEnvironment.h"
#include "store/StateFiles.h"
#include "store/VariableEdits.h"

#include <QList>
#include <QObject>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace qb {

/// The user's data while the program runs (settings, themes, actions, triggers, abbreviations,
/// variables, the history, the shell history), each a property with a change signal, used on
/// the main thread only. The work on the data is reached by its job, e.g.
/// `state.recording().record(text)`; outside loading and tests a list is written only through
/// its edits, e.g. `state.actionEdits().put(action)`.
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
    Q_PROPERTY(std::optional<qb::LoadWarning> loadWarning READ loadWarning WRITE setLoadWarning NOTIFY loadWarningChanged)
    Q_PROPERTY(bool isRecording READ isRecording WRITE setRecording NOTIFY isRecordingChanged)
    Q_PROPERTY(std::optional<qb::Gathering> collected READ collected WRITE setCollected NOTIFY collectedChanged)

public:
    using LoadWarning = qb::LoadWarning;
    using Environment = StateEnvironment;

    /// The instance for the run, on the real data folder and clock.
    [[nodiscard]] static AppState& shared();

    /// A state over its own data folder and clock. Only `shared()` and tests make one.
    explicit AppState(Environment environment, QObject* parent = nullptr);
    ~AppState() override;

    // --- published properties: the setters are for loading and tests ---------------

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
    [[nodiscard]] const History& history() const { return m_history.entries(); } ///< newest first
    void setHistory(History history);
    /// Changes with every change of the history: what was made from it can tell it is current.
    [[nodiscard]] quint64 historyRevision() const { return m_historyRevision; }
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
    /// How far a list being dealt out has got, for runs; null for none. Outlives its use here.
    void setListProgress(const ListProgressSource* source) { m_environment.listProgress = source; }
    [[nodiscard]] const ListProgressSource* listProgress() const { return m_environment.listProgress; }
    /// The current time, by the state's clock.
    [[nodiscard]] QDateTime now() const { return m_environment.clock(); }
    [[nodiscard]] const QTimeZone& timeZone() const { return m_environment.timeZone; }

    // --- its files ------------------------------------------------------------------------

    [[nodiscard]] StateFiles& files() { return m_files; }
    /// The history as it stands, made on first need after each change: saves and runs share it.
    [[nodiscard]] const QList<Entry>& historySnapshot() const;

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
    [[nodiscard]] ActionEdits& actionEdits() { return m_actionEdits; }
    [[nodiscard]] TriggerEdits& triggerEdits() { return m_triggerEdits; }
    [[nodiscard]] AbbreviationEdits& abbreviationEdits() { return m_abbreviationEdits; }
    [[nodiscard]] ThemeEdits& themeEdits() { return m_themeEdits; }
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
    /// A command was run from the overlay's search bar, also one the shell history already
    /// holds, which leaves the history as it was or only moves the command to its top.
    void commandRun();
    void loadWarningChanged();
    void isRecordingChanged();
    void collectedChanged();
    /// A save failed while none was failing: the sentence to tell the user. Once per spell of
    /// failures, however many files and retries it takes (see `StateFiles`).
    void saveFailed(const QString& message);

private:
    friend class HistoryRecording;
    friend class HistoryPins;
    friend class HistoryClearing;
    friend class HistoryRetention;
    friend class HistoryMerging;

    void startUp();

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
    mutable std::optional<QList<Entry>> m_historySnapshot;
    quint64 m_historyRevision = 0;
    /// The history's length at its last change.
    std::size_t m_historySize = 0;
    QStringList m_shellHistory;
    std::optional<LoadWarning> m_loadWarning;
    bool m_isRecording = true;
    std::optional<Gathering> m_collected;

    StateFiles m_files;
    HistoryRecording m_recording{*this};
    HistoryPins m_pins{*this};
    HistoryClearing m_clearing{*this};
    HistoryRetention m_retention{*this};
    HistoryMerging m_merging{*this};
    VariableEdits m_variableEdits{*this};
    ActionEdits m_actionEdits;
    TriggerEdits m_triggerEdits;
    AbbreviationEdits m_abbreviationEdits;
    ThemeEdits m_themeEdits;
    CopyGathering m_gathering{*this};
    PipelineRuns m_runs{*this};
    LibraryFolders m_library{*this};
};

} // namespace qb
