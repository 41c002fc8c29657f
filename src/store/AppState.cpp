#include "store/AppState.h"

#include <QDir>
#include <QFileInfo>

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
    connect(this, &AppState::historyChanged, this, [this] { m_historySnapshot.reset(); });
    startUp();
}

AppState::~AppState() = default;

void AppState::startUp()
{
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

// --- files --------------------------------------------------------------------------------

SerialQueue& AppState::historyWriteQueue()
{
    // Kept for the whole process, like the state: never stopped, never destroyed.
    static SerialQueue* const queue =
        new SerialQueue(identity::qualified(u".history-write"), QThread::LowPriority);
    return *queue;
}

} // namespace qb
