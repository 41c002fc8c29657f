#pragma once

#include "models/SoundSettings.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>

namespace qb {

class AppState;

/// What the Sounds pane shows and does: the master switch and the five cues, written into the
/// settings on every click, with the names the pickers offer. Main thread only.
class SoundsPaneModel : public QObject {
    Q_OBJECT
public:
    struct Services {
        /// The sound names on offer now (`Sounds::available`).
        std::function<QStringList()> available;
        /// Plays a sound by name (`Sounds::play`); may be empty.
        std::function<void(const QString&)> play;
    };

    static constexpr std::array<SoundEvent, 5> events{SoundEvent::copy, SoundEvent::paste, SoundEvent::action,
                                                      SoundEvent::trigger, SoundEvent::abbreviation};

    SoundsPaneModel(AppState& state, Services services, QObject* parent = nullptr);

    /// Each time the pane comes on screen: the names are looked up again.
    void appeared();

    [[nodiscard]] const SoundSettings& sounds() const;
    void setEnabled(bool on);
    void setCueEnabled(SoundEvent event, bool on);
    /// Stores the sound and plays it, when it differs from the one stored.
    void chooseSound(SoundEvent event, const QString& name);
    /// Plays the cue's sound whether or not the cue is on.
    void play(SoundEvent event) const;

    [[nodiscard]] const QStringList& choices() const { return m_choices; }
    /// The names a picker offers: the choices, with `current` sorted in when it is missing.
    [[nodiscard]] QStringList menu(const QString& current) const;

    [[nodiscard]] static QString title(SoundEvent event);
    [[nodiscard]] static QString description(SoundEvent event);

Q_SIGNALS:
    void changed();

private:
    void edit(const std::function<void(SoundSettings&)>& change);

    AppState& m_state;
    Services m_services;
    QStringList m_choices;
};

} // namespace qb
