#include "store/StateFiles.h"

#include "models/Outline.h"
#include "store/AppState.h"
#include "store/ConfigFile.h"
#include "store/DataFile.h"
#include "store/HistoryFile.h"
#include "store/SecretStore.h"
#include "store/ShellHistory.h"
#include "util/AtomicFile.h"
#include "util/Subscribe.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTimer>

#include <algorithm>
#include <iterator>

#include <sys/stat.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace qb {

namespace {

const QString emptyHistorySummary = QStringLiteral("Could not read history.json, so the history starts empty.");
const QString keptCopyNote = QStringLiteral(" A copy of the file was kept as %1 in the data folder.");
const QString heldBackHistoryNote =
    QStringLiteral(" The file is left as it is, and copies made in this run will not be saved to it.");
const QString emptyShellHistorySummary =
    QStringLiteral("Could not read shell-history.json, so the commands run from the overlay start empty.");
const QString heldBackShellHistoryNote =
    QStringLiteral(" The file is left as it is, and commands from this run will not be saved to it.");

/// "1 entry", "2 entries".
QString entries(std::size_t count)
{
    return QString::number(count) + (count == 1 ? QStringLiteral(" entry") : QStringLiteral(" entries"));
}

/// What a reading of "history.json" that was not whole lost, as the user is told.
QString historyDamage(const HistoryFile::Reading& reading)
{
    if (!reading.complete && reading.read == 0 && reading.dropped == 0)
        return emptyHistorySummary;
    const QString kept = (reading.read == 1 ? QStringLiteral("; 1 entry was read and kept.")
                                            : QStringLiteral("; %1 entries were read and kept.").arg(reading.read));
    if (reading.complete)
        return QStringLiteral("Could not read %1 of the entries in history.json").arg(reading.dropped) + kept;
    QString summary = QStringLiteral("history.json is cut short or damaged after its first %1")
                          .arg(entries(reading.read + reading.dropped));
    if (reading.dropped > 0)
        summary += QStringLiteral(", of which %1 could not be read").arg(reading.dropped);
    return summary + kept;
}

/// The name of a saved file, as the user knows it.
QString fileName(StateFiles::Saved file)
{
    switch (file) {
    case StateFiles::Saved::config:
        return QStringLiteral("config.json");
    case StateFiles::Saved::history:
        return QStringLiteral("history.json");
    case StateFiles::Saved::shellHistory:
        return QStringLiteral("shell-history.json");
    }
    return {};
}

/// What the user loses of a file that is not saved, as the subject of a sentence.
QString keptWhat(StateFiles::Saved file)
{
    switch (file) {
    case StateFiles::Saved::config:
        return QStringLiteral("Changes to the configuration");
    case StateFiles::Saved::history:
        return QStringLiteral("Copies");
    case StateFiles::Saved::shellHistory:
        return QStringLiteral("Commands run from the overlay");
    }
    return {};
}

/// Whether anything is at the path now, links followed.
bool somethingAt(const QString& path)
{
    struct stat status {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0;
}

/// Why a write that may only make its file did not: the file it found there was never read.
const QString unreadFileThere = QStringLiteral("a file Quillbarrow did not read is there now");

/// What the writes of a file may do to it.
enum Making : int {
    replaces,
    /// Not there at launch behind a link that could not be made: made, never replaced.
    onlyMakes,
    /// Found there, never read, once the link could be followed: left alone.
    leavesAlone,
};

/// Whether a write must leave its file alone, as one that may only make the file and finds one
/// there that was never read. Asked on the writing queue before the write, which it spares; the
/// write itself only makes the file, so one that turns up after this look is left alone too.
bool leavesFileAlone(std::atomic<int>& making, const QString& path)
{
    if (making.load() != onlyMakes)
        return making.load() == leavesAlone;
    if (!somethingAt(path))
        return false;
    making.store(leavesAlone);
    return true;
}

/// A writer of the file as its writes may touch it.
DataFile::ChangeWriter::Replacing replacingFor(const std::atomic<int>& making)
{
    return making.load() == onlyMakes ? DataFile::ChangeWriter::Replacing::onlyMakes
                                      : DataFile::ChangeWriter::Replacing::replaces;
}

/// Commits a write and answers whether it landed. One that landed makes the file the program's
/// own, and the next write replaces it; one that was only to make the file and found one there
/// leaves it alone from now on.
bool commitWrite(DataFile::ChangeWriter& writer, std::atomic<int>& making, QString* failure)
{
    if (writer.commit()) {
        int expected = onlyMakes;
        making.compare_exchange_strong(expected, replaces);
        return true;
    }
    if (writer.foundFileThere()) {
        making.store(leavesAlone);
        *failure = unreadFileThere;
    } else {
        *failure = writer.failure();
    }
    return false;
}

/// Writes the bytes unless the file holds them already. A file with nothing to change then never
/// fails for want of room, so that a full disk names only the files whose changes it holds back.
bool writeChanges(const QByteArray& bytes, const QString& path, std::atomic<int>& making, QString* failure)
{
    DataFile::ChangeWriter writer(path, replacingFor(making));
    writer.append(bytes);
    return commitWrite(writer, making, failure);
}

} // namespace

StateFiles::StateFiles(AppState& state, std::function<qint64()> steadyClock)
    : m_state(state)
    , m_steadyClock(std::move(steadyClock))
{
    for (FileRecord& record : m_files)
        record.making = std::make_shared<std::atomic<int>>(replaces);
}

SerialQueue& StateFiles::historyWriteQueue()
{
    // Kept for the whole process, like the state: never stopped, never destroyed.
    static SerialQueue* const queue =
        new SerialQueue(identity::qualified(u".history-write"), QThread::LowPriority);
    return *queue;
}

SerialQueue& StateFiles::configWriteQueue()
{
    static SerialQueue* const queue = new SerialQueue(identity::qualified(u".config-write"), QThread::LowPriority);
    return *queue;
}

QString StateFiles::configPath() const
{
    return QDir(m_state.dataFolder()).filePath(QStringLiteral("config.json"));
}

QString StateFiles::historyPath() const
{
    return historyPathIn(m_state.dataFolder());
}

QString StateFiles::historyPathIn(const QString& dataFolder)
{
    return QDir(dataFolder).filePath(QStringLiteral("history.json"));
}

QString StateFiles::shellHistoryPath() const
{
    return QDir(m_state.dataFolder()).filePath(QStringLiteral("shell-history.json"));
}

QString StateFiles::pathOf(Saved file) const
{
    return QDir(m_state.dataFolder()).filePath(fileName(file));
}

// --- loading ------------------------------------------------------------------------------

void StateFiles::load()
{
    removeUnfinishedWrites();
    findLinksThatCannotBeMade();
    loadConfig();
    loadHistory();
    tellLinksThatCannotBeMade();
}

void StateFiles::findLinksThatCannotBeMade()
{
    // A link (the file's, or the data folder's) to no file is read as a file not made yet,
    // whether it leads round, into a folder that is missing or into one that may not be opened:
    // there is nothing the program could read. The file it leads to may yet turn up, the user's
    // (a sync folder not there yet, or not filled yet), so the saves only ever make it, once
    // the link leads somewhere it can be made. Until then image files that only the unread
    // files may refer to are kept.
    for (const Saved file : {Saved::config, Saved::history, Saved::shellHistory}) {
        if (!DataFile::linksToNothingYet(pathOf(file)))
            continue;
        recordOf(file).unmadeLink = DataFile::linkThatCannotBeMade(pathOf(file));
        recordOf(file).making->store(onlyMakes);
        m_keepsImageFiles = true;
    }
}

bool StateFiles::readAsNotMadeYet(Saved file, DataFile::Read::Status status)
{
    FileRecord& record = recordOf(file);
    if (record.making->load() != onlyMakes)
        return status == DataFile::Read::Status::missing;
    if (status != DataFile::Read::Status::read)
        return true;
    // Made meanwhile, and read: the program's to replace like any file it read.
    record.unmadeLink.reset();
    record.making->store(replaces);
    return false;
}

void StateFiles::tellLinksThatCannotBeMade()
{
    // Every save of such a file fails until it can be made, and is tried again meanwhile. Told
    // once here, with why: the notice of the first failed save would say less, so it is not
    // given as well.
    for (const Saved file : {Saved::config, Saved::history, Saved::shellHistory}) {
        const std::optional<QString>& why = recordOf(file).unmadeLink;
        if (!why)
            continue;
        // What it costs first: a notice too short for a long path still says that.
        QString line = QStringLiteral("%1 are kept only while Quillbarrow runs, and saved once %2 can be made: %3.")
                           .arg(keptWhat(file), fileName(file), *why);
        if (file == Saved::config && !m_state.settings().hasReviewedRetention)
            line += ConfigFile::retentionWaitsNote;
        tell(line);
        recordOf(file).toldAtLaunch = true;
    }
    // The vault's public key is written by the secret store, when a secret value is first set;
    // until it can be made no value can be sealed, and the user hears of it here with the rest.
    const QString vaultKey = QString::fromLatin1(SecretStore::publicKeyFileName);
    if (const std::optional<QString> why = DataFile::linkThatCannotBeMade(QDir(m_state.dataFolder()).filePath(vaultKey)))
        tell(QStringLiteral("Secret values cannot be set until %1 can be made: %2.").arg(vaultKey, *why));
}

bool StateFiles::isOwnFile(const QString& name)
{
    static const QRegularExpression damagedCopy(QStringLiteral(
        "^(config|history|shell-history)-damaged-\\d{4}-\\d{2}-\\d{2}T\\d{2}-\\d{2}-\\d{2}Z(-\\d+)?\\.json$"));
    return name == QLatin1String("config.json") || name == QLatin1String("history.json")
        || name == QLatin1String("shell-history.json") || name == QLatin1String(SecretStore::publicKeyFileName)
        || damagedCopy.match(name).hasMatch();
}

namespace {

/// Removes the files in `folder` that are leftovers of writes to a file whose name `owns` accepts.
void removeLeftovers(const QString& folder, const std::function<bool(const QString& target)>& owns)
{
    for (const QFileInfo& entry : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks))
        if (const std::optional<QString> target = AtomicFile::unfinishedWriteOf(entry.fileName()); target && owns(*target))
            QFile::remove(entry.absoluteFilePath());
}

} // namespace

