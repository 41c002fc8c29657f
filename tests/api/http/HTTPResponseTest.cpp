/*
 * Compares responses with the exact bytes they put on the wire, from the status line and header
 * order to the JSON layout. Values and faults are turned into a response by json() or jsonLater(),
 * and data() then adds the fixed headers and the body. The later tests tie the variants together:
 * an answer to HEAD must equal the GET answer cut before its body, and a deferred answer must
 * equal the one made at once.
 */
#include "api/APIFault.h"
#include "api/http/HTTPResponse.h"

#include <gtest/gtest.h>

#include <QTimeZone>

#include <cmath>

using namespace qb;

namespace {

// A value with its own toJson(), to show that json() takes such types as well as plain strings and
// numbers.
struct Sample {
    QString text;
    std::optional<QString> note;
    std::vector<double> numbers;
    QDateTime when;

    json::Value toJson() const
    {
        // The keys are put in as text, note, numbers, when, which is not alphabetical, so the
        // sorted output below cannot come from insertion order.
        json::Object object;
        json::put(object, "text", text);
        // An absent note leaves its key out altogether; it is not written as null.
        json::putOptional(object, "note", note);
        json::put(object, "numbers", numbers);
        json::put(object, "when", when);
        return object;
    }
};

} // namespace

TEST(HTTPResponse, WritesTheHeadSortedWithTheFixedHeaders)
{
    const HTTPResponse response{200, {{"Content-Type", "application/json; charset=utf-8"}}, "{}\n"};
    EXPECT_EQ(response.data(), QByteArray("HTTP/1.1 200 OK\r\n"
                                          "Connection: close\r\n"
                                          "Content-Length: 3\r\n"
                                          "Content-Type: application/json; charset=utf-8\r\n"
                                          "X-Content-Type-Options: nosniff\r\n"
                                          "\r\n"
                                          "{}\n"));
}

TEST(HTTPResponse, FixedHeadersReplaceOnlyTheSameSpelling)
{
    // Header names are compared by exact case here. "Content-Length: 999" and "Connection:
    // keep-alive" give way to the computed values, but "content-length: 7" is another key and is
    // sent too. It comes last because lower-case letters sort after capitals.
    const HTTPResponse response{405,
                                {{"Content-Length", "999"},
                                 {"Connection", "keep-alive"},
                                 {"content-length", "7"},
                                 {"Allow", "GET, HEAD, OPTIONS"},
                                 {"X-Note", "caf\u00e9"}},
                                {}};
    EXPECT_EQ(response.data(), QByteArray("HTTP/1.1 405 Method Not Allowed\r\n"
                                          "Allow: GET, HEAD, OPTIONS\r\n"
                                          "Connection: close\r\n"
                                          "Content-Length: 0\r\n"
                                          "X-Content-Type-Options: nosniff\r\n"
                                          "X-Note: caf\xC3\xA9\r\n"
                                          "content-length: 7\r\n"
                                          "\r\n"));
}

TEST(HTTPResponse, NamesEveryStatus)
{
    // The last three, 202, 418 and 0, have no phrase of their own and fall back to "Status", so
    // the status line still has its third part.
    const std::pair<int, const char*> phrases[] = {
        {200, "OK"},           {201, "Created"},           {204, "No Content"},         {400, "Bad Request"},
        {401, "Unauthorized"}, {403, "Forbidden"},         {404, "Not Found"},          {405, "Method Not Allowed"},
        {409, "Conflict"},     {413, "Payload Too Large"}, {415, "Unsupported Media Type"}, {422, "Unprocessable Content"},
        {500, "Internal Server Error"}, {503, "Service Unavailable"}, {202, "Status"}, {418, "Status"}, {0, "Status"},
    };
    for (const auto& [status, phrase] : phrases)
        EXPECT_EQ(HTTPResponse::reason(status), phrase) << status;
    // The extra parentheses keep the macro from taking the commas inside the braces as separators
    // between its arguments.
    EXPECT_TRUE((HTTPResponse{202, {}, "x"}.data().startsWith("HTTP/1.1 202 Status\r\n")));
}

