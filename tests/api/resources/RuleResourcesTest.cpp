/*
 * Sends requests for actions, triggers and abbreviations to the API and compares the status codes,
 * reply fields and exact message texts. Each test builds its own data, either by POST or by
 * writing straight into the fixture's `state`, so a test can check that what went in through one
 * side comes out of the other. Reads and deletes then run against that data, which makes the order
 * of statements matter: expected lists and counts depend on the requests before them. The library
 * loaded in `SetUp` supplies one shipped action that tests shadow, name in triggers and try to
 * delete.
 */
#include "api/ResourceFixture.h"
#include "util/Text.h"

using namespace qb;
using namespace qbtest;

namespace {

class RuleResourcesTest : public ResourceTest {
protected:
    void SetUp() override
    {
        ResourceTest::SetUp();
        state.setActions(Action::standardLibrary());
        // Takes a copy, so it still holds the shipped action after later requests change the list.
        // `front()` needs a library with at least one action.
        shipped = state.actions().front();
    }
    Action shipped;
};

TEST_F(RuleResourcesTest, ListsActionsWithScopeFolderAndSearch)
{
    // Counted before the three additions, so the totals below hold whatever the size of the
    // library.
    const qint64 shippedCount = qint64(state.actions().size());
    const auto add = [&](const QByteArray& body) { return call("POST", "/v1/actions", body); };
    // The three bodies differ just where the filters look: `a` has the search word in its
    // description and a folder with stray spaces, `b` has the word in its help, and `c` is
    // switched off in a folder whose name merely starts with “Text”.
    ASSERT_EQ(add(R"({"name":"a","kind":"undo","folder":" Text / Sub ","description":"Find the needle"})").status, 201);
    ASSERT_EQ(add(R"({"name":"b","kind":"undo","folder":"Text","help":"needle"})").status, 201);
    ASSERT_EQ(add(R"({"name":"c","kind":"undo","folder":"Texts","enabled":false})").status, 201);

    const Reply all = get("/v1/actions?limit=200");
    EXPECT_EQ(all.at("pagination.total").as_int64(), shippedCount + 3);
    // New actions go to the front, so the last one posted is listed first and all three precede
    // the library.
    EXPECT_EQ(field(all, "name").mid(0, 3), QStringList({"c", "b", "a"}));
    // `/v1/rules` is a second path to the same resource, and an empty `scope` counts as no scope:
    // both must give an identical body.
    EXPECT_EQ(get("/v1/rules?limit=200").body, all.body);
    EXPECT_EQ(get("/v1/actions?scope=&limit=200").body, all.body);
    EXPECT_EQ(field(get("/v1/actions?scope=user"), "name"), QStringList({"c", "b", "a"}));
    EXPECT_EQ(get("/v1/actions?scope=standard").at("pagination.total").as_int64(), shippedCount);
    // Both parameters are wrong and the reply speaks of `scope`, so that one is checked first. The
    // capital S shows that its values are case-sensitive.
    EXPECT_EQ(get("/v1/actions?scope=Standard&enabled=x").message(), "“scope” should be user, standard or all.");
    EXPECT_EQ(get("/v1/actions?enabled=x&limit=0").message(), "“enabled” should be true or false, not “x”.");
    EXPECT_EQ(field(get("/v1/actions?scope=user&enabled=false"), "name"), QStringList({"c"}));
    // A folder filter takes in subfolders by whole path parts: “Text” finds “Text” and “Text/Sub”
    // but not “Texts”.
    EXPECT_EQ(field(get("/v1/actions?folder=Text"), "name"), QStringList({"b", "a"}));
    // Decodes to “ Text / Sub/”, which is trimmed part by part to “Text/Sub” before comparing.
    EXPECT_EQ(field(get("/v1/actions?folder=%20Text%20/%20Sub/"), "name"), QStringList({"a"}));
    // A lone slash names no folder and filters nothing. The total counts all matches, not the
    // single item on this page.
    EXPECT_EQ(get("/v1/actions?folder=/&limit=1").at("pagination.total").as_int64(), shippedCount + 3);
    EXPECT_EQ(field(get("/v1/actions?q=NEEDLE"), "name"), QStringList({"a"})) << "the help text is not searched";

    const Reply one = get("/v1/actions/a");
    EXPECT_EQ(one.text("folder"), "Text/Sub");
    EXPECT_FALSE(one.at("builtIn").as_bool());
    EXPECT_EQ(one.text("kind"), "undo");
    // Fields the POST left out still read back: an empty script and a default separator.
    EXPECT_EQ(one.text("script"), "");
    EXPECT_EQ(one.text("listSeparator"), ", ");
    EXPECT_FALSE(one.text("summary").isEmpty());
    const Reply builtIn = get("/v1/actions/" + shipped.name.toUtf8());
    EXPECT_TRUE(builtIn.at("builtIn").as_bool());
    EXPECT_TRUE(builtIn.text("folder").startsWith("Standard Library"));
    // Keywords are case-sensitive: `a` exists, `A` does not.
    EXPECT_EQ(get("/v1/actions/A").message(), "No action has the keyword “A”.");
}

TEST_F(RuleResourcesTest, AddsAUserActionAndRefusesToDeleteAShippedOne)
{
    const QByteArray keyword = shipped.name.toUtf8();
    // Reuses the shipped keyword on purpose. A user's action may shadow a shipped one, and lookups
    // then find the user's.
    const QByteArray body = R"({"name":")" + keyword + R"(","kind":"pipeline","pipeline":"| upper"})";
    const Reply made = call("POST", "/v1/actions", body);
    EXPECT_EQ(made.status, 201);
    EXPECT_FALSE(made.at("builtIn").as_bool());
    EXPECT_EQ(get("/v1/actions/" + keyword).text("kind"), "pipeline");
    // The conflict is with the user's own action from the first POST, since the shipped one did
    // not stand in its way.
    const Reply twice = call("POST", "/v1/actions", body);
    EXPECT_EQ(twice.status, 409);
    EXPECT_EQ(twice.message(), "“" + shipped.name + "” is already one of your actions. Delete it first, or choose another keyword.");

    Trigger first;
    first.name = "First";
    first.actionNames = {shipped.name};
    Trigger second;
    second.name = "Second";
    second.actionNames = {"other", shipped.name};
    // Triggers refer to actions by keyword, so these two are what the delete message has to list.
    state.setTriggers({first, second});
    const Reply deleted = call("DELETE", "/v1/rules/" + keyword);
    EXPECT_EQ(deleted.status, 200);
    EXPECT_EQ(deleted.message(), "Deleted “" + shipped.name + "”. It is still named by “First” and “Second”.");
    // Deleting leaves the references alone. The keyword now leads to the shipped action again, as
    // the next lookup shows.
    EXPECT_EQ(state.triggers()[1].actionNames, QStringList({"other", shipped.name}));

    EXPECT_TRUE(get("/v1/actions/" + keyword).at("builtIn").as_bool());
    // The same keyword a second time reaches the shipped action, hence 403 and not the 404 of an
    // unknown keyword.
    const Reply refused = call("DELETE", "/v1/actions/" + keyword);
    EXPECT_EQ(refused.status, 403);
    EXPECT_EQ(refused.message(), "“" + shipped.name + "” ships with Quillbarrow and cannot be removed. Switch it off in "
                                                      "Preferences → Actions.");
    EXPECT_EQ(call("DELETE", "/v1/actions/nothing-here").status, 404);

    call("POST", "/v1/actions", R"({"name":"loner","kind":"undo"})");
    EXPECT_EQ(call("DELETE", "/v1/actions/loner").message(), "Deleted “loner”.");
}

TEST_F(RuleResourcesTest, TriggersRoundTripInOutlineOrder)
{
    Trigger early;
    early.name = "E";
    early.folder = "Early";
    state.setTriggers({early});
    const auto add = [&](const QByteArray& body) { return call("POST", "/v1/triggers", body); };
    // Inside a raw string the two backslashes are a JSON escape, so the stored pattern is `^\d+$`.
    // The first condition leaves out its kind.
    const QByteArray condition = R"("conditions":[{"source":"^\\d+$"},{"kind":"script","source":"exit 0"}])";
    const Reply late = add(R"({"name":" Late one ","folder":"Late",)" + condition + R"(,"actionNames":[")" +
                           shipped.name.toUtf8() + R"("],"matchMode":"any"})");
    ASSERT_EQ(late.status, 201) << late.message().toStdString();
    EXPECT_EQ(late.text("name"), "Late one");
    EXPECT_EQ(late.text("matchMode"), "any");
    EXPECT_EQ(str(late.at("conditions.1.kind")), "script");
    EXPECT_TRUE(late.at("armed").as_bool());

    const QByteArray rest = R"(,)" + condition + R"(,"actionNames":[")" + shipped.name.toUtf8() + R"("]})";
    // Names need not be unique. These two differ in `enabled`, which the filter below tells apart.
    ASSERT_EQ(add(R"({"name":"Same","folder":"Early","enabled":false)" + rest).status, 201);
    ASSERT_EQ(add(R"({"name":"Same","folder":"Early")" + rest).status, 201);
    const Reply listed = get("/v1/triggers");
    // Listed by folder, not by time: both “Same” were posted after “Late one” but stand before it,
    // beside “E” in “Early”.
    EXPECT_EQ(field(listed, "name"), QStringList({"E", "Same", "Same", "Late one"}));
    EXPECT_FALSE(listed.at("items.0.armed").as_bool()) << "no conditions";
    EXPECT_FALSE(listed.at("items.1.armed").as_bool()) << "switched off";
    // The filter reads the switch, not `armed`: “E” is switched on and returned although it cannot
    // fire.
    EXPECT_EQ(field(get("/v1/triggers?enabled=true&folder=Early"), "name"), QStringList({"E", "Same"}));
    EXPECT_EQ(field(get("/v1/triggers?q=LATE"), "name"), QStringList({"Late one"}));

    // Unknown keywords are reported in the order sent, repeats included. The upper-cased shipped
    // name is unknown too, because case counts.
    const Reply unknown = add(R"({"name":"T","conditions":[{"source":"x"}],"actionNames":["nope",")" +
                              text::uppercased(shipped.name).toUtf8() + R"(","nope"]})");
    EXPECT_EQ(unknown.status, 422);
    EXPECT_EQ(unknown.message(), "No action has the keyword “nope”, “" + text::uppercased(shipped.name) + "” and “nope”.");

    const QByteArray id = late.text("id").toUtf8();
    EXPECT_EQ(get("/v1/triggers/" + id).at("conditions.0.source"), json::Value("^\\d+$"));
    EXPECT_EQ(get("/v1/triggers/abc").message(), "“abc” is not a trigger id.");
    // A well-formed id that matches nothing gets a different message from text that is no id at
    // all.
    EXPECT_EQ(get("/v1/triggers/" + json::writeUuid(QUuid::createUuid()).toUtf8()).message(), "No trigger has that id.");
    // An id is accepted in lower case. Of the four triggers, three remain.
    EXPECT_EQ(call("DELETE", "/v1/triggers/" + id.toLower()).message(), "Deleted the trigger “Late one”.");
    EXPECT_EQ(state.triggers().size(), 3u);
    EXPECT_FALSE(state.actions().empty());
}

