#include "store/AppState.h"

#include "models/Outline.h"
#include "store/ConfigFile.h"
#include "store/DataFile.h"
#include "store/HistoryFile.h"
#include "store/ShellHistory.h"
#include "util/PrivateFolder.h"
#include "util/Subscribe.h"

#include <QDir>
#include <QElapsedTimer>

#include <iterator>
#include <memory>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace qb {

AppState& AppState::shared()
{
    // Made once, thread-safely, and never destroyed: it lives as long as the process.
    static AppState* const instance = new AppState(Environment{.images = &ImageStore::shared()});
    return *instance;
}

AppState::AppState(Environment environment, QObject* parent)
    : QObject(parent)
    , m_environment(std::move(environment))
{
    if (m_environment.images) {
        m_images = m_environment.images;
    } else {
        m_ownImages = std::make_unique<ImageStore>(QDir(m_environment.dataFolder).filePath(QStringLiteral("images")));
        m_images = m_ownImages.get();
    }
    if (!m_environment.steadyClock) {
        auto started = std::make_shared<QElapsedTimer>();
        started->start();
        m_environment.steadyClock = [started] { return started->elapsed(); };
    }
    connect(this, &AppState::historyChanged, this, [this] { m_historySnapshot.reset(); });
    startUp();
}

AppState::~AppState() = default;

void AppState::startUp()
{
    // Made owner-only before anything goes in; one left by an older version, or made under a
    // loose umask, is the owner's alone from now on.
    privateFolder::make(dataFolder());
    privateFolder::tighten(dataFolder());
    loadConfig();
    loadHistory();
    m_retention.removeExpired(now());
    m_retention.collectImageFiles();
    m_loaded = true;
    m_watchesRetention = true;
    subscribeSaves();
    m_retention.startExpirySweep();
}

// --- published properties ---------------------------------------------------------------

void AppState::setSettings(Settings settings)
{
    const Retention before = m_settings.retention;
    m_settings = std::move(settings);
    Q_EMIT settingsChanged();
    if (m_watchesRetention && m_settings.retention != before)
        m_retention.expire(now());
}

void AppState::setThemes(std::vector<CustomTheme> themes)
{
    publish(m_themes, std::move(themes), &AppState::themesChanged);
}

void AppState::setActions(std::vector<Action> actions)
{
    publish(m_actions, std::move(actions), &AppState::actionsChanged);
}

void AppState::setActionFolders(QStringList folders)
{
    publish(m_actionFolders, std::move(folders), &AppState::actionFoldersChanged);
}

void AppState::setTriggers(std::vector<Trigger> triggers)
{
    publish(m_triggers, std::move(triggers), &AppState::triggersChanged);
}

void AppState::setTriggerFolders(QStringList folders)
{
    publish(m_triggerFolders, std::move(folders), &AppState::triggerFoldersChanged);
}

void AppState::setAbbreviations(std::vector<Abbreviation> abbreviations)
{
    publish(m_abbreviations, std::move(abbreviations), &AppState::abbreviationsChanged);
}

void AppState::setVariables(std::vector<Entry> variables)
{
    publish(m_variables, std::move(variables), &AppState::variablesChanged);
}

void AppState::setHistory(History history)
{
    m_history.replace(std::move(history));
    Q_EMIT historyChanged();
}

void AppState::setShellHistory(QStringList commands)
{
    publish(m_shellHistory, std::move(commands), &AppState::shellHistoryChanged);
}

void AppState::setLoadWarning(std::optional<LoadWarning> warning)
{
    publish(m_loadWarning, std::move(warning), &AppState::loadWarningChanged);
}

void AppState::setRecording(bool recording)
{
    publish(m_isRecording, recording, &AppState::isRecordingChanged);
}

void AppState::setCollected(std::optional<Gathering> gathering)
{
    publish(m_collected, std::move(gathering), &AppState::collectedChanged);
}

SecretStore& AppState::secretStore() const
{
    return m_environment.secrets ? *m_environment.secrets : SecretStore::shared();
}

const QList<Entry>& AppState::historySnapshot() const
{
    if (!m_historySnapshot)
        m_historySnapshot = QList<Entry>(m_history.entries().begin(), m_history.entries().end());
    return *m_historySnapshot;
}

