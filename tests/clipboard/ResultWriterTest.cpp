/*
 * Checks what becomes of a run's outcome: text and rich shapes go to the clipboard, errors and
 * warnings to the log and a notice, and assignments to the variable store. The fixture joins a
 * ResultWriter to an in-memory pasteboard, the monitor watching it and a recorder of notices. A
 * test calls the writer, or the free function report, and then reads what those objects hold. The
 * pasteboard, the store and the recorder last for a whole test, so later steps see what earlier
 * ones left.
 */
#include "store/VaultStateFixture.h"

#include "../api/APIFakes.h"
#include "clipboard/ResultWriter.h"
#include "clipboard/content/RichTextShapes.h"
#include "engine/PipelineContext.h"
#include "platform/memory/MemoryPasteboard.h"

using namespace qb;
using namespace qbtest;

namespace {

const Formatting htmlShape{{{"public.html", "<b>bold</b>"}}};
// With the C++ escapes undone the bytes are {\rtf1\ansi {\b bold}}. They read as "bold", the same
// text the tests write beside them.
const Formatting rtfShape{{{"public.rtf", "{\\rtf1\\ansi {\\b bold}}"}}};
/// A shape that reads as no rich text at all.
const Formatting brokenShape{{{"public.rtf", "not rich text"}}};

// Declaration order matters here: the monitor is built on the pasteboard, and the writer on the
// monitor and the notices, so each must stand after what it uses.
class ResultWriterTest : public VaultStateTest {
protected:
    MemoryPasteboard pasteboard;
    ClipboardMonitor monitor{pasteboard, state->imageStore()};
    std::shared_ptr<RecordingNotices> notices = std::make_shared<RecordingNotices>();
    ResultWriter writer{monitor, *state, notices};

    /// The clipboard's contents by type, plain text included.
    [[nodiscard]] std::map<QString, QByteArray> onClipboard() const
    {
        std::map<QString, QByteArray> contents;
        for (const QString& type : pasteboard.types())
            contents[type] = pasteboard.data(type);
        return contents;
    }
    // Builds an unnamed entry with a single version, which is enough to compare its text and take
    // its formatting.
    static Entry entry(const QString& text, std::optional<Formatting> formatting)
    {
        return Entry{.versions = {EntryVersion{.value = text, .formatting = std::move(formatting)}}};
    }
};

TEST_F(ResultWriterTest, WritesWhatARunMadeInTheShapeAskedFor)
{
    // The expected HTML comes from the converter itself, so this test checks which shape is
    // written and leaves the converter's exact markup to its own tests.
    const auto html = shapes::htmlOf(rtfShape);
    ASSERT_TRUE(html);
    struct Case {
        const char* what;
        std::optional<Formatting> made;
        std::optional<PasteShape> shape;
        // Holds the formatting that was written, then the message for a shape that could not be
        // made; {} means neither.
        ResultWriter::Written written;
    };
    const std::vector<Case> cases{
        {"as made", rtfShape, std::nullopt, {rtfShape, std::nullopt}},
        {"as made, nothing made", std::nullopt, std::nullopt, {}},
        {"plain", rtfShape, PasteShape::plain, {}},
        {"HTML from RTF", rtfShape, PasteShape::html, {html, std::nullopt}},
        {"HTML kept", htmlShape, PasteShape::html, {htmlShape, std::nullopt}},
        {"HTML from nothing", std::nullopt, PasteShape::html,
         {std::nullopt, "what that script wrote will not convert to HTML"}},
        {"HTML from what does not read", brokenShape, PasteShape::html,
         {std::nullopt, "what that script wrote will not convert to HTML"}},
    };
    // The cases share one pasteboard and the whole contents are compared, so a shape left over
    // from the case before fails. After "as made" has put RTF there, "as made, nothing made" must
    // leave plain text alone.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(writer.write("bold", c.made, c.shape), c.written);
        // Plain text is expected in every case: a failed conversion costs the formatting, not the
        // text.
        std::map<QString, QByteArray> expected{{Pasteboard::plainTextType, "bold"}};
        if (c.written.formatting)
            expected.insert(c.written.formatting->shapes.begin(), c.written.formatting->shapes.end());
        EXPECT_EQ(onClipboard(), expected);
        EXPECT_TRUE(pasteboard.holdsOwnWrite());
        // The monitor's count must already match the pasteboard's after a write, so that comparing
        // the two does not make the writer's own text look like a new copy.
        EXPECT_EQ(monitor.lastChangeCount(), pasteboard.changeCount());
    }
}

