/*
 * Stands between the sounds pane and the application state, and holds no settings of its own.
 * Reads go straight to AppState, writes go through edit, and the state's settingsChanged signal is
 * passed on as changed, which tells a view to redraw. The one thing kept here is the list of sound
 * names, taken from a service that may be missing.
 */
#include "ui/preferences/sounds/SoundsPaneModel.h"

#include "store/AppState.h"

#include <QCollator>

#include <algorithm>

namespace qb {

// Fills the names without emitting changed, since nothing can be connected to this object yet; its
// creator has to read the state once by itself.
SoundsPaneModel::SoundsPaneModel(AppState& state, Services services, QObject* parent)
    : QObject(parent), m_state(state), m_services(std::move(services))
{
    connect(&m_state, &AppState::settingsChanged, this, [this] { Q_EMIT changed(); });
    if (m_services.available)
        m_choices = m_services.available();
}

void SoundsPaneModel::appeared()
{
    if (m_services.available)
        m_choices = m_services.available();
    Q_EMIT changed();
}

// Gives a reference, not a copy, so read it again after an edit instead of keeping it.
const SoundSettings& SoundsPaneModel::sounds() const
{
    return m_state.settings().sounds;
}

// Runs the change on a copy of all the settings and stores the copy only if it differs. Switching
// on what is already on therefore causes no setSettings call.
void SoundsPaneModel::edit(const std::function<void(SoundSettings&)>& change)
{
    Settings settings = m_state.settings();
    change(settings.sounds);
    if (settings != m_state.settings())
        m_state.setSettings(std::move(settings));
}

void SoundsPaneModel::setEnabled(bool on)
{
    edit([on](SoundSettings& sounds) { sounds.enabled = on; });
}

void SoundsPaneModel::setCueEnabled(SoundEvent event, bool on)
{
    edit([&](SoundSettings& sounds) { sounds.cue(event).enabled = on; });
}

// An empty name is never stored. Picking the stored sound again neither writes nor plays; play is
// the way to hear it again.
void SoundsPaneModel::chooseSound(SoundEvent event, const QString& name)
{
    if (name.isEmpty() || sounds().cue(event).sound == name)
        return;
    edit([&](SoundSettings& sounds) { sounds.cue(event).sound = name; });
    if (m_services.play)
        m_services.play(name);
}

void SoundsPaneModel::play(SoundEvent event) const
{
    if (m_services.play)
        m_services.play(sounds().cue(event).sound);
}

// With choices Chime and Pop, a stored Ding gives Chime, Ding, Pop, so a sound no longer on offer
// can still be shown as selected.
QStringList SoundsPaneModel::menu(const QString& current) const
{
    if (current.isEmpty() || m_choices.contains(current))
        return m_choices;
    QStringList names = m_choices;
    names.append(current);
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // The sort is stable, so if the added name compares equal to a choice, it stays behind it.
    std::stable_sort(names.begin(), names.end(),
                     [&](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
    return names;
}

QString SoundsPaneModel::title(SoundEvent event)
{
    switch (event) {
    case SoundEvent::copy:
        return QStringLiteral("Something is copied");
    case SoundEvent::paste:
        return QStringLiteral("Quillbarrow pastes");
    case SoundEvent::action:
        return QStringLiteral("An action runs from a shortcut");
    case SoundEvent::trigger:
        return QStringLiteral("A trigger fires");
    case SoundEvent::abbreviation:
        return QStringLiteral("An abbreviation is recognised");
    }
    // Reached only by a value outside the enumerators above; the switch has no default, so
    // compilers can warn about an unhandled one.
    return {};
}

QString SoundsPaneModel::description(SoundEvent event)
{
    switch (event) {
    case SoundEvent::copy:
        return QStringLiteral("Every copy kept in the history — text, files or an image. Copies made while recording is "
                              "paused, or in an excluded app, are not kept and make no sound.");
    case SoundEvent::paste:
        return QStringLiteral("When the app presses Ctrl+V for you: using a row, running an action, dealing out a list. It "
                              "needs **Automatically paste selection** in General; with that off the app never pastes, "
                              "so this never sounds.");
    case SoundEvent::action:
        return QStringLiteral("One of your own shortcuts running an action. A shortcut bound to a command opens the "
                              "overlay to be finished, so it sounds when the action it starts actually runs.");
    case SoundEvent::trigger:
        return QStringLiteral("A trigger matching something you copied. Both sounds come if the copy also has one — the "
                              "copy was kept, and then something was done to it.");
    case SoundEvent::abbreviation:
        return QStringLiteral("The moment a keyword is recognised, before the expansion is worked out — so it sounds for "
                              "one that fails as well, which is when hearing something is worth most.");
    }
    return {};
}

} // namespace qb
