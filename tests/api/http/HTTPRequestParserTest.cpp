/*
 * Feeds raw bytes to the parser and compares the whole outcome: a finished request, a wait for
 * more bytes, or a failure with its status and message. Most tests hold a table of inputs and run
 * each one through a helper that uses a new parser, so no case leans on the bytes of another. Two
 * tests keep one parser instead and change its buffer between calls, because there the subject is
 * what the parser says while a request is still arriving. The limits are probed on both sides:
 * 65536 bytes for the head and 8388608 for the body.
 */
#include "api/http/HTTPRequestParser.h"

#include <gtest/gtest.h>

using namespace qb;

namespace {

// The parser reads from its public buffer, so filling that and calling parse() once stands for a
// client whose bytes all came together.
HTTPRequestParser::Outcome parse(const QByteArray& bytes)
{
    HTTPRequestParser parser;
    parser.buffer = bytes;
    return parser.parse();
}

// For input that must be complete. Anything else records a non-fatal failure showing the first 80
// bytes and gives an empty request, so the caller's own comparisons still run without a null
// pointer. The request is copied out because `found` points into the local outcome.
HTTPRequest request(const QByteArray& bytes)
{
    const auto outcome = parse(bytes);
    const auto* found = std::get_if<HTTPRequest>(&outcome);
    EXPECT_NE(found, nullptr) << bytes.left(80).constData();
    return found ? *found : HTTPRequest{};
}

// Expected failures carry the message as well as the status, which matters for 413: the head and
// the body limits share that status and differ only in their words.
HTTPRequestParser::Outcome failure(int status, const char* message)
{
    return HTTPRequestParser::Failure{status, QString::fromUtf8(message)};
}

const HTTPRequestParser::Outcome incomplete = HTTPRequestParser::Incomplete{};

} // namespace

TEST(HTTPRequestParser, ReadsTheRequestLine)
{
    // The fields are method, target, path, query, headers and body, in that order. Target and path
    // are equal here only because there is no query and nothing to decode.
    EXPECT_EQ(parse("GET /v1/status HTTP/1.1\r\n\r\n"),
              HTTPRequestParser::Outcome(HTTPRequest{"GET", "/v1/status", "/v1/status", {}, {}, {}}));

    struct Case { QByteArray head; const char* method; const char* target; };
    // The method comes back in upper case, so "get" gives "GET", while the target keeps the
    // spelling it was sent with. Only the first two words count.
    const Case cases[] = {
        {"get  /x\r\n\r\n", "GET", "/x"},                       // runs of spaces, no version
        {"  Patch /a HTTP/1.1 extra\r\n\r\n", "PATCH", "/a"},   // leading spaces and extra words
        {"BREW /pot\r\n\r\n", "BREW", "/pot"},                  // any method name
        {"OPTIONS *\r\n\r\n", "OPTIONS", "*"},
        {"GET http://127.0.0.1:28787/v1?x=1 HTTP/1.1\r\n\r\n", "GET", "http://127.0.0.1:28787/v1?x=1"},
    };
    for (const Case& c : cases) {
        const HTTPRequest r = request(c.head);
        EXPECT_EQ(r.method, c.method) << c.head.constData();
        EXPECT_EQ(r.target, c.target) << c.head.constData();
    }
    // An absolute-form target is not reduced to its path.
    EXPECT_EQ(request("GET http://127.0.0.1:28787/v1/status\r\n\r\n").segments(),
              (QStringList{"http:", "127.0.0.1:28787", "v1", "status"}));
}

TEST(HTTPRequestParser, RefusesWhatCanNeverBeARequest)
{
    const auto badLine = failure(400, "The request line could not be read.");
    const auto bigHead = failure(413, "The request head is too large.");
    const auto bigBody = failure(413, "The request body is too large.");

    struct Case { QByteArray bytes; HTTPRequestParser::Outcome outcome; };
    // The head limit holds even before a blank line is seen: 65536 bytes without one may still
    // become a request, 65537 may not. For the body, 8388609 is one byte over 8 MiB. A negative
    // length gets the same refusal as one that is too large, down to the lowest 64-bit value.
    const Case cases[] = {
        {"\r\n\r\n", badLine},
        {"\r\nGET / HTTP/1.1\r\n\r\n", badLine}, // the empty line is taken as the request line
        {"GET\r\n\r\n", badLine},
        {"GET\t/x\r\n\r\n", badLine}, // tabs do not separate words
        {"   \r\nHost: x\r\n\r\n", badLine},
        {QByteArray(65537, 'a'), bigHead},
        {QByteArray(65536, 'a'), incomplete},
        {"GET / HTTP/1.1\r\nX: " + QByteArray(65600, 'a') + "\r\n\r\n", bigHead},
        {"GET / HTTP/1.1\r\nContent-Length: 8388609\r\n\r\n", bigBody},
        {"GET / HTTP/1.1\r\nContent-Length: -1\r\n\r\n", bigBody},
        {"GET / HTTP/1.1\r\nContent-Length: -9223372036854775808\r\n\r\n", bigBody},
        // Waits for the whole 8 MiB body, and refuses nothing before it comes.
        {"GET / HTTP/1.1\r\nContent-Length: 8388608\r\n\r\nabc", incomplete},
        // A head ending in bare line feeds never completes.
        {"GET / HTTP/1.1\n\n", incomplete},
        {"", incomplete},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parse(c.bytes), c.outcome) << c.bytes.left(60).constData();
}

