/*
 * Builds the OpenAPI document in memory and checks it as a JSON tree, without a server or a
 * browser. Small helpers walk the tree and answer null for whatever is absent, which lets a test
 * check that a member is missing as easily as that it is there. The tests go from the frame and
 * the schemas to the operations, which are compared with the router's own list of routes. Pipeline
 * examples are picked out of the document's texts and run through the real parser and evaluator.
 * The last test searches the text of the documentation page instead.
 */
#include "api/openapi/APIDocsPage.h"
#include "api/APIRouter.h"
#include "api/openapi/OpenAPI.h"
#include "api/mcp/MCPTools.h"
#include "engine/PipelineEvaluation.h"
#include "engine/PipelineParser.h"
#include "models/Action.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

#include <set>

using namespace qb;

namespace {

// No port is opened here: the address is handed to the document and then looked for in its texts.
const QString base = QStringLiteral("http://127.0.0.1:28787");

// Answers a null value when the key is absent or the value is not an object, so lookups can be
// chained without checks. The result is a reference into the given value, or to the static null,
// so the value must outlive its use.
const JSONValue& at(const JSONValue& value, const QString& key)
{
    static const JSONValue none;
    const auto* object = value.get<JSONValue::Object>();
    if (!object)
        return none;
    const auto found = object->find(key);
    return found == object->end() ? none : found->second;
}

// Once one step is missing, the walk stays on null to the end. {"info", "nope", "x"} therefore
// answers null instead of failing, and a mistyped path looks just like an absent member.
const JSONValue& at(const JSONValue& value, std::initializer_list<const char*> keys)
{
    const JSONValue* step = &value;
    for (const char* key : keys)
        step = &at(*step, QString::fromUtf8(key));
    return *step;
}

// The names come in the object's own order, which is alphabetical in the lists expected below.
// Anything but an object gives an empty list.
QStringList keys(const JSONValue& value)
{
    QStringList out;
    if (const auto* object = value.get<JSONValue::Object>())
        for (const auto& [key, member] : *object)
            out.append(key);
    return out;
}

QString compact(const JSONValue& value) { return MCPTool::json(value); }

/// Every operation of the document: "method path" → operation.
std::map<QString, JSONValue> operations(const JSONValue& document)
{
    std::map<QString, JSONValue> out;
    // The pointers are used unchecked, so "paths" and each item under it must be objects. The
    // method comes first and in lower case in the resulting key, as in "get /v1/status".
    for (const auto& [path, item] : *at(document, "paths").get<JSONValue::Object>())
        for (const auto& [method, op] : *item.get<JSONValue::Object>())
            out.emplace(method + u' ' + path, op);
    return out;
}

/// Every text of a document, its keys' values at any depth.
void collectTexts(const JSONValue& value, QStringList& out)
{
    // Numbers, booleans and null match none of the branches and are passed over, and the names of
    // members are not collected.
    if (const auto* text = value.get<QString>())
        out.append(*text);
    else if (const auto* array = value.get<JSONValue::Array>())
        for (const JSONValue& element : *array)
            collectTexts(element, out);
    else if (const auto* object = value.get<JSONValue::Object>())
        for (const auto& [key, member] : *object)
            collectTexts(member, out);
}

} // namespace