TEST_F(RuleResourcesTest, AbbreviationsRoundTrip)
{
    const auto add = [&](const QByteArray& body) { return call("POST", "/v1/abbreviations", body); };
    const Reply made = add(R"({"typed":"teh","expansion":"the"})");
    EXPECT_EQ(made.status, 201);
    EXPECT_EQ(made.text("kind"), "text");
    EXPECT_TRUE(made.at("armed").as_bool());
    // Neither body sends this field, so the reply supplies it: true for `teh`, false below for
    // `;sig`.
    EXPECT_TRUE(made.at("firesInsideWords").as_bool());
    const Reply off = add(R"({"typed":";sig","kind":"pipeline","expansion":"| upper","enabled":false})");
    EXPECT_FALSE(off.at("armed").as_bool());
    EXPECT_FALSE(off.at("firesInsideWords").as_bool());

    // The existing `;sig` is switched off and of another kind, yet it still blocks the same typed
    // text. `;SIG` differs in case and is let in.
    const Reply duplicate = add(R"({"typed":";sig","expansion":"again"})");
    EXPECT_EQ(duplicate.status, 409);
    EXPECT_EQ(duplicate.message(), "“;sig” is already an abbreviation. The one below it could never fire.");
    EXPECT_EQ(add(R"({"typed":";SIG","expansion":"again"})").status, 201);

    // Abbreviations keep the order in which they were added, unlike actions, where the newest
    // comes first.
    EXPECT_EQ(field(get("/v1/abbreviations"), "typed"), QStringList({"teh", ";sig", ";SIG"}));
    EXPECT_EQ(field(get("/v1/abbreviations?enabled=false"), "typed"), QStringList({";sig"}));
    EXPECT_EQ(field(get("/v1/abbreviations?q=sig"), "typed"), QStringList({";sig", ";SIG"}));
    // `teh` expands to “the”, so a search that looked at expansions would find it.
    EXPECT_EQ(field(get("/v1/abbreviations?q=the"), "typed"), QStringList()) << "expansions are not searched";

    const QByteArray id = made.text("id").toUtf8();
    EXPECT_EQ(get("/v1/abbreviations/" + id).text("expansion"), "the");
    // The path takes the id; the typed text is refused as malformed.
    EXPECT_EQ(get("/v1/abbreviations/teh").message(), "“teh” is not an abbreviation id.");
    EXPECT_EQ(call("DELETE", "/v1/abbreviations/" + json::writeUuid(QUuid::createUuid()).toUtf8()).message(),
              "No abbreviation has that id.");
    EXPECT_EQ(call("DELETE", "/v1/abbreviations/" + id).message(), "Deleted the abbreviation “teh”.");
    EXPECT_EQ(state.abbreviations().size(), 2u);
}

} // namespace
