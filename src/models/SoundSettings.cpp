/*
 * Picks the sound for an event and moves the settings to and from JSON. Both cue() overloads map
 * an event to its member, and sound(), fromJson() and toJson() go through them. A new event
 * therefore needs a member, a case in the switch and an entry in EnumCases, whose raw value is the
 * JSON key.
 */
#include "models/SoundSettings.h"

#include "util/Text.h"

namespace qb {

SoundSettings::Cue SoundSettings::Cue::fromJson(const json::Value& value)
{
    const json::Object& object = json::asObject(value);
    Cue cue;
    cue.sound = text::trimmedSpaces(json::value(object, "sound", QString()));
    // The check follows the trimming, so a name made only of spaces is refused too.
    if (cue.sound.isEmpty())
        throw JsonError(JsonError::Kind::dataCorrupted, "a cue with no sound named").within("sound");
    cue.enabled = json::value(object, "enabled", true);
    return cue;
}

json::Value SoundSettings::Cue::toJson() const
{
    json::Object object;
    json::put(object, "enabled", enabled);
    json::put(object, "sound", sound);
    return object;
}

const SoundSettings::Cue& SoundSettings::cue(SoundEvent event) const
{
    switch (event) {
    case SoundEvent::copy:
        return copy;
    case SoundEvent::paste:
        return paste;
    case SoundEvent::action:
        return action;
    case SoundEvent::trigger:
        return trigger;
    // Leaving the switch here gives every path a return value.
    case SoundEvent::abbreviation:
        break;
    }
    return abbreviation;
}

SoundSettings::Cue& SoundSettings::cue(SoundEvent event)
{
    // Dropping const is allowed because this overload only runs on a non-const object.
    return const_cast<Cue&>(std::as_const(*this).cue(event));
}

std::optional<QString> SoundSettings::sound(SoundEvent event) const
{
    if (!enabled)
        return std::nullopt;
    const Cue& c = cue(event);
    if (!c.enabled)
        return std::nullopt;
    // Trimmed again because `sound` is a public field that can be set without passing through
    // Cue::fromJson().
    QString name = text::trimmedSpaces(c.sound);
    if (name.isEmpty())
        return std::nullopt;
    return name;
}

SoundSettings SoundSettings::fromJson(const json::Value& value)
{
    const json::Object& object = json::asObject(value);
    SoundSettings s;
    s.enabled = json::value(object, "enabled", false);
    for (SoundEvent event : json::allCases<SoundEvent>()) {
        const std::string key = json::rawValue(event).toStdString();
        if (auto read = json::optional<Cue>(object, key))
            s.cue(event) = *read;
    }
    return s;
}

json::Value SoundSettings::toJson() const
{
    json::Object object;
    json::put(object, "enabled", enabled);
    for (SoundEvent event : json::allCases<SoundEvent>())
        json::put(object, json::rawValue(event).toStdString(), cue(event));
    return object;
}

} // namespace qb
