#pragma once

#include <QObject>
#include <QString>

namespace qb {

/// The checks of the update feed as a window shows them: whether one runs, and how the last
/// one went. Main thread only.
class UpdateChecks : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    [[nodiscard]] virtual bool isChecking() const = 0;
    /// A short line, "Not checked yet." before the first check.
    [[nodiscard]] virtual QString statusText() const = 0;
    /// Starts a check; `userInitiated` tells the user how it went.
    virtual void check(bool userInitiated) = 0;

Q_SIGNALS:
    /// `isChecking` or `statusText` changed.
    void changed();
};

} // namespace qb
