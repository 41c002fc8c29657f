#pragma once

#include "api/JSONValue.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace qb {

/// Builds the API's OpenAPI 3.1.0 document as a JSON tree. Everything in it is fixed text but
/// the base URL and the version; nothing of the user's data is read.
namespace OpenAPI {

/// The whole document, served from `baseURL` ("http://127.0.0.1:" and the port).
[[nodiscard]] JSONValue document(const QString& baseURL, const QString& version);
[[nodiscard]] JSONValue info(const QString& baseURL, const QString& version);
/// The Markdown guide, with the base URL written out in its five places.
[[nodiscard]] QString guide(const QString& baseURL);
[[nodiscard]] JSONValue tags();
[[nodiscard]] JSONValue components();

// Schemas
[[nodiscard]] JSONValue string(const QString& description);
[[nodiscard]] JSONValue integer(const QString& description);
[[nodiscard]] JSONValue boolean(const QString& description);
[[nodiscard]] JSONValue dateTime(const QString& description);
[[nodiscard]] JSONValue enumeration(const QStringList& values, const QString& description);
[[nodiscard]] JSONValue stringArray(const QString& description);
[[nodiscard]] JSONValue ref(const QString& schema);
/// `required` is written only when it names something.
[[nodiscard]] JSONValue object(const QString& description, const QStringList& required, JSONValue::Object properties);
/// The properties of an action; `reading` adds the two that only answers carry.
[[nodiscard]] JSONValue::Object actionProperties(bool reading);
/// The named schemas under components.
[[nodiscard]] JSONValue schemas();

// Operations
[[nodiscard]] JSONValue::Object ok(const JSONValue& schema, bool created = false);
[[nodiscard]] JSONValue::Object created(const JSONValue& schema);
[[nodiscard]] JSONValue failure(const QString& description);
/// The error answers every operation lists.
[[nodiscard]] JSONValue::Object failures();
/// The "limit" and "offset" query parameters of every list.
[[nodiscard]] JSONValue::Array pagination();
[[nodiscard]] JSONValue page(const QString& itemSchema);
[[nodiscard]] JSONValue path(const QString& name, const QString& description);
[[nodiscard]] JSONValue operation(const QString& id, const QString& tag, const QString& summary,
                                  const std::optional<QString>& description, const JSONValue::Array& parameters,
                                  const std::optional<JSONValue>& body, JSONValue::Object responses);
/// Every operation under "/v1", by path template and method.
[[nodiscard]] JSONValue paths();

} // namespace OpenAPI

} // namespace qb
