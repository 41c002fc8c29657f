#pragma once

#include "util/Json.h"

#include <QByteArray>
#include <QString>

#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <optional>

namespace qb {

/// One answer of the loopback server, turned into bytes by `data()`.
struct HTTPResponse {
    HTTPResponse(int status = 200, std::map<QString, QString> headers = {}, QByteArray body = {})
        : status(status), headers(std::move(headers)), body(std::move(body))
    {
    }

    int status = 200;
    /// Names spelled as the maker of the answer spells them ("Content-Type", "Allow").
    std::map<QString, QString> headers;
    QByteArray body;
    /// For an answer to HEAD: the length of the body it leaves out, sent as Content-Length
    /// so that the head says what a GET would have received.
    std::optional<qsizetype> omittedBodyLength;
    /// Set by `jsonLater`: makes the whole answer where it is sent, away from the thread that
    /// decided it. Nothing once the answer is made.
    std::shared_ptr<const std::function<HTTPResponse()>> later;

    bool operator==(const HTTPResponse&) const = default;

    /// The same answer for a HEAD request: status and headers kept, the body left out.
    [[nodiscard]] HTTPResponse withoutBody() const;
    /// Whether the answer is still to be made (`jsonLater`).
    [[nodiscard]] bool isDeferred() const { return later != nullptr; }
    /// The answer made: what `later` makes, or this answer when it is made already. May take
    /// as long as encoding the payload does.
    [[nodiscard]] HTTPResponse made() const;

    /// The whole message, head and body (a deferred answer is made first). The framing headers
    /// (Content-Length, Connection, X-Content-Type-Options) are set over whatever the record
    /// holds under exactly those names, and every header line is sorted by name. No answer names an origin allowed to
    /// read it: a sandboxed page sends "Origin: null", so allowing "null" would let any web
    /// page read what needs no key.
    [[nodiscard]] QByteArray data() const;

    [[nodiscard]] static QString reason(int status);

    /// Pretty JSON with sorted keys and a line feed after it. A value that cannot be encoded
    /// (a non-finite number) gives the fixed 500 answer {"error":"encoding_failed"}.
    template <class T> [[nodiscard]] static HTTPResponse json(const T& value, int status = 200)
    {
        json::Value encoded;
        try {
            encoded = json::encode<T>(value);
        } catch (const std::exception&) {
            return encodingFailed();
        }
        return jsonValue(encoded, status);
    }

    /// `json(value, status)`, made only when the answer is sent: the handler on the main thread
    /// just gathers the payload, whose texts are shared rather than copied, and the server
    /// encodes it on a queue of its own, so an answer of any size never holds the main thread.
    template <class T> [[nodiscard]] static HTTPResponse jsonLater(T value, int status = 200)
    {
        HTTPResponse response(status);
        response.later = std::make_shared<const std::function<HTTPResponse()>>(
            [value = std::move(value), status] { return json(value, status); });
        return response;
    }

    /// The JSON answer of a value already in tree form.
    [[nodiscard]] static HTTPResponse jsonValue(const json::Value& value, int status = 200);

private:
    [[nodiscard]] static HTTPResponse encodingFailed();
};

} // namespace qb
