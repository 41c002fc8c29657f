/*
 * Checks how the payload types turn model objects into the JSON the API answers with, without
 * sending a request. Each test builds its models in memory, passes them to a payload's of(), and
 * looks either at the payload's own fields or at the object that toJson() and written() give. The
 * interest lies in what is derived and not merely copied: kinds, links, tokens, whether something
 * can fire, and which keys are left out.
 */
#include "api/resources/AbbreviationPayload.h"
#include "api/resources/EntryPayload.h"
#include "api/resources/TriggerPayload.h"
#include "api/resources/VariablePayload.h"
#include "api/resources/VersionPayload.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace qb;

namespace {

// Returns a copy, so the object outlives the temporary value passed in.
json::Object written(const json::Value& value) { return value.as_object(); }

TEST(Payloads, EntryPayloadFollowsTheCurrentVersion)
{
    const SourceApp older{"org.example.Old", "Old"};
    // The first version is the current one, so the value is the link. It names no app, and the
    // payload falls back on the older version for it.
    Entry text{.versions = {EntryVersion{.value = "https://example.org"}, EntryVersion{.value = "before", .app = older}}};
    json::Object object = written(EntryPayload::of(text).toJson());
    EXPECT_EQ(object.at("kind"), "text");
    EXPECT_EQ(object.at("isLink"), true);
    EXPECT_EQ(object.at("versionCount"), 2);
    EXPECT_EQ(object.at("app").at("bundleIdentifier"), "org.example.Old") << "from an older version";
    for (const char* absent : {"source", "pinnedAt", "list", "files", "image"})
        EXPECT_FALSE(object.contains(absent)) << absent;
    // The whole value has to be a link; beginning with one is not enough.
    text.current().value = "https://example.org and more";
    EXPECT_EQ(written(EntryPayload::of(text).toJson()).at("isLink"), false);

    StoredImage image{.type = "public.png", .file = "x.png", .byteCount = 10};
    const Entry unread{.versions = {EntryVersion{.image = image}}};
    object = written(EntryPayload::of(unread).toJson());
    EXPECT_EQ(object.at("kind"), "image");
    EXPECT_EQ(object.at("value"), "");
    EXPECT_FALSE(object.at("image").as_object().contains("text")) << "recognition has not run";
    // An empty text is still a text and is written as an empty string, while an unset one leaves
    // the key out.
    image.text = QString();
    const Entry read{.versions = {EntryVersion{.image = image}}};
    EXPECT_EQ(written(EntryPayload::of(read).toJson()).at("image").at("text"), "");

    const Entry files{.versions = {EntryVersion{.value = "/a\n/b", .files = FileList{{"/a", "/b"}}}}};
    object = written(EntryPayload::of(files).toJson());
    EXPECT_EQ(object.at("kind"), "files");
    EXPECT_EQ(object.at("files").as_array().size(), 2u);

    // A list keeps the kind “text” and gets its items in a key of their own.
    const Entry list{.pinnedAt = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC),
                     .versions = {EntryVersion{.value = "a\nb", .list = ListValue{{"a", "b"}}}}};
    object = written(EntryPayload::of(list).toJson());
    EXPECT_EQ(object.at("kind"), "text");
    EXPECT_EQ(object.at("list").as_array().size(), 2u);
    EXPECT_EQ(object.at("pinnedAt"), "2026-01-02T03:04:05Z");
    EXPECT_EQ(object.at("id"), json::Value(json::writeUuid(list.id).toStdString()));
}

TEST(Payloads, ASealedVersionShowsBulletsOnly)
{
    // The list is filled in so that the test can show sealing withholds it along with the value.
    const EntryVersion sealed{.value = "", .list = ListValue{{"hidden"}}, .sealed = SealedValue{}};
    const json::Object object = written(VersionPayload::of(sealed).toJson());
    EXPECT_EQ(object.at("value"), json::Value(secretBullets.toStdString()));
    EXPECT_FALSE(object.contains("list"));
}

TEST(Payloads, VariablePayloadNamesTextsAndLists)
{
    // The stored name carries no sign. The payload puts $ before the name of a text and @ before
    // that of a list.
    const Entry text{.name = "greeting", .versions = {EntryVersion{.value = "hi", .source = "API"}}};
    json::Object object = written(VariablePayload::of(text).toJson());
    EXPECT_EQ(object.at("token"), "$greeting");
    EXPECT_EQ(object.at("isList"), false);
    EXPECT_FALSE(object.contains("list"));
    EXPECT_EQ(object.at("source"), "API");

    const Entry list{.name = "names", .versions = {EntryVersion{.value = "a\nb\nc", .list = ListValue{{"a", "b", "c"}}}}};
    object = written(VariablePayload::of(list).toJson());
    EXPECT_EQ(object.at("token"), "@names");
    EXPECT_EQ(object.at("isList"), true);
    EXPECT_EQ(object.at("list").as_array().size(), 3u);
}

TEST(Payloads, TriggersAndAbbreviationsSayWhetherTheyCanFire)
{
    Trigger trigger;
    trigger.matchMode = MatchMode::any;
    EXPECT_FALSE(TriggerPayload::of(trigger).armed) << "no conditions";
    // One condition of each sort and no action names: having conditions and being enabled is
    // enough to count as armed here.
    trigger.conditions = {TriggerCondition{.source = "a"}, TriggerCondition{.kind = ConditionKind::script, .source = "true"}};
    EXPECT_TRUE(TriggerPayload::of(trigger).armed) << "armed without action names";
    const json::Object object = written(TriggerPayload::of(trigger).toJson());
    EXPECT_EQ(object.at("matchMode"), "any");
    EXPECT_EQ(object.at("conditions").at(1).at("kind"), "script");
    trigger.enabled = false;
    EXPECT_FALSE(TriggerPayload::of(trigger).armed);

    struct Case {
        QString typed;
        bool insideWords;
    };
    // Letters and digits give true, é included; the texts that start with “;” or “!” give false,
    // and so does an empty one.
    for (const Case& c : {Case{"teh", true}, Case{";teh", false}, Case{"!sig", false}, Case{"x2", true}, Case{"", false},
                          Case{"é1", true}})
        EXPECT_EQ(AbbreviationPayload::of(Abbreviation{.typed = c.typed, .expansion = "x"}).firesInsideWords, c.insideWords)
            << c.typed.toStdString();
    // Blank space is nothing to run as a pipeline but is still text to insert, so the same
    // expansion disarms this abbreviation and not the text one below.
    const Abbreviation pipeline{.typed = "p", .kind = AbbreviationKind::pipeline, .expansion = " \n"};
    EXPECT_FALSE(AbbreviationPayload::of(pipeline).armed);
    EXPECT_TRUE(AbbreviationPayload::of(Abbreviation{.typed = "p", .expansion = " \n"}).armed);
    EXPECT_FALSE(AbbreviationPayload::of(Abbreviation{.typed = "", .expansion = "x"}).armed);
}

} // namespace
