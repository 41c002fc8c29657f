#pragma once

#include <QObject>

#include <optional>

namespace qb {

/// Watches the keyboard for a second Ctrl+C, which appends the selection to the copy before it.
/// Main thread only.
class DoubleCopyWatcher : public QObject {
    Q_OBJECT
public:
    /// Why the watcher cannot watch.
    enum class Trouble { needsAccessibility, tapRefused };

    using QObject::QObject;

    /// Nothing while it watches or has nothing to do.
    [[nodiscard]] virtual std::optional<Trouble> trouble() const = 0;
    /// Starts watching, or sets the trouble that keeps it from it.
    virtual void startWatching() = 0;
    /// Stops, forgets a first Ctrl+C it saw and clears the trouble.
    virtual void stopWatching() = 0;
    /// Starts again when it was waiting for a permission that has been given meanwhile.
    virtual void recheckPermission() = 0;

Q_SIGNALS:
    void troubleChanged();
};

} // namespace qb
