#include "store/AppState.h"

#include "models/Outline.h"
#include "store/ConfigFile.h"
#include "store/DataFile.h"
#include "store/HistoryFile.h"
#include "store/ShellHistory.h"
#include "util/Subscribe.h"

#include <QDir>

#include <iterator>
#include <memory>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace qb {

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

std::vector<Action> AppState::userActions() const
{
    return ConfigFile::userActions(m_actions);
}

QStringList AppState::disabledStandardActions() const
{
    return ConfigFile::disabledStandardActions(m_actions);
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
    if (write(bytes, copy)) {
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
    const DataFile::Read file = DataFile::read(historyPath());
    if (file.status == DataFile::Read::Status::unreadable) {
        m_historyHeldBack = true;
        m_keepsImageFiles = true;
    } else if (file.status == DataFile::Read::Status::read) {
        if (std::optional<std::vector<Entry>> entries = HistoryFile::decode(file.bytes)) {
            setHistory(History(std::make_move_iterator(entries->begin()), std::make_move_iterator(entries->end())));
        } else {
            // Nothing of it could be read: keep it aside before the first save replaces it,
            // and keep the image files its entries may refer to.
            m_keepsImageFiles = true;
            const QString copy =
                QDir(dataFolder()).filePath(DataFile::damagedCopyName(QStringLiteral("history"), now()));
            if (!write(file.bytes, copy))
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
    subscribe(this, &AppState::historyChanged, this, [this] { m_historySaveTimer->start(); });
    subscribe(this, &AppState::shellHistoryChanged, this, [this] { m_shellHistorySaveTimer->start(); });
}

void AppState::saveConfig()
{
    if (!m_loaded || m_configHeldBack)
        return;
    const Config config{
        .settings = m_settings,
        .actions = userActions(),
        .actionFolders = m_actionFolders,
        .disabledStandardActions = disabledStandardActions(),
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
    write(bytes, configPath());
}

void AppState::saveHistory(bool synchronously)
{
    if (!m_loaded || m_historyHeldBack)
        return;
    // The snapshot is implicitly shared: the main thread copies nothing it has not copied
    // for this change already; encoding and writing happen on the queue.
    historyWriteQueue().post([snapshot = historySnapshot(), path = historyPath()] {
        QByteArray bytes;
        try {
            bytes = HistoryFile::encode(snapshot);
        } catch (const JsonError&) {
            return;
        }
        write(bytes, path);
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
    write(ShellHistory::encode(m_shellHistory), shellHistoryPath());
}

void AppState::saveAll()
{
    saveConfig();
    saveHistory(true);
    saveShellHistory();
}

void AppState::recordShellCommand(const QString& command)
{
    if (std::optional<QStringList> commands = ShellHistory::recording(m_shellHistory, command))
        setShellHistory(std::move(*commands));
}

} // namespace qb
