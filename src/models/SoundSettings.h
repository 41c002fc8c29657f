#pragma once

#include "util/Json.h"

#include <QString>

#include <optional>

namespace qb {

/// The moments that can play a sound cue.
enum class SoundEvent { copy, paste, action, trigger, abbreviation };

/// Which sounds play, and when.
struct SoundSettings {
    /// One moment's cue: whether it plays, and the name of the sound.
    struct Cue {
        bool enabled = true;
        /// Never empty and never padded with spaces or tabs once read.
        QString sound;

        /// Refuses a cue that names no sound; a missing "enabled" counts as on.
        [[nodiscard]] static Cue fromJson(const json::Value& value);
        [[nodiscard]] json::Value toJson() const;

        friend bool operator==(const Cue&, const Cue&) = default;
    };

    /// The master switch.
    bool enabled = false;
    Cue copy{true, QStringLiteral("Pop")};
    Cue paste{true, QStringLiteral("Tink")};
    Cue action{true, QStringLiteral("Blow")};
    Cue trigger{true, QStringLiteral("Glass")};
    Cue abbreviation{true, QStringLiteral("Purr")};

    /// The cue of `event`.
    [[nodiscard]] const Cue& cue(SoundEvent event) const;
    [[nodiscard]] Cue& cue(SoundEvent event);

    /// The sound to play for `event`, or nothing when sounds or that cue are off.
    [[nodiscard]] std::optional<QString> sound(SoundEvent event) const;

    /// Lenient: an unreadable cue falls back to that moment's default cue.
    [[nodiscard]] static SoundSettings fromJson(const json::Value& value);
    [[nodiscard]] json::Value toJson() const;

    friend bool operator==(const SoundSettings&, const SoundSettings&) = default;
};

namespace json {
template <> struct EnumCases<SoundEvent> {
    static constexpr std::array<std::pair<SoundEvent, std::string_view>, 5> cases{{
        {SoundEvent::copy, "copy"},
        {SoundEvent::paste, "paste"},
        {SoundEvent::action, "action"},
        {SoundEvent::trigger, "trigger"},
        {SoundEvent::abbreviation, "abbreviation"},
    }};
};
} // namespace json

} // namespace qb