void StateFiles::removeUnfinishedWrites()
{
    // A write killed before its rename leaves its new file beside the target. Nothing will ever
    // finish it, and one of a long history is as long. The folder holds the user's own files
    // too (a dated copy "history.json.bak001", ".notes.txt.quillbarrow-before"): only a name made
    // of the mark and the name of a file the program writes is the program's, and nothing else
    // is touched. Files from before the mark was given cannot be told from the user's and stay.
    removeLeftovers(m_state.dataFolder(), isOwnFile);
    // A data file that is a link is written beside the file it leads to, so a write cut short
    // leaves its new file there, named after that file: only those are swept in that folder.
    for (const QString& name : {QStringLiteral("config.json"), QStringLiteral("history.json"),
                                QStringLiteral("shell-history.json"), QString::fromLatin1(SecretStore::publicKeyFileName)}) {
        const QString path = QDir(m_state.dataFolder()).filePath(name);
        if (!QFileInfo(path).isSymLink())
            continue;
        if (const std::optional<QString> behind = AtomicFile::fileBehind(path)) {
            const QString targetName = AtomicFile::nameInNewFile(QFileInfo(*behind).fileName());
            removeLeftovers(QFileInfo(*behind).absolutePath(), [&](const QString& target) { return target == targetName; });
        }
    }
}

