#pragma once

#include "models/Abbreviation.h"

#include <QObject>

#include <optional>
#include <vector>

namespace qb {

/// What the Abbreviations pane asks of the keyboard watcher that expands abbreviations: why it
/// cannot watch, and a restart. The watcher follows the state's abbreviations by itself. Main
/// thread only.
class AbbreviationWatcherControl : public QObject {
    Q_OBJECT
public:
    /// Why nothing is being watched for. On X11 nobody grants or withholds a permission to
    /// watch, so only a refusal by the X server reaches the user.
    enum class Trouble { tapRefused };

    using QObject::QObject;

    /// Nothing while it watches or has nothing to watch for.
    [[nodiscard]] virtual std::optional<Trouble> trouble() const = 0;
    /// The armed abbreviations it holds.
    [[nodiscard]] virtual std::vector<Abbreviation> abbreviations() const = 0;
    /// Keeps the armed ones and watches while there is any.
    virtual void update(const std::vector<Abbreviation>& abbreviations) = 0;
    /// Stops watching and clears the trouble.
    virtual void stopWatching() = 0;
    /// Looks again at what keeps it from watching; nothing while it is not watching.
    virtual void recheck() = 0;

Q_SIGNALS:
    void troubleChanged();
};

} // namespace qb