TEST(OpenAPIDocument, FrameTagsAndGuide)
{
    const JSONValue document = OpenAPI::document(base, QString());
    EXPECT_EQ(keys(document), (QStringList{"components", "info", "openapi", "paths", "security", "servers", "tags"}));
    EXPECT_EQ(at(document, "openapi"), JSONValue("3.1.0"));
    // An empty version, as passed above, is written as 0.0.0.
    EXPECT_EQ(at(document, {"info", "version"}), JSONValue("0.0.0"));
    EXPECT_EQ(at(OpenAPI::document(base, "1.4.2"), {"info", "version"}), JSONValue("1.4.2"));
    EXPECT_EQ(compact(at(document, "servers")), R"([{"description":"This computer, over loopback.","url":"http://127.0.0.1:28787"}])");
    EXPECT_EQ(compact(at(document, "security")), R"([{"ApiKeyAuth":[]}])");

    QStringList tagNames;
    for (const JSONValue& tag : *at(document, "tags").get<JSONValue::Array>())
        tagNames.append(*at(tag, "name").get<QString>());
    EXPECT_EQ(tagNames, (QStringList{"Status", "Clipboard", "History", "Pins", "Variables", "Rules", "Triggers",
                                     "Abbreviations", "Recording"}));

    const QString guide = *at(document, {"info", "description"}).get<QString>();
    // The address must come from the argument each time the guide mentions it. The next check
    // repeats the count with another port, which an address written into the text would fail.
    EXPECT_EQ(guide.count(base), 5);
    EXPECT_EQ(OpenAPI::guide("http://127.0.0.1:40000").count("http://127.0.0.1:40000"), 5);
    QStringList headings;
    // Multiline mode lets ^ and $ match at each line. The space after the two signs keeps deeper
    // headings, such as "### x", out of the list.
    for (const auto& match : QRegularExpression("^## (.+)$", QRegularExpression::MultilineOption).globalMatch(guide))
        headings.append(match.captured(1));
    EXPECT_EQ(headings, (QStringList{"Where it listens", "The key", "Secrets are not here", "Pagination",
                                     "When something goes wrong", "Dates, ids and names", "What this API will not do",
                                     "For an assistant — MCP"}));
    // The key example expands the variable: double quotes, never single.
    EXPECT_TRUE(guide.contains("curl -H \"x-api-key: $QUILLBARROW_KEY\" " + base + "/v1/status"));
    // Counts the table rows that open with a three-digit status, such as "| 404 |". A status added
    // to the guide's table changes this number.
    EXPECT_EQ(guide.count(QRegularExpression("^\\| [0-9]{3} \\|", QRegularExpression::MultilineOption)), 9);
}

TEST(OpenAPIDocument, Schemas)
{
    const JSONValue schemas = OpenAPI::schemas();
    EXPECT_EQ(keys(schemas).size(), 25);
    for (const QString& name : keys(schemas)) {
        // These three schemas have no "required" list. The comparison works both ways: a list
        // appearing on one of them fails, and so does one missing from another schema.
        const bool unrequired = name == "Clipboard" || name == "VariableInput" || name == "EntryUpdate";
        EXPECT_EQ(at(at(schemas, name), "required").is<std::nullptr_t>(), unrequired) << name.toStdString();
    }
    // Action has two properties more than ActionInput, 23 against 21. The input must not offer
    // "builtIn", so a client is not told it can set it.
    EXPECT_EQ(keys(at(schemas, {"ActionInput", "properties"})).size(), 21);
    EXPECT_EQ(keys(at(schemas, {"Action", "properties"})).size(), 23);
    EXPECT_FALSE(keys(at(schemas, {"ActionInput", "properties"})).contains("builtIn"));
    EXPECT_EQ(at(schemas, {"Action", "properties", "arithmeticOperand", "type"}), JSONValue("string"));
    EXPECT_EQ(at(schemas, {"Action", "properties", "kind", "enum"}).get<JSONValue::Array>()->size(), 25u);

    EXPECT_EQ(compact(at(schemas, {"Trigger", "properties", "conditions"})),
              R"({"items":{"$ref":"#/components/schemas/Condition"},"type":"array"})");
    EXPECT_FALSE(at(schemas, {"TriggerInput", "properties", "conditions", "description"}).is<std::nullptr_t>());
    // Just the first element names std::tuple: the element type is deduced from it, and the braced
    // ones after it are converted to that type.
    for (const auto& [schema, property, target] :
         {std::tuple{"Entry", "image", "Image"}, {"Entry", "app", "SourceApp"}, {"Version", "image", "Image"},
          {"Clipboard", "entry", "Entry"}, {"Clipboard", "sequence", "Sequence"}})
        EXPECT_EQ(compact(at(schemas, {schema, "properties", property})),
                  QString(R"({"$ref":"#/components/schemas/%1"})").arg(target));
    EXPECT_EQ(at(schemas, {"Image", "properties", "pixelWidth", "description"}),
              at(schemas, {"Image", "properties", "pixelHeight", "description"}));
    EXPECT_EQ(compact(at(schemas, {"Entry", "properties", "kind", "enum"})), R"(["text","image","files"])");
}

TEST(OpenAPIDocument, OperationBuilders)
{
    const JSONValue schema = OpenAPI::ref("Status");
    // With the flag set, a 201 is documented beside the 200. Their descriptions must differ so
    // that a reader can tell the two outcomes apart.
    const JSONValue::Object both = OpenAPI::ok(schema, true);
    EXPECT_EQ(keys(both), (QStringList{"200", "201"}));
    EXPECT_NE(at(both.at("200"), "description"), at(both.at("201"), "description"));
    EXPECT_EQ(keys(OpenAPI::created(schema)), QStringList{"201"});

    // What is passed as nullopt or as an empty list must leave no key behind, rather than a null
    // or an empty member.
    const JSONValue bare = OpenAPI::operation("x", "Status", "s", std::nullopt, {}, std::nullopt, OpenAPI::ok(schema));
    EXPECT_EQ(keys(bare), (QStringList{"operationId", "responses", "summary", "tags"}));
    // The builder adds the seven error statuses itself, so an operation states just its successes.
    // One success and seven errors make the 8 responses expected in the next test.
    EXPECT_EQ(keys(at(bare, "responses")), (QStringList{"200", "400", "401", "403", "404", "409", "422", "503"}));

    const JSONValue::Array paging = OpenAPI::pagination();
    EXPECT_EQ(compact(at(paging[0], "schema")), R"({"default":50,"maximum":200,"minimum":1,"type":"integer"})");
    EXPECT_EQ(compact(at(paging[1], "schema")), R"({"default":0,"minimum":0,"type":"integer"})");
    EXPECT_EQ(at(paging[0], "description"), JSONValue("How many at most. Anything above 200 is clamped to it."));
    EXPECT_EQ(compact(at(OpenAPI::page("Entry"), "required")), R"(["items","pagination"])");
}

TEST(OpenAPIDocument, OperationsMatchTheRoutes)
{
    const JSONValue document = OpenAPI::document(base, "1.0");
    const auto ops = operations(document);
    // A path can carry several methods, which is how 18 paths hold 33 operations.
    EXPECT_EQ(keys(at(document, "paths")).size(), 18);
    EXPECT_EQ(ops.size(), 33u);

    std::set<QString> ids;
    std::set<QString> tagsUsed;
    int withBody = 0;
    QStringList documented;
    const QStringList schemaNames = keys(OpenAPI::schemas());
    for (const auto& [key, op] : ops) {
        SCOPED_TRACE(key.toStdString());
        // insert() answers false in its second member for an id already in the set, so a repeated
        // operationId fails here.
        EXPECT_TRUE(ids.insert(*at(op, "operationId").get<QString>()).second);
        ASSERT_EQ(at(op, "tags").get<JSONValue::Array>()->size(), 1u);
        tagsUsed.insert(*at(op, "tags").get<JSONValue::Array>()->front().get<QString>());
        const QString id = *at(op, "operationId").get<QString>();
        // putVariable alone documents both 200 and 201, which with the seven errors makes 9. The
        // others have a single success.
        EXPECT_EQ(keys(at(op, "responses")).size(), id == "putVariable" ? 9 : 8);
        withBody += at(op, "requestBody").is<std::nullptr_t>() ? 0 : 1;
        // A missing "parameters" is read as an empty list. In the body, "required" must be true
        // for a path parameter and written out as false for the others, since an absent one would
        // read as null and fail.
        for (const JSONValue& parameter : at(op, "parameters").is<std::nullptr_t>() ? JSONValue::Array{}
                                                                                      : *at(op, "parameters").get<JSONValue::Array>())
            EXPECT_EQ(at(parameter, "required"), JSONValue(at(parameter, "in") == JSONValue("path")));
        // Every reference names a schema the document has.
        for (const auto& match : QRegularExpression("#/components/schemas/(\\w+)").globalMatch(compact(op)))
            EXPECT_TRUE(schemaNames.contains(match.captured(1))) << match.captured(1).toStdString();

        // Rewrites the key in the router's form: "get /v1/history/{id}/versions" becomes "GET
        // /v1/history/{}/versions". The parameter's name is dropped, so the two sides may call it
        // differently.
        QString route = key.section(u' ', 0, 0).toUpper() + u' ' + key.section(u' ', 1);
        route.replace(QRegularExpression("\\{\\w+\\}"), "{}");
        documented.append(route);
    }
    EXPECT_EQ(withBody, 8);
    EXPECT_EQ(tagsUsed.size(), 9u);

    QStringList routes = APIRouter::routeTemplates();
    routes.sort();
    documented.sort();
    // Both lists are sorted because their orders differ. Comparing them whole catches a route
    // without documentation as well as an operation without a route.
    EXPECT_EQ(documented, routes);

    // Use this just for operations that have parameters, as the pointer is not checked. The names
    // keep the document's order, which is part of what is compared.
    const auto names = [&](const char* key) {
        QStringList out;
        for (const JSONValue& parameter : *at(ops.at(key), "parameters").get<JSONValue::Array>())
            out.append(*at(parameter, "name").get<QString>());
        return out;
    };
    EXPECT_EQ(names("get /v1/history"),
              (QStringList{"limit", "offset", "q", "fuzzy", "kind", "pinned", "app", "since", "until"}));
    EXPECT_EQ(names("get /v1/history/{id}/versions"), (QStringList{"id", "limit", "offset"}));
    EXPECT_TRUE(at(ops.at("get /v1/status"), "parameters").is<std::nullptr_t>());
    EXPECT_TRUE(at(ops.at("post /v1/variables/{name}/sequence"), "requestBody").is<std::nullptr_t>());

    EXPECT_TRUE(at(ops.at("post /v1/pins"), "description").get<QString>()->contains("There is room for 6 — enough"));
    EXPECT_TRUE(at(ops.at("get /v1/history/{id}/versions"), "description")
                    .get<QString>()
                    ->startsWith("An entry keeps up to 20 past values."));
    // The abbreviation's third paragraph tells a client why its duplicate is refused.
    EXPECT_TRUE(at(ops.at("post /v1/abbreviations"), "description")
                    .get<QString>()
                    ->endsWith("\n\nA duplicate `typed` is refused: the longest match wins, so the second could "
                               "never fire."));
    // The list of spans must be offered by exactly one parameter, with its values in this order.
    EXPECT_EQ(compact(at(ops.at("delete /v1/history"), "parameters")).count("\"enum\":[\"day\",\"week\",\"month\",\"quarter\"]"), 1);
}

// What the document offers as a pipeline to type (a code span with a "|" between steps) runs as
// written, against the shipped actions and a history of one text.
TEST(OpenAPIDocument, EveryPipelineExampleRuns)
{
    QStringList texts;
    collectTexts(OpenAPI::document(base, "1.0"), texts);
    // Fenced blocks are removed before the search, or their backticks would pair up with those of
    // the inline spans. The dot has to match line breaks for a block of several lines to go.
    const QRegularExpression fenced("```.*?```", QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpression span("`([^`\\n]+)`");
    // A bar counts as a step when it stands at the start or after a space, and a space follows. `a
    // | b` is run as an example, while `a|b` is left alone.
    const QRegularExpression step("(^|\\s)\\|\\s");
    std::set<QString> examples;
    for (QString text : std::as_const(texts)) {
        // The loop takes each text by value because this changes it.
        text.remove(fenced);
        for (const auto& match : span.globalMatch(text))
            if (match.captured(1).contains(step))
                examples.insert(match.captured(1));
    }
    // The trigger keyword's example and the abbreviation's date, at least.
    EXPECT_GE(examples.size(), 2u);

    pipeline::Context context;
    // The spaces around the one history text give a trimming step something to change, which the
    // last check of the loop relies on.
    context.history = {Entry{.versions = {EntryVersion{.value = QStringLiteral("  copied  ")}}}};
    context.actions = Action::standardLibrary();
    for (const QString& example : examples) {
        SCOPED_TRACE(example.toStdString());
        pipeline::Outcome outcome;
        try {
            outcome = pipeline::evaluate(pipeline::parse(example), context, false);
        } catch (const std::exception& error) {
            ADD_FAILURE() << "does not parse: " << error.what();
            // Without an outcome the checks below would just add misleading failures for the same
            // example.
            continue;
        }
        EXPECT_TRUE(outcome.errors.isEmpty()) << outcome.errors.join(u' ').toStdString();
        EXPECT_FALSE(outcome.text.isEmpty());
        EXPECT_NE(outcome.text, QStringLiteral("  copied  ")) << "its steps changed nothing";
    }
}

TEST(APIDocsPage, KeepsTheKeyOutOfStorageAndCommands)
{
    const QString page = APIDocsPage(QStringLiteral("1.0")).page();
    EXPECT_TRUE(page.startsWith("<!--"));
    // The page still holds the placeholder at this point, in two places that the real address has
    // to fill.
    EXPECT_EQ(page.count(APIDocumentation::baseURLPlaceholder), 2);
    // A plain text search, so the page may not even mention these names in a comment.
    // DocsBrowserTest checks the behaviour itself after a reload.
    EXPECT_FALSE(page.contains("localStorage"));
    EXPECT_FALSE(page.contains("sessionStorage"));
    EXPECT_FALSE(page.contains("document.cookie"));
    // Nothing but the API is fetched: no outside address anywhere in the page.
    EXPECT_FALSE(page.contains(QRegularExpression("https?://(?!127\\.0\\.0\\.1)")));
}
