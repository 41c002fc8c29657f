/*
 * Checks how the API judges request bodies: which it refuses, with what status and message, and
 * which it accepts and in what form it stores them. The refusals are one table run through call()
 * against a single state, which is compared with its starting point afterwards. The accepted
 * bodies are sent one by one, and some replies are read back to see what became of the input. The
 * last test goes below call() and writes raw bytes to the port, because it needs a request whose
 * announced body is never sent.
 */
#include "api/ResourceFixture.h"

using namespace qb;
using namespace qbtest;

namespace {

class RequestBodiesTest : public ResourceTest {
protected:
    // The base class runs first because state and copied() come from it. The standard actions and
    // the single entry give a known start against which the refusals are checked.
    void SetUp() override
    {
        ResourceTest::SetUp();
        state.setActions(Action::standardLibrary());
        entry = copied("text");
    }
    Entry entry;
};

// One request and the answer expected for it. The body is a QByteArray so that a row can join in a
// long run of one letter, and so that a null body can stand beside an empty one.
struct BodyCase {
    const char* method;
    const char* path;
    QByteArray body;
    int status;
    QString message;
};

TEST_F(RequestBodiesTest, RefusesMalformedBodiesWithTheirMessages)
{
    // Kept to be compared by value after the table has run, whatever the state starts out with.
    const auto triggers = state.triggers();
    const auto abbreviations = state.abbreviations();
    // A body that cannot be parsed or has a wrong type gets 400; one that reads well but cannot be
    // used gets 422. Each row is complete up to the rule it tests, as the first broken rule
    // decides the message. The 257-letter keyword uses kind “undo”, which needs no pattern or
    // script, so only its length is wrong. The trigger with source “ ” has a valid condition and
    // so fails on actionNames. In “(${name}” the variable is set aside and the open bracket still
    // does not compile.
    const BodyCase cases[] = {
        // Not JSON at all, or nothing.
        {"POST", "/v1/actions", QByteArray(), 400, "This request needs a JSON body."},
        {"PUT", "/v1/recording", "", 400, "This request needs a JSON body."},
        {"POST", "/v1/actions", "{name:", 400, "The body is not valid JSON."},
        {"PUT", "/v1/clipboard", "{\"text\":\"a\"} trailing", 400, "The body is not valid JSON."},
        // The wrong shape.
        {"POST", "/v1/actions", "[]", 400, "The JSON body is not the right shape."},
        {"PUT", "/v1/clipboard", "\"just text\"", 400, "The JSON body is not the right shape."},
        {"POST", "/v1/triggers", R"({"name":"t","conditions":["x"]})", 400, "“conditions.0” in the JSON body is the wrong type."},
        {"POST", "/v1/triggers", R"({"name":"t","conditions":{}})", 400, "“conditions” in the JSON body is the wrong type."},
        // Wrong types, and null inside a list.
        {"POST", "/v1/actions", R"({"name":7})", 400, "“name” in the JSON body is the wrong type."},
        {"POST", "/v1/actions", R"({"name":"x","enabled":"yes"})", 400, "“enabled” in the JSON body is the wrong type."},
        {"POST", "/v1/triggers", R"({"actionNames":["a",null]})", 400, "“actionNames.1” in the JSON body cannot be null."},
        {"POST", "/v1/triggers", R"({"conditions":[{"source":1}]})", 400, "“conditions.0.source” in the JSON body is the wrong type."},
        {"POST", "/v1/pins", R"({"id":5})", 400, "“id” in the JSON body is the wrong type."},
        {"PUT", "/v1/clipboard", R"({"text":"a","record":"no"})", 400, "“record” in the JSON body is the wrong type."},
        // Missing what the request needs; null counts as missing, unknown keys are ignored.
        {"POST", "/v1/actions", "{}", 422, "An action needs a “name” — the keyword a pipeline invokes it by."},
        {"POST", "/v1/actions", R"({"name":null,"extra":1})", 422, "An action needs a “name” — the keyword a pipeline invokes it by."},
        {"POST", "/v1/actions", R"({"name":" \n "})", 422, "An action needs a “name” — the keyword a pipeline invokes it by."},
        {"POST", "/v1/triggers", "{}", 422, "A trigger needs a “name”."},
        {"POST", "/v1/abbreviations", R"({"typed":""})", 422, "An abbreviation needs “typed” — the characters that set it off."},
        {"PUT", "/v1/clipboard", "{}", 422, "Send the text to put on the clipboard as “text”."},
        {"PUT", "/v1/recording", R"({"on":true})", 422, "Send “enabled”: true to keep copies, false to pause."},
        {"POST", "/v1/pins", "{}", 422, "Send the id of a history entry as “id”."},
        // Actions the app cannot hold or run.
        {"POST", "/v1/actions", R"({"name":"  Hello, World! "})", 422,
         "“Hello, World!” does not fold into a keyword. Use letters, digits, “_” and “-”."},
        {"POST", "/v1/actions", R"({"name":"Café"})", 422, "“Café” does not fold into a keyword. Use letters, digits, “_” and “-”."},
        {"POST", "/v1/actions", R"({"name":"x","kind":"Script"})", 422, "“Script” is not a kind of action. See the schema for the list."},
        {"POST", "/v1/actions", R"({"name":"x"})", 422, "A substitute action needs a “pattern”."},
        {"POST", "/v1/actions", R"({"name":"x","pattern":"("})", 422, "“(” is not a regular expression this app can compile."},
        {"POST", "/v1/actions", R"({"name":"x","pattern":"(${name}"})", 422,
         "“(${name}” is not a regular expression this app can compile."},
        {"POST", "/v1/actions", R"({"name":"x","kind":"script","script":" \n"})", 422, "A script action needs a “script”."},
        {"POST", "/v1/actions", R"({"name":"x","kind":"pipeline"})", 422, "A pipeline action needs a “pipeline”."},
        {"POST", "/v1/actions", R"({"name":")" + QByteArray(257, 'k') + R"(","kind":"undo"})", 422,
         "A keyword can be at most 256 characters long — this one has 257."},
        // Triggers: conditions are judged first, in order.
        {"POST", "/v1/triggers", R"({"name":"t"})", 422, "A trigger needs at least one condition, or it can never fire."},
        {"POST", "/v1/triggers", R"({"name":"t","matchMode":"ALL"})", 422, "“ALL” is not a match mode. Use “all” or “any”."},
        {"POST", "/v1/triggers", R"({"name":"t","conditions":[{"source":"a"},{"source":"[z-a]"}]})", 422,
         "“[z-a]” is not a regular expression this app can compile."},
        {"POST", "/v1/triggers", R"({"name":"t","conditions":[{"kind":"regex","source":"a"}]})", 422,
         "“regex” is not a condition kind. Use “regexMatch”, “regexNotMatch” or “script”."},
        {"POST", "/v1/triggers", R"({"name":"t","conditions":[{"kind":"script"}]})", 422,
         "A condition needs a “source” — the pattern, or the script to run."},
        {"POST", "/v1/triggers", R"({"name":"t","conditions":[{"source":" "}]})", 422,
         "A trigger needs at least one entry in “actionNames”, or it does nothing when it fires."},
        {"POST", "/v1/triggers", R"({"name":")" + QByteArray(300, 't') + R"(","conditions":[{"source":"a"}],"actionNames":["trim"]})",
         422, "A name can be at most 256 characters long — this one has 300."},
        // Abbreviations.
        {"POST", "/v1/abbreviations", R"({"typed":"a\r\nb","expansion":"x"})", 422,
         "“typed” cannot contain a line break — pressing ↩ ends the run being watched."},
        {"POST", "/v1/abbreviations", R"({"typed":"ab","kind":"Text","expansion":"x"})", 422,
         "“Text” is not an abbreviation kind. Use “text” or “pipeline”."},
        {"POST", "/v1/abbreviations", R"({"typed":"ab","kind":"pipeline","expansion":" \n "})", 422,
         "An abbreviation needs an “expansion”, or it would swallow the characters that set it off."},
        {"POST", "/v1/abbreviations", R"({"typed":")" + QByteArray(5000, 't') + R"(","expansion":"x"})", 422,
         "A typed text can be at most 256 characters long — this one has 5000."},
    };
    // The rows share one state, so anything a refused request had stored would still be there for
    // the checks after the loop.
    for (const BodyCase& c : cases) {
        const Reply reply = call(c.method, c.path, c.body);
        EXPECT_EQ(reply.status, c.status) << c.path << ' ' << c.body.constData();
        // The table holds just two statuses, so whatever is not 400 is taken to be 422. A row with
        // a third status would need this line extended.
        EXPECT_EQ(reply.text("error"), c.status == 400 ? "bad_request" : "unprocessable") << c.body.constData();
        EXPECT_EQ(reply.message(), c.message) << c.path << ' ' << c.body.constData();
    }
    // A refused request stores nothing.
    EXPECT_EQ(state.actions().size(), Action::standardLibrary().size());
    EXPECT_EQ(state.triggers(), triggers);
    EXPECT_EQ(state.abbreviations(), abbreviations);
    // The one entry is the copy from SetUp, so the refused clipboard bodies recorded nothing.
    EXPECT_EQ(state.history().size(), 1u);
}

TEST_F(RequestBodiesTest, AcceptsWhatTheRulesAllow)
{
    // The name is trimmed and lower-cased, and its inner space becomes a hyphen. The folder is
    // split at the slashes, its parts are trimmed and the empty ones dropped, which leaves A and
    // B.
    const Reply folded = call("POST", "/v1/actions", R"({"name":" My Action ","kind":"undo","folder":"/ A // B /"})");
    EXPECT_EQ(folded.status, 201);
    EXPECT_EQ(folded.text("name"), "my-action");
    EXPECT_EQ(folded.text("folder"), "A/B");
    // Once the JSON escapes are read, the pattern is ^\$$\d+. Neither dollar is followed by a
    // brace, so neither starts a variable.
    const Reply dollars = call("POST", "/v1/actions", R"({"name":"d","pattern":"^\\$$\\d+"})");
    EXPECT_EQ(dollars.status, 201) << dollars.message().toStdString();
    EXPECT_EQ(dollars.text("pattern"), "^\\$$\\d+") << "stored as sent";
    // A variable named in a pattern is filled in when it runs; until then the rest must compile.
    const Reply variable = call("POST", "/v1/actions", R"({"name":"v","pattern":"id-${name}+","replacement":"$1"})");
    EXPECT_EQ(variable.status, 201) << variable.message().toStdString();
    EXPECT_EQ(variable.text("pattern"), "id-${name}+");

    // The tail of a body: it adds actionNames and closes the object, which is why the bodies below
    // are left open. It takes the name of the last stored action, so the triggers point at one
    // that exists.
    const QByteArray names = R"(,"actionNames":[")" + state.actions().back().name.toUtf8() + R"("]})";
    // “((” would not compile as a pattern, but the source of a script condition is not judged as
    // one.
    EXPECT_EQ(call("POST", "/v1/triggers", R"({"name":"s","conditions":[{"kind":"script","source":"(("}])" + names).status, 201);
    // A single space is a valid pattern, so a blank source passes where a missing one is refused.
    EXPECT_EQ(call("POST", "/v1/triggers", R"({"name":"t","conditions":[{"source":" "}])" + names).status, 201);
    // With the variable set aside, what remains of the pattern still compiles.
    EXPECT_EQ(call("POST", "/v1/triggers", R"({"name":"u","conditions":[{"source":"^${prefix}"}])" + names).status, 201);
    // A space may set off an abbreviation, and blank text may be its expansion. The refusal of the
    // same expansion in the table above applies to the kind “pipeline”.
    EXPECT_EQ(call("POST", "/v1/abbreviations", R"({"typed":" ","expansion":" \n "})").status, 201);
}

TEST_F(RequestBodiesTest, ABodyTooLongIsRefusedBeforeItIsRead)
{
    // The announced length is 8 MiB, or 8,388,608 bytes, plus one, and no body follows. The answer
    // has to come from the headers alone, since a server that waited for the bytes would never get
    // them.
    const QByteArray head = "PUT /v1/clipboard HTTP/1.1\r\nX-API-Key: " + key + "\r\nContent-Length: 8388609\r\n\r\n";
    const QByteArray answer = exchange(port, head);
    EXPECT_TRUE(answer.startsWith("HTTP/1.1 413 ")) << answer.left(40).constData();
    // The status is 413, but the error word is the same one a 400 carries.
    EXPECT_TRUE(answer.contains("\"error\": \"bad_request\"")) << answer.constData();
    // Still at 0, so the request never reached the clipboard.
    EXPECT_EQ(pasteboard.changeCount(), 0);
}

} // namespace
