#pragma once

#include "hotkey/HotKeyManager.h"
#include "hotkey/RefusedChords.h"
#include "platform/HotKeys.h"

#include <QObject>

#include <cstdint>
#include <map>

namespace qb {

/// The hot-key manager over the desktop's chords: keeps the table applied last, registers it
/// with fresh ids whenever it changes, holds it back while suspended, and keeps which of its
/// chords the desktop refused. Main thread only.
class HotKeyRegistry : public HotKeyManager {
public:
    explicit HotKeyRegistry(HotKeys& hotKeys);
    ~HotKeyRegistry() override;

    void apply(const Table& table) override;
    void unregisterAll() override;
    void suspend() override;
    void resume() override;
    [[nodiscard]] bool isSuspended() const override { return m_suspended; }

    /// The table applied last, registered or waiting for the suspension to end.
    [[nodiscard]] const Table& applied() const { return m_applied; }
    /// Registered chords by id: ids count from 1 and are never used twice.
    [[nodiscard]] const std::map<std::uint32_t, Target>& registrations() const { return m_registrations; }
    /// The chords of the table that the desktop refused at their last registration.
    [[nodiscard]] const RefusedChords& refused() const { return m_refused; }

private:
    /// Answers the desktop's status: 0 when the chord is taken.
    int registerChord(const Shortcut& chord, const Target& target);
    void pressed(std::uint32_t id);

    HotKeys& m_hotKeys;
    std::map<std::uint32_t, Target> m_registrations;
    Table m_applied;
    RefusedChords m_refused;
    std::uint32_t m_nextID = 1;
    bool m_suspended = false;
    /// Presses wait here for their own turn of the event loop; gone with the registry.
    QObject m_presses;
};

} // namespace qb
