#include "store/AppState.h"

#include "models/Outline.h"
#include "util/FreedMemory.h"
#include "util/PrivateFolder.h"

#include <QDir>
#include <QElapsedTimer>

#include <memory>

namespace qb {

namespace {

/// So many entries gone at once are worth handing their memory back for.
constexpr std::size_t largeShrink = 1000;

/// The environment with a steady clock of the state's own when it brings none.
AppState::Environment withSteadyClock(AppState::Environment environment)
{
    if (!environment.steadyClock) {
        auto started = std::make_shared<QElapsedTimer>();
        started->start();
        environment.steadyClock = [started] { return started->elapsed(); };
    }
    return environment;
}

/// Stores a property's new value and announces it: every assignment is announced.
template <class T> void publish(AppState& state, T& field, T value, void (AppState::*changed)())
{
    field = std::move(value);
    Q_EMIT(state.*changed)();
}

} // namespace

AppState& AppState::shared()
{
    // Made once, thread-safely, and never destroyed: it lives as long as the process.
    static AppState* const instance = new AppState(Environment{.images = &ImageStore::shared()});
    return *instance;
}

AppState::AppState(Environment environment, QObject* parent)
    : QObject(parent)
    , m_environment(withSteadyClock(std::move(environment)))
    , m_files(*this, m_environment.steadyClock)
    , m_actionEdits(*this, &AppState::actions, &AppState::setActions, &AppState::actionFolders,
                    &AppState::setActionFolders)
    , m_triggerEdits(*this, &AppState::triggers, &AppState::setTriggers, &AppState::triggerFolders,
                     &AppState::setTriggerFolders,
                     [this](std::vector<Trigger> triggers) { return Outline<Trigger>::flattened(triggers, m_triggerFolders); })
    , m_abbreviationEdits(*this, &AppState::abbreviations, &AppState::setAbbreviations)
    , m_themeEdits(*this, &AppState::themes, &AppState::setThemes)
{
    if (m_environment.images) {
        m_images = m_environment.images;
    } else {
        m_ownImages = std::make_unique<ImageStore>(QDir(m_environment.dataFolder).filePath(QStringLiteral("images")));
        m_images = m_ownImages.get();
    }
    connect(this, &AppState::historyChanged, this, [this] {
        // A long one takes a while to free: not here.
        if (m_historySnapshot)
            freedMemory::freeAway(*std::exchange(m_historySnapshot, std::nullopt));
        ++m_historyRevision;
        // What a long history held stays with the heap once it goes (cleared, expired, forgotten)
        // unless it is handed back.
        const std::size_t size = m_history.entries().size();
        if (size + largeShrink <= m_historySize)
            freedMemory::giveBack();
        m_historySize = size;
    });
    startUp();
}

AppState::~AppState() = default;

void AppState::startUp()
{
    // Made owner-only before anything goes in; one left by an older version, or made under a
    // loose umask, is the owner's alone from now on, with the program's files in it. The user's
    // own files beside them keep the access the user gave them.
    privateFolder::make(dataFolder());
    privateFolder::tighten(dataFolder(), [](const QString& name) {
        return name == QLatin1String("images") || StateFiles::isOwnFile(name);
    });
    m_files.load();
    m_retention.removeExpired(now());
    m_retention.collectImageFiles();
    // From here on a changed retention expires at once, and every change is saved.
    m_files.startSaving();
    m_retention.startExpirySweep();
}

// --- published properties ---------------------------------------------------------------

void AppState::setSettings(Settings settings)
{
    const Retention before = m_settings.retention;
    m_settings = std::move(settings);
    Q_EMIT settingsChanged();
    if (m_files.isLoaded() && m_settings.retention != before)
        m_retention.expire(now());
}

void AppState::setThemes(std::vector<CustomTheme> themes)
{
    publish(*this, m_themes, std::move(themes), &AppState::themesChanged);
}

void AppState::setActions(std::vector<Action> actions)
{
    publish(*this, m_actions, std::move(actions), &AppState::actionsChanged);
}

void AppState::setActionFolders(QStringList folders)
{
    publish(*this, m_actionFolders, std::move(folders), &AppState::actionFoldersChanged);
}

void AppState::setTriggers(std::vector<Trigger> triggers)
{
    publish(*this, m_triggers, std::move(triggers), &AppState::triggersChanged);
}

void AppState::setTriggerFolders(QStringList folders)
{
    publish(*this, m_triggerFolders, std::move(folders), &AppState::triggerFoldersChanged);
}

void AppState::setAbbreviations(std::vector<Abbreviation> abbreviations)
{
    publish(*this, m_abbreviations, std::move(abbreviations), &AppState::abbreviationsChanged);
}

void AppState::setVariables(std::vector<Entry> variables)
{
    publish(*this, m_variables, std::move(variables), &AppState::variablesChanged);
}

void AppState::setHistory(History history)
{
    m_history.replace(std::move(history));
    Q_EMIT historyChanged();
}

void AppState::setShellHistory(QStringList commands)
{
    publish(*this, m_shellHistory, std::move(commands), &AppState::shellHistoryChanged);
}

void AppState::setLoadWarning(std::optional<LoadWarning> warning)
{
    publish(*this, m_loadWarning, std::move(warning), &AppState::loadWarningChanged);
}

void AppState::setRecording(bool recording)
{
    publish(*this, m_isRecording, recording, &AppState::isRecordingChanged);
}

void AppState::setCollected(std::optional<Gathering> gathering)
{
    publish(*this, m_collected, std::move(gathering), &AppState::collectedChanged);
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

} // namespace qb
