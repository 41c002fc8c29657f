#pragma once

#include "api/JSONValue.h"

#include <QString>

namespace qb {

/// The documentation the API serves about itself, without a key.
class APIDocumentation {
public:
    /// Stands for the base URL in the page; replaced before the page is served.
    static constexpr char baseURLPlaceholder[] = "__BASE_URL__";

    virtual ~APIDocumentation() = default;

    /// The OpenAPI document of the API, served from `baseURL` ("http://127.0.0.1:" and the port).
    [[nodiscard]] virtual JSONValue openAPIDocument(const QString& baseURL) const = 0;
    /// The HTML documentation page, with the placeholder where the base URL goes.
    [[nodiscard]] virtual QString page() const = 0;
};

} // namespace qb