void StateFiles::loadConfig()
{
    const DataFile::Read file = DataFile::read(configPath());
    const bool notMadeYet = readAsNotMadeYet(Saved::config, file.status);
    if (file.status != DataFile::Read::Status::read) {
        Settings settings;
        if (notMadeYet && recordOf(Saved::config).making->load() == onlyMakes) {
            // A link to no file may yet lead to the user's, with the periods they chose, whatever
            // keeps it from being read now: nothing expires on guessed periods, and no one is
            // onboarded.
            settings.hasReviewedRetention = false;
        } else if (notMadeYet) {
            // A first run, no file and no link: the only way onboarding becomes due.
            settings.hasFinishedOnboarding = false;
        } else {
            // Something is there that may yet be read once the fault is mended: start as a
            // first run would, but onboard no one, expire nothing and never write over it.
            settings.hasReviewedRetention = false;
            recordOf(Saved::config).heldBack = true;
            m_keepsImageFiles = true;
            const QString summary = ConfigFile::unreadableSummary + ConfigFile::retentionWaitsNote;
            say(summary);
            m_state.setLoadWarning(AppState::LoadWarning{summary, std::nullopt});
        }
        m_state.setSettings(settings);
        m_state.setActions(Action::standardLibrary());
        m_state.setTriggers(Trigger::samples());
        return;
    }

    ConfigFile::Recovered r = ConfigFile::recover(file.bytes);
    m_state.setSettings(r.settings);
    std::vector<Action> actions = ConfigFile::compose(r.actions, r.disabledStandardActions);
    m_state.setActionFolders(r.actionFolders);
    m_state.setTriggerFolders(r.triggerFolders);
    // Triggers of one folder stand together, in the order of the tree.
    std::vector<Trigger> triggers = Outline<Trigger>::flattened(r.triggers, r.triggerFolders);
    Trigger::relinkActionNames(triggers, actions);
    m_state.setActions(std::move(actions));
    m_state.setTriggers(std::move(triggers));
    m_state.setAbbreviations(std::move(r.abbreviations));
    m_state.setVariables(std::move(r.variables));
    m_state.setThemes(std::move(r.themes));
    // A lost variable may have been all that referred to some image files: they stay for this run.
    if (r.variablesDamaged)
        m_keepsImageFiles = true;
    if (!r.damaged.isEmpty())
        keepDamagedConfig(file.bytes, ConfigFile::damageSummary(r.damaged, r.retentionUnread));
}

