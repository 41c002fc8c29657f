/*
 * Exercises the clipboard, recording and status resources over HTTP, then looks behind the answers
 * at the pasteboard, the history and the notices shown. The requests within a test build on one
 * another, so their order matters: a later count or id is compared with what an earlier call left.
 * The last test makes no requests: it builds the resources without a clipboard and calls them
 * directly.
 */
#include "api/ResourceFixture.h"

using namespace qb;
using namespace qbtest;

namespace {

// Adds nothing to the base fixture and just gives these tests a name of their own.
class ClipboardResourcesTest : public ResourceTest {};

TEST_F(ClipboardResourcesTest, ReadsAndPutsTheClipboard)
{
    const Reply empty = get("/v1/clipboard");
    EXPECT_EQ(empty.status, 200);
    // With nothing copied yet the answer is an object without members, not an error.
    EXPECT_TRUE(empty.object().empty());

    const Reply put = call("PUT", "/v1/clipboard", R"({"text":"hello"})");
    EXPECT_EQ(put.status, 200);
    EXPECT_EQ(str(put.at("entry.value")), "hello");
    // Leaving "record" out means the text is kept, and the entry is marked as coming from the API.
    EXPECT_EQ(str(put.at("entry.source")), "API");
    EXPECT_FALSE(put.object().contains("sequence"));
    EXPECT_EQ(pasteboard.text(), "hello");
    EXPECT_EQ(notices->shown.back(), (RecordingNotices::Shown{"On the clipboard", Notices::Tone::plain, 1.2}));
    EXPECT_EQ(str(get("/v1/clipboard").at("entry.value")), "hello");

    // The same text again refreshes that entry.
    const Reply again = call("PUT", "/v1/clipboard", R"({"text":"hello"})");
    EXPECT_EQ(again.at("entry.id"), put.at("entry.id"));
    EXPECT_EQ(state.history().size(), 1u);

    // Not recorded: asked not to, or empty; the clipboard takes it all the same.
    const qint64 before = pasteboard.changeCount();
    EXPECT_TRUE(call("PUT", "/v1/clipboard", R"({"text":"secret","record":false})").object().empty());
    EXPECT_EQ(pasteboard.text(), "secret");
    EXPECT_TRUE(call("PUT", "/v1/clipboard", R"({"text":""})").object().empty());
    EXPECT_EQ(pasteboard.text(), "");
    EXPECT_EQ(pasteboard.changeCount(), before + 2);
    EXPECT_EQ(state.history().size(), 1u);

    const Reply missing = call("PUT", "/v1/clipboard", R"({"record":true})");
    // A missing text is refused while an empty one was accepted above, so the check must be for
    // the member's presence and not for its content.
    EXPECT_EQ(missing.status, 422);
    EXPECT_EQ(missing.message(), "Send the text to put on the clipboard as “text”.");
}

TEST_F(ClipboardResourcesTest, PuttingTextStopsAListBeingDealtOut)
{
    ASSERT_TRUE(pasteQueue.begin(ListValue{{"a", "b", "c"}}));
    // Beginning the list deals out its first item at once, so the position is already 1 before
    // anything is pasted.
    EXPECT_EQ(get("/v1/clipboard").at("sequence.position").as_int64(), 1);
    call("PUT", "/v1/clipboard", R"({"text":"other"})");
    EXPECT_FALSE(get("/v1/clipboard").object().contains("sequence"));
    // The queue itself must be emptied. If it were just hidden from the answer, the next paste
    // could still bring up the rest of the old list.
    EXPECT_TRUE(pasteQueue.remaining().isEmpty());
}

TEST_F(ClipboardResourcesTest, SwitchesRecordingAndSaysSoOnlyOnAChange)
{
    EXPECT_TRUE(get("/v1/recording").at("recording").as_bool());
    // Recording is already on, so asking for it again must leave this count unchanged. Comparing
    // the last notice alone would not show a repeated one.
    const std::size_t shown = notices->shown.size();
    EXPECT_TRUE(call("PUT", "/v1/recording", R"({"enabled":true})").at("recording").as_bool());
    EXPECT_EQ(notices->shown.size(), shown);

    EXPECT_FALSE(call("PUT", "/v1/recording", R"({"enabled":false})").at("recording").as_bool());
    EXPECT_FALSE(state.isRecording());
    EXPECT_EQ(notices->shown.back(), (RecordingNotices::Shown{"Recording paused — copies are not being kept",
                                                              Notices::Tone::warning, 2.5}));
    // The status must report the same switch as the recording resource.
    EXPECT_FALSE(get("/v1/status").at("recording").as_bool());
    call("PUT", "/v1/recording", R"({"enabled":true})");
    EXPECT_EQ(notices->shown.back(), (RecordingNotices::Shown{"Recording again", Notices::Tone::plain, 2.5}));

    // A null is treated like a missing member and gets the explanation, while a value of the wrong
    // type gets the general message about types.
    const Reply missing = call("PUT", "/v1/recording", R"({"enabled":null})");
    EXPECT_EQ(missing.status, 422);
    EXPECT_EQ(missing.message(), "Send “enabled”: true to keep copies, false to pause.");
    EXPECT_EQ(call("PUT", "/v1/recording", R"({"enabled":"yes"})").message(), "“enabled” in the JSON body is the wrong type.");
}

TEST_F(ClipboardResourcesTest, ReportsTheStatus)
{
    std::vector<Action> actions = Action::standardLibrary();
    Action own;
    own.name = "mine";
    // The test's own action joins the shipped ones, so the total below counts them all and the
    // user count comes to 1.
    actions.insert(actions.begin(), own);
    state.setActions(actions);
    state.setTriggers({Trigger{}, Trigger{}});
    state.setAbbreviations({Abbreviation{.typed = "teh", .expansion = "the"}});
    // Of these three variables the status counts one: a name starting with "!" is left out, and so
    // is an entry without a name.
    state.setVariables({Entry{.name = "visible"}, Entry{.name = "!secret"}, Entry{}});
    const Entry pinned = copied("pinned");
    copied("plain");
    ASSERT_EQ(state.pins().pin(pinned.id), PinResult::pinned);

    const Reply status = get("/v1/status");
    EXPECT_EQ(status.status, 200);
    EXPECT_EQ(status.text("version"), "1.2.3");
    EXPECT_TRUE(status.at("recording").as_bool());
    // The pinned entry still belongs to the history, so the count is 2 and not 1.
    EXPECT_EQ(status.at("historyCount").as_int64(), 2);
    EXPECT_EQ(status.at("pinnedCount").as_int64(), 1);
    EXPECT_EQ(status.at("variableCount").as_int64(), 1);
    EXPECT_EQ(status.at("actionCount").as_int64(), qint64(actions.size()));
    EXPECT_EQ(status.at("userActionCount").as_int64(), 1);
    EXPECT_EQ(status.at("triggerCount").as_int64(), 2);
    EXPECT_EQ(status.at("abbreviationCount").as_int64(), 1);
    EXPECT_EQ(status.text("documentation"), QStringLiteral("http://127.0.0.1:%1/docs").arg(port));
}

} // namespace

