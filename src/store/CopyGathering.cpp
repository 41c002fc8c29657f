/*
 * Adds texts to the gathering kept in the app state and takes them out when it ends. Each change
 * is made on a copy and handed back through setCollected; this class holds no texts itself.
 */
#include "store/CopyGathering.h"

#include "store/AppState.h"

namespace qb {

bool CopyGathering::collect(const QString& text)
{
    if (!m_state.collected())
        return false;
    Gathering gathering = *m_state.collected();
    bool reachedLimit = false;
    if (gathering.items.size() < Gathering::maxItems) {
        gathering.items.append(text);
        // The 50th text answers true; a 51st is not added and answers false.
        reachedLimit = gathering.items.size() == Gathering::maxItems;
    }
    // Written back even when full, so observers hear of every gathered copy.
    m_state.setCollected(std::move(gathering));
    return reachedLimit;
}

std::optional<QStringList> CopyGathering::endCollecting()
{
    if (!m_state.collected())
        return std::nullopt;
    QStringList items = m_state.collected()->items;
    m_state.setCollected(std::nullopt);
    return items;
}

} // namespace qb
