#pragma once

#include "items/ItemBundle.h"

#include <functional>
#include <vector>

namespace qb::itemTicks {

/// The keywords that count as there for a trigger (read after each change of the ticks).
using Provided = std::function<KeywordSet()>;
/// Whether an action of that keyword is listed, so that it could be ticked.
using Listed = std::function<bool(const QString&)>;

/// The refs that may be ticked, in their order: those `problem` finds nothing wrong with.
template <class Problem> std::vector<ItemRef> tickable(const std::vector<ItemRef>& refs, const Problem& problem)
{
    std::vector<ItemRef> out;
    out.reserve(refs.size());
    for (const ItemRef& ref : refs)
        if (!problem(ref))
            out.push_back(ref);
    return out;
}

/// Ticks or unticks the items, as if one after another in their order, by the rule both item
/// windows keep: ticking a trigger ticks the listed actions it needs; unticking an action
/// unticks the ticked triggers that need a listed action no longer provided. Nothing else
/// changes. Answers the refs whose tick changed.
///
/// Ticks only add and unticks only take away, so the rules are applied once for all the refs,
/// after every tick or untick: the same ticks as one ref at a time, at the cost of one ref.
ItemRefs setSelected(ItemRefs& selection, bool selected, const std::vector<ItemRef>& refs,
                     const std::vector<Trigger>& triggers, const Provided& provided, const Listed& listed);

/// `setSelected` over the refs of `every`, a whole list's worth, with the same ticks and the
/// same refs answered. The set is taken whole where the list is long: "None" hands the old
/// ticks over as what changed, and "All" takes `every` as the new ticks, where one ref at a
/// time would hold the window for a long file.
///
/// `outside`, when given, holds every tick that `every` does not (and may hold more): the ticks
/// are then not each looked up in `every`.
ItemRefs setEvery(ItemRefs& selection, bool selected, const ItemRefs& every, const std::vector<Trigger>& triggers,
                  const Provided& provided, const Listed& listed, const ItemRefs* outside = nullptr);

} // namespace qb::itemTicks