void StateFiles::keepDamagedConfig(const QByteArray& bytes, const QString& summary)
{
    const QString copy = DataFile::freeDamagedCopyPath(m_state.dataFolder(), QStringLiteral("config"), m_state.now());
    QString failure;
    if (DataFile::write(bytes, copy, &failure)) {
        say(summary + keptCopyNote.arg(QFileInfo(copy).fileName()));
        m_state.setLoadWarning(AppState::LoadWarning{summary, QUrl::fromLocalFile(copy)});
        return;
    }
    recordOf(Saved::config).heldBack = true;
    say(QStringLiteral("could not keep a copy of config.json as %1: %2").arg(QFileInfo(copy).fileName(), failure));
    say(summary + ConfigFile::heldBackNote);
    m_state.setLoadWarning(AppState::LoadWarning{summary + ConfigFile::heldBackNote, std::nullopt});
}

void StateFiles::loadHistory()
{
    readHistoryFile();
#if defined(__GLIBC__)
    // The file's bytes and its parsed form are gone by now, but they leave holes below what the
    // history holds that the allocator would keep for good: a long history would pay for them twice.
    malloc_trim(0);
#endif

    readShellHistoryFile();
}

void StateFiles::readShellHistoryFile()
{
    const DataFile::Read shell = DataFile::read(shellHistoryPath());
    if (readAsNotMadeYet(Saved::shellHistory, shell.status))
        return;
    if (shell.status == DataFile::Read::Status::read) {
        if (std::optional<QStringList> commands = ShellHistory::decode(shell.bytes)) {
            m_state.setShellHistory(std::move(*commands));
            return;
        }
    }
    // Cut short or garbage: the commands start empty, and the file is kept aside before the
    // first save replaces it, or else left alone.
    const std::optional<QString> copy = shell.status == DataFile::Read::Status::read
        ? keepDamagedCopy(shellHistoryPath(), QStringLiteral("shell-history"))
        : std::nullopt;
    if (copy) {
        tell(emptyShellHistorySummary + keptCopyNote.arg(*copy));
    } else {
        recordOf(Saved::shellHistory).heldBack = true;
        tell(emptyShellHistorySummary + heldBackShellHistoryNote);
    }
}

std::optional<QString> StateFiles::keepDamagedCopy(const QString& path, const QString& stem)
{
    const QString copy = DataFile::freeDamagedCopyPath(m_state.dataFolder(), stem, m_state.now());
    QString failure;
    if (!DataFile::copy(path, copy, &failure)) {
        say(QStringLiteral("could not keep a copy of %1 as %2: %3")
                .arg(QFileInfo(path).fileName(), QFileInfo(copy).fileName(), failure));
        return std::nullopt;
    }
    return QFileInfo(copy).fileName();
}

