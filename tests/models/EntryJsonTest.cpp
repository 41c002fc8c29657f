/*
 * Pins down how an Entry and its versions are written to JSON and read back, including a flat form
 * without a version list and input that is partly damaged. Tests parse a literal or a written
 * entry, then inspect the result or expect a JsonError. Where the damage sits decides the outcome:
 * a bad id, name or version list fails the whole entry, while a bad pinnedAt or a bad field inside
 * a version is lost alone. The smaller records are strict when read directly, so a version has to
 * absorb their failures.
 */
#include "models/Entry.h"

#include <gtest/gtest.h>

using namespace qb;

namespace {

// The texts given to this helper are well-formed JSON, so an exception comes from what fromJson
// makes of the values, not from the syntax.
Entry read(std::string_view text) { return Entry::fromJson(json::parse(text)); }

// The optional is dereferenced unchecked, so the text must be a date that readDate accepts.
QDateTime at(const char* iso) { return *json::readDate(QString::fromLatin1(iso)); }

// Recognises a date filled in with the present moment. The minute of tolerance covers the time
// between reading and checking.
bool isRecent(const QDateTime& date) { return qAbs(date.secsTo(QDateTime::currentDateTimeUtc())) < 60; }

} // namespace

TEST(EntryJson, CurrentFormRoundTripsEveryField)
{
    // Every optional field is set, so dropping any of them breaks the equality below. The list has
    // an empty element in the middle, which must survive too. The second version in the entry has
    // none of the optional fields and checks that absence is also preserved.
    EntryVersion full{.value = "hello",
                      .date = at("2025-03-01T10:00:00Z"),
                      .source = "upper",
                      .formatting = Formatting{{{"public.html", "<b>hello</b>"}}},
                      .image = StoredImage{"public.png", "ab.png", 120, 4, 3, "some words"},
                      .files = FileList{{"/tmp/a.txt", "/tmp/b"}},
                      .list = ListValue{{"a", "", "c"}},
                      .app = SourceApp{"org.example.editor", "Editor"},
                      .sealed = SealedValue{"key", "cipher"}};
    Entry entry{.name = "x", .pinnedAt = at("2025-03-02T00:00:00Z"),
                .versions = {full, EntryVersion{.value = "older", .date = at("2025-01-01T00:00:00Z")}}};
    // Goes through actual text and not just the value tree, so string escaping and base64 are part
    // of the round trip.
    const Entry back = Entry::fromJson(json::parse(json::writeCompact(entry.toJson())));
    EXPECT_EQ(back, entry);
}

TEST(EntryJson, OptionalFieldsAreLeftOutAndUuidsWrittenUpperCase)
{
    // The id is read in lower case and expected back in upper case. Entry and version share it so
    // that the expected text is fully known.
    const QUuid id = *json::readUuid(u"0f8fad5b-d9cb-469f-a165-70867728950e");
    Entry entry{.id = id, .versions = {EntryVersion{.id = id, .value = "t", .date = at("2025-03-01T10:00:00Z")}}};
    // This compares exact bytes. With true as the second argument the keys are expected in
    // alphabetical order. An empty name is still written, while absent fields such as pinnedAt,
    // source and image leave no key behind.
    EXPECT_EQ(json::writeCompact(entry.toJson(), true),
              QByteArray(R"({"id":"0F8FAD5B-D9CB-469F-A165-70867728950E","name":"","versions":[)"
                         R"({"date":"2025-03-01T10:00:00Z","id":"0F8FAD5B-D9CB-469F-A165-70867728950E","value":"t"}]})"));
}

TEST(EntryJson, SealedVersionWritesBothFieldsInBase64AndAnEmptyValue)
{
    Entry entry{.name = "!token"};
    entry.updateToSealed(SealedValue{QByteArray("\x04\x01", 2), "sealed bytes"}, std::nullopt, at("2025-03-01T10:00:00Z"));
    const json::Value written = entry.toJson();
    // This reference points into written, so the value must stay in a named variable while the
    // checks run.
    const json::Object& version = written.as_object().at("versions").as_array().at(0).as_object();
    // The two key bytes 04 01 become "BAE=" in base64.
    EXPECT_EQ(json::writeCompact(version.at("sealed"), true), QByteArray(R"({"ciphertext":"c2VhbGVkIGJ5dGVz","ephemeralPublicKey":"BAE="})"));
    // The value key is written as an empty string instead of being left out.
    EXPECT_EQ(version.at("value"), json::Value(""));
}

