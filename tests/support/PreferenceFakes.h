#pragma once

#include "hotkey/DoubleCopyWatcher.h"
#include "hotkey/HotKeySuspension.h"
#include "ui/preferences/Alerts.h"
#include "update/UpdateChecks.h"

#include <functional>
#include <vector>

namespace qbtest {

/// Alerts answered from a script; each question asked is kept.
class ScriptedAlerts : public qb::Alerts {
public:
    std::vector<Question> asked;
    bool answer = false;
    /// Run while the question is up, as the user would look at the window behind it.
    std::function<void()> whileAsking;
    bool confirm(const Question& question) override
    {
        asked.push_back(question);
        if (whileAsking)
            whileAsking();
        return answer;
    }
};

/// A double-copy watcher whose trouble the test sets.
class FakeDoubleCopyWatcher : public qb::DoubleCopyWatcher {
public:
    std::optional<Trouble> current;
    /// What the next start leaves as trouble.
    std::optional<Trouble> troubleOnStart;
    int starts = 0;
    int stops = 0;
    int rechecks = 0;
    std::optional<Trouble> trouble() const override { return current; }
    void startWatching() override
    {
        ++starts;
        current = troubleOnStart;
        Q_EMIT troubleChanged();
    }
    void stopWatching() override
    {
        ++stops;
        current.reset();
        Q_EMIT troubleChanged();
    }
    void recheckPermission() override { ++rechecks; }
};

/// Update checks that run until the test ends them.
class FakeUpdateChecks : public qb::UpdateChecks {
public:
    bool checking = false;
    QString status = QStringLiteral("Not checked yet.");
    int userChecks = 0;
    bool isChecking() const override { return checking; }
    QString statusText() const override { return status; }
    void check(bool userInitiated) override
    {
        userChecks += userInitiated ? 1 : 0;
        checking = true;
        status = QStringLiteral("Checking…");
        Q_EMIT changed();
    }
    void finish(const QString& text)
    {
        checking = false;
        status = text;
        Q_EMIT changed();
    }
};

/// Counts how often the global chords were let go and taken again.
class CountingSuspension : public qb::HotKeySuspension {
public:
    int suspended = 0;
    int resumed = 0;
    void suspend() override { ++suspended; }
    void resume() override { ++resumed; }
};

} // namespace qbtest
