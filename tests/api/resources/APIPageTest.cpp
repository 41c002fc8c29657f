/*
 * Checks how query text becomes numbers, flags and pages, and how bad input is put into words, all
 * without a server. A query goes through the real parser into a request, from which APIPage reads
 * the limit and offset, cuts the list and converts the items in the window. Refusals are thrown as
 * APIFault, which a helper catches and hands back so that status, code and message can be compared
 * in one go. The last test does the same for the messages about unreadable JSON bodies.
 */
#include "api/APIFault.h"
#include "api/resources/APIPage.h"
#include "api/http/HTTPRequestParser.h"
#include "api/ApiPrinters.h"

#include <gtest/gtest.h>

#include <numeric>

using namespace qb;

namespace {

HTTPRequest withQuery(const char* query)
{
    HTTPRequest request;
    // The split takes a whole request target, so a path is put in front, and its second part is
    // the query. Going through the parser means the percent signs and pluses in the cases are
    // decoded as in a real request.
    request.query = HTTPRequestParser::split(QString::fromUtf8("/v1/history?") + QString::fromUtf8(query)).second;
    return request;
}

std::vector<int> numbers(int count)
{
    // The parentheses ask for count elements, where braces would be read as a list of two values.
    // Each number then equals its own index, so the first item of a page shows where the window
    // began.
    std::vector<int> list(std::size_t(count), 0);
    std::iota(list.begin(), list.end(), 0);
    return list;
}

// Work that throws nothing fails the test and answers an empty fault, so the caller's comparison
// fails too. Exceptions of other types are not caught here.
APIFault faultOf(const std::function<void()>& work)
{
    try {
        work();
    } catch (const APIFault& fault) {
        return fault;
    }
    ADD_FAILURE() << "no fault thrown";
    return {};
}

APIFault badRequest(const char* message) { return {400, "bad_request", QString::fromUtf8(message)}; }

} // namespace

TEST(APIPage, CutsTheAskedWindow)
{
    // The pagination reads total, offset, limit, count, hasMore, nextOffset. With 120 items and
    // offset 100, 20 are left, so the count is 20, and 100 + 20 reaches the total: nothing follows
    // and there is no next offset. A limit of 1000 is cut to 200, and a limit or offset without a
    // value takes its default.
    struct Case { const char* query; int total; int first; APIPagination pagination; };
    const Case cases[] = {
        {"", 120, 0, {120, 0, 50, 50, true, 50}},
        {"offset=100", 120, 100, {120, 100, 50, 20, false, std::nullopt}},
        {"offset=500", 120, 0, {120, 500, 50, 0, false, std::nullopt}},
        {"", 0, 0, {0, 0, 50, 0, false, std::nullopt}},
        {"limit=1000", 450, 0, {450, 0, 200, 200, true, 200}},
        {"limit=&offset", 60, 0, {60, 0, 50, 50, true, 50}},
        {"limit&offset=-0", 60, 0, {60, 0, 50, 50, true, 50}},
        {"offset=%2B7&limit=3", 10, 7, {10, 7, 3, 3, false, std::nullopt}},
        {"offset=7&limit=2", 10, 7, {10, 7, 2, 2, true, 9}},
        {"offset=9223372036854775807", 10, 0, {10, 9223372036854775807, 50, 0, false, std::nullopt}},
    };
    for (const Case& c : cases) {
        int transformed = 0;
        const auto page = APIPage<QString>::of(numbers(c.total), withQuery(c.query), [&](int n) {
            // Counting the calls shows that the items outside the window are not converted, which
            // matters when the list is long.
            ++transformed;
            return QString::number(n);
        });
        EXPECT_EQ(page.pagination, c.pagination) << c.query;
        ASSERT_EQ(std::int64_t(page.items.size()), c.pagination.count) << c.query;
        EXPECT_EQ(transformed, c.pagination.count) << c.query;
        // front() on an empty list is undefined, so the cases with an empty page do not use their
        // "first" value.
        if (!page.items.empty()) {
            EXPECT_EQ(page.items.front(), QString::number(c.first)) << c.query;
        }
    }
}

TEST(APIPage, RefusesBadLimitsAndOffsetsTheLimitFirst)
{
    // Answers a function to be run later, so the fault is thrown inside faultOf. It keeps just the
    // pointer to the query, whose text must live until then.
    const auto page = [](const char* query) { return [query] { (void)APIPage<int>::of(numbers(5), withQuery(query), [](int n) { return n; }); }; };
    // A limit that is too small is refused, unlike one that is too large, which is clamped.
    EXPECT_EQ(faultOf(page("limit=0")), badRequest("“limit” cannot be less than 1."));
    EXPECT_EQ(faultOf(page("offset=-1")), badRequest("“offset” cannot be less than 0."));
    // The value is quoted as it was received, after decoding.
    const std::pair<const char*, const char*> unreadable[] = {
        {"abc", "abc"}, {"1.5", "1.5"}, {"20abc", "20abc"}, {"9223372036854775808", "9223372036854775808"},
        {"%2B", "+"},   {"+1", " 1"},   {"1e3", "1e3"},     {"%D9%A3", "٣"},
    };
    // The refused values include the first number past the 64-bit range and a digit from another
    // script. A bare plus in a query decodes to a space, so "+1" is quoted back as " 1".
    for (const auto& [sent, received] : unreadable)
        EXPECT_EQ(faultOf(page((QByteArray("limit=") + sent).constData())),
                  badRequest((QByteArray("“limit” should be a whole number, not “") + received + "”.").constData()))
            << sent;
    // Both values are bad here, and the message names the limit because it is read first.
    EXPECT_EQ(faultOf(page("limit=abc&offset=-1")), badRequest("“limit” should be a whole number, not “abc”."));
}

