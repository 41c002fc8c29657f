// Feeds arbitrary bytes to the property-list reader (XML and binary) and walks what it reads as
// the Mac managers' readers do. No crash, and no lookup of the wrong kind answers anything.
#include "FuzzSupport.h"
#include "import/PropertyList.h"

namespace {

void walk(const qb::PropertyList::Node& node, int depth)
{
    if (!node || depth > 8)
        return;
    (void)node.string();
    (void)node.integer();
    if (node.isArray()) {
        qb::fuzz::require(!node["key"]);
        for (std::uint32_t i = 0; i < node.size() && i < 64; ++i)
            walk(node.at(i), depth + 1);
        qb::fuzz::require(!node.at(node.size()));
    }
    if (node.isDictionary())
        for (const char* key : {"store", "jcList", "Contents", "AppBundleURL", "AppLocalizedName", "persistFor",
                                "syncfolder", "CFBundleIdentifier"})
            walk(node[key], depth + 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (const auto list = qb::PropertyList::dictionary(qb::fuzz::bytes(data, size))) {
        qb::fuzz::require(list->root().isDictionary());
        walk(list->root(), 0);
    }
    return 0;
}
