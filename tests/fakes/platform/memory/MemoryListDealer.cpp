/*
 * Deals a list onto the clipboard: `begin` writes the first element and keeps the rest, each
 * `paste` writes the next, and `interrupt` drops what is left.
 */
#include "platform/memory/MemoryListDealer.h"

namespace qb {

bool MemoryListDealer::begin(const ListValue& list, bool concealed)
{
    if (list.elements.isEmpty()) {
        interrupt();
        return false;
    }
    m_total = list.elements.size();
    m_remaining = list.elements.mid(1);
    m_concealed = concealed;
    write(list.elements.front());
    // A list of one element is written but leaves nothing to wait for, so the answer is false.
    m_watching = !m_remaining.isEmpty() && canWatchPastes;
    return m_watching;
}

void MemoryListDealer::interrupt()
{
    m_watching = false;
    // A list dealt to its end keeps its total.
    if (!m_remaining.isEmpty()) {
        m_remaining.clear();
        m_total = 0;
    }
}

bool MemoryListDealer::paste()
{
    if (!m_watching || m_remaining.isEmpty())
        return false;
    write(m_remaining.takeFirst());
    if (m_remaining.isEmpty())
        m_watching = false;
    return true;
}

void MemoryListDealer::write(const QString& element)
{
    if (m_concealed)
        m_pasteboard.writeText(element, {{Pasteboard::concealedType, QByteArray()}});
    else
        m_pasteboard.writeText(element);
}

} // namespace qb