void StateFiles::readHistoryFile()
{
    // Piece by piece: neither the file's bytes nor a parsed form of them sit whole beside the
    // history as it is read.
    HistoryFile::Reader reader;
    const DataFile::Read::Status status = DataFile::readInPieces(
        historyPath(), historyReadPieceBytes, [&](QByteArrayView piece) { return reader.feed(piece); });
    if (readAsNotMadeYet(Saved::history, status))
        return;
    std::optional<HistoryFile::Reading> reading;
    if (status == DataFile::Read::Status::read)
        reading = reader.finish();
    if (reading && reading->complete && reading->dropped == 0) {
        m_state.setHistory(History(std::make_move_iterator(reading->entries.begin()),
                                   std::make_move_iterator(reading->entries.end())));
        return;
    }
    // Not read whole: what could be read is kept, and the file is kept aside before the first
    // save replaces it, or else left alone for the run; so are the image files its lost entries
    // may refer to. Copied a piece at a time: a damaged file may be as long as any history.
    m_keepsImageFiles = true;
    const QString summary = reading ? historyDamage(*reading) : emptyHistorySummary;
    const std::optional<QString> copy =
        status == DataFile::Read::Status::read ? keepDamagedCopy(historyPath(), QStringLiteral("history")) : std::nullopt;
    if (copy) {
        tell(summary + keptCopyNote.arg(*copy));
    } else {
        recordOf(Saved::history).heldBack = true;
        tell(summary + heldBackHistoryNote);
    }
    if (reading)
        m_state.setHistory(History(std::make_move_iterator(reading->entries.begin()),
                                   std::make_move_iterator(reading->entries.end())));
}

void StateFiles::tell(const QString& warning)
{
    say(warning);
    m_launchWarnings.append(warning);
}

void StateFiles::say(const QString& line)
{
    qWarning().noquote() << QStringLiteral("Quillbarrow: ") + line;
}

// --- saving -------------------------------------------------------------------------------

void StateFiles::startSaving()
{
    m_loaded = true;
    const auto debounced = [this](int delayMs) {
        auto* timer = new QTimer(&m_state);
        timer->setSingleShot(true);
        timer->setInterval(delayMs);
        return timer;
    };
    m_configSaveTimer = debounced(configSaveDelayMs);
    m_historySaveTimer = debounced(historySaveDelayMs);
    m_shellHistorySaveTimer = debounced(shellHistorySaveDelayMs);
    // A coarse timer may fire a twentieth of its interval late, which the history's longest
    // wait has no room for.
    m_historySaveTimer->setTimerType(Qt::PreciseTimer);
    QObject::connect(m_configSaveTimer, &QTimer::timeout, &m_state, [this] { saveConfig(false); });
    QObject::connect(m_historySaveTimer, &QTimer::timeout, &m_state, [this] { saveHistory(false); });
    QObject::connect(m_shellHistorySaveTimer, &QTimer::timeout, &m_state, [this] { saveShellHistory(); });
    m_retryTimer = debounced(saveRetryFirstDelayMs);
    QObject::connect(m_retryTimer, &QTimer::timeout, &m_state, [this] { retryFailedSaves(); });

    // Each subscription hears the current value at once, so every file is rewritten once
    // shortly after start-up: that is what first creates "config.json" after a first run.
    const auto restartConfig = [this] {
        recordOf(Saved::config).changedSinceStart = true;
        m_configSaveTimer->start();
    };
    for (auto changed : {&AppState::settingsChanged, &AppState::actionsChanged, &AppState::actionFoldersChanged,
                         &AppState::triggersChanged, &AppState::triggerFoldersChanged,
                         &AppState::abbreviationsChanged, &AppState::variablesChanged, &AppState::themesChanged})
        subscribe(&m_state, changed, &m_state, restartConfig);
    subscribe(&m_state, &AppState::historyChanged, &m_state, [this] {
        recordOf(Saved::history).changedSinceStart = true;
        m_historySaveTimer->start(int(m_historySchedule.changed(m_steadyClock())));
    });
    subscribe(&m_state, &AppState::shellHistoryChanged, &m_state, [this] {
        recordOf(Saved::shellHistory).changedSinceStart = true;
        m_shellHistorySaveTimer->start();
    });
    // The subscriptions' first calls were what the files hold already.
    for (FileRecord& record : m_files)
        record.changedSinceStart = false;
}

namespace {

/// What tells one state of a file from another without reading it: a rename into place, an
/// edit or a removal changes it.
struct FileStamp {
    qint64 size = -1;
    QDateTime modified;
    QDateTime metadataChanged;