TEST(EntryJson, EmptyVersionListReadsAsOneEmptyVersion)
{
    // An entry needs a current version for value() and current() to work on, so reading supplies
    // an empty one dated now. The entry's own id and name are kept.
    const Entry entry = read(R"({"id":"0f8fad5b-d9cb-469f-a165-70867728950e","name":"v","versions":[]})");
    ASSERT_EQ(entry.versions.size(), 1u);
    EXPECT_EQ(entry.value(), "");
    EXPECT_TRUE(isRecent(entry.current().date));
    EXPECT_EQ(entry.name, "v");
    EXPECT_EQ(json::writeUuid(entry.id), "0F8FAD5B-D9CB-469F-A165-70867728950E");
}

TEST(EntryJson, LegacyFormBuildsVersionsFromItsFlatKeys)
{
    struct Case {
        const char* json;
        std::vector<QString> texts;
        std::optional<QString> source;
    };
    // text becomes the current version and originalText an older one behind it, with
    // appliedRuleName as the source of the newer. A null versions key counts as no list. text wins
    // over value, and with neither present the entry still gets one empty version.
    const Case cases[] = {
        {R"({"versions":null,"text":"new","originalText":"old","appliedRuleName":"Trim","date":"2024-05-01T08:00:00Z"})",
         {"new", "old"}, "Trim"},
        {R"({"value":"only value"})", {"only value"}, std::nullopt},
        {R"({"text":"wins","value":"loses"})", {"wins"}, std::nullopt},
        {R"({"name":"n"})", {""}, std::nullopt},
    };
    for (const Case& c : cases) {
        const Entry entry = read(c.json);
        ASSERT_EQ(entry.versions.size(), c.texts.size()) << c.json;
        for (std::size_t i = 0; i < c.texts.size(); ++i)
            EXPECT_EQ(entry.versions[i].value, c.texts[i]) << c.json;
        EXPECT_EQ(entry.current().source, c.source) << c.json;
        EXPECT_FALSE(entry.isPinned());
        if (c.texts.size() == 2) {
            // The flat form has a single date, so both versions receive it, but each gets its own
            // id and the original has no source.
            EXPECT_EQ(entry.versions[0].date, at("2024-05-01T08:00:00Z"));
            EXPECT_EQ(entry.versions[1].date, entry.versions[0].date);
            EXPECT_FALSE(entry.versions[1].source);
            EXPECT_NE(entry.versions[0].id, entry.versions[1].id);
        }
    }
    EXPECT_TRUE(isRecent(read(R"({"text":"x"})").current().date));
}

TEST(EntryJson, DamageToTheEntrysOwnKeysFailsIt)
{
    // A version that is not an object fails the entry even beside a good one, as the 3 does. An
    // unreadable date is fatal in the flat form, although inside a version it is merely replaced.
    // The braced id is refused even though QUuid itself can parse that spelling.
    const char* failing[] = {
        R"("just a string")",
        R"({"versions":{"a":1}})",
        R"({"versions":["a version as a string"]})",
        R"({"versions":[{"value":"ok"}, 3]})",
        R"({"versions":[],"id":"not-a-uuid"})",
        R"({"versions":[],"name":7})",
        R"({"text":"legacy","date":"yesterday"})",
        R"({"text":42})",
        R"({"value":"x","originalText":false})",
        R"({"text":"x","appliedRuleName":1})",
        R"({"text":"x","id":"{0f8fad5b-d9cb-469f-a165-70867728950e}"})",
    };
    for (const char* text : failing)
        EXPECT_THROW((void)read(text), JsonError) << text;
}

