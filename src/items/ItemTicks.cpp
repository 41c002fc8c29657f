#include "items/ItemTicks.h"

#include "util/UuidKey.h"

#include <QHash>

#include <algorithm>
#include <optional>

namespace qb::itemTicks {

namespace {

/// Unticks the ticked triggers that need a listed action nothing provides any more. `changed`
/// holds what this untick took away and nothing else.
void dropStrandedTriggers(ItemRefs& selection, ItemRefs& changed, const std::vector<Trigger>& triggers,
                          const Provided& provided, const Listed& listed)
{
    // Unticking only takes keywords away, and no ticked trigger was stranded before: only one
    // naming an action just unticked can be now. The rest are passed over without working out
    // what every trigger needs.
    // Where about as many actions went as there are triggers, looking each trigger over at once
    // costs less than asking first.
    KeywordSet removed;
    qsizetype removedCount = 0;
    for (const ItemRef& ref : std::as_const(changed))
        if (ref.category == ItemCategory::actions) {
            removed.insert(ref.text);
            ++removedCount;
        }
    if (removedCount == 0)
        return;
    const bool sifted = removedCount * 8 < qsizetype(triggers.size());
    std::optional<KeywordSet> there;
    for (const Trigger& trigger : triggers) {
        const ItemRef ref = ItemRef::trigger(trigger.id);
        if (!selection.contains(ref))
            continue;
        if (sifted && std::none_of(trigger.actionNames.cbegin(), trigger.actionNames.cend(),
                                   [&](const QString& name) { return removed.contains(name); }))
            continue;
        if (!there)
            there = provided();
        const QStringList unmet = ItemBundle::unmetKeywords(trigger, *there);
        if (std::any_of(unmet.cbegin(), unmet.cend(), listed) && selection.remove(ref))
            changed.insert(ref);
    }
}

/// Ticks the listed actions that the ticked triggers, in order, need and nothing provides.
void tickNeededActions(ItemRefs& selection, ItemRefs& changed, const std::vector<QUuid>& tickedTriggers,
                       const std::vector<Trigger>& triggers, const Provided& provided, const Listed& listed)
{
    if (tickedTriggers.empty())
        return;
    // The first trigger of each id, found once for all the refs.
    QHash<UuidKey, const Trigger*> byId;
    for (const Trigger& trigger : triggers)
        if (!byId.contains(UuidKey{trigger.id}))
            byId.insert(UuidKey{trigger.id}, &trigger);
    // Ticking only adds keywords: an action ticked along with an earlier trigger, or among the
    // refs, is there for every later one, as it would be one ref at a time.
    KeywordSet there = provided();
    for (const QUuid& id : tickedTriggers) {
        const Trigger* trigger = byId.value(UuidKey{id});
        if (!trigger)
            continue;
        for (const QString& keyword : ItemBundle::unmetKeywords(*trigger, there)) {
            if (listed(keyword)) {
                const ItemRef action = ItemRef::action(keyword);
                if (!selection.contains(action)) {
                    selection.insert(action);
                    changed.insert(action);
                }
                there.insert(keyword);
            }
        }
    }
}

bool isAction(const ItemRef& ref) { return ref.category == ItemCategory::actions; }

} // namespace

ItemRefs setSelected(ItemRefs& selection, bool selected, const std::vector<ItemRef>& refs,
                     const std::vector<Trigger>& triggers, const Provided& provided, const Listed& listed)
{
    ItemRefs changed;
    // Growing a set of hundreds of thousands one ref at a time costs more than the ticks do.
    changed.reserve(qsizetype(std::min<std::size_t>(refs.size(), std::size_t(selected ? refs.size() : selection.size()))));
    if (!selected) {
        for (const ItemRef& ref : refs) {
            if (selection.remove(ref))
                changed.insert(ref);
        }
        // Unticking only takes keywords away: what is stranded after the last action stays
        // stranded, and nothing stranded earlier comes back.
        if (std::any_of(refs.cbegin(), refs.cend(), isAction))
            dropStrandedTriggers(selection, changed, triggers, provided, listed);
        return changed;
    }
    std::vector<QUuid> tickedTriggers;
    for (const ItemRef& ref : refs) {
        if (!selection.contains(ref)) {
            selection.insert(ref);
            changed.insert(ref);
        }
        if (ref.category == ItemCategory::triggers)
            tickedTriggers.push_back(ref.id);
    }
    tickNeededActions(selection, changed, tickedTriggers, triggers, provided, listed);
    return changed;
}

ItemRefs setEvery(ItemRefs& selection, bool selected, const ItemRefs& every, const std::vector<Trigger>& triggers,
                  const Provided& provided, const Listed& listed, const ItemRefs* outside)
{
    // The ticks `every` does not hold, which neither an "All" nor a "None" of it touches.
    std::vector<ItemRef> others;
    if (outside) {
        for (const ItemRef& ref : *outside)
            if (selection.contains(ref) && !every.contains(ref))
                others.push_back(ref);
    } else {
        for (const ItemRef& ref : std::as_const(selection))
            if (!every.contains(ref))
                others.push_back(ref);
    }
    ItemRefs changed;
    if (!selected) {
        changed = std::exchange(selection, {});
        for (const ItemRef& ref : others) {
            changed.remove(ref);
            selection.insert(ref);
        }
        if (std::any_of(every.cbegin(), every.cend(), isAction))
            dropStrandedTriggers(selection, changed, triggers, provided, listed);
        return changed;
    }
    // What `every` adds: all of it but what was ticked, taken out of a copy when that is less.
    const qsizetype ticked = selection.size() - qsizetype(others.size());
    if (ticked <= every.size() / 2) {
        changed = every;
        for (const ItemRef& ref : std::as_const(selection))
            changed.remove(ref);
    } else {
        changed.reserve(every.size() - ticked);
        for (const ItemRef& ref : every)
            if (!selection.contains(ref))
                changed.insert(ref);
    }
    selection = every;
    // Ticks of their own: sharing `every` would have the next tick copy it.
    selection.detach();
    for (const ItemRef& ref : others)
        selection.insert(ref);
    // The triggers ticked, in the order a whole list of them would have come.
    std::vector<QUuid> tickedTriggers;
    for (const Trigger& trigger : triggers)
        if (every.contains(ItemRef::trigger(trigger.id)))
            tickedTriggers.push_back(trigger.id);
    tickNeededActions(selection, changed, tickedTriggers, triggers, provided, listed);
    return changed;
}

} // namespace qb::itemTicks
