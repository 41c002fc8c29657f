#include "items/ItemTicks.h"

namespace qb::itemTicks {

namespace {

/// Unticks the ticked triggers that need a listed action nothing provides any more.
void dropStrandedTriggers(ItemRefs& selection, const std::vector<Trigger>& triggers, const Provided& provided,
                          const Listed& listed)
{
    const KeywordSet there = provided();
    for (const Trigger& trigger : triggers) {
        const ItemRef ref = ItemRef::trigger(trigger.id);
        if (!selection.contains(ref))
            continue;
        const QStringList unmet = ItemBundle::unmetKeywords(trigger, there);
        if (std::any_of(unmet.cbegin(), unmet.cend(), listed))
            selection.remove(ref);
    }
}

} // namespace

void setSelected(ItemRefs& selection, bool selected, const ItemRef& ref, const std::vector<Trigger>& triggers,
                 const Provided& provided, const Listed& listed)
{
    if (!selected) {
        selection.remove(ref);
        if (ref.category == ItemCategory::actions)
            dropStrandedTriggers(selection, triggers, provided, listed);
        return;
    }
    selection.insert(ref);
    if (ref.category != ItemCategory::triggers)
        return;
    const auto trigger = std::find_if(triggers.cbegin(), triggers.cend(), [&](const Trigger& t) { return t.id == ref.id; });
    if (trigger == triggers.cend())
        return;
    for (const QString& keyword : ItemBundle::unmetKeywords(*trigger, provided())) {
        if (listed(keyword))
            selection.insert(ItemRef::action(keyword));
    }
}

} // namespace qb::itemTicks