TEST(EntryJson, DamageInsideAVersionCostsOnlyThatField)
{
    // Each field of the first version is wrong in its own way: a number for the text, month 13,
    // invalid base64, an image without pixelHeight, a path that is a number, a string for the
    // list, an app without a name and a seal without its key. The second version has one bad image
    // beside good fields.
    const Entry entry = read(R"({"pinnedAt":"soon","versions":[{
        "id":"nope","value":5,"date":"2024-13-01T00:00:00Z","source":["x"],
        "formatting":{"shapes":{"public.html":"***"}},
        "image":{"type":"public.png","file":"a.png","byteCount":3,"pixelWidth":1},
        "files":{"paths":[1]},
        "list":{"elements":"a"},
        "app":{"bundleIdentifier":"x"},
        "sealed":{"ciphertext":"AA=="}
    },{"value":"kept","image":{"type":"public.png","file":"b.png","byteCount":3,"pixelWidth":1,"pixelHeight":2,"text":9},
       "app":{"bundleIdentifier":"org.x","name":"X"}}]})");
    EXPECT_FALSE(entry.isPinned());
    ASSERT_EQ(entry.versions.size(), 2u);
    const EntryVersion& v = entry.versions[0];
    // An unreadable id is replaced by a new one, not left null.
    EXPECT_FALSE(v.id.isNull());
    EXPECT_EQ(v.value, "");
    EXPECT_TRUE(isRecent(v.date));
    EXPECT_FALSE(v.source || v.formatting || v.image || v.files || v.list || v.app || v.sealed);
    EXPECT_EQ(entry.versions[1].value, "kept");
    EXPECT_FALSE(entry.versions[1].image) << "a text of the wrong type fails the image";
    EXPECT_EQ(entry.versions[1].app, (SourceApp{"org.x", "X"}));
}

TEST(EntryJson, ReadingKeepsWhatTheFileHolds)
{
    // Writes more versions than Entry::maxVersions. Each has a source so that the later setValue
    // adds a version instead of rewriting the first.
    json::Array versions;
    for (int i = 0; i < 25; ++i)
        versions.push_back(EntryVersion{.value = QString::number(i), .source = "action"}.toJson());
    json::Object object;
    object["versions"] = versions;
    // Reading does not filter by type or size: an image of zero pixels and a plain-text shape
    // among the formatting are both kept as they are.
    object["versions"].as_array()[1].as_object()["image"] = json::parse(std::string_view(
        R"({"type":"public.bmp","file":"x.dat","byteCount":1,"pixelWidth":0,"pixelHeight":0})"));
    object["versions"].as_array()[2].as_object()["formatting"] = json::parse(std::string_view(
        R"({"shapes":{"public.utf8-plain-text":"eA=="}})"));
    Entry entry = Entry::fromJson(object);
    // Loading does not trim the history.
    ASSERT_EQ(entry.versions.size(), 25u);
    EXPECT_EQ(entry.versions[1].image->type, "public.bmp");
    EXPECT_EQ(entry.versions[2].formatting->shapes.at("public.utf8-plain-text"), "x");
    entry.setValue("newest");
    ASSERT_EQ(entry.versions.size(), Entry::maxVersions);
    EXPECT_EQ(entry.versions.front().value, "newest");
    // Adding does trim: "newest" plus "0" to "18" makes twenty, so "19" to "24" are gone.
    EXPECT_EQ(entry.versions.back().value, "18");
}

TEST(EntryJson, EnumerationsUseTheirCaseNames)
{
    EXPECT_EQ(json::rawValue(EntryKind::files), "files");
    EXPECT_EQ(json::decode<PasteShape>(json::Value("html")), PasteShape::html);
    EXPECT_EQ(json::encode(ScriptOutput::rtf), json::Value("rtf"));
    // Case matters: "text" is a kind, "Text" is an error.
    EXPECT_THROW((void)json::decode<EntryKind>(json::Value("Text")), JsonError);
    EXPECT_EQ(json::allCases<ScriptOutput>(), (std::vector{ScriptOutput::text, ScriptOutput::html, ScriptOutput::rtf}));
}

TEST(EntryJson, StrictRecordsNeedEveryRequiredKey)
{
    // Each record lacks one required key or holds one value of the wrong form, in order:
    // pixelHeight, bundleIdentifier, ciphertext, a null list element and invalid base64.
    EXPECT_THROW((void)StoredImage::fromJson(json::parse(std::string_view(R"({"type":"public.png","file":"a","byteCount":1,"pixelWidth":1})"))), JsonError);
    EXPECT_THROW((void)SourceApp::fromJson(json::parse(std::string_view(R"({"name":"X"})"))), JsonError);
    EXPECT_THROW((void)SealedValue::fromJson(json::parse(std::string_view(R"({"ephemeralPublicKey":"AA=="})"))), JsonError);
    EXPECT_THROW((void)ListValue::fromJson(json::parse(std::string_view(R"({"elements":["a",null]})"))), JsonError);
    EXPECT_THROW((void)Formatting::fromJson(json::parse(std::string_view(R"({"shapes":{"public.rtf":"not base64!"}})"))), JsonError);
    // A required array may be empty; it just has to be present.
    EXPECT_EQ(FileList::fromJson(json::parse(std::string_view(R"({"paths":[]})"))).paths, QStringList());
}