SerialQueue& AppState::historyWriteQueue()
{
    // Kept for the whole process, like the state: never stopped, never destroyed.
    static SerialQueue* const queue =
        new SerialQueue(identity::qualified(u".history-write"), QThread::LowPriority);
    return *queue;
}

// --- files --------------------------------------------------------------------------------

QString AppState::configPath() const
{
    return QDir(dataFolder()).filePath(QStringLiteral("config.json"));
}

QString AppState::historyPath() const
{
    return QDir(dataFolder()).filePath(QStringLiteral("history.json"));
}

QString AppState::shellHistoryPath() const
{
    return QDir(dataFolder()).filePath(QStringLiteral("shell-history.json"));
}

// --- loading ------------------------------------------------------------------------------

void AppState::loadConfig()
{
    const DataFile::Read file = DataFile::read(configPath());
    if (file.status != DataFile::Read::Status::read) {
        Settings settings;
        if (file.status == DataFile::Read::Status::missing) {
            // A first run: the only way onboarding becomes due.
            settings.hasFinishedOnboarding = false;
        } else {
            // Something is there that may yet be read once the fault is mended: start as a
            // first run would, but onboard no one, expire nothing and never write over it.
            settings.hasReviewedRetention = false;
            m_configHeldBack = true;
            m_keepsImageFiles = true;
            setLoadWarning(LoadWarning{ConfigFile::unreadableSummary, std::nullopt});
        }
        setSettings(settings);
        setActions(Action::standardLibrary());
        setTriggers(Trigger::samples());
        return;
    }

    ConfigFile::Recovered r = ConfigFile::recover(file.bytes);
    setSettings(r.settings);
    std::vector<Action> actions = ConfigFile::compose(r.actions, r.disabledStandardActions);
    setActionFolders(r.actionFolders);
    setTriggerFolders(r.triggerFolders);
    // Triggers of one folder stand together, in the order of the tree.
    std::vector<Trigger> triggers = Outline<Trigger>::flattened(r.triggers, r.triggerFolders);
    Trigger::relinkActionNames(triggers, actions);
    setActions(std::move(actions));
    setTriggers(std::move(triggers));
    setAbbreviations(std::move(r.abbreviations));
    setVariables(std::move(r.variables));
    setThemes(std::move(r.themes));
    // A lost variable may have been all that referred to some image files: they stay for this run.
    if (r.variablesDamaged)
        m_keepsImageFiles = true;
    if (!r.damaged.isEmpty())
        keepDamagedConfig(file.bytes, r.damaged);
}

void AppState::keepDamagedConfig(const QByteArray& bytes, const QStringList& damaged)
{
    const QString copy = QDir(dataFolder()).filePath(DataFile::damagedCopyName(QStringLiteral("config"), now()));
    const QString summary = ConfigFile::damageSummary(damaged);
    if (DataFile::write(bytes, copy)) {
        setLoadWarning(LoadWarning{summary, QUrl::fromLocalFile(copy)});
        return;
    }
    m_configHeldBack = true;
    setLoadWarning(LoadWarning{summary + ConfigFile::heldBackNote, std::nullopt});
}

void AppState::loadHistory()
{
    readHistoryFile();
#if defined(__GLIBC__)
    // The file's bytes and its parsed form are gone by now, but they leave holes below what the
    // history holds that the allocator would keep for good: a long history would pay for them twice.
    malloc_trim(0);
#endif

    const DataFile::Read shell = DataFile::read(shellHistoryPath());
    if (shell.status != DataFile::Read::Status::read)
        return;
    if (std::optional<QStringList> commands = ShellHistory::decode(shell.bytes))
        setShellHistory(std::move(*commands));
}

