#pragma once

#include "platform/SoundPlayer.h"

#include <QList>

namespace qb {

/// Keeps what it was asked to play, in order, for tests to read.
class MemorySoundPlayer : public SoundPlayer {
public:
    struct Played {
        QString name;
        QString path;

        bool operator==(const Played&) const = default;
    };

    void play(const QString& name, const QString& path) override { played.append({name, path}); }

    QList<Played> played;
};

} // namespace qb
