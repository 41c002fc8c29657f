/*
 * Keeps the one shared list of sources and picks from it those whose store or program the given
 * environment shows.
 */
#include "import/ImportSources.h"

#include "import/CopyQSource.h"
#include "import/MacSources.h"

namespace qb::ImportSources {

const std::vector<std::shared_ptr<const ImportSource>>& all()
{
    // Built at the first call and then shared; C++ makes this initialisation happen once even when
    // threads race for it. The order here is also the order installed() returns.
    static const std::vector<std::shared_ptr<const ImportSource>> sources{
        std::make_shared<AlfredSource>(), std::make_shared<MaccySource>(), std::make_shared<CopyQSource>(),
        std::make_shared<FlycutSource>()};
    return sources;
}

std::vector<std::shared_ptr<const ImportSource>> installed(const ImportEnvironment& environment)
{
    std::vector<std::shared_ptr<const ImportSource>> present;
    for (const auto& source : all())
        if (source->isInstalled(environment))
            present.push_back(source);
    return present;
}

} // namespace qb::ImportSources
