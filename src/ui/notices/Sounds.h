#pragma once

#include "models/SoundSettings.h"

#include <QHash>
#include <QObject>
#include <QStringList>

#include <memory>
#include <optional>

namespace qb {

class AppState;
class SoundPlayer;

/// Plays the sound cue the user chose for a moment (a copy, a paste, an action, a trigger, an
/// abbreviation), plays a sound by name, and lists the sounds on offer.
///
/// A sound is a file found by its name without extension: first in the program's own sound
/// folder (which holds the five default cues), then in the user's and the system's sound
/// folders. Lives on the main thread; both play functions may be called from any thread.
class Sounds : public QObject {
    Q_OBJECT
public:
    /// `ownFolders` are looked in first; by default the program's own sound folder.
    Sounds(AppState& state, std::shared_ptr<SoundPlayer> player, QStringList ownFolders = {programFolder()},
           QObject* parent = nullptr);
    ~Sounds() override;

    /// Plays the cue chosen for `event`; nothing, silently, when sounds or that cue are off.
    void play(SoundEvent event);
    /// Plays the sound called `name`. A name with no sound file is logged and otherwise ignored.
    void play(const QString& name);

    /// The sound names to offer, sorted letter case aside; never without the default cues.
    /// Lists the search folders on the calling thread.
    [[nodiscard]] static QStringList available();
    [[nodiscard]] static QStringList available(const QStringList& folders);

    /// The folders offered sounds come from, in order: the user's "sounds" data folder, then
    /// the freedesktop sound theme's folder under each system data folder.
    [[nodiscard]] static QStringList searchFolders();
    /// The file extensions taken for sounds, lower case: what the sound service plays.
    [[nodiscard]] static const QStringList& audioExtensions();
    /// The folder of the program's default cues: beside an installed program, else the build's.
    [[nodiscard]] static QString programFolder();

private:
    void playHere(const QString& name);
    /// The file of the sound called `name`, remembered once found.
    std::optional<QString> sound(const QString& name);

    AppState& m_state;
    std::shared_ptr<SoundPlayer> m_player;
    QStringList m_ownFolders;
    QHash<QString, QString> m_loaded;
};

} // namespace qb
