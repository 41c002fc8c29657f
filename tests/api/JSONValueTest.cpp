/*
 * Checks the JSON value type from text to tree and back: decoding picks a case for each kind,
 * comparison looks at case and payload, and writing goes through the HTTP answer or the compact
 * writer. Numbers get the most attention, because integers and doubles are separate cases and some
 * values fit neither JSON nor a 64-bit integer.
 */
#include "api/http/HTTPResponse.h"
#include "api/JSONValue.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace qb;

namespace {
// Parses the text first and then decodes the result, so the tests cover the same decoding step
// that other types would go through.
JSONValue read(const char* text) { return json::decode<JSONValue>(json::parse(std::string_view(text))); }
} // namespace

TEST(JSONValue, DecodesEachKindToItsCase)
{
    EXPECT_EQ(read("null"), JSONValue(nullptr));
    EXPECT_EQ(read("true"), JSONValue(true));
    EXPECT_EQ(read("3"), JSONValue(3));
    EXPECT_EQ(read("-3"), JSONValue(std::int64_t(-3)));
    EXPECT_EQ(read("3.5"), JSONValue(3.5));
    EXPECT_EQ(read("\"x/y\""), JSONValue("x/y"));
    EXPECT_EQ(read("[]"), JSONValue(JSONValue::Array{}));
    EXPECT_EQ(read("{}"), JSONValue(JSONValue::Object{}));
    // Beyond the signed 64-bit range a whole number is kept as a double.
    EXPECT_EQ(read("18446744073709551615"), JSONValue(18446744073709551615.0));
    EXPECT_EQ(read(R"({"b":[1,"two",null,{"c":false}],"a":{}})"),
              JSONValue::object({{"a", JSONValue::Object{}},
                                 {"b", JSONValue::array({1, "two", nullptr, JSONValue::object({{"c", false}})})}}));
}

TEST(JSONValue, ComparesCaseAndPayload)
{
    // Equal numbers in different cases are different values, so code that wants 7 and 7.0 treated
    // alike has to go through intValue.
    EXPECT_NE(JSONValue(7), JSONValue(7.0));
    EXPECT_NE(JSONValue(true), JSONValue(1));
    EXPECT_NE(JSONValue("7"), JSONValue(7));
    // Doubles compare by the usual floating-point rule, under which NaN is not equal to itself.
    EXPECT_NE(JSONValue(NAN), JSONValue(NAN));
    EXPECT_NE(JSONValue::array({1, 2}), JSONValue::array({2, 1}));
    EXPECT_EQ(JSONValue::object({{"a", 1}, {"b", 2}}), JSONValue::object({{"b", 2}, {"a", 1}}));
    // A member holding null is not the same as a missing member.
    EXPECT_NE(JSONValue::object({{"a", 1}}), JSONValue::object({{"a", 1}, {"b", nullptr}}));
    // Copies are independent.
    JSONValue a = JSONValue::array({1});
    JSONValue b = a;
    EXPECT_EQ(a, b);
    b = JSONValue::array({2});
    EXPECT_EQ(a, JSONValue::array({1}));
}

TEST(JSONValue, LiteralsKeepTheFirstOfARepeatedKey)
{
    EXPECT_EQ(JSONValue::object({{"k", 1}, {"k", 2}}), JSONValue::object({{"k", 1}}));
    EXPECT_EQ(JSONValue::strings({"a", "b"}), JSONValue::array({"a", "b"}));
    EXPECT_EQ(JSONValue::strings({}), JSONValue(JSONValue::Array{}));
}

TEST(JSONValue, ReadsWholeNumbers)
{
    // A double counts as whole if it has no fraction and fits the signed range. That range is
    // lopsided: -2^63 is its minimum and is accepted, while 2^63 is one past its maximum and is
    // refused. Strings and booleans are not converted.
    const std::pair<JSONValue, std::optional<std::int64_t>> cases[] = {
        {JSONValue(7), 7},
        {JSONValue(7.0), 7},
        {JSONValue(-0.0), 0},
        {JSONValue(7.25), std::nullopt},
        {JSONValue("7"), std::nullopt},
        {JSONValue(true), std::nullopt},
        {JSONValue(nullptr), std::nullopt},
        {JSONValue(-9223372036854775808.0), std::numeric_limits<std::int64_t>::min()},
        {JSONValue(9223372036854775808.0), std::nullopt},
        {JSONValue(1e300), std::nullopt},
        {JSONValue(INFINITY), std::nullopt},
        {JSONValue(NAN), std::nullopt},
    };
    for (const auto& [value, expected] : cases)
        EXPECT_EQ(value.intValue(), expected);
}

TEST(JSONValue, WritesThroughTheJsonAnswer)
{
    const JSONValue document = JSONValue::object({{"paths", JSONValue::object({{"/v1/status", JSONValue::array({})}})},
                                                  {"n", 2.0},
                                                  {"i", 3},
                                                  {"z", nullptr},
                                                  {"ok", true}});
    // Members come out sorted by key, not in the order given above, and 2.0 is written without a
    // fraction.
    EXPECT_EQ(HTTPResponse::json(document).body,
              "{\n  \"i\": 3,\n  \"n\": 2,\n  \"ok\": true,\n  \"paths\": {\n    \"/v1/status\": []\n  },\n  \"z\": null\n}\n");
    // What it writes reads back as the same tree, except that 2.0 now reads as the integer 2.
    JSONValue expected = read(R"({"i":3,"n":2,"ok":true,"paths":{"/v1/status":[]},"z":null})");
    EXPECT_EQ(read(json::writeCompact(document.toJson()).constData()), expected);
    // JSON has no way to write infinity, so the answer turns into a 500.
    EXPECT_EQ(HTTPResponse::json(JSONValue::array({INFINITY})).status, 500);
}

TEST(JSONValue, NumbersBeyondADoubleReadAsNullSoAnAnswerEchoingThemWrites)
{
    // A client's id or params may hold such a number; the answer that carries them back must write.
    const JSONValue value = read(R"({"id":1e459,"params":{"a":-1e400,"b":1e-400,"c":[1e309]}})");
    // The largest double is about 1.8e308, so 1e309 is already too big and becomes null. 1e-400 is
    // too small instead and becomes 0.0, which stays in the double case.
    const JSONValue expected = read(R"({"id":null,"params":{"a":null,"b":0.0,"c":[null]}})");
    EXPECT_EQ(value, expected);
    EXPECT_EQ(json::writeCompact(value.toJson()), R"({"id":null,"params":{"a":null,"b":0,"c":[null]}})");
}