void AppState::readHistoryFile()
{
    DataFile::Read file = DataFile::read(historyPath());
    if (file.status == DataFile::Read::Status::unreadable) {
        m_historyHeldBack = true;
        m_keepsImageFiles = true;
    } else if (file.status == DataFile::Read::Status::read) {
        if (std::optional<std::vector<Entry>> entries = HistoryFile::decodeReleasing(file.bytes)) {
            setHistory(History(std::make_move_iterator(entries->begin()), std::make_move_iterator(entries->end())));
        } else {
            // Nothing of it could be read: keep it aside before the first save replaces it,
            // and keep the image files its entries may refer to.
            m_keepsImageFiles = true;
            const QString copy =
                QDir(dataFolder()).filePath(DataFile::damagedCopyName(QStringLiteral("history"), now()));
            if (!DataFile::write(file.bytes, copy))
                m_historyHeldBack = true;
        }
    }
}

// --- saving -------------------------------------------------------------------------------

void AppState::subscribeSaves()
{
    const auto debounced = [this](int delayMs) {
        auto* timer = new QTimer(this);
        timer->setSingleShot(true);
        timer->setInterval(delayMs);
        return timer;
    };
    m_configSaveTimer = debounced(configSaveDelayMs);
    m_historySaveTimer = debounced(historySaveDelayMs);
    m_shellHistorySaveTimer = debounced(shellHistorySaveDelayMs);
    connect(m_configSaveTimer, &QTimer::timeout, this, &AppState::saveConfig);
    connect(m_historySaveTimer, &QTimer::timeout, this, [this] { saveHistory(false); });
    connect(m_shellHistorySaveTimer, &QTimer::timeout, this, &AppState::saveShellHistory);

    // Each subscription hears the current value at once, so every file is rewritten once
    // shortly after start-up: that is what first creates "config.json" after a first run.
    const auto restartConfig = [this] { m_configSaveTimer->start(); };
    subscribe(this, &AppState::settingsChanged, this, restartConfig);
    subscribe(this, &AppState::actionsChanged, this, restartConfig);
    subscribe(this, &AppState::actionFoldersChanged, this, restartConfig);
    subscribe(this, &AppState::triggersChanged, this, restartConfig);
    subscribe(this, &AppState::triggerFoldersChanged, this, restartConfig);
    subscribe(this, &AppState::abbreviationsChanged, this, restartConfig);
    subscribe(this, &AppState::variablesChanged, this, restartConfig);
    subscribe(this, &AppState::themesChanged, this, restartConfig);
    subscribe(this, &AppState::historyChanged, this, [this] {
        m_historySaveTimer->start(int(m_historySchedule.changed(m_environment.steadyClock())));
    });
    subscribe(this, &AppState::shellHistoryChanged, this, [this] { m_shellHistorySaveTimer->start(); });
}

void AppState::saveConfig()
{
    if (!m_loaded || m_configHeldBack)
        return;
    const ConfigFile::Config config{
        .settings = m_settings,
        .actions = ConfigFile::userActions(m_actions),
        .actionFolders = m_actionFolders,
        .disabledStandardActions = ConfigFile::disabledStandardActions(m_actions),
        .triggers = m_triggers,
        .triggerFolders = m_triggerFolders,
        .abbreviations = m_abbreviations,
        .variables = m_variables,
        .themes = m_themes,
        .listPositionsAreZeroBased = true,
    };
    QByteArray bytes;
    try {
        bytes = config.encoded();
    } catch (const JsonError&) {
        return;
    }
    DataFile::write(bytes, configPath());
}

void AppState::saveHistory(bool synchronously)
{
    if (!m_loaded || m_historyHeldBack)
        return;
    m_historySchedule.saved();
    // The snapshot is implicitly shared: the main thread copies nothing it has not copied
    // for this change already; encoding and writing happen on the queue.
    historyWriteQueue().post([snapshot = historySnapshot(), path = historyPath()] {
        QByteArray bytes;
        try {
            bytes = HistoryFile::encode(snapshot);
        } catch (const JsonError&) {
            return;
        }
        DataFile::write(bytes, path);
    });
    // Waiting on the queue rather than writing here keeps every write in the order asked for:
    // an older write still queued can never land after this one.
    if (synchronously)
        historyWriteQueue().drain();
}

void AppState::saveShellHistory()
{
    if (!m_loaded)
        return;
    DataFile::write(ShellHistory::encode(m_shellHistory), shellHistoryPath());
}

void AppState::saveAll()
{
    saveConfig();
    saveHistory(true);
    saveShellHistory();
}

} // namespace qb
