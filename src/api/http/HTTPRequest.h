#pragma once

#include "util/Json.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>

namespace qb {

/// One request read from a loopback connection: what the router, the key check and the
/// handlers read.
struct HTTPRequest {
    /// The request line's first word, upper-cased.
    QString method;
    /// The request line's second word exactly as sent, still percent-encoded.
    QString target;
    /// The target before its first "?", percent-decoded.
    QString path;
    /// Decoded query parameters; the first occurrence of a name wins.
    std::map<QString, QString> query;
    /// Header fields keyed by lower-cased name; the first occurrence of a name wins.
    std::map<QString, QString> headers;
    /// Exactly "Content-Length" bytes; empty without that header.
    QByteArray body;

    bool operator==(const HTTPRequest&) const = default;

    /// The path split at "/", empty pieces dropped: "/v1/history/" gives ["v1", "history"].
    [[nodiscard]] QStringList segments() const;

    /// The whole-number query parameter `name`, or `fallback` when it is absent or empty.
    /// Throws APIFault 400 when it is not a whole number or is below `minimum`.
    [[nodiscard]] std::int64_t integer(const QString& name, std::int64_t fallback, std::int64_t minimum) const;

    /// The yes-or-no query parameter `name`, or nothing when it was not given.
    /// Throws APIFault 400 for a word that is neither.
    [[nodiscard]] std::optional<bool> flag(const QString& name) const;

    /// The body read as the record `T` (`T::fromJson`). Throws APIFault 400 for an empty body,
    /// a body that is not JSON, or one the record's reader refuses.
    template <class T> [[nodiscard]] T requireJSON() const
    {
        std::optional<T> record;
        readJSON([&](const json::Value& value) { record = T::fromJson(value); });
        return std::move(*record);
    }

    /// The sentence with which a body the JSON reader refused is answered.
    [[nodiscard]] static QString describe(const JsonError& error);

    /// An optional "+" or "-" and one or more ASCII digits, nothing else, within 64 bits.
    [[nodiscard]] static std::optional<std::int64_t> wholeNumber(QStringView text);

private:
    /// Parses the body and hands it to `read`, turning every failure into its 400.
    void readJSON(const std::function<void(const json::Value&)>& read) const;
};

} // namespace qb