TEST_F(ClipboardResourcesTest, WithoutAClipboardWritesAreRefusedAndNoListIsDealtOut)
{
    // Null takes the place of the clipboard and of the list queue, while the state is the
    // fixture's own. What the refused calls leave behind can therefore be seen in its history.
    APIStateResources bare({state, nullptr, nullptr, notices, QStringLiteral("1.2.3"), port});
    // The variable exists and holds two lines, so the refusal below cannot be put down to a
    // missing or empty list.
    state.variableEdits().setVariable(QStringLiteral("v"), QStringLiteral("a\nb"));
    const struct {
        std::function<void()> call;
        QString message;
    } refused[] = {
        {[&] { (void)bare.placeOnClipboard(QStringLiteral("x"), true); }, "Quillbarrow cannot reach the clipboard here."},
        {[&] { (void)bare.startSequence(QStringLiteral("v"), {}); }, "Quillbarrow cannot deal lists out to the clipboard here."},
    };
    for (const auto& c : refused) {
        try {
            c.call();
            // Reached when the call returns normally, since a refusal leaves through the catch
            // below.
            ADD_FAILURE() << "not refused: " << c.message.toStdString();
        } catch (const APIFault& fault) {
            EXPECT_EQ(fault.status, 503);
            EXPECT_EQ(fault.code, "unavailable");
            EXPECT_EQ(fault.message, c.message);
        }
    }
    // The first call asked for its text to be recorded, so the clipboard has to be checked before
    // the history is touched.
    EXPECT_EQ(state.history().size(), 0u) << "nothing recorded that never reached the clipboard";
    // Recorded straight into the history, with no clipboard involved. Reading still works then:
    // the answer is a 200 with the newest entry and without a sequence.
    state.recording().record(QStringLiteral("newest"));
    const HTTPResponse answer = bare.clipboard({}).made();
    EXPECT_EQ(answer.status, 200);
    EXPECT_FALSE(answer.body.contains("sequence"));
    EXPECT_TRUE(answer.body.contains("newest"));
}
