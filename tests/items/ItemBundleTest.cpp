/*
 * Checks the reading, checking and writing of item bundles, and the references and category names
 * used with them. Bytes go to ItemBundle::read, which gives either a bundle or a Fault whose kind
 * and text are both compared, since the text is what a user is told. check() looks for actions
 * that triggers name but nobody supplies, and data() writes a bundle that read() must turn back
 * into an equal one. Input comes from fixture files, from JSON assembled in place, and from
 * bundles written and then damaged.
 */
#include "items/ItemBundle.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <set>

using namespace qb;

namespace {

QByteArray fixture(const char* name) { return qbtest::readFile(QStringLiteral(QB_TEST_DATA "/") + QString::fromUtf8(name)); }

using Kind = ItemBundle::Fault::Kind;

// Each kind of refusal, with the wording that goes with it. The fault must name the member at
// fault where the file is an items file but one of its members cannot be used.
TEST(ItemBundleRead, RefusedFilesGiveTheirFaultAndText)
{
    struct Case {
        const char* file;
        Kind kind;
        QString text; // whole text, or its start for unreadable files
        // Must be set for each unreadable case: a null pointer becomes an empty QString, which
        // every text contains, so the check would prove nothing. The other cases leave it null
        // because their text is compared whole.
        const char* names = nullptr;
    };
    const QString notOurs = QStringLiteral("That is not a Quillbarrow items file.");
    const QString newer = QStringLiteral("That file was written by a newer version of Quillbarrow (format 2). Update, and it will read.");
    const QString unreadable = QStringLiteral("That file could not be read: ");
    // A version written as 2.0 counts as 2 and is too new, while one that is a string, a fraction
    // or absent makes the file unreadable. In the last case "zz-a" is named twice by one trigger
    // and is told twice, in the trigger's order.
    const Case cases[] = {
        {"not-json.json", Kind::notABundle, notOurs},
        {"array.json", Kind::notABundle, notOurs},
        {"string.json", Kind::notABundle, notOurs},
        {"empty-object.json", Kind::notABundle, notOurs},
        {"format-case.json", Kind::notABundle, notOurs},
        {"format-blank.json", Kind::notABundle, notOurs},
        {"no-format.json", Kind::notABundle, notOurs},
        {"version-2.json", Kind::tooNew, newer},
        {"version-2.0.json", Kind::tooNew, newer},
        {"version-string.json", Kind::unreadable, unreadable, "\"version\""},
        {"version-fraction.json", Kind::unreadable, unreadable, "\"version\""},
        {"version-missing.json", Kind::unreadable, unreadable, "\"version\""},
        {"exported-fraction.json", Kind::unreadable, unreadable, "\"exported\""},
        {"exported-no-zone.json", Kind::unreadable, unreadable, "\"exported\""},
        {"variable-no-value.json", Kind::unreadable, unreadable, "\"value\""},
        {"no-abbreviations.json", Kind::unreadable, unreadable, "\"abbreviations\""},
        {"empty-lists.json", Kind::empty, QStringLiteral("There is nothing in that file to import.")},
        {"missing-actions.json", Kind::missingActions,
         QStringLiteral("Triggers in that file name actions that are not in it and does not ship with Quillbarrow: "
                        "“Tidy” runs “zz-a”, “zz-b” and “zz-a” and “Wash” runs “zz-c”. Export those actions alongside "
                        "the triggers and try again.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const QByteArray bytes = fixture(c.file);
        // Guards the fixtures themselves, so that a refusal is known to come from a file's
        // contents.
        ASSERT_FALSE(bytes.isEmpty());
        const auto read = ItemBundle::read(bytes);
        ASSERT_FALSE(read.ok());
        EXPECT_EQ(read.error().kind, c.kind);
        const QString text = read.error().errorDescription();
        // The rest of such a message is not fixed here, so only its start and the member's name
        // are compared.
        if (c.kind == Kind::unreadable) {
            EXPECT_TRUE(text.startsWith(c.text)) << text.toStdString();
            EXPECT_TRUE(text.contains(QString::fromUtf8(c.names))) << text.toStdString();
        } else {
            EXPECT_EQ(text, c.text);
        }
    }
}

TEST(ItemBundleRead, OldAndLooseFilesStillRead)
{
    // Also after a byte-order mark, as some editors save a file.
    for (const char* file : {"version-0.json", "version-negative.json", "list-null.json"})
        for (const QByteArray& start : {QByteArray(), QByteArray("\xEF\xBB\xBF")}) {
            SCOPED_TRACE(file + std::to_string(start.size()));
            const auto read = ItemBundle::read(start + fixture(file));
            ASSERT_TRUE(read.ok()) << read.error().errorDescription().toStdString();
            ASSERT_EQ(read.value().variables.size(), 1u);
            // The last member is the optional list, which a plain text variable does not have.
            EXPECT_EQ(read.value().variables[0], (ItemBundle::Variable{"city", "Oslo", std::nullopt}));
        }
    // A version below the current one is accepted and kept as it stands, not raised to 1.
    EXPECT_EQ(ItemBundle::read(fixture("version-negative.json")).value().version, -3);
    EXPECT_EQ(ItemBundle::read(fixture("version-negative.json")).value().exported,
              QDateTime(QDate(2026, 3, 10), QTime(12, 0), Qt::UTC));
}

TEST(ItemBundleRead, MembersItDoesNotKnowMayNestDownToTheDepthLimit)
{
    // The limit counts the whole file, not just the odd member: at depth 1000 the arrays make up
    // 997 levels and the three around them the rest. That is the deepest that reads; anything
    // beyond it is refused as unreadable, with the nesting given as the reason.
    for (const int depth : qbtest::jsonDepths) {
        SCOPED_TRACE(depth);
        // The file, the action list and the action are three levels.
        const QByteArray bytes = R"({"format":"quillbarrow.items","version":1,"exported":"2026-03-10T12:00:00Z",)"
                                 R"("actions":[{"id":"0F4A1B2C-0000-4000-8000-000000000009","name":"deep","kind":"undo",)"
                                 R"("parameters":)" + qbtest::nestedArrays(depth - 3) +
                                 R"(}],"triggers":[],"variables":[],"abbreviations":[]})";
        const auto read = ItemBundle::read(bytes);
        if (depth <= 1000) {
            ASSERT_TRUE(read.ok()) << read.error().errorDescription().toStdString();
            ASSERT_EQ(read.value().actions.size(), 1u);
            EXPECT_EQ(read.value().actions[0].name, "deep");
        } else {
            ASSERT_FALSE(read.ok());
            EXPECT_EQ(read.error().kind, Kind::unreadable);
            EXPECT_TRUE(read.error().errorDescription().contains("nested too deeply")) << read.error().errorDescription().toStdString();
        }
    }
}

// The keywords become the trigger's action names, in the order given; all else keeps its default.
Trigger triggerRunning(const QString& name, QStringList keywords)
{
    Trigger trigger;
    trigger.name = name;
    trigger.actionNames = std::move(keywords);
    return trigger;
}

TEST(ItemBundleCheck, MetKeywordsAreCarriedShippedOrEmpty)
{
    // Taken from the library itself, so the check holds whichever action comes first there.
    const QString shipped = Action::standardLibrary().front().name;
    ItemBundle bundle;
    Action carried;
    carried.name = QStringLiteral("mine");
    bundle.actions = {carried};
    bundle.triggers = {triggerRunning("A", {"mine", shipped, ""})};
    // check() gives a fault or nothing, so false means that every keyword was met: by the bundle's
    // own action, by the shipped library, or by being empty.
    EXPECT_FALSE(bundle.check());

    bundle.triggers = {triggerRunning("One", {"gone", "lost"})};
    const auto fault = bundle.check();
    ASSERT_TRUE(fault);
    // One entry for each trigger that lacks actions, holding the names in the trigger's order.
    EXPECT_EQ(fault->missing, (std::vector<ItemBundle::Missing>{{"One", {"gone", "lost"}}}));
    // With a single trigger the sentence is in the singular; missing-actions.json covers the
    // plural.
    EXPECT_EQ(fault->errorDescription(),
              QStringLiteral("A trigger in that file names an action that is not in it and does not ship with Quillbarrow: "
                             "“One” runs “gone” and “lost”. Export those actions alongside the triggers and try again."));
}

// Fixes the layout of the written file as well as its contents, then reads it back. The fields are
// chosen to catch slips: a slash in a folder, line breaks in values, and a flag that must not be
// written.
TEST(ItemBundleWrite, SortedPrettyKeysAndAnEqualBundleReadBack)
{
    ItemBundle bundle;
    bundle.exported = QDateTime(QDate(2026, 3, 10), QTime(12, 0, 5), Qt::UTC);
    Action action;
    action.name = QStringLiteral("tidy");
    action.folder = QStringLiteral("A/B");
    action.isBuiltIn = true; // never written, and read back as the user's
    bundle.actions = {action};
    bundle.triggers = {triggerRunning("T", {"tidy"})};
    // Both values hold a line break, but only the second variable has a list. The break alone must
    // not turn "plain" into a list on the way back.
    bundle.variables = {{"plain", "a\nb"}, {"names", "x\ny", QStringList{"x", "y"}}};
    Abbreviation abbreviation;
    abbreviation.typed = QStringLiteral(";sig");
    bundle.abbreviations = {abbreviation};

    const QByteArray bytes = bundle.data();
    // The slash must stand as it is; JSON would also allow it to be written as \/.
    EXPECT_TRUE(bytes.contains("\"A/B\"")) << bytes.toStdString();
    EXPECT_TRUE(bytes.contains("\n  \"abbreviations\"")) << "indented, one member per line";
    QList<qsizetype> at;
    for (const char* key : {"\"abbreviations\"", "\"actions\"", "\"exported\"", "\"format\"", "\"triggers\"",
                            "\"variables\"", "\"version\": 1"})
        at.append(bytes.indexOf(QByteArray("\n  ") + key));
    // The keys are listed alphabetically, so rising positions mean sorted output. The test for -1
    // is needed as well: if the first key were missing, its -1 would still sort before the rest.
    EXPECT_TRUE(std::is_sorted(at.begin(), at.end()) && !at.contains(-1)) << bytes.toStdString();
    EXPECT_FALSE(bytes.contains("isBuiltIn"));
    EXPECT_EQ(bytes.count("\"list\""), 1) << "a text variable has no list member";

    const auto read = ItemBundle::read(bytes);
    ASSERT_TRUE(read.ok()) << read.error().errorDescription().toStdString();
    // The flag was true when the bundle was written and is not in the file, so the expected bundle
    // must have it cleared before the two are compared.
    bundle.actions[0].isBuiltIn = false;
    EXPECT_EQ(read.value(), bundle);
}

TEST(ItemRefs, CaseAndCanonicalEquivalence)
{
    // The same text under three kinds gives three references, so the kind is part of what makes
    // them equal.
    ItemRefs refs{ItemRef::action("same"), ItemRef::abbreviation("same"), ItemRef::variable("same")};
    EXPECT_EQ(refs.size(), 3);
    EXPECT_TRUE(refs.contains(ItemRef::variable(QStringLiteral("same"))));
    // The first name has é as one character, the second as e followed by a combining accent.
    // QString's own comparison would tell them apart; as references they must be equal and must
    // hash alike, or the set would not find the name. Upper and lower case stay different.
    EXPECT_TRUE(ItemRefs{ItemRef::action(QStringLiteral("caf\u00e9"))}.contains(ItemRef::action(QStringLiteral("cafe\u0301"))));
    EXPECT_FALSE(refs.contains(ItemRef::action("Same")));
}

// A file's trigger ids are whatever wrote the file chose. Ids whose first word repeats their last,
// as a script counting its triggers may write them, once all hashed alike, so that every tick of a
// long file went through all of its triggers.
TEST(ItemRefs, TriggerIdsAScriptWroteHashApart)
{
    constexpr int count = 2000;
    std::set<size_t> hashes;
    ItemRefs refs;
    for (int i = 1; i <= count; ++i) {
        // The number fills the first eight and the last eight hex digits: 1 gives
        // 00000001-0000-4000-8000-000000000001. A hash that combined those two words by exclusive
        // or would cancel the number out and give each id the same value.
        const QUuid id = QUuid::fromString(QString::asprintf("%08X-0000-4000-8000-0000%08X", i, i));
        // Text that is no UUID parses to the null id, and such ids would be equal to one another.
        ASSERT_FALSE(id.isNull());
        // The seed is fixed at 0, so the hashes do not depend on a seed that changes from run to
        // run.
        hashes.insert(qHash(ItemRef::trigger(id), 0));
        refs.insert(ItemRef::trigger(id));
    }
    EXPECT_EQ(refs.size(), count);
    // Sixty-four bits each: any collision at all among these few would be a fault of the hash.
    EXPECT_EQ(hashes.size(), std::size_t(count));
}

TEST(ItemCategories, CountedPhrases)
{
    // The singular goes with exactly 1; 0 takes the plural as 12 does.
    EXPECT_EQ(itemCategory::counted(ItemCategory::abbreviations, 1), "1 abbreviation");
    EXPECT_EQ(itemCategory::counted(ItemCategory::abbreviations, 0), "0 abbreviations");
    EXPECT_EQ(itemCategory::counted(ItemCategory::triggers, 12), "12 triggers");
    // Raw names must match in case too, so "Actions" is no category, while "variables" is one.
    EXPECT_EQ(json::fromRawValue<ItemCategory>(QStringLiteral("Actions")), std::nullopt);
    EXPECT_EQ(json::fromRawValue<ItemCategory>(QStringLiteral("variables")), ItemCategory::variables);
}

} // namespace

// An unknown kind refuses the whole file instead of dropping the one record. The message names the
// record, quotes the kind as the file gives it, and adds the line where that can be told.
TEST(ItemBundleRead, AWordTheRecordsDoNotKnowRefusesTheFileWithItsLine)
{
    const QByteArray start = "{\n  \"format\": \"quillbarrow.items\",\n  \"version\": 1,\n  \"exported\": \"2026-03-10T12:00:00Z\",\n";
    const QByteArray lists = "  \"triggers\": [],\n  \"variables\": []";
    // Ends in a comma and a line break so that another action can follow. Where it stands alone,
    // at the end of this test, chopped(2) takes both off, since JSON allows no comma before the
    // closing bracket.
    const QByteArray goodAction = "    {\"name\": \"up\", \"description\": \"Up\", \"kind\": \"substitute\"},\n";
    const struct {
        const char* name;
        QByteArray bytes;
        QString text;
    } cases[] = {
        {"action kind",
         start + "  \"abbreviations\": [],\n  \"actions\": [\n" + goodAction +
             "    {\"name\": \"tidy\", \"description\": \"Tidy\", \"kind\": \"nonsense-kind\"}\n  ],\n" + lists + "\n}",
         "line 8: the action “tidy” has the kind “nonsense-kind”, which this version of Quillbarrow does not know."},
        {"a kind that is no text",
         start + "  \"abbreviations\": [],\n  \"actions\": [{\"name\": \"n\", \"description\": \"N\", \"kind\": 5}],\n" + lists + "\n}",
         "line 6: the action “n” has the kind 5, which this version of Quillbarrow does not know."},
        {"abbreviation kind",
         start + "  \"abbreviations\": [{\"typed\": \";a\", \"kind\": \"poem\", \"expansion\": \"x\"}],\n  \"actions\": [],\n" +
             lists + "\n}",
         "line 5: the abbreviation “;a” has the kind “poem”, which this version of Quillbarrow does not know."},
        {"condition kind written with an escape",
         start + "  \"abbreviations\": [],\n  \"actions\": [],\n  \"triggers\": [{\"name\": \"T\", \"conditions\": "
                 "[{\"kind\": \"od\\u0064\", \"source\": \"x\"}], \"actionNames\": []}],\n  \"variables\": []\n}",
         "the trigger “T” has the condition kind “odd”, which this version of Quillbarrow does not know."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto read = ItemBundle::read(c.bytes);
        ASSERT_FALSE(read.ok());
        EXPECT_EQ(read.error().kind, Kind::unreadable);
        EXPECT_EQ(read.error().errorDescription(), "That file could not be read: " + c.text);
    }
    // Known words of every kind still read.
    const auto fine = ItemBundle::read(start + "  \"abbreviations\": [],\n  \"actions\": [\n" + goodAction.chopped(2) +
                                       "\n  ],\n" + lists + "\n}");
    ASSERT_TRUE(fine.ok()) << fine.error().errorDescription().toStdString();
}

TEST(ItemBundleRead, ADamagedItemsFileIsToldAsDamagedWithWhere)
{
    ItemBundle bundle;
    bundle.variables = {{"city", "Oslo"}, {"town", "Bergen"}};
    const QByteArray whole = bundle.data();
    // Cuts inside a text, just after its opening quote. Members are written in alphabetical order,
    // so "format" comes before "variables" and is still in the part kept; that is why the file
    // counts as damaged and not as something else.
    const QByteArray cut = whole.left(whole.indexOf("Bergen"));
    const auto truncated = ItemBundle::read(cut);
    ASSERT_FALSE(truncated.ok());
    EXPECT_EQ(truncated.error().kind, Kind::unreadable);
    // A position's line is the number of line breaks before it plus one, here counted at the end
    // of the cut bytes.
    EXPECT_EQ(truncated.error().errorDescription(),
              QStringLiteral("That file could not be read: it is damaged: it breaks off at line %1.").arg(cut.count('\n') + 1));

    QByteArray edited = whole;
    // A stray word after a complete value breaks the syntax in the middle of the file, so this
    // time the message gives a column as well.
    edited.replace("\"Oslo\"", "\"Oslo\" oops");
    const auto broken = ItemBundle::read(edited);
    ASSERT_FALSE(broken.ok());
    const qsizetype at = edited.indexOf("oops");
    const qsizetype line = edited.left(at).count('\n') + 1;
    // Columns count from 1: the byte right after a line break is one past it. The position
    // expected is that of the "o" of "oops", not of the value before it.
    const qsizetype column = at - edited.lastIndexOf('\n', at);
    EXPECT_EQ(broken.error().errorDescription(),
              QStringLiteral("That file could not be read: it is damaged at line %1, column %2.").arg(line).arg(column));

    // Damaged bytes that never said they were an items file are still none.
    EXPECT_EQ(ItemBundle::read("{\"format\": \"other\", oops").error().kind, Kind::notABundle);
}
