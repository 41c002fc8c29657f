#pragma once

#include "util/Json.h"

#include <QHashFunctions>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>

namespace qb {

/// One keyboard chord: a virtual key code (the stored, platform-neutral numbering: 0 is A,
/// 8 is C, 36 is Return) and a modifier mask, both kept exactly as stored.
struct Shortcut {
    /// The modifier bits of `carbonModifiers`. On this desktop ⌘ is Ctrl, ⌥ is Alt,
    /// ⇧ is Shift and ⌃ is Super.
    enum class Modifier : std::uint32_t {
        command = 0x100,
        shift = 0x200,
        option = 0x800,
        control = 0x1000,
    };

    std::uint32_t keyCode = 0;
    std::uint32_t carbonModifiers = 0;

    /// Every modifier, in the order the mask lists them.
    static constexpr std::array<Modifier, 4> allModifiers{Modifier::command, Modifier::shift,
                                                          Modifier::option, Modifier::control};
    /// The modifier whose bit is `raw`, or nothing for any other value.
    [[nodiscard]] static std::optional<Modifier> modifier(std::uint32_t raw);

    /// The chord of `keyCode` with `modifiers` (in any order) held.
    [[nodiscard]] static Shortcut make(std::uint32_t keyCode, std::initializer_list<Modifier> modifiers);

    /// The mask of ⌘, ⌥ and ⌃: a chord holding none of them leaves ordinary typing alone
    /// only inside the overlay.
    static constexpr std::uint32_t commandOptionControlMask = 0x1900;

    /// Whether `m` is held.
    [[nodiscard]] bool has(Modifier m) const { return (carbonModifiers & std::uint32_t(m)) != 0; }
    /// Whether any of ⌘, ⌥ or ⌃ is held.
    [[nodiscard]] bool hasCommandOptionOrControl() const
    {
        return (carbonModifiers & commandOptionControlMask) != 0;
    }

    /// The chord as the user reads it, e.g. "Ctrl+Alt+C".
    [[nodiscard]] QString displayString() const;

    /// The default chord that opens the overlay (Ctrl+Alt+C).
    [[nodiscard]] static const Shortcut& overlayDefault();
    /// The default chord that starts and ends gathering copies (Ctrl+Alt+A).
    [[nodiscard]] static const Shortcut& collectDefault();

    /// Strict: both keys are required unsigned 32-bit integers.
    [[nodiscard]] static Shortcut fromJson(const json::Value& value);
    [[nodiscard]] json::Value toJson() const;

    friend bool operator==(const Shortcut&, const Shortcut&) = default;
};

[[nodiscard]] inline size_t qHash(const Shortcut& s, size_t seed = 0) noexcept
{
    return qHashMulti(seed, s.keyCode, s.carbonModifiers);
}

} // namespace qb

template <> struct std::hash<qb::Shortcut> {
    size_t operator()(const qb::Shortcut& s) const noexcept { return qHash(s); }
};
