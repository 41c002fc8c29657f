/*
 * Holds what the handlers share: construction over the services, reading of query values, and
 * notices, which are dropped when there is nobody to show them.
 */
#include "api/resources/APIStateResources.h"

// The handlers live beside their resources: APIHistoryResources.cpp, APIVariableResources.cpp,
// APIClipboardResources.cpp and APIRuleResources.cpp.

namespace qb {

// m_state is bound through m_services, so m_services has to stay declared before it.
APIStateResources::APIStateResources(Services services) : m_services(std::move(services)), m_state(m_services.state) {}

std::optional<QString> APIStateResources::queryText(const HTTPRequest& request, const QString& key)
{
    const auto found = request.query.find(key);
    if (found == request.query.end() || found->second.isEmpty())
        return std::nullopt;
    return found->second;
}

void APIStateResources::notify(const QString& text, Notices::Tone tone, double duration) const
{
    if (m_services.notices)
        m_services.notices->show(text, tone, duration);
}

} // namespace qb
