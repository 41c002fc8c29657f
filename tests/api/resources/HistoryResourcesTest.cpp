/*
 * Drives the history, pin and clipboard routes and checks both the JSON that comes back and the
 * state left behind. Each test gets a fresh fixture, seeds entries through copied() or by handing
 * a changed History to setHistory(), sends requests with get() or call(), and reads the reply's
 * fields by dotted path. Ages, date filters and retention are measured against the fixture's
 * clock. History runs newest first, so the positions in the assertions follow from the order and
 * the ages of the copies. Requests within a test often build on the ones before them, so their
 * order matters.
 */
#include "api/ResourceFixture.h"
#include "models/EntryPreview.h"

#include "util/Text.h"

#include <QUrl>

using namespace qb;
using namespace qbtest;

namespace {

class HistoryResourcesTest : public ResourceTest {};

TEST_F(HistoryResourcesTest, PagesTheHistoryNewestFirstWithCursorsAndLimits)
{
    // The second argument of copied() is an age in seconds before clock, so “copy 4”, 96 seconds
    // old, is the newest and “copy 0”, 100 seconds old, the oldest.
    for (int i = 0; i < 5; ++i)
        copied(QStringLiteral("copy %1").arg(i), 100 - i);

    const Reply all = get("/v1/history");
    EXPECT_EQ(all.status, 200);
    EXPECT_EQ(field(all, "value"), QStringList({"copy 4", "copy 3", "copy 2", "copy 1", "copy 0"}));
    EXPECT_EQ(all.at("pagination.total").as_int64(), 5);
    // The key is left out when nothing follows, so a client can go on paging until it is gone.
    EXPECT_FALSE(all.object().at("pagination").as_object().contains("nextOffset"));

    const Reply first = get("/v1/history?limit=2");
    EXPECT_EQ(field(first, "value"), QStringList({"copy 4", "copy 3"}));
    // Offset 0 plus the two entries handed out.
    EXPECT_EQ(first.at("pagination.nextOffset").as_int64(), 2);
    // Offset 4 of 5 entries leaves a page shorter than the limit, and that page is the last.
    const Reply last = get("/v1/history?limit=2&offset=4");
    EXPECT_EQ(field(last, "value"), QStringList({"copy 0"}));
    EXPECT_FALSE(last.at("pagination.hasMore").as_bool());

    // Bad paging values are refused, not moved to the nearest valid number.
    EXPECT_EQ(get("/v1/history?limit=0").message(), "“limit” cannot be less than 1.");
    EXPECT_EQ(get("/v1/history?offset=x").message(), "“offset” should be a whole number, not “x”.");
}

// The totals below count what is left after filtering, not the whole history, which shows that
// paging comes second.
TEST_F(HistoryResourcesTest, FiltersBeforePaging)
{
    const SourceApp editor{"org.example.Editor", "Editor"};
    copied("Café crème", 300, editor);
    copied("", 250);
    copied("https://example.org", 200);
    // This is a copy from before the pin, used afterwards only for its id; pin() changes the
    // stored entry.
    const Entry pinned = copied("pinned note", 100);
    ASSERT_EQ(state.pins().pin(pinned.id), PinResult::pinned);
    StoredImage image{.type = "public.png", .file = "a.png", .byteCount = 3, .pixelWidth = 4, .pixelHeight = 5,
                      .text = QStringLiteral("invoice total")};
    // The image goes in as a finished entry dated now, at the front because history is newest
    // first. That makes five: image, pinned note (100 seconds old), link (200), empty text (250)
    // and Café crème (300).
    History history = state.history();
    history.push_front(Entry{.versions = {EntryVersion{.date = clock, .image = image}}});
    state.setHistory(history);

    // Search ignores case and accents; an empty value never matches; images by label and words.
    EXPECT_EQ(field(get("/v1/history?q=CAFE"), "value"), QStringList({"Café crème"}));
    EXPECT_EQ(get("/v1/history?q=PNG").at("items.0.kind"), json::Value("image"));
    EXPECT_EQ(get("/v1/history?q=invoice").at("pagination.total").as_int64(), 1);
    // “caf cr” is not a run of characters in “Café crème”, where an é stands between the f and the
    // space. Fuzzy matching lets such a gap pass.
    EXPECT_EQ(get("/v1/history?q=caf%20cr&fuzzy=yes").at("pagination.total").as_int64(), 1);

    EXPECT_EQ(get("/v1/history?kind=image").at("pagination.total").as_int64(), 1);
    // An empty kind or app counts as no filter, so all five entries are counted.
    EXPECT_EQ(get("/v1/history?kind=&app=").at("pagination.total").as_int64(), 5);
    // A bare flag without “=” reads as true.
    EXPECT_EQ(field(get("/v1/history?pinned"), "value"), QStringList({"pinned note"}));
    EXPECT_EQ(field(get("/v1/history?app=ORG.EXAMPLE.EDITOR"), "value"), QStringList({"Café crème"}));
    // This moment is exactly the link's date, and the link appears in both answers below, so since
    // and until both include their bound. The image, dated now, is kept out of the first answer
    // only by kind=text.
    const QByteArray at = json::writeDate(clock.addSecs(-200)).toUtf8();
    EXPECT_EQ(field(get("/v1/history?kind=text&since=" + at), "value"), QStringList({"pinned note", "https://example.org"}));
    EXPECT_EQ(field(get("/v1/history?until=" + at), "value"), QStringList({"https://example.org", "", "Café crème"}));
    // The link is dated 11:56:40. A bound half a second later leaves only the pinned note and the
    // image.
    EXPECT_EQ(get("/v1/history?since=2026-03-10T11:56:40.500%2B00:00").at("pagination.total").as_int64(), 2);
    // 12:56:39.500 at +01:00 is 11:56:39.500 UTC, half a second before the link, so three entries
    // remain. The plus sign travels as %2B because a bare “+” in a query can be read as a space.
    EXPECT_EQ(get("/v1/history?since=2026-03-10T12:56:39.500%2B01:00").at("pagination.total").as_int64(), 3);

    // The first refusal wins, and fuzzy is read only with a q.
    struct Case {
        QByteArray query;
        QString message;
    };
    // Kinds are compared with their case, so “Text” fails, while the value of pinned is
    // lower-cased before it is judged: “Maybe” comes back as “maybe”. In the second row both
    // values are bad and the answer names only the kind. Month 13 has the right shape but is no
    // date, so it is refused like a plain word.
    const Case refusals[] = {
        {"kind=Text", "“Text” is not a kind. Use text, image or files."},
        {"kind=bad&pinned=maybe", "“bad” is not a kind. Use text, image or files."},
        {"pinned=Maybe", "“pinned” should be true or false, not “maybe”."},
        {"since=yesterday", "“since” should be an ISO 8601 moment, such as 2026-01-31T09:00:00Z."},
        {"until=2026-13-01T00:00:00Z", "“until” should be an ISO 8601 moment, such as 2026-01-31T09:00:00Z."},
        {"q=x&fuzzy=perhaps", "“fuzzy” should be true or false, not “perhaps”."},
    };
    for (const Case& refusal : refusals) {
        const Reply reply = get("/v1/history?" + refusal.query);
        EXPECT_EQ(reply.status, 400) << refusal.query.constData();
        EXPECT_EQ(reply.message(), refusal.message);
    }
    EXPECT_EQ(get("/v1/history?fuzzy=perhaps").status, 200);
}

// Compares the route with a plain scan that looks at each text anew. Whatever shortcut or stored
// form a search uses, it has to give the same entries in the same order.
TEST_F(HistoryResourcesTest, SearchAnswersWhatAScanOfEveryTextAnswers)
{
    // Texts where folding differs from lower-casing, where marks come composed or apart, and
    // where the only match lies past the first 4,096 characters.
    const QString longTail = QString(5000, u'x') + QStringLiteral(" Ünïcödé tail");
    // The text of 4,097 letters a has its B at index 4097, so the match for “aaaab” starts at
    // index 4093 and runs across the 4,096 mark.
    const QStringList texts{
        "Café crème",  "CAFE CREME",       "cafe\u0301 cre\u0300me",      "Straße",       "STRASSE",
        "Ǆemal",       "\u212Aelvin",      "ﬁle",                           "ΣΟΦΟΣ σοφος",  "İstanbul",
        "naïve résumé", "plain ascii text", "MiXeD CaSe ASCII",             "x",            longTail,
        QString(4097, u'a') + "B",         "\u0301",                        "😀 grin",     "Ａｂｃ",
    };
    for (const QString& text : texts)
        copied(text);
    // A secret entry is never found.
    History history = state.history();
    // The value would match the query “cafe” if secrecy were not checked.
    history.push_back(Entry{.name = "!hidden", .versions = {EntryVersion{.value = "cafe", .date = clock}}});
    state.setHistory(history);

    const QStringList queries{"cafe", "CAFÉ", "crème", "cre\u0300me", "strasse", "STRAßE", "ß", "dž", "kelvin",
                              "file", "fi", "σοφοσ", "ΣΟΦΟΣ", "i̇stanbul", "istanbul", "NAIVE", "résume",
                              "ASCII", "mixed case", "x", "unicode tail", "ÜNÏCÖDÉ", "ab", "aaaab", "\u0301",
                              "😀", "ａｂｃ", "abc", "nowhere",
                              // Plain ASCII, found by skipping ahead: at either end, across case,
                              // a repeated letter, and one longer than the text it nearly is.
                              "PLAIN", "ascii TEXT", "e a", "aaB", "mixed case ascii!"};
    // Builds the expected answer. It reads state.history() on each call, so the same lambda still
    // holds after the history has changed, and it treats a secret's text as empty so that the
    // entry drops out.
    const auto scan = [&](const QString& query) {
        QStringList found;
        for (const Entry& entry : state.history()) {
            const QString searched = entry.isSecret() ? QString() : entry.value();
            if (!searched.isEmpty() && text::containsIgnoringCaseAndDiacritics(searched, query))
                found.append(searched);
        }
        return found;
    };
    const auto check = [&] {
        for (const QString& query : queries) {
            // The limit of 200 is above the number of entries, so all hits fit on one page. The
            // queries are percent-encoded because they hold spaces and characters outside ASCII.
            const Reply reply = get("/v1/history?limit=200&q=" + QUrl::toPercentEncoding(query));
            EXPECT_EQ(field(reply, "value"), scan(query)) << query.toStdString();
        }
    };
    check();
    // Kept forms follow edits, removals and new copies.
    history = state.history();
    // Only the value changes: the entry keeps its id and the version its date. A folded form
    // looked up by those alone would go on answering for the old text.
    history[3].versions.front().value = "Café au lait";
    history.erase(history.begin() + 5);
    state.setHistory(history);
    copied("CAFE NOIR");
    check();
}

TEST_F(HistoryResourcesTest, ReadsOneEntryAndItsVersions)
{
    const Entry entry = copied("first");
    // The update puts a new version in front and keeps the old one, hence the versionCount of 2
    // below. The local entry is a copy from before it, so only its id is of use from here on.
    state.recording().update(entry.id, "second", QStringLiteral("Shout"));

    // An id is accepted in lower case, while the answer carries the form writeUuid gives.
    const Reply one = get("/v1/history/" + idOf(entry).toLower());
    EXPECT_EQ(one.status, 200);
    EXPECT_EQ(one.text("id"), json::writeUuid(entry.id));
    EXPECT_EQ(one.text("value"), "second");
    EXPECT_EQ(one.text("source"), "Shout");
    EXPECT_EQ(one.at("versionCount").as_int64(), 2);
    EXPECT_FALSE(one.object().contains("pinnedAt"));

    const Reply versions = get("/v1/history/" + idOf(entry) + "/versions?limit=1");
    // Versions are paged newest first too, and the total counts both although one is returned.
    EXPECT_EQ(field(versions, "value"), QStringList({"second"}));
    EXPECT_EQ(versions.at("pagination.total").as_int64(), 2);

    // “nope” fails as an id before there is anything to look up. The random id after it is well
    // formed and fails only at the lookup, with a 404.
    EXPECT_EQ(get("/v1/history/nope").message(), "“nope” is not an id. Ids look like the ones GET /v1/history hands back.");
    const Reply missing = get("/v1/history/" + json::writeUuid(QUuid::createUuid()).toUtf8());
    EXPECT_EQ(missing.status, 404);
    EXPECT_EQ(missing.message(), "No history entry has that id. It may have aged out.");
}

TEST_F(HistoryResourcesTest, AListCutsAHugeValueAndMarksItTheEntryAnswersItWhole)
{
    constexpr qsizetype limit = EntryPayload::pageValueLimit;
    const QString face = QStringLiteral("\U0001F600");
    // Counted in characters: more code units than the limit is not yet too long, and a cut
    // never falls inside a character.
    const Entry atLimit = copied(QString(limit, QLatin1Char('a')));
    // The face is one character in two code units. With limit - 1 letters it makes exactly limit
    // characters in limit + 1 units, so this text stays whole.
    const Entry faceWhole = copied(face + QString(limit - 1, QLatin1Char('x')));
    // Here limit - 1 letters, the face and the y make limit + 1 characters, so only the y is cut.
    // A cut after limit code units would split the face's surrogate pair.
    const Entry faceCut = copied(QString(limit - 1, QLatin1Char('x')) + face + QStringLiteral("y"));
    const Entry huge = copied(QStringLiteral("line one\n") + QString(limit, QLatin1Char('b')));
    const Entry pinned = copied(QString(limit + 1, QLatin1Char('p')));
    // Pinned so that the cut can be checked in the pins list as well.
    ASSERT_EQ(state.pins().pin(pinned.id), PinResult::pinned);

    const Reply page = get("/v1/history");
    ASSERT_EQ(page.status, 200);
    // Items come newest first: 0 is pinned, 1 huge, 2 faceCut, 3 faceWhole and 4 atLimit.
    const auto item = [&](std::size_t i) { return page.object().at("items").as_array().at(i).as_object(); };
    const auto value = [&](std::size_t i) { return json::value<QString>(item(i), "value", {}); };
    // left() counts code units, which is the same as counting characters here because the text is
    // plain ASCII.
    EXPECT_EQ(value(0), pinned.value().left(limit));
    EXPECT_TRUE(item(0).at("truncated").as_bool());
    EXPECT_EQ(value(1), huge.value().left(limit));
    EXPECT_TRUE(item(1).at("truncated").as_bool());
    // The preview is a line's worth, not the cut value.
    const QString line = QStringLiteral("line one\u23CE ") + QString(previewUnits - 9, QLatin1Char('b'));
    // The first previewUnits units of the value are “line one” and its line feed, 9 together, then
    // previewUnits - 9 letters. The line feed is written as the mark and a space, so the preview
    // ends up previewUnits + 1 units long.
    EXPECT_EQ(json::value<QString>(item(1), "preview", {}), line);
    EXPECT_EQ(value(2), QString(limit - 1, QLatin1Char('x')) + face);
    EXPECT_TRUE(item(2).at("truncated").as_bool());
    for (std::size_t whole : {3, 4}) {
        // A value shown whole has no truncated key at all, not one set to false.
        EXPECT_FALSE(item(whole).contains("truncated")) << whole;
        EXPECT_EQ(value(whole), (whole == 3 ? faceWhole : atLimit).value()) << whole;
    }

    EXPECT_TRUE(get("/v1/pins").at("items.0.truncated").as_bool());
    // Asked for by its id, the entry comes whole, with the same preview as in the list.
    const Reply one = get("/v1/history/" + idOf(huge));
    EXPECT_EQ(one.text("value"), huge.value());
    EXPECT_EQ(one.text("preview"), line);
    EXPECT_FALSE(one.object().contains("truncated"));
}

TEST_F(HistoryResourcesTest, EveryAnswerCarryingAWholeEntryPreviewsALineOfIt)
{
    // Megabytes of lines, read whole in each answer: the preview is a line's worth of the
    // beginning, never the whole text again with its line feeds marked.
    QString lines;
    for (int line = 0; lines.size() < 3'000'000; ++line)
        lines += QStringLiteral("line %1 of a long log\n").arg(line);
    const Entry huge = copied(lines);
    json::Object text;
    // The added word lets the PUT answer be told apart from the answers about the first entry.
    json::put(text, "text", lines + QStringLiteral("again"));
    const QByteArray put = json::writeCompact(json::Value(text));
    const QString head = QStringLiteral("line 0 of a long log\u23CE line 1 of a long log\u23CE ");
    const struct {
        // key is the path to the entry inside the answer: “entry.” where the clipboard routes nest
        // it, empty where the entry is the answer itself.
        QByteArray method, target, body, key;
        QString value;
    } answers[] = {
        {"GET", "/v1/history/" + idOf(huge), {}, "", lines},
        {"GET", "/v1/clipboard", {}, "entry.", lines},
        {"POST", "/v1/pins", R"({"id":")" + idOf(huge) + R"("})", "", lines},
        {"PATCH", "/v1/history/" + idOf(huge), R"({"pinned":false})", "", lines},
        {"PUT", "/v1/clipboard", put, "entry.", lines + "again"},
    };
    // The rows run in order on one state: the clipboard is read before the PUT replaces it, and
    // the entry is pinned before the PATCH unpins it.
    for (const auto& answer : answers) {
        const Reply reply = call(answer.method, answer.target, answer.body);
        // A refused call would carry none of the fields read below, so the test stops here.
        ASSERT_LT(reply.status, 300) << answer.method.constData() << ' ' << answer.target.constData();
        EXPECT_EQ(str(reply.at(answer.key.toStdString() + "value")), answer.value) << answer.method.constData();
        const QString preview = str(reply.at(answer.key.toStdString() + "preview"));
        EXPECT_TRUE(preview.startsWith(head)) << answer.method.constData() << ' ' << preview.left(80).toStdString();
        // A line feed turns into two units, the mark and a space, so a preview can at most double
        // the previewUnits units it is made from.
        EXPECT_LE(preview.size(), 2 * previewUnits) << answer.method.constData();
    }
}

TEST_F(HistoryResourcesTest, PatchChangesTextAndPinsAndRefusesWhatItCannotDo)
{
    // Already holds the value that the first PATCH gives to the other entry, which forces the
    // merge.
    const Entry other = copied("taken");
    const Entry entry = copied("mine");

    const Reply changed = call("PATCH", "/v1/history/" + idOf(entry), R"({"value":"taken","pinned":true})");
    EXPECT_EQ(changed.status, 200);
    // The merge keeps the id the caller named, so the path it used still leads to the entry.
    EXPECT_EQ(changed.text("id"), json::writeUuid(entry.id));
    EXPECT_EQ(changed.text("value"), "taken");
    EXPECT_EQ(changed.text("source"), "API");
    EXPECT_TRUE(changed.at("pinned").as_bool());
    EXPECT_TRUE(changed.object().contains("pinnedAt"));
    EXPECT_FALSE(state.recording().entry(other.id)) << "the twin is merged into the changed entry";

    const Reply unpinned = call("PATCH", "/v1/history/" + idOf(entry), R"({"pinned":false})");
    // After unpinning, pinned stays in the answer as false while pinnedAt disappears.
    EXPECT_FALSE(unpinned.at("pinned").as_bool());
    EXPECT_FALSE(unpinned.object().contains("pinnedAt"));

    // The lookup comes before the body's emptiness; an image has no text to replace.
    EXPECT_EQ(call("PATCH", "/v1/history/" + json::writeUuid(QUuid::createUuid()).toUtf8(), "{}").status, 404);
    const Reply empty = call("PATCH", "/v1/history/" + idOf(entry), "{}");
    EXPECT_EQ(empty.status, 422);
    EXPECT_EQ(empty.message(), "Send “value”, “pinned” or both.");
    History history = state.history();
    // The entry has its id once it is built and keeps it when copied into the history, so
    // idOf(picture) still finds it there.
    const Entry picture{.versions = {EntryVersion{.image = StoredImage{.type = "public.png", .file = "p.png"}}}};
    history.push_front(picture);
    state.setHistory(history);
    // The body is well formed here; it is the kind of the stored entry that stands against it,
    // hence 409 and not 422.
    const Reply image = call("PATCH", "/v1/history/" + idOf(picture), R"({"value":"x"})");
    EXPECT_EQ(image.status, 409);
    EXPECT_EQ(image.message(), "That entry holds an image, which has no text to replace.");
}

TEST_F(HistoryResourcesTest, PinsUpToSixAndUnpins)
{
    std::vector<Entry> entries;
    // Seven entries for six places, so one is left over to meet a full list.
    for (int i = 0; i < 7; ++i)
        entries.push_back(copied(QStringLiteral("entry %1").arg(i), 10 - i));

    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(call("POST", "/v1/pins", R"({"id":")" + idOf(entries[std::size_t(i)]) + R"("})").status, 201);
    // Pinning a pinned entry again changes nothing.
    const Reply again = call("POST", "/v1/pins", R"({"id":")" + idOf(entries[0]) + R"("})");
    // All six places are taken by now, so a pinned entry has to be recognised before the room is
    // counted. Otherwise this call would get the 409 below.
    EXPECT_EQ(again.status, 201);
    EXPECT_TRUE(again.at("pinned").as_bool());

    const Reply full = call("POST", "/v1/pins", R"({"id":")" + idOf(entries[6]) + R"("})");
    EXPECT_EQ(full.status, 409);
    EXPECT_EQ(full.text("error"), "conflict");
    EXPECT_EQ(full.message(), "There is room for 6 pins and they are all taken. Unpin one first.");
    // The refused entry is still in the history, just not pinned.
    EXPECT_FALSE(state.recording().entry(entries[6].id)->isPinned());
    EXPECT_EQ(get("/v1/pins").at("pagination.total").as_int64(), 6);

    // An empty id is treated like one that was not sent, not like a malformed one.
    EXPECT_EQ(call("POST", "/v1/pins", R"({"id":""})").message(), "Send the id of a history entry as “id”.");
    EXPECT_EQ(call("POST", "/v1/pins", R"({})").status, 422);

    const Reply unpinned = call("DELETE", "/v1/pins/" + idOf(entries[2]));
    EXPECT_EQ(unpinned.status, 200);
    EXPECT_EQ(unpinned.message(), "Unpinned. Its age counts again from now.");
    EXPECT_TRUE(unpinned.at("ok").as_bool());
    // Pinning twice is accepted, but unpinning twice is not: the second call gets a 409.
    const Reply notPinned = call("DELETE", "/v1/pins/" + idOf(entries[2]));
    EXPECT_EQ(notPinned.status, 409);
    EXPECT_EQ(notPinned.message(), "That entry is not pinned.");
}

TEST_F(HistoryResourcesTest, DeletesAndClears)
{
    // Ages are in seconds, 86400 to a day: 40, 30 and 31 days, then one minute for the last entry.
    const Entry pinnedOld = copied("pinned old", 40 * 86400);
    copied("old", 30 * 86400);
    copied("older", 31 * 86400);
    const Entry recent = copied("recent", 60);
    ASSERT_EQ(state.pins().pin(pinnedOld.id), PinResult::pinned);

    struct Case {
        QByteArray query;
        QString message;
    };
    // The period is judged before the combination, so “forever” together with pins=true is refused
    // for the period.
    const Case refusals[] = {
        {"olderThan=forever", "“olderThan” should be day, week, month or quarter."},
        {"olderThan=forever&pins=true", "“olderThan” should be day, week, month or quarter."},
        {"olderThan=week&pins=true", "“pins=true” clears everything, so it cannot be combined with “olderThan”."},
        {"pins=sometimes", "“pins” should be true or false, not “sometimes”."},
    };
    for (const Case& refusal : refusals)
        EXPECT_EQ(call("DELETE", "/v1/history?" + refusal.query).message(), refusal.message);
    // None of the refused calls dropped anything.
    EXPECT_EQ(state.history().size(), 4u);

    // Dropping by age spares pins: the entries of 30 and 31 days go, the pinned one of 40 days
    // stays.
    EXPECT_EQ(call("DELETE", "/v1/history?olderThan=week").message(), "Dropped 2 items older than 7 days.");
    // Only the pinned entry and the one a minute old are left, so nothing qualifies and the answer
    // is a count of 0.
    EXPECT_EQ(call("DELETE", "/v1/history?olderThan=day").message(), "Dropped 0 items older than 24 hours.");

    // A pin does not protect an entry that is dropped by id.
    EXPECT_EQ(call("DELETE", "/v1/history/" + idOf(pinnedOld)).message(), "Dropped that entry and its past values.");
    EXPECT_FALSE(state.recording().entry(pinnedOld.id));

    const Entry pinned = copied("keep me");
    ASSERT_EQ(state.pins().pin(pinned.id), PinResult::pinned);
    // The one item is “recent”. “keep me” is pinned and stays for the call that clears the pins
    // too.
    EXPECT_EQ(call("DELETE", "/v1/history").message(), "Cleared 1 item. The pins were kept.");
    EXPECT_FALSE(state.recording().entry(recent.id));
    // Bare “pins” reads as pins=true, and the count is written in the singular for one item.
    EXPECT_EQ(call("DELETE", "/v1/history?pins").message(), "Cleared the history, pins included — 1 item.");
    EXPECT_TRUE(state.history().empty());
}

TEST_F(HistoryResourcesTest, UnpinningAnEntryPastItsPeriodLetsItGo)
{
    Settings settings = state.settings();
    settings.retention.text = RetentionPeriod::day;
    settings.hasReviewedRetention = true;
    state.setSettings(settings);
    // A minute old, so well within the one-day period until the clock moves.
    const Entry old = copied("old", 60);
    ASSERT_EQ(state.pins().pin(old.id), PinResult::pinned);
    // Three days on, the entry is past its period, so only the pin can carry it through prune().
    clock = clock.addDays(3);
    state.retention().prune(clock);
    ASSERT_TRUE(state.recording().entry(old.id)) << "a pin keeps it";

    // The test makes no prune() call after this one: the unpin request itself has to let the
    // expired entry go.
    EXPECT_EQ(call("DELETE", "/v1/pins/" + idOf(old)).status, 200);
    EXPECT_FALSE(state.recording().entry(old.id));
}

} // namespace