TEST(APIPage, WritesItemsAndPagination)
{
    // Three items with offset 1 and limit 2 give "b" and "c". As 1 + 2 reaches the total, hasMore
    // is false and nextOffset is left out rather than written as null.
    const auto page = APIPage<QString>::of(QStringList{"a", "b", "c"}, withQuery("limit=2&offset=1"), [](const QString& s) { return s; });
    EXPECT_EQ(json::writeCompact(json::encode(page), true),
              R"({"items":["b","c"],"pagination":{"count":2,"hasMore":false,"limit":2,"offset":1,"total":3}})");
    const auto more = APIPage<QString>::of(QStringList{"a", "b", "c"}, withQuery("limit=1"), [](const QString& s) { return s; });
    EXPECT_EQ(json::writeCompact(json::encode(more.pagination), true),
              R"({"count":1,"hasMore":true,"limit":1,"nextOffset":1,"offset":0,"total":3})");
}

TEST(HTTPRequestQuery, ReadsFlags)
{
    // An absent flag gives no value at all, so a caller can tell "not asked" from "false".
    struct Case { const char* query; std::optional<bool> flag; };
    // A name without a value, with or without the equals sign, counts as true. Case is ignored,
    // which is why the refusal below quotes "maybe" for "Maybe".
    const Case cases[] = {
        {"", std::nullopt}, {"other=1", std::nullopt}, {"pinned", true},   {"pinned=", true},
        {"pinned=YES", true}, {"pinned=On", true},    {"pinned=1", true},  {"pinned=true", true},
        {"pinned=false", false}, {"pinned=0", false}, {"pinned=No", false}, {"pinned=OFF", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(withQuery(c.query).flag("pinned"), c.flag) << c.query;
    EXPECT_EQ(faultOf([] { (void)withQuery("pinned=Maybe").flag("pinned"); }),
              badRequest("“pinned” should be true or false, not “maybe”."));
}

TEST(HTTPRequestQuery, ReadsWholeNumbersStrictly)
{
    const std::pair<const char*, std::optional<std::int64_t>> cases[] = {
        {"0", 0}, {"-0", 0}, {"+7", 7}, {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
        {"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
        {"9223372036854775808", std::nullopt}, {"-9223372036854775809", std::nullopt},
        {"", std::nullopt}, {"-", std::nullopt}, {"+-1", std::nullopt}, {" 1", std::nullopt}, {"1 ", std::nullopt},
        {"0x1", std::nullopt}, {"１", std::nullopt},
    };
    // Both ends of the 64-bit range are read and one step past either is not. Spaces, a lone sign,
    // hexadecimal and full-width digits are refused, so nothing is half read.
    for (const auto& [text, number] : cases)
        EXPECT_EQ(HTTPRequest::wholeNumber(QString::fromUtf8(text)), number) << text;
    // The default is not held to the minimum.
    EXPECT_EQ(withQuery("").integer("limit", -5, 1), -5);
}

TEST(HTTPRequestQuery, DescribesUnreadableBodies)
{
    // Two small types, one inside the other, give the error messages a nested path to describe.
    struct Input {
        QString name;
        std::vector<int> counts;
        static Input fromJson(const json::Value& v)
        {
            const json::Object& o = json::asObject(v);
            return {json::required<QString>(o, "name"), json::value<std::vector<int>>(o, "ignored", {})};
        }
        json::Value toJson() const { return nullptr; }
    };
    struct Outer {
        std::vector<QStringList> lists;
        Input input;
        static Outer fromJson(const json::Value& v)
        {
            const json::Object& o = json::asObject(v);
            // Both members may be absent, so that each case can break one of them without having
            // to supply the other.
            return {json::ifPresent<std::vector<QStringList>>(o, "lists").value_or(std::vector<QStringList>{}),
                    json::ifPresent<Input>(o, "input").value_or(Input{})};
        }
        json::Value toJson() const { return nullptr; }
    };
    const std::pair<const char*, const char*> cases[] = {
        {R"({"input":{}})", "The JSON body is missing “name”."},
        {R"({"input":{"name":3}})", "“input.name” in the JSON body is the wrong type."},
        {R"({"lists":[["a"],["b",4]]})", "“lists.1.1” in the JSON body is the wrong type."},
        {R"({"lists":[[null]]})", "“lists.0.0” in the JSON body cannot be null."},
        {R"([1])", "The JSON body is not the right shape."},
        {R"({"input":)", "The body is not valid JSON."},
    };
    // The place of the fault is written with dots, and list positions count from 0: in
    // [["a"],["b",4]] the 4 is at lists.1.1. A missing member is named alone, without the object
    // around it.
    for (const auto& [body, message] : cases) {
        // Parsing happens inside the try as well, because text cut short must arrive as the same
        // kind of error as a wrong type.
        try {
            (void)json::decode<Outer>(json::parse(std::string_view(body)));
            ADD_FAILURE() << body;
        } catch (const JsonError& error) {
            EXPECT_EQ(HTTPRequest::describe(error), QString::fromUtf8(message)) << body;
        }
    }
}