TEST(HTTPResponse, WritesJsonPrettySortedAndPlain)
{
    // The time is 13:00:00.500 at one hour east of UTC, so it is written as 12:00:00Z, with the
    // half second dropped. Among the numbers, 2.0 loses its fraction and becomes 2.
    const Sample sample{QString::fromUtf8("a/b \"q\" \\ \n\t\x01 café 😀"), std::nullopt, {2.0, -0.5, 1e21, 0.1},
                        QDateTime(QDate(2025, 1, 31), QTime(13, 0, 0, 500), QTimeZone(3600))};
    const HTTPResponse response = HTTPResponse::json(sample, 201);
    EXPECT_EQ(response.status, 201);
    EXPECT_EQ(response.headers, (std::map<QString, QString>{{"Content-Type", "application/json; charset=utf-8"}}));
    EXPECT_EQ(response.body, QByteArray("{\n"
                                        "  \"numbers\": [\n    2,\n    -0.5,\n    1e+21,\n    0.1\n  ],\n"
                                        "  \"text\": \"a/b \\\"q\\\" \\\\ \\n\\t\\u0001 caf\xC3\xA9 \xF0\x9F\x98\x80\",\n"
                                        "  \"when\": \"2025-01-31T12:00:00Z\"\n"
                                        "}\n"));
    // A bare string is a whole document too. The slash is not escaped, and the closing line feed
    // is there as for objects.
    EXPECT_EQ(HTTPResponse::json(QString("a/b")).body, "\"a/b\"\n");
}

TEST(HTTPResponse, RefusesNonFiniteNumbersWithTheFixedAnswer)
{
    // The fallback differs from ordinary JSON answers: no charset in its type, no spaces and no
    // final line feed. It also replaces the status asked for, 200 or 201, with 500.
    const HTTPResponse expected{500, {{"Content-Type", "application/json"}}, "{\"error\":\"encoding_failed\"}"};
    for (double bad : {NAN, INFINITY, -INFINITY}) {
        EXPECT_EQ(HTTPResponse::json(bad, 200), expected);
        // One bad number deep in an array is enough to give up the whole body; no part of the
        // sample is sent.
        EXPECT_EQ(HTTPResponse::json(Sample{"x", "y", {1.0, bad}, {}}, 201), expected);
    }
    EXPECT_EQ(expected.body.size(), 27);
}

TEST(HTTPResponse, WritesAFaultBody)
{
    const APIFault fault{409, "conflict", QString::fromUtf8("The keyword “x” is taken.")};
    const HTTPResponse response = HTTPResponse::json(fault.body(), fault.status);
    EXPECT_EQ(response.status, 409);
    EXPECT_EQ(response.body, QByteArray("{\n  \"error\": \"conflict\",\n  \"message\": \"The keyword \xE2\x80\x9Cx\xE2\x80\x9D is taken.\",\n"
                                        "  \"status\": 409\n}\n"));
}

TEST(HTTPResponse, AnswersHeadWithTheLengthOfTheBodyLeftOut)
{
    const HTTPResponse get = HTTPResponse::json(QString("hello"), 200);
    const HTTPResponse head = get.withoutBody();
    EXPECT_EQ(head.status, 200);
    EXPECT_EQ(head.headers, get.headers);
    EXPECT_EQ(head.body, QByteArray());
    // The body stands last in data(), so cutting off its size leaves exactly the head. For "hello"
    // that is 8 bytes: five letters, two quotes and a line feed.
    const QByteArray expected = get.data().left(get.data().size() - get.body.size());
    EXPECT_EQ(head.data(), expected);
    EXPECT_TRUE(expected.contains("Content-Length: 8\r\n"));
    // Leaving the body out twice still says the first length.
    EXPECT_EQ(head.withoutBody().data(), expected);
    // With no body to leave out, the length stated is 0.
    EXPECT_TRUE(HTTPResponse(204).withoutBody().data().contains("Content-Length: 0\r\n"));
}

TEST(HTTPResponse, ADeferredAnswerIsMadeAsTheImmediateOneWouldBe)
{
    const HTTPResponse now = HTTPResponse::json(QString("hello"), 201);
    // Only the making of the body is put off; the value and status are given now, as in the call
    // above.
    const HTTPResponse later = HTTPResponse::jsonLater(QString("hello"), 201);
    ASSERT_TRUE(later.isDeferred());
    EXPECT_EQ(later.body, QByteArray()) << "nothing is encoded where the answer is decided";
    EXPECT_FALSE(later.made().isDeferred());
    EXPECT_EQ(later.made(), now);
    // data() is called on the deferred response itself, without made() first, and must still give
    // the finished bytes. The same goes for withoutBody(), which has to state the length of a body
    // not yet encoded.
    EXPECT_EQ(later.data(), now.data());
    EXPECT_EQ(later.withoutBody().data(), now.withoutBody().data());
}
