#include "hotkey/HotKeyRegistry.h"

#include <QDebug>

namespace qb {

HotKeyRegistry::HotKeyRegistry(HotKeys& hotKeys) : m_hotKeys(hotKeys)
{
    m_hotKeys.onPressed = [this](std::uint32_t id) {
        // The press arrives inside the desktop's event; what it starts runs on a turn of its own.
        QMetaObject::invokeMethod(&m_presses, [this, id] { pressed(id); }, Qt::QueuedConnection);
    };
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
    unregisterAll();
    std::unordered_map<Shortcut, int> refused;
    for (const auto& [chord, target] : m_applied)
        if (const int status = registerChord(chord, target); status != 0)
            refused.emplace(chord, status);
    // Told, not only logged: a chord shown as set that never comes is a failure shown as success.
    m_refused.set(std::move(refused));
}

int HotKeyRegistry::registerChord(const Shortcut& chord, const Target& target)
{
    // An id is used up even when the desktop refuses the chord.
    const std::uint32_t id = m_nextID++;
    if (const int status = m_hotKeys.registerChord(chord, id); status != 0) {
        qWarning().noquote()
            << QStringLiteral("Quillbarrow: could not register %1 (status %2)").arg(chord.displayString()).arg(status);
        return status;
    }
    m_registrations.emplace(id, target);
    return 0;
}

void HotKeyRegistry::unregisterAll()
{
    for (const auto& [id, target] : m_registrations)
        m_hotKeys.unregisterChord(id);
    m_registrations.clear();
}

void HotKeyRegistry::suspend()
{
    if (m_suspended)
        return;
    m_suspended = true;
    unregisterAll();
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