TEST(HTTPRequestParser, AcceptsAHeadOfExactlyTheLimit)
{
    // The opening is 24 bytes, 16 for the request line with its line end and 8 for "X-Fill: ", so
    // 65512 filler bytes bring the head to exactly 65536. The blank line is not counted in that.
    QByteArray head = "GET / HTTP/1.1\r\nX-Fill: ";
    head.append(QByteArray(65536 - head.size(), 'a'));
    ASSERT_EQ(head.size(), 65536);
    EXPECT_EQ(request(head + "\r\n\r\n").headers.at("x-fill").size(), 65536 - 24);
    // However the blank line is cut into chunks, the head is not refused while it comes.
    for (const char* part : {"\r", "\r\n", "\r\n\r"})
        EXPECT_EQ(parse(head + part), incomplete) << part;
    // This buffer is 65539 bytes long, the same as the head followed by "\r\n\r", which is still
    // accepted as incomplete. What differs is the extra "a": it belongs to the head and makes it
    // 65537, so a check on the buffer's length alone could not tell the two apart.
    EXPECT_EQ(parse(head + "a\r\n"), failure(413, "The request head is too large."));
}

TEST(HTTPRequestParser, ReadsHeadersTheFirstOccurrenceWinning)
{
    // Names are trimmed, tabs included, and put in lower case before they are compared, so the
    // three spellings of the key are one header and "abc" stays. A line that starts with a tab is
    // a header of its own, not a continuation of the line before. The lone byte E9 is not valid
    // UTF-8 and is read as Latin-1.
    const HTTPRequest r = request("GET / HTTP/1.1\r\n"
                                  "X-Api-Key:  abc \r\n"
                                  "Host: 127.0.0.1:28787\r\n"
                                  "x-api-key: second\r\n"
                                  "X-API-KEY: third\r\n"
                                  "no colon here\r\n"
                                  "\tFolded: value\r\n"
                                  "Empty:\r\n"
                                  ": nameless\r\n"
                                  "Tabbed\t:\tx \t\r\n"
                                  "Latin: caf\xE9\r\n"
                                  "\r\n");
    // Comparing the whole map also shows that the line without a colon left no entry, while the
    // one with an empty name did.
    const std::map<QString, QString> expected{
        {"x-api-key", "abc"},     {"host", "127.0.0.1:28787"}, {"folded", "value"}, {"empty", ""},
        {"", "nameless"},         {"tabbed", "x"},             {"latin", QString::fromUtf8("café")},
    };
    EXPECT_EQ(r.headers, expected);
}

TEST(HTTPRequestParser, ReadsTheBodyByContentLengthOnly)
{
    // No value in `body` means that the parser must still be waiting, which is different from an
    // empty body.
    struct Case { QByteArray bytes; std::optional<QByteArray> body; };
    // A length that is not a number, or does not fit, counts as no length: the request is complete
    // with an empty body. Bytes past the length are left out, so 5 takes "ab\r\n\r" from six
    // bytes. With lengths 2 and 9 the first wins; had 9 won, three bytes would have left the
    // request incomplete.
    const Case cases[] = {
        {"POST / HTTP/1.1\r\nContent-Length: 5\r\n\r\nabc", std::nullopt},
        {"POST / HTTP/1.1\r\nContent-Length: 5\r\n\r\nabcdefg", "abcde"},
        {"POST / HTTP/1.1\r\nContent-Length: 5\r\n\r\nab\r\n\r\n", "ab\r\n\r"},
        {"POST / HTTP/1.1\r\ncontent-length: +3\r\n\r\nabc", "abc"},
        {"POST / HTTP/1.1\r\nContent-Length: -0\r\n\r\nabc", ""},
        {"POST / HTTP/1.1\r\nContent-Length: abc\r\n\r\nxyz", ""},
        {"POST / HTTP/1.1\r\nContent-Length: 0x10\r\n\r\nxyz", ""},
        {"POST / HTTP/1.1\r\nContent-Length: 1 2\r\n\r\nxyz", ""},
        {"POST / HTTP/1.1\r\nContent-Length: 99999999999999999999\r\n\r\nxyz", ""},
        {"POST / HTTP/1.1\r\nContent-Length:\r\n\r\nxyz", ""},
        {"POST / HTTP/1.1\r\nContent-Length: 2\r\nContent-Length: 9\r\n\r\nxyz", "xy"},
        // Chunked bodies are not read: the request ends with its head.
        {"POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n", ""},
        {"POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\nContent-Length: 3\r\n\r\n3\r\nabc", "3\r\n"},
    };
    for (const Case& c : cases) {
        const auto outcome = parse(c.bytes);
        if (!c.body) {
            EXPECT_EQ(outcome, incomplete) << c.bytes.constData();
            continue;
        }
        const auto* r = std::get_if<HTTPRequest>(&outcome);
        // Has to be an ASSERT, since the next line dereferences the pointer.
        ASSERT_NE(r, nullptr) << c.bytes.constData();
        EXPECT_EQ(r->body, *c.body) << c.bytes.constData();
    }
}

