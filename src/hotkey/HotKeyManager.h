#pragma once

#include "hotkey/HotKeySuspension.h"
#include "models/Shortcut.h"

#include <QUuid>

#include <functional>
#include <unordered_map>

namespace qb {

/// The registry of global chords: the chords that answer in every application. Implemented on
/// the desktop's key grabs; main thread only.
class HotKeyManager : public HotKeySuspension {
public:
    /// What a global chord does.
    struct Target {
        enum class Kind { overlay, collect, binding };

        Kind kind = Kind::overlay;
        /// The shortcut binding a `binding` target runs.
        QUuid binding = {};

        [[nodiscard]] static Target overlay() { return {Kind::overlay, {}}; }
        [[nodiscard]] static Target collect() { return {Kind::collect, {}}; }
        [[nodiscard]] static Target bindingWith(const QUuid& id) { return {Kind::binding, id}; }

        friend bool operator==(const Target&, const Target&) = default;
    };
    /// Chord → what it does.
    using Table = std::unordered_map<Shortcut, Target>;

    virtual ~HotKeyManager() = default;

    /// Registers the table's chords in place of those registered before; a table equal to the
    /// one applied last changes nothing. A chord the desktop refuses is logged and left out.
    virtual void apply(const Table& table) = 0;
    /// Unregisters every chord and forgets the registrations.
    virtual void unregisterAll() = 0;

    /// While a chord is being recorded (`suspend` to `resume`) nothing is registered: tables
    /// applied meanwhile are kept and registered when the suspension ends.
    [[nodiscard]] virtual bool isSuspended() const = 0;

    /// Called on the main thread with the target of a registered chord the user pressed.
    std::function<void(const Target&)> onHotKey;
};

} // namespace qb
