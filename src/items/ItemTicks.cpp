#include "items/ItemTicks.h"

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

ItemRefs setSelected(ItemRefs& selection, bool selected, const ItemRef& ref, const std::vector<Trigger>& triggers,
                     const Provided& provided, const Listed& listed)
{
    ItemRefs changed;
    if (!selected) {
        if (selection.remove(ref))
            changed.insert(ref);
        if (ref.category == ItemCategory::actions)
            dropStrandedTriggers(selection, changed, triggers, provided, listed);
        return changed;
    }
    auto tick = [&](const ItemRef& one) {
        if (!selection.contains(one)) {
            selection.insert(one);
            changed.insert(one);
        }
    };
    tick(ref);
    if (ref.category != ItemCategory::triggers)
        return changed;
    const auto trigger = std::find_if(triggers.cbegin(), triggers.cend(), [&](const Trigger& t) { return t.id == ref.id; });
    if (trigger == triggers.cend())
        return changed;
    for (const QString& keyword : ItemBundle::unmetKeywords(*trigger, provided())) {
        if (listed(keyword))
            tick(ItemRef::action(keyword));
    }
    return changed;
}

} // namespace qb::itemTicks