    bool operator==(const FileStamp&) const = default;

    static std::optional<FileStamp> of(const QString& path)
    {
        const QFileInfo file(path);
        if (!file.exists())
            return std::nullopt;
        return FileStamp{file.size(), file.lastModified(), file.metadataChangeTime()};
    }
};

} // namespace

struct StateFiles::ConfigWrite {
    ConfigFile::Config config;
    quint64 serial = 0;
    /// Nothing when written, why not when the write failed; unset until it is done, or when the
    /// configuration could not be encoded, which leaves the file and what is known of it alone.
    std::shared_ptr<std::optional<std::optional<QString>>> outcome;
    /// The file as the write left it; set with `outcome` when it was written.
    std::shared_ptr<std::optional<FileStamp>> stamp;
};

void StateFiles::saveConfig(bool synchronously)
{
    if (!m_loaded || isHeldBack(Saved::config))
        return;
    // Copying the lists shares their strings; the encoding, which reads every one, happens on
    // the queue.
    ConfigFile::Config config{
        .settings = m_state.settings(),
        .actions = ConfigFile::userActions(m_state.actions()),
        .actionFolders = m_state.actionFolders(),
        .disabledStandardActions = ConfigFile::disabledStandardActions(m_state.actions()),
        .triggers = m_state.triggers(),
        .triggerFolders = m_state.triggerFolders(),
        .abbreviations = m_state.abbreviations(),
        .variables = m_state.variables(),
        .themes = m_state.themes(),
        .listPositionsAreZeroBased = true,
    };
    if (synchronously)
        // Written here and now: a debounced save still to come would write the same again.
        m_configSaveTimer->stop();
    // Nothing asked since the last write landed, the file as it left it and the configuration
    // the same: there is nothing to write, and encoding it all to find that out is what a quit
    // with a long list would wait for.
    if (const std::shared_ptr<const ConfigWrite> written = m_configWritten;
        written && !m_configOnItsWay && !isFailing(Saved::config) && written->config == config
        && *written->stamp == FileStamp::of(configPath()))
        return;
    m_configWritten.reset();
    if (synchronously) {
        // The write on its way holds this very configuration (a quit right after the debounced
        // save set off): waiting for it to land is enough, however long the configuration.
        if (const std::shared_ptr<const ConfigWrite> onItsWay = m_configOnItsWay; onItsWay && onItsWay->config == config) {
            configWriteQueue().drain();
            if (const std::optional<std::optional<QString>> landed = *onItsWay->outcome; landed && !landed->has_value()) {
                configSaveFinished(onItsWay->serial, std::nullopt);
                return;
            }
        }
    }
    auto outcome = std::make_shared<std::optional<std::optional<QString>>>();
    auto stamp = std::make_shared<std::optional<FileStamp>>();
    std::weak_ptr<StateFiles*> alive = synchronously ? std::weak_ptr<StateFiles*>() : m_alive;
    const quint64 serial = ++m_configSaves;
    auto write = std::make_shared<const ConfigWrite>(ConfigWrite{std::move(config), serial, outcome, stamp});
    m_configOnItsWay = write;
    configWriteQueue().post([write = std::move(write), path = configPath(), outcome, stamp, alive, serial,
                             making = recordOf(Saved::config).making] {
        QByteArray bytes;
        try {
            bytes = write->config.encoded();
        } catch (const JsonError&) {
            return;
        }
        QString failure;
        bool written = false;
        if (leavesFileAlone(*making, path))
            failure = unreadFileThere;
        else if ((written = writeChanges(bytes, path, *making, &failure)))
            *stamp = FileStamp::of(path);
        *outcome = written ? std::nullopt : std::optional<QString>(failure);
        if (alive.expired() || !QCoreApplication::instance())
            return;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [alive, serial, failure = **outcome] {
                if (const std::shared_ptr<StateFiles*> files = alive.lock())
                    (*files)->configSaveFinished(serial, failure);
            },
            Qt::QueuedConnection);
    });
    if (synchronously) {
        configWriteQueue().drain();
        if (outcome->has_value())
            configSaveFinished(serial, **outcome);
    }
}

