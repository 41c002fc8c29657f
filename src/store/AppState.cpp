#include "store/AppState.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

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
    startUp();
}

AppState::~AppState() = default;

void AppState::startUp()
{
    removeExpired(now());
    m_loaded = true;
    m_watchesRetention = true;
    startExpirySweep();
}

// --- published properties ---------------------------------------------------------------

void AppState::setSettings(Settings settings)
{
    const Retention before = m_settings.retention;
    m_settings = std::move(settings);
    Q_EMIT settingsChanged();
    if (m_watchesRetention && m_settings.retention != before)
        expire(now());
}

void AppState::setThemes(std::vector<CustomTheme> themes)
{
    m_themes = std::move(themes);
    Q_EMIT themesChanged();
}

void AppState::setActions(std::vector<Action> actions)
{
    m_actions = std::move(actions);
    Q_EMIT actionsChanged();
}

void AppState::setActionFolders(QStringList folders)
{
    m_actionFolders = std::move(folders);
    Q_EMIT actionFoldersChanged();
}

void AppState::setTriggers(std::vector<Trigger> triggers)
{
    m_triggers = std::move(triggers);
    Q_EMIT triggersChanged();
}

void AppState::setTriggerFolders(QStringList folders)
{
    m_triggerFolders = std::move(folders);
    Q_EMIT triggerFoldersChanged();
}

void AppState::setAbbreviations(std::vector<Abbreviation> abbreviations)
{
    m_abbreviations = std::move(abbreviations);
    Q_EMIT abbreviationsChanged();
}

void AppState::setVariables(std::vector<Entry> variables)
{
    m_variables = std::move(variables);
    Q_EMIT variablesChanged();
}

void AppState::setHistory(History history)
{
    m_history = std::move(history);
    m_index.rebuild(m_history);
    Q_EMIT historyChanged();
}

void AppState::setShellHistory(QStringList commands)
{
    m_shellHistory = std::move(commands);
    Q_EMIT shellHistoryChanged();
}

void AppState::setLoadWarning(std::optional<LoadWarning> warning)
{
    m_loadWarning = std::move(warning);
    Q_EMIT loadWarningChanged();
}

void AppState::setRecording(bool recording)
{
    m_isRecording = recording;
    Q_EMIT isRecordingChanged();
}

void AppState::setCollected(std::optional<Gathering> gathering)
{
    m_collected = std::move(gathering);
    Q_EMIT collectedChanged();
}

// --- files --------------------------------------------------------------------------------

void AppState::write(const QByteArray& bytes, const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return;
    }
    (void)file.commit();
}

SerialQueue& AppState::historyWriteQueue()
{
    // Kept for the whole process, like the state: never stopped, never destroyed.
    static SerialQueue* const queue =
        new SerialQueue(identity::qualified(u".history-write"), QThread::LowPriority);
    return *queue;
}

QString AppState::sentence(const QStringList& names)
{
    if (names.size() <= 1)
        return names.value(0);
    return names.first(names.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ") + names.last();
}

} // namespace qb
