#pragma once

#include "api/http/HTTPRequest.h"

#include <QByteArray>
#include <QString>

#include <map>
#include <optional>
#include <utility>
#include <variant>

namespace qb {

/// Reads one request from the bytes a connection has received so far. The connection
/// appends to `buffer` and asks again after every chunk; each call starts from scratch.
struct HTTPRequestParser {
    /// Everything the connection has received, in order.
    QByteArray buffer;

    /// The buffer can never become an acceptable request.
    struct Failure {
        int status = 400;
        QString message;
        bool operator==(const Failure&) const = default;
    };
    /// More bytes are needed.
    struct Incomplete {
        bool operator==(const Incomplete&) const = default;
    };
    using Outcome = std::variant<HTTPRequest, Failure, Incomplete>;

    static constexpr qsizetype maxHeadBytes = 65536;
    static constexpr qint64 maxBodyBytes = 8388608;

    /// Judges the buffer without changing it.
    [[nodiscard]] Outcome parse() const;

    /// The request without its body once the head is complete and acceptable, whether or not
    /// the body has arrived; nothing before that, or when the head is refused.
    [[nodiscard]] std::optional<HTTPRequest> head() const;

    /// The request line's first word, upper-cased, as soon as the buffer holds it whole, even
    /// when the rest of the request is refused; nothing before.
    [[nodiscard]] std::optional<QString> method() const;

    /// Splits a request target into its decoded path and query parameters.
    [[nodiscard]] static std::pair<QString, std::map<QString, QString>> split(const QString& target);

private:
    [[nodiscard]] Outcome read(bool wholeRequest) const;
};

} // namespace qb
