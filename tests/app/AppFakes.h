#pragma once

#include "app/GlobalChords.h"
#include "hotkey/HotKeyManager.h"

#include <vector>

namespace qbtest {

/// A hot-key manager that keeps what it was given, registering anew only for a new table.
class FakeHotKeys : public qb::HotKeyManager {
public:
    void apply(const Table& table) override
    {
        ++applied;
        if (registered == table)
            return;
        registered = table;
        ++registrations;
    }
    void unregisterAll() override
    {
        registered.clear();
        ++unregistrations;
    }
    void suspend() override { suspended = true; }
    void resume() override { suspended = false; }
    bool isSuspended() const override { return suspended; }
    /// Plays the user pressing the registered chord.
    void press(const qb::Shortcut& chord)
    {
        if (const auto found = registered.find(chord); found != registered.end() && onHotKey)
            onHotKey(found->second);
    }

    Table registered;
    bool suspended = false;
    int applied = 0;
    int registrations = 0;
    int unregistrations = 0;
};

/// What the chords reach, each recording what it was asked to do.
struct FakeTargets : qb::GlobalChords::Overlay, qb::GlobalChords::Collector, qb::GlobalChords::ShortcutRunner {
    bool isVisible() const override { return visible; }
    void show() override
    {
        visible = true;
        calls.push_back(QStringLiteral("show"));
    }
    void hide(bool returningFocus) override
    {
        visible = false;
        calls.push_back(returningFocus ? QStringLiteral("hide returning focus") : QStringLiteral("hide"));
    }
    void toggleCollecting() override { calls.push_back(QStringLiteral("toggle collecting")); }
    void run(const qb::ShortcutBinding& binding) override { calls.push_back(QStringLiteral("run ") + binding.keyword + binding.command); }

    qb::GlobalChords::Targets targets() { return {this, this, this}; }

    bool visible = false;
    QStringList calls;
};

} // namespace qbtest
