/*
 * Exercises the variable endpoints: writing, reading, listing, history, deletion and dealing a
 * list out to the clipboard. Requests build up the variables step by step, and later expectations
 * count versions and positions left by earlier ones. Secrets are the exception, put directly into
 * `state`, because the API refuses to write them and must answer as if they did not exist. The
 * dealing test also follows the shared paste queue, the pasteboard and the recorded notices, where
 * each deal leaves its mark.
 */
#include "api/ResourceFixture.h"

using namespace qb;
using namespace qbtest;

namespace {

class VariableResourcesTest : public ResourceTest {
protected:
    // Appends a variable whose one version holds a sealed value and no text. It copies the list,
    // extends it and sets it back whole, so variables already there are kept.
    void addSecret(const QString& name)
    {
        std::vector<Entry> variables = state.variables();
        variables.push_back(Entry{.name = name, .versions = {EntryVersion{.sealed = SealedValue{}}}});
        state.setVariables(std::move(variables));
    }
};

TEST_F(VariableResourcesTest, WritesReadsAndListsVariablesButNeverSecrets)
{
    // Placed before the requests, so every listing, search and count below would show the secret
    // if it leaked through.
    addSecret("!token");
    // The `$` in the path is a prefix, not part of the name, which the listing gives as
    // “greeting”. The body names no source, so “API” is filled in.
    const Reply made = call("PUT", "/v1/variables/$greeting", R"({"value":"hello"})");
    EXPECT_EQ(made.status, 201);
    EXPECT_EQ(made.text("token"), "$greeting");
    EXPECT_EQ(made.text("source"), "API");
    EXPECT_FALSE(made.at("isList").as_bool());
    EXPECT_FALSE(made.object().contains("list"));

    // Same variable without the prefix, so this replaces it: 200 instead of 201, and a second
    // version. An empty source that was sent is kept and not turned into “API”.
    const Reply replaced = call("PUT", "/v1/variables/greeting", R"({"value":"hi\nthere","source":""})");
    EXPECT_EQ(replaced.status, 200);
    EXPECT_EQ(replaced.text("value"), "hi\nthere");
    EXPECT_EQ(replaced.text("source"), "");
    EXPECT_EQ(replaced.at("versionCount").as_int64(), 2);
    EXPECT_FALSE(replaced.at("isList").as_bool()) << "line breaks stay text";

    const Reply list = call("PUT", "/v1/variables/@names", R"({"list":["a","b","c"]})");
    EXPECT_EQ(list.status, 201);
    EXPECT_EQ(list.text("token"), "@names");
    // A list also reads as text, its elements joined by line breaks.
    EXPECT_EQ(list.text("value"), "a\nb\nc");
    EXPECT_EQ(list.at("list").as_array().size(), 3u);
    EXPECT_EQ(call("PUT", "/v1/variables/!", R"({"value":"bang"})").status, 201) << "a lone ! is an ordinary name";

    // Whichever prefix is used, or none, the same variable is found, even `@` for one that is not
    // a list.
    for (const QByteArray path : {"/v1/variables/greeting", "/v1/variables/$greeting", "/v1/variables/@greeting"})
        EXPECT_EQ(get(path).text("value"), "hi\nthere");
    EXPECT_EQ(get("/v1/variables/Greeting").message(), "No variable is called “Greeting”.");
    // The same status and wording as for an unknown name, so the reply does not tell that the
    // secret is there.
    const Reply secret = get("/v1/variables/!token");
    EXPECT_EQ(secret.status, 404);
    EXPECT_EQ(secret.message(), "No variable is called “!token”.");
    EXPECT_EQ(get("/v1/variables/!token/history").status, 404);
    EXPECT_EQ(call("DELETE", "/v1/variables/!token").status, 404);

    // Order of creation; replacing “greeting” did not move it.
    EXPECT_EQ(field(get("/v1/variables"), "name"), QStringList({"greeting", "names", "!"}));
    EXPECT_EQ(field(get("/v1/variables?q=GREET"), "name"), QStringList({"greeting"}));
    EXPECT_EQ(field(get("/v1/variables?q=tok"), "name"), QStringList());
    EXPECT_EQ(field(get("/v1/variables?lists=true"), "name"), QStringList({"names"}));
    // The variables that are not lists are “greeting” and “!”, so skipping one leaves “!”. “no” is
    // taken as false.
    EXPECT_EQ(field(get("/v1/variables?lists=no&limit=1&offset=1"), "name"), QStringList({"!"}));
    EXPECT_EQ(get("/v1/variables?lists=maybe").message(), "“lists” should be true or false, not “maybe”.");

    const Reply status = get("/v1/status");
    EXPECT_EQ(status.at("variableCount").as_int64(), 3) << "the secret is not counted";
}

TEST_F(VariableResourcesTest, RefusesNamesAndBodiesInOrder)
{
    struct Case {
        QByteArray path;
        QByteArray body;
        int status;
        QString message;
    };
    // The fourth case has two faults, a reserved name and both members sent, and the answer is
    // about the body: its shape is judged before the name. A null member counts as not sent, while
    // a null inside a list is an error, located by a position counted from zero.
    const Case refusals[] = {
        {"/v1/variables/42", R"({"value":"x"})", 422, "Whole numbers are reserved: $1, $2 … name clipboard entries."},
        {"/v1/variables/$", R"({"value":"x"})", 422, "A variable needs a name."},
        {"/v1/variables/!x", R"({"value":"x"})", 403,
         "A name beginning with “!” is a secret. Secrets are set in Preferences → Variables, where the vault can be opened."},
        {"/v1/variables/42", R"({"value":"x","list":[]})", 422, "Send “value” or “list”, not both."},
        {"/v1/variables/a", R"({})", 422, "Send “value” for text, or “list” for a list."},
        {"/v1/variables/a", R"({"value":null,"list":null})", 422, "Send “value” for text, or “list” for a list."},
        {"/v1/variables/a", R"({"list":["x",null]})", 400, "“list.1” in the JSON body cannot be null."},
        {"/v1/variables/a", R"({"list":"x"})", 400, "“list” in the JSON body is the wrong type."},
        {"/v1/variables/" + QByteArray(257, 'n'), R"({"value":"x"})", 422,
         "A name can be at most 256 characters long — this one has 257."},
    };
    for (const Case& refusal : refusals) {
        const Reply reply = call("PUT", refusal.path, refusal.body);
        EXPECT_EQ(reply.status, refusal.status) << refusal.body.constData();
        EXPECT_EQ(reply.message(), refusal.message);
    }
    // A refused write must leave nothing behind.
    EXPECT_TRUE(state.variables().empty());
    // Digits are fine within a name; just a whole number is reserved. An empty value is a value,
    // unlike one left out.
    EXPECT_EQ(call("PUT", "/v1/variables/a1", R"({"value":""})").status, 201);
    EXPECT_EQ(call("PUT", "/v1/variables/" + QByteArray(256, 'n'), R"({"value":""})").status, 201) << "at the limit";
}

TEST_F(VariableResourcesTest, ReadsBodiesNestedDownToTheDepthLimit)
{
    // A member no record knows is ignored however deep it goes, down to the one limit.
    for (const int depth : qbtest::jsonDepths) {
        SCOPED_TRACE(depth);
        // The object itself is one level, so it wraps `depth - 1` arrays. At depth 1000 that is
        // 999 arrays plus the object, which is still accepted.
        const QByteArray body = R"({"value":"deep","extra":)" + qbtest::nestedArrays(depth - 1) + "}";
        const Reply reply = call("PUT", "/v1/variables/deep", body);
        if (depth <= 1000) {
            // The first accepted depth creates the variable and later ones replace it, so either
            // status is right.
            EXPECT_TRUE(reply.status == 200 || reply.status == 201) << reply.status;
            EXPECT_EQ(str(reply.at("value")), "deep");
        } else {
            EXPECT_EQ(reply.status, 400);
            EXPECT_EQ(reply.message(), "The JSON body is nested too deeply (more than 1000 levels).");
        }
    }
}

TEST_F(VariableResourcesTest, KeepsTrimsAndDeletesPastValues)
{
    // Three writes to one name leave three versions, the last being the current value.
    for (const char* value : {"one", "two", "three"})
        call("PUT", "/v1/variables/count", QByteArray(R"({"value":")") + value + R"("})");
    const Reply history = get("/v1/variables/count/history");
    ASSERT_EQ(history.at("items").as_array().size(), 3u);
    // History runs from newest to oldest and includes the current value.
    EXPECT_EQ(str(history.at("items.0.value")), "three");
    EXPECT_EQ(str(history.at("items.2.value")), "one");

    // The current value stays and is not counted: three versions, two dropped. The second request
    // then finds nothing to drop.
    EXPECT_EQ(call("DELETE", "/v1/variables/count/history").message(), "Dropped 2 past values of $count.");
    EXPECT_EQ(call("DELETE", "/v1/variables/count/history").message(), "$count has only ever held one value.");
    EXPECT_EQ(get("/v1/variables/count").text("value"), "three");

    call("PUT", "/v1/variables/pair", R"({"value":"a"})");
    call("PUT", "/v1/variables/pair", R"({"value":"b"})");
    EXPECT_EQ(call("DELETE", "/v1/variables/pair/history").message(), "Dropped 1 past value of $pair.");

    call("PUT", "/v1/variables/@names", R"({"list":["x"]})");
    const Reply deleted = call("DELETE", "/v1/variables/@names");
    // The message writes the name with `$`, although the variable held a list and was addressed
    // with `@`.
    EXPECT_EQ(deleted.message(), "Deleted $names and its past values.");
    EXPECT_EQ(get("/v1/variables/names").status, 404);
}

TEST_F(VariableResourcesTest, DealsListsAndLinesOut)
{
    call("PUT", "/v1/variables/five", R"({"list":["1","2","3","4","5"]})");
    // Dealing puts the first element on the pasteboard at once, so the position starts at 1 and 5
    // - 1 = 4 remain.
    const Reply dealt = call("POST", "/v1/variables/five/sequence");
    EXPECT_EQ(dealt.status, 200);
    EXPECT_EQ(dealt.at("total").as_int64(), 5);
    EXPECT_EQ(dealt.at("position").as_int64(), 1);
    EXPECT_EQ(dealt.at("remaining").as_int64(), 4);
    EXPECT_TRUE(dealt.at("active").as_bool());
    EXPECT_EQ(pasteboard.text(), "1");
    // Stops the test here if nothing was shown, since `back()` on an empty list is undefined.
    ASSERT_FALSE(notices->shown.empty());
    EXPECT_EQ(notices->shown.back(),
              (RecordingNotices::Shown{"5 items from $five — the first is on the clipboard, the rest follow as you paste",
                                       Notices::Tone::plain, 3.0}));

    // One paste moves the sequence on by one: position 2, three remaining.
    ASSERT_TRUE(pasteQueue.paste());
    const Reply reading = get("/v1/clipboard");
    EXPECT_EQ(reading.at("sequence.total").as_int64(), 5);
    EXPECT_EQ(reading.at("sequence.position").as_int64(), 2);
    EXPECT_EQ(reading.at("sequence.remaining").as_int64(), 3);
    EXPECT_TRUE(reading.at("sequence.active").as_bool());

    // A text's lines, a trailing line break giving a last empty element; no watcher to follow.
    pasteQueue.canWatchPastes = false;
    // “a”, “b” and the empty text after the last break make three elements.
    call("PUT", "/v1/variables/lines", R"({"value":"a\nb\n"})");
    const Reply lines = call("POST", "/v1/variables/lines/sequence");
    EXPECT_EQ(lines.at("total").as_int64(), 3);
    EXPECT_TRUE(lines.at("active").as_bool()) << "the rest still wait in the queue";
    // With pastes unwatched the rest cannot follow by themselves, so the notice becomes a warning
    // and stays for 6 seconds instead of 3.
    EXPECT_EQ(notices->shown.back().tone, Notices::Tone::warning);
    EXPECT_EQ(notices->shown.back().duration, 6.0);
    EXPECT_TRUE(notices->shown.back().text.startsWith("3 items from $lines — the first is on the clipboard. "));

    call("PUT", "/v1/variables/one", R"({"list":["only"]})");
    // Pastes are still unwatched here, but a single element leaves nothing to follow, so the
    // notice is the plain one and the sequence is already over.
    const Reply single = call("POST", "/v1/variables/@one/sequence");
    EXPECT_EQ(single.at("total").as_int64(), 1);
    EXPECT_EQ(single.at("remaining").as_int64(), 0);
    EXPECT_FALSE(single.at("active").as_bool());
    EXPECT_EQ(notices->shown.back(),
              (RecordingNotices::Shown{"1 item from $one — the first is on the clipboard", Notices::Tone::plain, 3.0}));
    EXPECT_FALSE(get("/v1/clipboard").object().contains("sequence"));

    // An empty text is refused like an empty list, not dealt out as one empty element.
    call("PUT", "/v1/variables/none", R"({"list":[]})");
    call("PUT", "/v1/variables/blank", R"({"value":""})");
    EXPECT_EQ(call("POST", "/v1/variables/none/sequence").message(), "$none is empty, so there is nothing to deal out.");
    EXPECT_EQ(call("POST", "/v1/variables/blank/sequence").status, 409);
}

} // namespace
