#pragma once

#include "api/openapi/APIDocumentation.h"

#include <QString>

namespace qb {

/// The documentation the API serves about itself: the OpenAPI document and the page that
/// draws itself from it in the user's browser.
class APIDocsPage : public APIDocumentation {
public:
    /// `version` is the application's, as the document's info gives it.
    explicit APIDocsPage(QString version) : m_version(std::move(version)) {}

    [[nodiscard]] JSONValue openAPIDocument(const QString& baseURL) const override;
    [[nodiscard]] QString page() const override;

    /// The page's text, with the base-URL placeholder in its two places.
    static const QString text;

private:
    QString m_version;
};

} // namespace qb
