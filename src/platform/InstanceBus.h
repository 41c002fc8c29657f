#pragma once

#include <QObject>
#include <QStringList>

#include <optional>

namespace qb {

/// Keeps one instance running per user: the first launch claims the program's name on the
/// session bus; a later launch finds it taken and hands its request over to the owner.
class InstanceBus : public QObject {
    Q_OBJECT
public:
    enum class Claim {
        /// This process is the only instance.
        claimed,
        /// Another instance owns the name: hand over and quit.
        taken,
        /// No bus to ask: run as the only instance.
        noBus,
    };

    using QObject::QObject;

    /// Takes the name for this process, ready to answer requests from later launches.
    [[nodiscard]] virtual Claim claim() = 0;
    /// Asks the owner to show its tray icon and open the files; nothing when it answered,
    /// otherwise why not (it did not answer within the time allowed, or went away).
    [[nodiscard]] virtual std::optional<QString> handOver(const QStringList& paths) = 0;

Q_SIGNALS:
    /// A later launch asked this instance to show its tray icon and open the files (in the
    /// order given; possibly none).
    void showMenuBarIconRequested(const QStringList& paths);
};

} // namespace qb