TEST(HTTPRequestParser, CompletesOnlyWithTheLastByte)
{
    const QByteArray whole = "PUT /v1/variables/x HTTP/1.1\r\nContent-Length: 4\r\n\r\nabcd";
    HTTPRequestParser parser;
    // Parsing comes before each append, so all the proper prefixes are tried, from the empty
    // buffer to the one lacking only "d". It also shows that an incomplete parse leaves the buffer
    // fit to be continued.
    for (char byte : whole) {
        EXPECT_EQ(parser.parse(), incomplete);
        parser.buffer.append(byte);
    }
    EXPECT_EQ(request(whole).body, "abcd");
    EXPECT_EQ(std::get<HTTPRequest>(parser.parse()).body, "abcd");
}

TEST(HTTPRequestParser, SplitsAndDecodesTheTarget)
{
    using Query = std::map<QString, QString>;
    struct Case { const char* target; const char* path; Query query; QStringList segments; };
    // The target is cut at the first "?", pairs at "&" and then at the first "=", and only then
    // are escapes decoded; so "%3D%26" is the value "=&". A plus means a space in the query but
    // not in the path, and "%2B" stays a plus. The first of two equal names wins, and a pair with
    // an empty name is dropped. Segments come from the decoded path, so "a%2Fb" makes two.
    const Case cases[] = {
        {"/v1/history?q=a+b&q=c&flag&=x&k=%ZZ", "/v1/history", {{"q", "a b"}, {"flag", ""}, {"k", "%ZZ"}}, {"v1", "history"}},
        {"/a%20b/c?x", "/a b/c", {{"x", ""}}, {"a b", "c"}},
        {"/a+b", "/a+b", {}, {"a+b"}},
        {"/v1/variables/a%2Fb", "/v1/variables/a/b", {}, {"v1", "variables", "a", "b"}},
        {"/v1/history/", "/v1/history/", {}, {"v1", "history"}},
        {"/", "/", {}, {}},
        {"//docs//", "//docs//", {}, {"docs"}},
        // A broken escape or bytes that are not UTF-8 leave the part as sent.
        {"/bad%2", "/bad%2", {}, {"bad%2"}},
        {"/bad%FF%FE", "/bad%FF%FE", {}, {"bad%FF%FE"}},
        {"/caf%C3%A9", "/café", {}, {"café"}},
        {"/x?a=1?b=2&&c=%3D%26&d=%FF+x", "/x", {{"a", "1?b=2"}, {"c", "=&"}, {"d", "%FF x"}}, {"x"}},
        {"/x?%20=sp&a%2Bb=plus&e=", "/x", {{" ", "sp"}, {"a+b", "plus"}, {"e", ""}}, {"x"}},
        {"/x#frag?y=1#z", "/x#frag", {{"y", "1#z"}}, {"x#frag"}},
        {"/x?", "/x", {}, {"x"}},
    };
    for (const Case& c : cases) {
        // The same target goes through split() alone and through a full parse, so the two cannot
        // drift apart.
        const auto [path, query] = HTTPRequestParser::split(QString::fromUtf8(c.target));
        EXPECT_EQ(path, QString::fromUtf8(c.path)) << c.target;
        EXPECT_EQ(query, c.query) << c.target;
        const HTTPRequest r = request(QByteArray("GET ") + c.target + " HTTP/1.1\r\n\r\n");
        EXPECT_EQ(r.path, path) << c.target;
        EXPECT_EQ(r.query, query) << c.target;
        EXPECT_EQ(r.segments(), c.segments) << c.target;
    }
}

TEST(HTTPRequestParser, GivesTheHeadOnceItIsWholeBeforeTheBody)
{
    HTTPRequestParser parser;
    // The buffer ends with the last header's line end only. The next "\r\n" makes the blank line
    // that completes the head.
    parser.buffer = "POST /v1/pins?x=1 HTTP/1.1\r\nX-API-Key: k\r\nContent-Length: 100\r\n";
    EXPECT_EQ(parser.head(), std::nullopt);
    parser.buffer += "\r\nabc";
    EXPECT_EQ(parser.parse(), incomplete);
    // The body is empty although three of its 100 bytes have arrived: head() gives only what
    // precedes the blank line.
    EXPECT_EQ(parser.head(), (HTTPRequest{"POST", "/v1/pins?x=1", "/v1/pins", {{"x", "1"}},
                                          {{"x-api-key", "k"}, {"content-length", "100"}}, {}}));

    // A head that is refused, or a body beyond the limit, gives no head to look at.
    parser.buffer = "GET\r\n\r\n";
    // The parser is the one that gave a head just before, so this also checks that the answer
    // follows the present buffer and not the earlier one.
    EXPECT_EQ(parser.head(), std::nullopt);
    parser.buffer = "POST / HTTP/1.1\r\nContent-Length: 8388609\r\n\r\n";
    EXPECT_EQ(parser.head(), std::nullopt);
}
