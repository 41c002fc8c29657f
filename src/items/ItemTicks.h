#pragma once

#include "items/ItemBundle.h"

#include <functional>
#include <vector>

namespace qb::itemTicks {

/// The keywords that count as there for a trigger (read after each change of the ticks).
using Provided = std::function<KeywordSet()>;
/// Whether an action of that keyword is listed, so that it could be ticked.
using Listed = std::function<bool(const QString&)>;

/// Ticks or unticks one item by the rule both item windows keep: ticking a trigger ticks the
/// listed actions it needs; unticking an action unticks the ticked triggers that need a listed
/// action no longer provided. Nothing else changes. Answers the refs whose tick changed.
ItemRefs setSelected(ItemRefs& selection, bool selected, const ItemRef& ref, const std::vector<Trigger>& triggers,
                 const Provided& provided, const Listed& listed);

} // namespace qb::itemTicks
