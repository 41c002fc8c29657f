/*
 * Steps a list across the clipboard: starting a list writes its first element and begins watching
 * for pastes, each reported paste restarts a single-shot timer, and the timer's handler writes the
 * next element. The remaining elements and the total together tell how many have been written.
 * Watching ends as the last element goes out, because a later paste has nothing left to bring.
 */
#include "clipboard/PasteQueue.h"

#include "clipboard/ClipboardMonitor.h"
#include "clipboard/PasteWatcher.h"

#include <QPointer>

namespace qb {

namespace {

/// How often a step waiting for the application's read looks again.
constexpr int readCheckMs = 20;

} // namespace

PasteQueue::PasteQueue(Services services, QObject* parent)
    : QObject(parent), m_services(std::move(services))
{
    m_pending.setSingleShot(true);
    m_pending.setInterval(stepDelayMs);
    connect(&m_pending, &QTimer::timeout, this, [this] {
        // A busy application reads the clipboard well after its paste key: the element it
        // pasted stays until it has, or until it would have given up.
        if (m_services.wasRead && !m_services.wasRead() && m_sincePaste.elapsed() < readWaitMs) {
            // Starting with a delay also replaces the timer's interval, so this poll leaves it at
            // 20 ms until the next paste sets it again.
            m_pending.start(readCheckMs);
            return;
        }
        if (!advance() || !m_services.notices)
            return;
        // With three elements, the first step leaves one remaining, so this gives 3 - 1 = 2: "Item
        // 2 of 3".
        const qsizetype n = m_total - m_remaining.size();
        const QString text = QStringLiteral("Item %1 of %2").arg(n).arg(m_total)
            + (m_remaining.isEmpty() ? QStringLiteral(" — the last") : QStringLiteral(" on the clipboard"));
        m_services.notices->show(text, Notices::Tone::plain, 1.2);
    });
}

PasteQueue::PasteQueue(ClipboardMonitor& monitor, PasteWatcher& watcher, std::shared_ptr<Notices> notices,
                       QObject* parent)
    : PasteQueue(Services{.write = [&monitor](const QString& element, bool concealed) { monitor.write(element, std::nullopt, concealed); },
                          .watch = [&watcher](std::function<void()> onPaste) { return watcher.arm(std::move(onPaste)); },
                          .unwatch = [&watcher] { watcher.disarm(); },
                          .wasRead = [&monitor] { return monitor.pasteboard().wasRead(); },
                          .notices = std::move(notices)},
                 parent)
{
}

PasteQueue::~PasteQueue()
{
    if (m_steps && m_services.unwatch)
        m_services.unwatch();
}

bool PasteQueue::begin(const ListValue& list, bool concealed)
{
    // A step still pending from an earlier list would otherwise push this list on without a paste.
    m_pending.stop();
    if (list.elements.isEmpty()) {
        interrupt();
        return false;
    }
    m_total = list.elements.size();
    m_remaining = list.elements.mid(1);
    m_progress = ListProgress{list.elements, 1};
    m_concealed = concealed;
    m_services.write(list.elements.front(), m_concealed);
    if (!m_remaining.isEmpty()) {
        // The watcher keeps this callback, so the guarded pointer makes a call after the queue's
        // destruction do nothing.
        QPointer<PasteQueue> self(this);
        m_steps = m_services.watch([self] {
            if (self)
                self->scheduleAdvance();
        });
        return m_steps;
    }
    m_steps = false;
    m_services.unwatch();
    return false;
}

void PasteQueue::interrupt()
{
    m_pending.stop();
    m_steps = false;
    m_services.unwatch();
    // The progress stays, so an interrupted list can be carried on; the total is zeroed only when
    // elements were left.
    if (!m_remaining.isEmpty()) {
        m_remaining.clear();
        m_total = 0;
    }
}

void PasteQueue::scheduleAdvance()
{
    m_sincePaste.start();
    m_pending.start(stepDelayMs);
}

bool PasteQueue::advance()
{
    m_pending.stop();
    if (m_remaining.isEmpty())
        return false;
    m_services.write(m_remaining.takeFirst(), m_concealed);
    if (m_remaining.isEmpty()) {
        // A list dealt to its end leaves no progress to carry on from.
        m_progress.reset();
        m_steps = false;
        m_services.unwatch();
    } else if (m_progress) {
        m_progress->position = int(m_total - m_remaining.size());
    }
    return true;
}

} // namespace qb
