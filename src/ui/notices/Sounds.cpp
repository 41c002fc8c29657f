/*
 * Turns a sound event or a name into a file and hands it to the player. Both play functions move
 * to the object's own thread first, so the settings and the table of found files are used there
 * alone; playHere then looks the name up through sound(). The static functions share the same file
 * filter and list the names on offer without touching that state.
 */
#include "ui/notices/Sounds.h"

#include "platform/SoundPlayer.h"
#include "store/AppState.h"
#include "util/RuntimeFiles.h"

#include <QCollator>
#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>

#include <algorithm>

namespace qb {

namespace {

// available() walks this list to add the default cues, so a new event's default is offered for
// certain only once it stands here.
constexpr SoundEvent allEvents[] = {SoundEvent::copy, SoundEvent::paste, SoundEvent::action, SoundEvent::trigger,
                                    SoundEvent::abbreviation};

bool isSoundFile(const QFileInfo& file)
{
    // The name runs up to the last dot: "a.b.wav" is called "a.b". A file named just ".wav" has no
    // name left, and ".old.wav" starts with a dot; both are refused.
    const QString name = file.completeBaseName();
    return Sounds::audioExtensions().contains(file.suffix().toLower()) && !name.isEmpty() && !name.startsWith(u'.');
}

QFileInfoList soundFiles(const QString& folder)
{
    QFileInfoList files;
    // Sorting by name fixes which file wins when two in a folder differ only in the letter case of
    // their extension. A folder that doesn't exist gives an empty list.
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QFileInfo& entry : entries) {
        if (isSoundFile(entry))
            files.append(entry);
    }
    return files;
}

} // namespace

Sounds::Sounds(AppState& state, std::shared_ptr<SoundPlayer> player, QStringList ownFolders, QObject* parent)
    : QObject(parent), m_state(state), m_player(std::move(player)), m_ownFolders(std::move(ownFolders))
{
}

Sounds::~Sounds() = default;

void Sounds::play(SoundEvent event)
{
    if (QThread::currentThread() != thread()) {
        // The settings are read when the queued call runs, so a choice changed in between counts.
        // Having this as context drops the call if the object is destroyed first.
        QMetaObject::invokeMethod(this, [this, event] { play(event); }, Qt::QueuedConnection);
        return;
    }
    if (const std::optional<QString> name = m_state.settings().sounds.sound(event))
        playHere(*name);
}

void Sounds::play(const QString& name)
{
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(this, [this, name] { playHere(name); }, Qt::QueuedConnection);
        return;
    }
    playHere(name);
}

void Sounds::playHere(const QString& name)
{
    const std::optional<QString> file = sound(name);
    if (!file) {
        qWarning().noquote() << QStringLiteral("Quillbarrow: no sound called %1").arg(name);
        return;
    }
    // Without a player the sound is skipped quietly, but a name with no file has still been logged
    // above.
    if (m_player)
        m_player->play(name, *file);
}

// The first folder holding the name wins, whatever the extension. Only hits are remembered, so a
// name that failed is searched again next time and may be found once its file is there.
std::optional<QString> Sounds::sound(const QString& name)
{
    if (const auto found = m_loaded.constFind(name); found != m_loaded.cend())
        return found.value();
    // Folders are listed rather than joined with the name, so a name never reaches outside them.
    for (const QString& folder : m_ownFolders + searchFolders()) {
        const QFileInfoList files = soundFiles(folder);
        // Extensions form the outer loop so that their order decides within a folder: "Pop.wav" is
        // taken before "Pop.oga", although the listing has them the other way round.
        for (const QString& extension : audioExtensions()) {
            for (const QFileInfo& file : files) {
                if (file.completeBaseName() == name && file.suffix().toLower() == extension) {
                    m_loaded.insert(name, file.absoluteFilePath());
                    return file.absoluteFilePath();
                }
            }
        }
    }
    return std::nullopt;
}

QStringList Sounds::available()
{
    return available(searchFolders());
}

QStringList Sounds::available(const QStringList& folders)
{
    QStringList names;
    for (const QString& folder : folders) {
        for (const QFileInfo& file : soundFiles(folder))
            names.append(file.completeBaseName());
    }
    // Default cues are added by name even when none of the folders given holds a file for them.
    const SoundSettings defaults;
    for (const SoundEvent event : allEvents)
        names.append(defaults.cue(event).sound);
    // Compares exactly, so "Pop" and "pop" both stay; the stable sort below then leaves such a
    // pair in the order found.
    names.removeDuplicates();

    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(names.begin(), names.end(),
                     [&collator](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
    return names;
}

QStringList Sounds::searchFolders()
{
    QStringList data = QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
    const QString home = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // The standard locations include the user's own folder, which has its entry below with a
    // different subfolder; left in, it would be searched a second time as a system folder.
    data.removeAll(home);
    QStringList folders{home + QStringLiteral("/sounds")};
    for (const QString& folder : data)
        folders.append(folder + QStringLiteral("/sounds/freedesktop/stereo"));
    return folders;
}

const QStringList& Sounds::audioExtensions()
{
    static const QStringList extensions{QStringLiteral("wav"), QStringLiteral("oga"), QStringLiteral("ogg")};
    return extensions;
}

QString Sounds::programFolder()
{
    // The presence of "Pop.wav" is what marks a candidate as the folder of default cues, so
    // renaming that file means changing this test too.
    return runtimeFiles::folder(QStringLiteral("share/quillbarrow/sounds"), [](const QString& path) {
        return QFileInfo::exists(path + QStringLiteral("/Pop.wav"));
    });
}

} // namespace qb