TEST_F(ResultWriterTest, TakesHtmlOnlyFromAnEntryWithTheSameText)
{
    struct Case {
        const char* what;
        PasteShape shape;
        std::optional<Entry> entry;
        ResultWriter::Written written;
    };
    // The text must match exactly: "bold\n" does not lend its HTML to "bold". A missing entry,
    // other text and absent formatting share one message, while formatting that fails to convert
    // has its own. Asking for plain needs no entry and gives no message.
    const std::vector<Case> cases{
        {"same text", PasteShape::html, entry("bold", htmlShape), {htmlShape, std::nullopt}},
        {"a trailing line feed more", PasteShape::html, entry("bold\n", htmlShape),
         {std::nullopt, "there is no formatting on that text to take HTML from"}},
        {"no formatting", PasteShape::html, entry("bold", std::nullopt),
         {std::nullopt, "there is no formatting on that text to take HTML from"}},
        {"no entry", PasteShape::html, std::nullopt,
         {std::nullopt, "there is no formatting on that text to take HTML from"}},
        {"formatting that will not convert", PasteShape::html, entry("bold", brokenShape),
         {std::nullopt, "that copy's formatting will not convert to HTML"}},
        {"plain without an entry", PasteShape::plain, std::nullopt, {}},
        {"plain from a formatted entry", PasteShape::plain, entry("bold", htmlShape), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(writer.write("bold", c.shape, c.entry), c.written);
        EXPECT_EQ(pasteboard.text(), "bold");
        // Two types are plain text and HTML; one is plain text alone.
        EXPECT_EQ(pasteboard.types().size(), c.written.formatting ? 2 : 1);
    }
}

TEST_F(ResultWriterTest, ReportsErrorsBeforeWarningsInOneNotice)
{
    {
        CapturedLog log;
        // All three lines reach the log, but the notice shows the errors only, so "careful" can be
        // found in the log alone.
        report({"first › upcase: wrong", "second"}, {"careful"}, notices.get());
        EXPECT_EQ(log.lines, (QStringList{"Quillbarrow: first › upcase: wrong", "Quillbarrow: second",
                                          "Quillbarrow: careful"}));
        EXPECT_EQ(notices->shown, (std::vector<RecordingNotices::Shown>{
                                      {"first › upcase: wrong\nsecond", Notices::Tone::failure, 2.5}}));
    }
    // The recorder outlives the blocks, unlike the log, and has to be emptied by hand before the
    // next report.
    notices->shown.clear();
    {
        CapturedLog log;
        // Without errors the warnings get the notice, joined by a line feed and in the warning
        // tone.
        report({}, {"one", "two"}, notices.get());
        EXPECT_EQ(log.lines.size(), 2);
        EXPECT_EQ(notices->shown,
                  (std::vector<RecordingNotices::Shown>{{"one\ntwo", Notices::Tone::warning, 4.0}}));
    }
    notices->shown.clear();
    {
        CapturedLog log;
        report({}, {}, notices.get());
        EXPECT_TRUE(log.lines.isEmpty());
        EXPECT_TRUE(notices->shown.empty());
    }
}

TEST_F(ResultWriterTest, AnnouncesListsOfTwoOrMore)
{
    // One item or none leaves nothing to follow, so neither value of the flag brings up a notice.
    writer.announce(ListValue{{"only"}}, true);
    writer.announce(ListValue{{}}, false);
    EXPECT_TRUE(notices->shown.empty());

    // The flag says whether the remaining items can follow as the user pastes. It changes both the
    // wording and the tone: true gives a plain notice, false a warning.
    writer.announce(ListValue{{"a", "b", "c"}}, true);
    writer.announce(ListValue{{"a", "b", "c"}}, false);
    EXPECT_EQ(notices->shown,
              (std::vector<RecordingNotices::Shown>{
                  {"3 items — the first is on the clipboard, the rest follow as you paste", Notices::Tone::plain, 3.0},
                  {"3 items — the first is on the clipboard. The rest cannot follow as you paste here — reach for "
                   "the list again.",
                   Notices::Tone::warning, 6.0}}));
}

TEST_F(ResultWriterTest, StoresAssignmentsInOrderAndSaysWhichCouldNotBeSealed)
{
    const std::vector<pipeline::Assignment> assignments{
        {.destination = {.name = "items", .isList = true}, .value = {.text = "a\nb", .list = ListValue{{"a", "b"}}}},
        {.destination = {.name = "note"}, .value = {.text = "hello", .list = std::nullopt}},
    };
    // Labels keep the order of the assignments and show the kind of variable: "@" before a list,
    // "$" before a text.
    EXPECT_EQ(writer.store(assignments, "Run"), (ResultWriter::Stored{{"@items", "$note"}, {}}));
    EXPECT_EQ(variable("note")->value(), "hello");
    // The second argument of store is kept as the source of the version it adds.
    EXPECT_EQ(variable("note")->current().source, "Run");
    EXPECT_EQ(writer.store({}, std::nullopt), ResultWriter::Stored{});

    // From here on the keychain fails. The secret comes first in the list on purpose: "note" after
    // it must still be stored, so one failure does not stop the rest.
    keychain->failWith(Keychain::Status::unavailable, "no keyring is running");
    const ResultWriter::Stored stored =
        writer.store({{.destination = {.name = "!token"}, .value = {.text = "s3cret", .list = std::nullopt}}, assignments[1]}, std::nullopt);
    EXPECT_EQ(stored.labels, QStringList{"$note"});
    // An assertion, because the next line reads the first error and must not run on an empty list.
    ASSERT_EQ(stored.errors.size(), 1);
    EXPECT_TRUE(stored.errors[0].startsWith("$!token: The secret cannot be stored: "))
        << stored.errors[0].toStdString();
    // A secret that could not be sealed must leave no variable behind, not even an empty one.
    EXPECT_EQ(variable("!token"), nullptr);
}

TEST_F(ResultWriterTest, ANewVariableNameLongerThanANameCanBeIsRefused)
{
    const QString tooLong(300, u'n');
    const pipeline::Assignment assignment{.destination = {.name = tooLong}, .value = {.text = "x", .list = std::nullopt}};
    // The message quotes 40 of the 300 characters and an ellipsis. The marks U+2068 and U+2069
    // isolate the name, so that its writing direction cannot reorder the words around it.
    const ResultWriter::Stored refused = writer.store({assignment}, std::nullopt);
    // The name is cut short so the reason is shown whole.
    EXPECT_EQ(refused.errors, QStringList{"$\u2068" + QString(40, u'n') + "…\u2069: A name can be at most 256 characters long — this one has 300."});
    EXPECT_TRUE(refused.labels.isEmpty());
    EXPECT_EQ(variable(tooLong), nullptr);

    // One stored under that name before the limit keeps taking values.
    state->setVariables({Entry{.name = tooLong, .versions = {EntryVersion{.value = "old"}}}});
    // The limit applies to new names only. An existing variable takes the value, and its label
    // carries the name uncut.
    EXPECT_EQ(writer.store({assignment}, std::nullopt), (ResultWriter::Stored{{"$" + tooLong}, {}}));
    EXPECT_EQ(variable(tooLong)->value(), "x");
}

} // namespace
