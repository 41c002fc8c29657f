#pragma once

#include "clipboard/ImageStore.h"
#include "engine/PipelineContext.h"
#include "models/Abbreviation.h"
#include "models/Action.h"
#include "models/CustomTheme.h"
#include "models/Entry.h"
#include "models/ListProgressSource.h"
#include "models/Retention.h"
#include "models/Settings.h"
#include "models/Trigger.h"
#include "store/ConfigFile.h"
#include "store/HistoryIndex.h"
#include "store/SecretStore.h"
#include "util/AppIdentity.h"
#include "util/SerialQueue.h"

#include <QDateTime>
#include <QMap>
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

/// The gathering of copies in progress, in the order they were copied. Never saved.
struct Gathering {
    /// A gathering holds at most this many texts.
    static constexpr qsizetype maxItems = 50;

    QStringList items = {};

    bool operator==(const Gathering&) const = default;
};

/// The user's data while the program runs: settings, themes, actions, triggers,
/// abbreviations, variables, the history and the shell history, each a property with a
/// change signal. Lives on the main thread; every member is used there only.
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
    /// What "config.json" holds.
    using Config = ConfigFile::Config;

    /// What reading the configuration file found damaged.
    struct LoadWarning {
        /// The sentence shown to the user.
        QString summary;
        /// The copy of the damaged file, when one was made.
        std::optional<QUrl> backupURL;

        bool operator==(const LoadWarning&) const = default;
    };

    /// The answer to a pin request.
    enum class PinResult { pinned, unpinned, full };
    Q_ENUM(PinResult)

    /// Where the state keeps its files and what it takes the time and calendar from.
    struct Environment {
        QString dataFolder = identity::dataFolder();
        std::function<QDateTime()> clock = [] { return QDateTime::currentDateTimeUtc(); };
        /// Months of retention are counted in this zone's calendar.
        QTimeZone timeZone = QTimeZone::systemTimeZone();
        /// The image files; when null the state keeps its own store on "images" in the data folder.
        ImageStore* images = nullptr;
        /// The vault of secret variables; when null, the shared one.
        SecretStore* secrets = nullptr;
        /// How far a list being dealt out has got; when null, no list ever is.
        const ListProgressSource* listProgress = nullptr;
    };

    /// Seals a secret's plaintext, or says why it cannot.
    using Seal = std::function<Result<SealedValue, SecretStore::Failure>(const QString& plaintext)>;

    /// What storing one assignment did: the label notices show, and why nothing was stored
    /// when a secret could not be sealed.
    struct [[nodiscard]] Stored {
        /// "$name", "@name", or "@name (3 items)" after appending to a list.
        QString label;
        std::optional<SecretStore::Failure> failure = std::nullopt;

        [[nodiscard]] bool ok() const { return !failure.has_value(); }
        bool operator==(const Stored&) const = default;
    };

    /// At most this many history entries are pinned at a time.
    static constexpr qsizetype maxPins = 6;
    /// Unpinned images beyond the newest this many go.
    static constexpr qsizetype maxUnpinnedImages = 50;
    /// Unpinned images beyond this many bytes in all (200 MiB), newest first, go.
    static constexpr qint64 maxUnpinnedImageBytes = 209715200;
    /// How often expired entries are swept out.
    static constexpr int sweepIntervalSeconds = 300;
    /// The source of a version made by joining a copy onto the entry before it.
    static inline const QString appendedSource = QStringLiteral("Appended");
    /// The list variable a finished gathering is stored in ("@_").
    static inline const QString gatheringListName = QStringLiteral("_");
    /// The source of the version a finished gathering stores.
    static inline const QString gatheredSource = QStringLiteral("Gathered");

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
    [[nodiscard]] const History& history() const { return m_history; }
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

    // --- the object and its files ---------------------------------------------------

    /// Whether loading has finished; no data file is written before.
    [[nodiscard]] bool isLoaded() const { return m_loaded; }
    [[nodiscard]] const QString& dataFolder() const { return m_environment.dataFolder; }
    [[nodiscard]] ImageStore& imageStore() const { return *m_images; }
    /// The current time, by the state's clock.
    [[nodiscard]] QDateTime now() const { return m_environment.clock(); }
    [[nodiscard]] const QTimeZone& timeZone() const { return m_environment.timeZone; }

    /// Creates the file's folder when missing, then replaces the file atomically; answers
    /// whether it worked. Saves ignore failures: the state in memory stays authoritative
    /// for the next save.
    static bool write(const QByteArray& bytes, const QString& path);
    /// The one thread besides the main thread that writes into the data folder.
    [[nodiscard]] static SerialQueue& historyWriteQueue();
    /// Names joined as "A, B and C".
    [[nodiscard]] static QString sentence(const QStringList& names);

    // --- saving and loading the files (start-up and saves) --------------------------

    /// Quiet intervals after the last change before a file is rewritten.
    static constexpr int configSaveDelayMs = 300;
    static constexpr int shellHistorySaveDelayMs = 500;
    static constexpr int historySaveDelayMs = 2000;

    [[nodiscard]] QString configPath() const;
    [[nodiscard]] QString historyPath() const;
    [[nodiscard]] QString shellHistoryPath() const;

    /// The actions "config.json" stores: the user's own, in order.
    [[nodiscard]] std::vector<Action> userActions() const;
    /// The keywords of the shipped actions that are switched off, in order.
    [[nodiscard]] QStringList disabledStandardActions() const;

    /// Writes "config.json" from the state, once loaded, unless this run must leave it alone.
    void saveConfig();
    /// Writes "history.json" on the history-write queue, behind every write asked for before;
    /// `synchronously` waits until it is written.
    void saveHistory(bool synchronously);
    /// Writes "shell-history.json".
    void saveShellHistory();
    /// Writes the three files at once; the history before returning.
    void saveAll();
    /// Puts a command run from the overlay at the front of the shell history.
    void recordShellCommand(const QString& command);

    /// The debounced saves, restarted by every change to what they write.
    [[nodiscard]] const QTimer* configSaveTimer() const { return m_configSaveTimer; }
    [[nodiscard]] const QTimer* historySaveTimer() const { return m_historySaveTimer; }
    [[nodiscard]] const QTimer* shellHistorySaveTimer() const { return m_shellHistorySaveTimer; }

    // --- recording copies -----------------------------------------------------------

    /// Refreshes and raises the entry whose newest value is the text, or puts a new one on
    /// top. A list that differs from the newest version's adds a version. An empty text is
    /// answered with an entry that is not in the history.
    Entry record(const QString& text, const std::optional<QString>& source = std::nullopt,
                 const std::optional<Formatting>& formatting = std::nullopt,
                 const std::optional<FileList>& files = std::nullopt,
                 const std::optional<ListValue>& list = std::nullopt,
                 const std::optional<SourceApp>& app = std::nullopt);
    /// Raises the entry already showing the same image file, or puts a new one on top.
    Entry record(const StoredImage& image, const std::optional<SourceApp>& app = std::nullopt);
    /// Gives the entry a new current value where it stands, or records the text when the
    /// entry is gone. Entries that then show the same text are merged into it.
    void update(const QUuid& id, const QString& text, const std::optional<QString>& source = std::nullopt,
                const std::optional<Formatting>& formatting = std::nullopt,
                const std::optional<ListValue>& list = std::nullopt);
    /// Replaces (or with nothing removes) the newest version's formatting.
    void reshape(const QUuid& id, const std::optional<Formatting>& formatting);
    /// Stores recognised words on the newest version's image.
    void attachRecognizedText(const QString& text, const QUuid& id);
    /// Moves the stored entry with the same identifier to the top, or puts this one there.
    void promote(const Entry& entry);
    /// The top entry's newest value, unless the history is empty or the top is an image.
    [[nodiscard]] std::optional<QString> newestText() const;
    /// Removes the other entries showing the same text as the given one (images and empty
    /// texts aside); it keeps its versions and takes the earliest of their pins.
    static void absorbingTwins(const QUuid& id, History& entries);

    // --- pins, forgetting and clearing ----------------------------------------------

    /// Pins, or unpins a pinned entry; `full` when six are pinned or there is no such entry.
    PinResult pin(const QUuid& id);
    /// The pinned history entries, the one pinned first at the top.
    [[nodiscard]] std::vector<Entry> pinnedEntries() const;
    /// The history entry with the identifier.
    [[nodiscard]] std::optional<Entry> entry(const QUuid& id) const;
    /// Removes the entry, pinned or not.
    void forget(const QUuid& id);
    /// Removes every unpinned entry.
    void clearHistory();
    /// Removes the unpinned entries whose newest value is older than the period, whatever
    /// their kind; answers how many went.
    qsizetype clearHistory(RetentionPeriod olderThan, const QDateTime& now);
    /// Removes every entry, pins included.
    void clearHistoryAndPins();

    // --- retention and expiry -------------------------------------------------------

    /// Removes the entries their kind's period has outlived; answers how many went.
    qsizetype expire(const QDateTime& now);
    /// Removes expired entries, then the unpinned images beyond the limits.
    void prune(const QDateTime& now);
    /// Removes the expired entries (none until retention was reviewed); answers them.
    std::vector<Entry> removeExpired(const QDateTime& now);
    /// Removes the unpinned images beyond the limits; answers them.
    std::vector<Entry> pruneImages();
    /// Positions, ascending, of the unpinned entries whose newest version is older than
    /// their kind's period, counted back from `now` in the zone's calendar.
    [[nodiscard]] static std::vector<qsizetype> expired(const History& entries, const Retention& retention,
                                                        const QDateTime& now, const QTimeZone& zone);
    /// Positions, ascending, of the unpinned image entries past the newest 50 or 200 MiB.
    [[nodiscard]] static std::vector<qsizetype> overflowingImages(const History& entries);
    /// Deletes the image files that no history entry or variable refers to; none in a run
    /// whose configuration or history file could not be read whole.
    void collectImageFiles();
    /// Starts expiring every five minutes.
    void startExpirySweep();
    [[nodiscard]] const QTimer* expiryTimer() const { return m_expiryTimer; }

    // --- appending and importing ----------------------------------------------------

    /// Joins the text, after a line break, onto the highest entry with a text that is
    /// neither empty nor the text itself, as a new version, and moves that entry to the top.
    static std::optional<Entry> appending(const QString& text, History& entries, const QDateTime& date);
    /// Joins a double copy onto the copy before it, in the history.
    std::optional<Entry> append(const QString& text);
    /// Both histories without repeated newest texts (existing entries first, then the first
    /// import), ordered by the dates of their newest versions, later first.
    [[nodiscard]] static History merging(const History& existing, const std::vector<Entry>& imported);
    /// Merges imported entries into the history and prunes; answers how much it grew.
    qsizetype importIntoHistory(const std::vector<Entry>& entries);

    // --- variables, lists and gathering ---------------------------------------------

    /// Whether a name can name a variable: not empty and not made only of number
    /// characters, which name history positions.
    [[nodiscard]] static bool isVariableName(QStringView name);
    /// Writes a text into the ordinary variable of that name, making it at the end when
    /// there is none. Empty, all-number and secret names are ignored.
    void setVariable(const QString& name, const QString& value, const std::optional<QString>& source = std::nullopt);
    /// Writes a list into the ordinary variable of that name, like `setVariable`.
    void setList(const QString& name, const ListValue& list, const std::optional<QString>& source = std::nullopt);
    /// Removes the variable with the identifier, secret or not; answers it.
    std::optional<Entry> deleteVariable(const QUuid& id);
    /// Name → text shown for every variable (the first of a name wins), secrets masked.
    [[nodiscard]] QMap<QString, QString> variableMap() const;
    /// Adds a copied text to the running gathering; true exactly when it now holds 50.
    bool collect(const QString& text);
    /// Ends the gathering and answers its texts in copy order; nothing when none ran.
    std::optional<QStringList> endCollecting();
    /// A snapshot of the state for a pipeline run, with the secrets it may read.
    [[nodiscard]] Pipeline::Context pipelineContext() const;
    /// The vault the state seals with and reads secrets from.
    [[nodiscard]] SecretStore& secretStore() const;

    // --- storing pipeline results ---------------------------------------------------

    /// Writes one assignment into the variables: "> $name" replaces a text, ">> $name"
    /// appends to it, "@name" does the same with a list; a secret is sealed and replaced.
    /// A name that is empty or all numbers stores nothing.
    static Stored store(const Pipeline::Assignment& assignment, std::vector<Entry>& variables,
                        const std::optional<QString>& source, const Seal& seal, const QDateTime& now);
    /// `store` into the state's variables, sealing with its vault.
    Stored store(const Pipeline::Assignment& assignment, const std::optional<QString>& source = std::nullopt);

    // --- action and trigger folders ---------------------------------------------------
    // No folder in the shipped "Standard Library" moves, nothing moves into it or past it,
    // and the trigger list is always left in outline order.

    /// Whether the path is "Standard Library" or lies beneath it.
    [[nodiscard]] static bool isStandardLibraryPath(QStringView path);
    /// The index of the first action with the id.
    [[nodiscard]] std::optional<std::size_t> indexOfAction(const QUuid& id) const;
    /// The first action with the id; nothing also for no id.
    [[nodiscard]] std::optional<Action> action(const std::optional<QUuid>& id) const;
    /// Every action folder, in tree order.
    [[nodiscard]] QStringList allActionFolderPaths() const;
    /// The action folders a user action may be filed in or a folder moved into: all but the library's.
    [[nodiscard]] QStringList writableActionFolderPaths() const;
    /// Moves a user folder into another (the empty path is the top level); answers its new path.
    std::optional<QString> moveActionFolder(const QString& folder, const QString& target);
    /// Whether `moveActionFolder(folder, step)` would move the folder.
    [[nodiscard]] bool canMoveActionFolder(const QString& folder, int step) const;
    /// Trades a user folder's place with its sibling `step` away (negative: towards the head).
    void moveActionFolder(const QString& folder, int step);

    /// The index of the first trigger with the id.
    [[nodiscard]] std::optional<std::size_t> indexOfTrigger(const QUuid& id) const;
    /// The first trigger with the id; nothing also for no id.
    [[nodiscard]] std::optional<Trigger> trigger(const std::optional<QUuid>& id) const;
    /// Every trigger folder, in tree order.
    [[nodiscard]] QStringList allTriggerFolderPaths() const;
    /// Adds an enabled trigger with one empty pattern condition to the folder, right after the
    /// trigger `after` when that one is filed in the same folder, else last in the folder.
    Trigger addTrigger(const QString& name, const QString& folder, const std::optional<QUuid>& after = std::nullopt);
    /// Moves a trigger folder into another; answers its new path.
    std::optional<QString> moveTriggerFolder(const QString& folder, const QString& target);
    /// Whether the folder has a sibling `step` away to trade places with.
    [[nodiscard]] bool canMoveTriggerFolder(const QString& folder, int step) const;
    /// Trades a trigger folder's place with its sibling `step` away.
    void moveTriggerFolder(const QString& folder, int step);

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

    // Every change to the history goes through these, which keep the index in step.
    [[nodiscard]] qsizetype indexOf(const QUuid& id) const { return m_index.position(id, m_history); }
    Entry takeAt(qsizetype position);
    void putOnTop(Entry entry);
    void moveToTop(qsizetype position);
    template <class Change> void changeAt(qsizetype position, Change&& change)
    {
        Entry& entry = m_history[std::size_t(position)];
        m_index.unkey(entry.id);
        change(entry);
        m_index.rekey(entry);
    }
    /// Takes out the entries at the ascending positions; answers them in history order.
    std::vector<Entry> removeAll(const std::vector<qsizetype>& positions);
    /// `absorbingTwins` through the index.
    void absorbTwins(const QUuid& id);
    /// False only when no unpinned entry can have outlived its kind's period.
    [[nodiscard]] bool mayHaveExpired(const QDateTime& now) const;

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
    History m_history;
    /// The history as pipeline runs read it, made on first need after each change, so runs
    /// started while the history stands still share one copy.
    mutable std::optional<QList<Entry>> m_historySnapshot;
    /// The history as it stands, copied at most once per change (shared by saves and runs).
    [[nodiscard]] const QList<Entry>& historySnapshot() const;
    QStringList m_shellHistory;
    std::optional<LoadWarning> m_loadWarning;
    bool m_isRecording = true;
    std::optional<Gathering> m_collected;

    HistoryIndex m_index;
    bool m_loaded = false;
    /// Set once start-up is over: retention changes made while loading expire nothing.
    bool m_watchesRetention = false;
    QTimer* m_expiryTimer = nullptr;

    QTimer* m_configSaveTimer = nullptr;
    QTimer* m_historySaveTimer = nullptr;
    QTimer* m_shellHistorySaveTimer = nullptr;
    /// Set when "config.json" or "history.json" is there but was not read whole and no copy
    /// of it could be kept: saving would destroy what the user may still recover.
    bool m_configHeldBack = false;
    bool m_historyHeldBack = false;
    /// Set when a file was not read whole: image files that only the lost part referred to
    /// are kept for this run.
    bool m_keepsImageFiles = false;
};

} // namespace qb