void StateFiles::configSaveFinished(quint64 serial, const std::optional<QString>& failure)
{
    // Its configuration is no longer needed to tell whether a save would write it again; the
    // last one asked for that landed is kept to tell whether a save would write anything.
    if (m_configOnItsWay && serial == m_configOnItsWay->serial) {
        if (!failure && m_configOnItsWay->stamp->has_value())
            m_configWritten = m_configOnItsWay;
        m_configOnItsWay.reset();
    }
    // The answer of a write that a later one's answer has overtaken says nothing any more.
    if (serial < m_configSaveAnswered)
        return;
    m_configSaveAnswered = serial;
    saveFinished(Saved::config, failure);
}

void StateFiles::saveHistory(bool synchronously)
{
    if (!m_loaded || isHeldBack(Saved::history))
        return;
    const quint64 revision = m_state.historyRevision();
    if (synchronously && m_historyRevisionAsked == revision && m_lastHistoryOutcome) {
        // The last write asked for holds this very history (a quit after the debounced save):
        // waiting for it to land is enough, whatever the size of the history.
        historyWriteQueue().drain();
        if (!m_lastHistoryOutcome->has_value())
            return;
    }
    m_historySchedule.saved();
    // The snapshot is implicitly shared: the main thread copies nothing it has not copied
    // for this change already; encoding and writing happen on the queue.
    // What the write came to; read back here when waiting on it, else handed back to the main
    // thread when it is done.
    auto outcome = std::make_shared<std::optional<QString>>();
    m_historyRevisionAsked = revision;
    m_lastHistoryOutcome = outcome;
    std::weak_ptr<StateFiles*> alive = synchronously ? std::weak_ptr<StateFiles*>() : m_alive;
    const quint64 serial = ++m_historySaves;
    const QList<Entry> snapshot = m_state.historySnapshot();
    historyWriteQueue().post([snapshot, path = historyPath(), outcome, alive, serial,
                              making = recordOf(Saved::history).making] {
        if (leavesFileAlone(*making, path)) {
            *outcome = unreadFileThere;
        } else {
            // Written piece by piece as it is encoded, and only where it differs from the file:
            // the save after start-up usually finds the file as it would write it.
            DataFile::ChangeWriter writer(path, replacingFor(*making));
            try {
                HistoryFile::encodeInto(snapshot, [&](QByteArrayView piece) { writer.append(piece); });
            } catch (const JsonError&) {
                return;
            }
            if (QString failure; !commitWrite(writer, *making, &failure))
                *outcome = failure;
        }
        if (alive.expired() || !QCoreApplication::instance())
            return;
        // Told back, never waited for: the state's thread learns what the file now holds.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [alive, serial, snapshot, failure = *outcome] {
                if (const std::shared_ptr<StateFiles*> files = alive.lock())
                    (*files)->historySaveFinished(serial, snapshot, failure);
            },
            Qt::QueuedConnection);
    });
    // Waiting on the queue rather than writing here keeps every write in the order asked for:
    // an older write still queued can never land after this one.
    if (synchronously) {
        historyWriteQueue().drain();
        historySaveFinished(serial, snapshot, *outcome);
    }
}

void StateFiles::historySaveFinished(quint64 serial, const QList<Entry>& written, const std::optional<QString>& failure)
{
    if (serial < m_historySaveAnswered)
        return;
    m_historySaveAnswered = serial;
    saveFinished(Saved::history, failure);
    if (isHeldBack(Saved::history)) {
        // Nothing more will be written: what waits has the history as it is.
        for (const auto& then : std::exchange(m_afterHistoryWritten, {}))
            then(m_state.historySnapshot());
        return;
    }
    // What waits for the file to hold the state is told once the last write asked for landed;
    // a failed one is tried again, and that write tells.
    if (failure || serial != m_historySaves || m_afterHistoryWritten.empty())
        return;
    for (const auto& then : std::exchange(m_afterHistoryWritten, {}))
        then(written);
}

void StateFiles::whenHistoryWritten(std::function<void(const QList<Entry>& written)> then)
{
    if (!m_loaded || isHeldBack(Saved::history)) {
        then(m_state.historySnapshot());
        return;
    }
    m_afterHistoryWritten.push_back(std::move(then));
    saveHistory(false);
}

