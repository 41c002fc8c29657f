#pragma once

#include "hotkey/HotKeyManager.h"
#include "hotkey/RefusedChords.h"
#include "platform/HotKeys.h"

#include <QObject>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <map>

namespace qb {

/// The hot-key manager over the desktop's chords: keeps the table applied last, registers it
/// with fresh ids whenever it changes, holds it back while suspended, and keeps which of its
/// chords the desktop refused, asking for them again until it gives them. Main thread only.
class HotKeyRegistry : public HotKeyManager {
public:
    /// How often refused chords are asked for again while any is refused.
    static constexpr std::chrono::milliseconds retryInterval = std::chrono::seconds(30);

    explicit HotKeyRegistry(HotKeys& hotKeys, std::chrono::milliseconds retryEvery = retryInterval);
    ~HotKeyRegistry() override;

    void apply(const Table& table) override;
    /// Also forgets the refusals: nothing is asked for again until the next table.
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
    [[nodiscard]] RefusedChords& refused() { return m_refused; }
    /// Asks the desktop again for the refused chords of the applied table: those it gives now
    /// are registered under fresh ids and no longer told. Nothing while suspended.
    void retryRefused();

private:
    /// Answers the desktop's status: 0 when the chord is taken.
    int registerChord(const Shortcut& chord, const Target& target);
    /// Lets every chord go, keeping what the desktop refused.
    void releaseAll();
    /// Runs the retry timer exactly while a chord is refused and the chords are not suspended.
    void followRefusals();
    void pressed(std::uint32_t id);

    HotKeys& m_hotKeys;
    std::map<std::uint32_t, Target> m_registrations;
    Table m_applied;
    RefusedChords m_refused;
    std::uint32_t m_nextID = 1;
    bool m_suspended = false;
    QTimer m_retry;
    /// Presses wait here for their own turn of the event loop; gone with the registry.
    QObject m_presses;
};

} // namespace qb
