#pragma once

#include "import/ImportSource.h"

#include <memory>
#include <vector>

namespace qb {

/// The other clipboard managers a history can be brought over from.
namespace ImportSources {

/// Alfred, Maccy, CopyQ and Flycut, in that order; made once.
[[nodiscard]] const std::vector<std::shared_ptr<const ImportSource>>& all();
/// Those present on this computer, in the same order; asked afresh each call.
[[nodiscard]] std::vector<std::shared_ptr<const ImportSource>> installed(const ImportEnvironment& environment);

} // namespace ImportSources

} // namespace qb
