#pragma once

#include "platform/SoundPlayer.h"

#include <QHash>
#include <QSet>

struct ca_context;

namespace qb {

/// Plays sound files through libcanberra (PulseAudio or ALSA, whichever it finds). Each sound
/// name keeps one playback id, so playing a name cancels that name's earlier playback first.
/// ALSA's own messages are kept off standard error; a failure is named once per run, a
/// machine without a sound device as such rather than as a missing file.
class CanberraSoundPlayer : public SoundPlayer {
public:
    CanberraSoundPlayer();
    ~CanberraSoundPlayer() override;

    CanberraSoundPlayer(const CanberraSoundPlayer&) = delete;
    CanberraSoundPlayer& operator=(const CanberraSoundPlayer&) = delete;

    void play(const QString& name, const QString& path) override;

private:
    /// The context, opened on first use; null while no sound service can be reached.
    ca_context* context();
    /// Logs a failure the first time one of its kind happens in the run, so a machine without
    /// a sound device says so once rather than at every copy.
    void report(const QString& what, const QString& kind);

    ca_context* m_context = nullptr;
    QHash<QString, quint32> m_ids;
    QSet<QString> m_reported;
};

} // namespace qb
