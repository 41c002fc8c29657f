#pragma once

#include "models/Shortcut.h"
#include "util/Json.h"

#include <QString>
#include <QUuid>

#include <optional>

namespace qb {

/// A chord the user attaches to an action (run on the newest copy) or to a command
/// (typed into the overlay's search bar).
struct ShortcutBinding {
    /// Where the chord works.
    enum class Scope { everywhere, overlay };
    /// What the chord does.
    enum class Kind { action, command };

    QUuid id = QUuid::createUuid();
    std::optional<Shortcut> shortcut;
    Scope scope = Scope::everywhere;
    Kind kind = Kind::action;
    /// The keyword of the action to run (the `action` kind).
    QString keyword;
    /// The text to put into the overlay's search bar (the `command` kind).
    QString command;

    /// Whether the chord can serve the scope: a global chord needs Ctrl, Alt or Super; in
    /// the overlay Shift with a key that types nothing is enough too.
    [[nodiscard]] bool hasUsableChord() const;
    /// Whether `chord` can serve `scope`, by the same rule.
    [[nodiscard]] static bool isUsable(const Shortcut& chord, Scope scope);
    /// A usable chord and something to run.
    [[nodiscard]] bool isComplete() const;
    /// How the binding is named inside messages: its target in curly quotes, or a phrase
    /// saying the target is missing.
    [[nodiscard]] QString label() const;

    /// Lenient key by key; throws JsonError only when `value` is not an object.
    [[nodiscard]] static ShortcutBinding fromJson(const json::Value& value);
    [[nodiscard]] json::Value toJson() const;

    friend bool operator==(const ShortcutBinding&, const ShortcutBinding&) = default;
};

namespace json {
template <> struct EnumCases<ShortcutBinding::Scope> {
    static constexpr std::array<std::pair<ShortcutBinding::Scope, std::string_view>, 2> cases{{
        {ShortcutBinding::Scope::everywhere, "everywhere"},
        {ShortcutBinding::Scope::overlay, "overlay"},
    }};
};
template <> struct EnumCases<ShortcutBinding::Kind> {
    static constexpr std::array<std::pair<ShortcutBinding::Kind, std::string_view>, 2> cases{{
        {ShortcutBinding::Kind::action, "action"},
        {ShortcutBinding::Kind::command, "command"},
    }};
};
} // namespace json

} // namespace qb
