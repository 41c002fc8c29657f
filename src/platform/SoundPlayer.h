#pragma once

#include <QString>

namespace qb {

/// Plays short sound files through the desktop's sound service. Used on the main thread.
class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;

    /// Plays the file at `path` as the sound called `name`. A sound of the same name that is
    /// still playing stops first, so a cue played twice quickly restarts instead of doubling.
    /// Returns at once; a failure is logged, never reported.
    virtual void play(const QString& name, const QString& path) = 0;
};

} // namespace qb
