#pragma once

#include "models/ListProgressSource.h"
#include "platform/ListDealer.h"
#include "platform/Notices.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

namespace qb {

class ClipboardMonitor;
class PasteWatcher;

/// Deals a list out to the clipboard one element per paste: the first goes there at once, and
/// each paste the user makes in another application brings the next a quarter of a second
/// later. A copy ends the list; how far it got stays readable for carrying on from it.
/// Main thread only.
class PasteQueue : public QObject, public ListDealer, public ListProgressSource {
    Q_OBJECT
public:
    struct Services {
        /// Puts one element on the clipboard, marked concealed or not.
        std::function<void(const QString& element, bool concealed)> write;
        /// Calls the function for each paste from now on; false when pastes cannot be watched.
        std::function<bool(std::function<void()> onPaste)> watch;
        /// Stops watching pastes.
        std::function<void()> unwatch;
        /// Whether an application has read the element on the clipboard now; null where that
        /// cannot be told.
        std::function<bool()> wasRead = nullptr;
        /// May be null.
        std::shared_ptr<Notices> notices = nullptr;
    };

    /// The wait after a paste before the next element goes on the clipboard; a second paste
    /// within it starts the wait again, so a quick double paste steps once.
    static constexpr int stepDelayMs = 250;
    /// How long a step waits beyond that for the application to read the element it pasted:
    /// about as long as applications themselves wait for the clipboard's answer.
    static constexpr int readWaitMs = 5000;

    explicit PasteQueue(Services services, QObject* parent = nullptr);
    /// Over the program's clipboard monitor and paste watcher, both outliving the queue.
    PasteQueue(ClipboardMonitor& monitor, PasteWatcher& watcher, std::shared_ptr<Notices> notices,
               QObject* parent = nullptr);
    ~PasteQueue() override;

    bool begin(const ListValue& list, bool concealed = false) override;
    void interrupt() override;
    [[nodiscard]] QStringList remaining() const override { return m_remaining; }
    [[nodiscard]] qsizetype total() const override { return m_total; }
    [[nodiscard]] std::optional<ListProgress> progress() const override { return m_progress; }

    /// Whether the rest of the list follows as the user pastes.
    [[nodiscard]] bool isStepping() const { return m_steps; }
    /// Whether a step waits for its moment.
    [[nodiscard]] bool isStepPending() const { return m_pending.isActive(); }

private:
    void scheduleAdvance();
    /// Puts the next element on the clipboard; false when none was left.
    bool advance();

    Services m_services;
    QStringList m_remaining;
    bool m_concealed = false;
    qsizetype m_total = 0;
    std::optional<ListProgress> m_progress;
    bool m_steps = false;
    QTimer m_pending;
    /// Since the paste the pending step follows.
    QElapsedTimer m_sincePaste;
};

} // namespace qb
