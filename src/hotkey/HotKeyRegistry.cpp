#include "hotkey/HotKeyRegistry.h"

#include <QDebug>

namespace qb {

HotKeyRegistry::HotKeyRegistry(HotKeys& hotKeys, std::chrono::milliseconds retryEvery) : m_hotKeys(hotKeys)
{
    m_hotKeys.onPressed = [this](std::uint32_t id) {
        // The press arrives inside the desktop's event; what it starts runs on a turn of its own.
        QMetaObject::invokeMethod(&m_presses, [this, id] { pressed(id); }, Qt::QueuedConnection);
    };
    // Another program lets a chord go without telling anyone: it is asked for again until taken.
    m_retry.setInterval(retryEvery);
    QObject::connect(&m_retry, &QTimer::timeout, &m_presses, [this] { retryRefused(); });
    QObject::connect(&m_refused, &RefusedChords::askedAgain, &m_presses, [this] { retryRefused(); });
}

HotKeyRegistry::~HotKeyRegistry()
{
    m_hotKeys.onPressed = nullptr;
}

void HotKeyRegistry::apply(const Table& table)
{
    if (table == m_applied)
        return;
    m_applied = table;
    if (m_suspended)
        return;
    releaseAll();
    std::unordered_map<Shortcut, int> refused;
    for (const auto& [chord, target] : m_applied)
        if (const int status = registerChord(chord, target); status != 0) {
            qWarning().noquote()
                << QStringLiteral("Quillbarrow: could not register %1 (status %2)").arg(chord.displayString()).arg(status);
            refused.emplace(chord, status);
        }
    // Told, not only logged: a chord shown as set that never comes is a failure shown as success.
    m_refused.set(std::move(refused));
    followRefusals();
}

void HotKeyRegistry::retryRefused()
{
    if (m_suspended || m_refused.all().empty())
        return;
    // Still refused is logged once, at the registration that first met it, not at every retry.
    std::unordered_map<Shortcut, int> refused;
    for (const auto& [chord, status] : m_refused.all()) {
        const auto target = m_applied.find(chord);
        if (target == m_applied.end())
            continue;
        if (const int again = registerChord(chord, target->second); again != 0)
            refused.emplace(chord, again);
    }
    m_refused.set(std::move(refused));
    followRefusals();
}

int HotKeyRegistry::registerChord(const Shortcut& chord, const Target& target)
{
    // An id is used up even when the desktop refuses the chord.
    const std::uint32_t id = m_nextID++;
    if (const int status = m_hotKeys.registerChord(chord, id); status != 0)
        return status;
    m_registrations.emplace(id, target);
    return 0;
}

void HotKeyRegistry::releaseAll()
{
    for (const auto& [id, target] : m_registrations)
        m_hotKeys.unregisterChord(id);
    m_registrations.clear();
}

void HotKeyRegistry::unregisterAll()
{
    releaseAll();
    m_refused.set({});
    followRefusals();
}

void HotKeyRegistry::followRefusals()
{
    const bool wanted = !m_suspended && !m_refused.all().empty();
    if (!wanted)
        m_retry.stop();
    else if (!m_retry.isActive())
        m_retry.start();
}

void HotKeyRegistry::suspend()
{
    if (m_suspended)
        return;
    m_suspended = true;
    releaseAll();
    followRefusals();
}

void HotKeyRegistry::resume()
{
    if (!m_suspended)
        return;
    m_suspended = false;
    // The table may have changed while suspended; either way it is registered anew.
    Table table = std::exchange(m_applied, {});
    apply(table);
}

void HotKeyRegistry::pressed(std::uint32_t id)
{
    // A chord let go between the press and this turn does nothing.
    const auto found = m_registrations.find(id);
    if (found != m_registrations.end() && onHotKey)
        onHotKey(found->second);
}

} // namespace qb