void StateFiles::saveShellHistory()
{
    if (!m_loaded || isHeldBack(Saved::shellHistory))
        return;
    QString failure;
    std::atomic<int>& making = *recordOf(Saved::shellHistory).making;
    bool written = false;
    if (leavesFileAlone(making, shellHistoryPath()))
        failure = unreadFileThere;
    else
        written = writeChanges(ShellHistory::encode(m_state.shellHistory()), shellHistoryPath(), making, &failure);
    saveFinished(Saved::shellHistory, written ? std::nullopt : std::optional<QString>(failure));
}

void StateFiles::saveFinished(Saved file, const std::optional<QString>& failure)
{
    FileRecord& record = recordOf(file);
    if (record.making->load() == leavesAlone) {
        holdBackFoundFile(file);
        return;
    }
    if (!failure) {
        if (!record.failing)
            return;
        record.failing = false;
        // Made at last: a later failure of this file is news again.
        record.toldAtLaunch = false;
        record.unmadeLink.reset();
        afterFailuresEnded();
        return;
    }
    record.failing = true;
    record.failure = *failure;
    if (m_retryTimer && !m_retryTimer->isActive()) {
        m_retryTimer->start(m_retryDelayMs);
        m_retryDelayMs = std::min(m_retryDelayMs * 2, saveRetryLongestDelayMs);
    }
    // A failure told at launch is not told again, and keeps no other file's quiet.
    if (record.toldAtLaunch || m_toldSaveFailure)
        return;
    m_toldSaveFailure = true;
    // One full disk fails every file: the user hears of it once, not once a file or a retry.
    const QString name = fileName(file);
    qWarning().noquote() << QStringLiteral("Quillbarrow: could not save %1 (%2); the file is left as it was, and "
                                           "the save will be tried again")
                                .arg(name, *failure);
    Q_EMIT m_state.saveFailed(QStringLiteral("Could not save %1: %2. The file is left as it was; your changes are "
                                             "kept and will be saved when Quillbarrow can write again.")
                                  .arg(name, *failure));
}

void StateFiles::afterFailuresEnded()
{
    const bool failingUntold = std::any_of(m_files.begin(), m_files.end(),
                                           [](const FileRecord& record) { return record.failing && !record.toldAtLaunch; });
    const bool anyFailing =
        std::any_of(m_files.begin(), m_files.end(), [](const FileRecord& record) { return record.failing; });
    if (!anyFailing) {
        if (m_retryTimer)
            m_retryTimer->stop();
        m_retryDelayMs = saveRetryFirstDelayMs;
    }
    // The spell of failures the user heard of is over once only files told at launch still fail.
    if (!m_toldSaveFailure || failingUntold)
        return;
    if (!anyFailing)
        qWarning().noquote() << QStringLiteral("Quillbarrow: saving works again; every file is saved");
    m_toldSaveFailure = false;
}

void StateFiles::holdBackFoundFile(Saved file)
{
    FileRecord& record = recordOf(file);
    if (record.heldBack)
        return;
    record.heldBack = true;
    record.unmadeLink.reset();
    record.toldAtLaunch = false;
    record.failing = false;
    const QString line = QStringLiteral("%1 now leads to a file Quillbarrow did not read at start, so that file is "
                                        "left as it is. %2 are kept only while Quillbarrow runs.")
                             .arg(fileName(file), keptWhat(file));
    say(line);
    Q_EMIT m_state.saveFailed(line);
    afterFailuresEnded();
}

QStringList StateFiles::heldBackWithChanges() const
{
    QStringList out;
    for (const Saved file : {Saved::config, Saved::history, Saved::shellHistory})
        if (isHeldBack(file) && recordOf(file).changedSinceStart)
            out.append(fileName(file));
    return out;
}

QStringList StateFiles::unsaved() const
{
    QStringList out;
    for (const Saved file : {Saved::config, Saved::history, Saved::shellHistory})
        if (isFailing(file))
            out.append(QStringLiteral("%1 (%2)").arg(fileName(file), recordOf(file).failure));
    return out;
}

void StateFiles::retryFailedSaves()
{
    if (isFailing(Saved::config))
        saveConfig(false);
    if (isFailing(Saved::history))
        saveHistory(false);
    if (isFailing(Saved::shellHistory))
        saveShellHistory();
}

void StateFiles::saveAll()
{
    saveConfig();
    saveHistory(true);
    saveShellHistory();
}

} // namespace qb
