/*
 * Builds answers, most of them JSON, and writes them out as one HTTP/1.1 message. A deferred
 * answer carries a function instead of a body, and data() runs it through made() before writing
 * anything, so either kind can be serialised. Leaving out the body for HEAD works on both kinds
 * too, and the length that was dropped travels along until the head is written.
 */
#include "api/http/HTTPResponse.h"

namespace qb {

QByteArray HTTPResponse::data() const
{
    if (later)
        return made().data();
    std::map<QString, QString> all = headers;
    // A recorded length wins over the body's own: an answer that lost 120 bytes in withoutBody()
    // still says 120, although its body is empty.
    all[QStringLiteral("Content-Length")] = QString::number(omittedBodyLength.value_or(body.size()));
    all[QStringLiteral("Connection")] = QStringLiteral("close");
    all[QStringLiteral("X-Content-Type-Options")] = QStringLiteral("nosniff");

    // The map keeps its names in code-unit order, which is the order the head is written in.
    QString head = QStringLiteral("HTTP/1.1 %1 %2\r\n").arg(status).arg(reason(status));
    for (const auto& [name, value] : all)
        head += name + QStringLiteral(": ") + value + QStringLiteral("\r\n");
    head += QStringLiteral("\r\n");

    QByteArray bytes = head.toUtf8();
    bytes.append(body);
    return bytes;
}

HTTPResponse HTTPResponse::withoutBody() const
{
    if (later) {
        HTTPResponse head(status);
        // The length is unknown until the answer is made, so stripping is deferred as well. The
        // captured pointer shares ownership of the maker, which therefore outlives this response.
        head.later = std::make_shared<const std::function<HTTPResponse()>>(
            [whole = later] { return (*whole)().withoutBody(); });
        return head;
    }
    HTTPResponse head(status, headers);
    // Called on an answer already stripped, this keeps the first length; the empty body would give
    // 0.
    head.omittedBodyLength = omittedBodyLength.value_or(body.size());
    return head;
}

HTTPResponse HTTPResponse::made() const { return later ? (*later)() : *this; }

QString HTTPResponse::reason(int status)
{
    switch (status) {
    case 200: return QStringLiteral("OK");
    case 201: return QStringLiteral("Created");
    case 204: return QStringLiteral("No Content");
    case 400: return QStringLiteral("Bad Request");
    case 401: return QStringLiteral("Unauthorized");
    case 403: return QStringLiteral("Forbidden");
    case 404: return QStringLiteral("Not Found");
    case 405: return QStringLiteral("Method Not Allowed");
    case 409: return QStringLiteral("Conflict");
    case 413: return QStringLiteral("Payload Too Large");
    case 415: return QStringLiteral("Unsupported Media Type");
    case 422: return QStringLiteral("Unprocessable Content");
    case 500: return QStringLiteral("Internal Server Error");
    case 503: return QStringLiteral("Service Unavailable");
    // An unlisted code still gets a complete status line: 418 is written as "HTTP/1.1 418 Status".
    default: return QStringLiteral("Status");
    }
}

HTTPResponse HTTPResponse::jsonValue(const json::Value& value, int status)
{
    QByteArray body;
    try {
        body = json::writePretty(value);
    } catch (const JsonError&) {
        return encodingFailed();
    }
    // Added before the answer is built, so the line feed counts towards Content-Length.
    body.append('\n');
    return {status, {{QStringLiteral("Content-Type"), QStringLiteral("application/json; charset=utf-8")}}, body};
}

HTTPResponse HTTPResponse::encodingFailed()
{
    // Written as literal bytes, so reporting an encoding failure needs no encoding that could fail
    // in turn.
    return {500, {{QStringLiteral("Content-Type"), QStringLiteral("application/json")}},
            QByteArrayLiteral("{\"error\":\"encoding_failed\"}")};
}

} // namespace qb
