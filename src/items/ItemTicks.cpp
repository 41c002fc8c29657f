#include "items/ItemTicks.h"

#include <QHash>

namespace qb::itemTicks {

namespace {

/// Unticks the ticked triggers that need a listed action nothing provides any more.
void dropStrandedTriggers(ItemRefs& selection, ItemRefs& changed, const std::vector<Trigger>& triggers,
                          const Provided& provided, const Listed& listed)
{
    const KeywordSet there = provided();
    for (const Trigger& trigger : triggers) {
        const ItemRef ref = ItemRef::trigger(trigger.id);
        if (!selection.contains(ref))
            continue;
        const QStringList unmet = ItemBundle::unmetKeywords(trigger, there);
        if (std::any_of(unmet.cbegin(), unmet.cend(), listed) && selection.remove(ref))
            changed.insert(ref);
    }
}

} // namespace

ItemRefs setSelected(ItemRefs& selection, bool selected, const std::vector<ItemRef>& refs,
                     const std::vector<Trigger>& triggers, const Provided& provided, const Listed& listed)
{
    ItemRefs changed;
    // Growing a set of hundreds of thousands one ref at a time costs more than the ticks do.
    changed.reserve(qsizetype(std::min<std::size_t>(refs.size(), std::size_t(selected ? refs.size() : selection.size()))));
    if (!selected) {
        bool action = false;
        for (const ItemRef& ref : refs) {
            if (selection.remove(ref))
                changed.insert(ref);
            action = action || ref.category == ItemCategory::actions;
        }
        // Unticking only takes keywords away: what is stranded after the last action stays
        // stranded, and nothing stranded earlier comes back.
        if (action)
            dropStrandedTriggers(selection, changed, triggers, provided, listed);
        return changed;
    }
    auto tick = [&](const ItemRef& one) {
        if (!selection.contains(one)) {
            selection.insert(one);
            changed.insert(one);
        }
    };
    std::vector<const ItemRef*> tickedTriggers;
    for (const ItemRef& ref : refs) {
        tick(ref);
        if (ref.category == ItemCategory::triggers)
            tickedTriggers.push_back(&ref);
    }
    if (tickedTriggers.empty())
        return changed;
    // The first trigger of each id, found once for all the refs.
    QHash<QUuid, const Trigger*> byId;
    for (const Trigger& trigger : triggers)
        if (!byId.contains(trigger.id))
            byId.insert(trigger.id, &trigger);
    // Ticking only adds keywords: an action ticked along with an earlier trigger, or among the
    // refs, is there for every later one, as it would be one ref at a time.
    KeywordSet there = provided();
    for (const ItemRef* ref : tickedTriggers) {
        const Trigger* trigger = byId.value(ref->id);
        if (!trigger)
            continue;
        for (const QString& keyword : ItemBundle::unmetKeywords(*trigger, there)) {
            if (listed(keyword)) {
                tick(ItemRef::action(keyword));
                there.insert(keyword);
            }
        }
    }
    return changed;
}

} // namespace qb::itemTicks
