/*
 * Builds the part of the API's OpenAPI description that lists its operations: a JSON object that
 * maps path templates to methods, and methods to parameters, request body and responses. Small
 * builders return fresh JSONValue fragments, operation() assembles them into one method's entry,
 * and paths() writes the whole table out with them and folds it into the final object. Payload
 * shapes are not spelled out here but named by string through ref(). Nothing here serves a
 * request, so the prose and limits are statements about behaviour and have to be edited along with
 * it. The pin and version limits and the list of entry kinds are read from the model types instead
 * and follow them by themselves.
 */
#include "api/openapi/OpenAPI.h"

#include "models/Entry.h"
#include "models/EntryKind.h"
#include "store/AppState.h"
#include "util/Json.h"

#include <utility>
#include <vector>

namespace qb::OpenAPI {

namespace {

// The largest `limit` the description admits. pagination() uses it twice, once in the sentence a
// person reads and once as the schema's "maximum", so both say 200 and cannot drift apart. It only
// advertises the limit: changing it alters the text and the schema, and clamps nothing by itself.
constexpr std::int64_t pageCeiling = 200;

// Wraps a schema in the media type map that OpenAPI expects under "content". Request bodies from
// operation() and answers from response() both pass through here, so JSON is the one format the
// description offers in either direction.
JSONValue content(const JSONValue& schema)
{
    return JSONValue::object(
        {{QStringLiteral("application/json"), JSONValue::object({{QStringLiteral("schema"), schema}})}});
}

// One entry of a "responses" object, without its status code, which the caller supplies as the
// key. It takes a schema every time, so each answer built from it is described as having a JSON
// body. That includes the deletes, which answer 200 with a `Result` rather than an empty 204.
JSONValue response(const QString& description, const JSONValue& schema)
{
    return JSONValue::object({{QStringLiteral("description"), description}, {QStringLiteral("content"), content(schema)}});
}

/// A query parameter of a listing; `extra` sits beside "type" in its schema.
JSONValue query(const char* name, const char* type, const char* description,
                std::initializer_list<std::pair<QString, JSONValue>> extra = {})
{
    // The schema is built on its own first because the extras belong inside it, not on the
    // parameter around it. For `since` it ends up as type "string" plus format "date-time"; for
    // `kind` it is type "string" plus an "enum" array. With no extras it holds the type alone.
    JSONValue::Object schema{{QStringLiteral("type"), type}};
    for (const auto& [key, value] : extra)
        schema.emplace(key, value);
    // "required" is fixed at false, so a parameter made here can always be left out. One that a
    // request cannot do without needs another builder, as path() is for the parts of the URL.
    return JSONValue::object({{QStringLiteral("name"), name},
                              {QStringLiteral("in"), "query"},
                              {QStringLiteral("required"), false},
                              {QStringLiteral("description"), description},
                              {QStringLiteral("schema"), std::move(schema)}});
}

// Joins texts into one description with a blank line between them, which Markdown, the format of
// OpenAPI descriptions, reads as a paragraph break. A single text comes back unchanged and an
// empty list gives an empty string. Where a paragraph carries a number, `.arg()` is applied to
// that paragraph before it is passed in, as patchHistoryEntry does, so a percent sign in a
// neighbouring paragraph is never taken for a placeholder.
QString paragraphs(std::initializer_list<QString> texts)
{
    QStringList joined(texts);
    return joined.join(QStringLiteral("\n\n"));
}

/// The pagination parameters, then the filters.
JSONValue::Array listing(std::initializer_list<JSONValue> filters)
{
    // pagination() returns a new array on each call, so it can be extended in place without the
    // filters of one listing showing up in another. For listVariables the result is `limit`,
    // `offset`, `q`, `lists`.
    JSONValue::Array parameters = pagination();
    parameters.insert(parameters.end(), filters.begin(), filters.end());
    return parameters;
}

/// The path parameter, then the pagination parameters.
JSONValue::Array below(const JSONValue& pathParameter)
{
    // The braces make an array of one element, the path parameter, and the paging parameters are
    // appended to it. For listHistoryVersions that gives `id`, `limit`, `offset`.
    JSONValue::Array parameters{pathParameter};
    // Held in a local because the insert below needs begin() and end() of the same array. Calling
    // pagination() once for each would hand it iterators into two unrelated temporaries, which is
    // undefined behaviour.
    const JSONValue::Array paging = pagination();
    parameters.insert(parameters.end(), paging.begin(), paging.end());
    return parameters;
}

} // namespace

// The success half of an operation's responses; operation() adds the failures afterwards.
// `created` is for a call that may either replace a thing or make it, where the status code is
// what tells the two apart and the body has the same schema both ways. putVariable is the one
// operation in the table that passes true. Inside this body the parameter hides the function
// created() below.
JSONValue::Object ok(const JSONValue& schema, bool created)
{
    JSONValue::Object responses{{QStringLiteral("200"), response(QStringLiteral("The answer."), schema)}};
    if (created)
        responses.emplace(QStringLiteral("201"), response(QStringLiteral("Made rather than replaced."), schema));
    return responses;
}

// For operations that can only make something new, so 201 stands alone with no 200 beside it.
// addPin, addAction, addTrigger and addAbbreviation use it. startSequence is a POST as well but
// uses ok(), since it sets a list going and stores no new item under an address of its own.
JSONValue::Object created(const JSONValue& schema)
{
    return {{QStringLiteral("201"), response(QStringLiteral("Made."), schema)}};
}

// Failures all refer to the one `Error` schema and differ only in their description, so a client
// needs a single way of reading them whatever the status.
JSONValue failure(const QString& description) { return response(description, ref(QStringLiteral("Error"))); }

// The failure responses that operation() gives to each operation alike, whether or not that
// operation can end in all of them. A 409 is therefore listed even for a plain read such as
// getStatus. What a status means for a particular call has to be told in that call's description,
// as addAction does for a keyword already taken. The wording here must stay general enough to fit
// every path, and a status added here appears across the whole description.
JSONValue::Object failures()
{
    return {{QStringLiteral("400"), failure(QStringLiteral("The path, query or JSON body could not be read."))},
            {QStringLiteral("401"), failure(QStringLiteral("The key is missing or wrong."))},
            {QStringLiteral("403"), failure(QStringLiteral("Real, and not yours to change through this API."))},
            {QStringLiteral("404"), failure(QStringLiteral("No such path, or no such thing."))},
            {QStringLiteral("409"), failure(QStringLiteral("The thing is not in a state that allows this."))},
            {QStringLiteral("422"),
             failure(QStringLiteral("Valid JSON that does not describe something the app can make."))},
            {QStringLiteral("503"), failure(QStringLiteral("No API key has been generated yet."))}};
}

// The two parameters that cut a window out of a list, shared by the listings so that paging reads
// the same everywhere. listing() puts filters after them, below() puts a path parameter before
// them, and listPins passes them on as they are. An operation that takes them should answer with
// page(), whose `pagination` property is the other half of the arrangement.
JSONValue::Array pagination()
{
    // `limit` is declared from 1 to 200 with 50 when left out, and `offset` from 0 with no upper
    // bound. Since `offset` counts from 0, a limit of 50 with an offset of 50 asks for the second
    // page, starting at the 51st item. The `%1` in the text is filled from the same constant that
    // sets the maximum.
    return {JSONValue::object(
                {{QStringLiteral("name"), "limit"},
                 {QStringLiteral("in"), "query"},
                 {QStringLiteral("required"), false},
                 {QStringLiteral("description"),
                  QStringLiteral("How many at most. Anything above %1 is clamped to it.").arg(pageCeiling)},
                 {QStringLiteral("schema"), JSONValue::object({{QStringLiteral("type"), "integer"},
                                                               {QStringLiteral("default"), 50},
                                                               {QStringLiteral("minimum"), 1},
                                                               {QStringLiteral("maximum"), pageCeiling}})}}),
            JSONValue::object(
                {{QStringLiteral("name"), "offset"},
                 {QStringLiteral("in"), "query"},
                 {QStringLiteral("required"), false},
                 {QStringLiteral("description"), "How far into the list to start, counting from 0."},
                 {QStringLiteral("schema"), JSONValue::object({{QStringLiteral("type"), "integer"},
                                                               {QStringLiteral("default"), 0},
                                                               {QStringLiteral("minimum"), 0}})}})};
}

// The schema of a paged answer. It takes the name of the item schema rather than the schema
// itself, and wraps a reference to it in an array, so `page("Entry")` describes an object whose
// `items` are entries. The wrapper is written inline in each response that uses it and has no name
// of its own. The name is a plain string, so a misspelt one still compiles and leaves a reference
// that leads nowhere.
JSONValue page(const QString& itemSchema)
{
    // Both properties are listed as required, which promises that a list with no matches still
    // comes with an `items` array and a `pagination` object. Client code generated from the
    // description may rely on that and not check for their absence.
    return JSONValue::object(
        {{QStringLiteral("type"), "object"},
         {QStringLiteral("description"), "One window onto a longer list."},
         {QStringLiteral("required"), JSONValue::array({"items", "pagination"})},
         {QStringLiteral("properties"),
          JSONValue::object({{QStringLiteral("items"),
                              JSONValue::object({{QStringLiteral("type"), "array"}, {QStringLiteral("items"), ref(itemSchema)}})},
                             {QStringLiteral("pagination"), ref(QStringLiteral("Pagination"))}})}});
}

// A parameter that is part of the URL. `name` has to equal the placeholder in the path template
// letter for letter, `id` for `/v1/history/{id}`, and nothing here compares the two, so renaming
// one means renaming the other by hand.
JSONValue path(const QString& name, const QString& description)
{
    // "required" has to be true here, because OpenAPI does not accept an optional path parameter.
    // The type is "string" for ids, names and keywords alike.
    return JSONValue::object({{QStringLiteral("name"), name},
                              {QStringLiteral("in"), "path"},
                              {QStringLiteral("required"), true},
                              {QStringLiteral("description"), description},
                              {QStringLiteral("schema"), JSONValue::object({{QStringLiteral("type"), "string"}})}});
}

// Assembles the entry for one method of one path. The optional parts are left out altogether when
// there is nothing to say, rather than written as null or as empty arrays. `responses` holds just
// the success answers and is taken by value, so the failures can be merged into it without
// touching anything of the caller's. `id` must be unique across the whole table: OpenAPI demands
// it, client generators commonly name functions after it, and no check is made here.
JSONValue operation(const QString& id, const QString& tag, const QString& summary,
                    const std::optional<QString>& description, const JSONValue::Array& parameters,
                    const std::optional<JSONValue>& body, JSONValue::Object responses)
{
    JSONValue::Object op{{QStringLiteral("operationId"), id},
                         {QStringLiteral("tags"), JSONValue::array({tag})},
                         {QStringLiteral("summary"), summary}};
    // The test is for presence, not for content: `none` leaves the key out, while an empty string
    // would still be written as a description.
    if (description)
        op.emplace(QStringLiteral("description"), *description);
    if (!parameters.empty())
        op.emplace(QStringLiteral("parameters"), parameters);
    // An operation that has a body at all declares it required, so there is no way to describe an
    // optional one through this function. The schema goes through content(), as it does for
    // responses.
    if (body)
        op.emplace(QStringLiteral("requestBody"), JSONValue::object({{QStringLiteral("required"), true},
                                                                      {QStringLiteral("content"), content(*body)}}));
    // Merges the shared failures into the success answers. getStatus comes in with 200 and leaves
    // with eight statuses; putVariable comes in with 200 and 201 and leaves with nine. Assigning
    // through the index means a shared failure replaces whatever the caller had set for the same
    // status, so a special text for 404, say, cannot be passed in through `responses`.
    for (auto& [status, failed] : failures())
        responses[status] = failed;
    // Has to come after the merge, because the move empties `responses`; anything added to it
    // later would not reach the operation.
    op.emplace(QStringLiteral("responses"), std::move(responses));
    return op;
}

// Lays out the whole API as a table and turns it into the "paths" object. The table holds rows of
// a path template with its methods, and each method is already a finished operation by the time
// the table exists; the loops at the end only change the container. To add an endpoint, add a row,
// or a method to an existing row, with an operation id not used elsewhere and schema names that
// ref() can point to. Everything is built anew on each call, and nothing is cached.
JSONValue paths()
{
    // operation() takes its arguments by position, and these two name the empty ones, so that a
    // row shows at a glance which part is absent: `none` for the description, `noBody` for the
    // request body.
    const std::optional<QString> none;
    const std::optional<JSONValue> noBody;
    // Turns a schema name into the optional that operation() expects for a request body, so a row
    // can say `body("PinInput")` where another says `noBody`.
    const auto body = [](const char* schema) { return std::optional<JSONValue>(ref(schema)); };

    // Parameters that several rows share are made once, up front. The one for entries also serves
    // `/v1/pins/{id}`, so a pin is addressed by the id of the entry it holds. The rows for
    // `/v1/actions/{keyword}` make theirs in place instead, because the get and the delete
    // describe the keyword differently.
    const JSONValue entryId = path("id", "The entry's id.");
    const JSONValue variableName = path("name", "The variable's name. A leading `$` or `@` is accepted and ignored.");
    // The same parameter as above with a shorter text. The get and put of a variable carry the
    // full note about the leading sign; the delete, the history calls and the sequence use this
    // one. Both must keep the name `name` to match the `{name}` placeholder.
    const JSONValue variableNameBrief = path("name", "The variable's name.");
    const JSONValue triggerId = path("id", "The trigger's id.");
    const JSONValue abbreviationId = path("id", "The abbreviation's id.");
    // Shared by the listings of actions, triggers and abbreviations. It has three settings in
    // effect: true for the enabled ones, false for the disabled ones, and left out for no
    // narrowing.
    const JSONValue enabled = query("enabled", "boolean", "Only the enabled ones, or only the disabled.");

    // The values offered for the `kind` filter of listHistory. They are collected from the case
    // list of EntryKind and spelled by the same rawValue() conversion, so a kind added there
    // appears in the description unprompted. The enums of `olderThan` and `scope` are written out
    // by hand in the table and need editing there. This has to be filled before the table is
    // built, since the table's initialiser reads it.
    QStringList entryKinds;
    for (const auto& [kind, raw] : json::EnumCases<EntryKind>::cases)
        entryKinds.append(json::rawValue(kind));

    // Each path with its methods, in table order.
    const std::vector<std::pair<QString, std::vector<std::pair<QString, JSONValue>>>> table{
        {"/v1/status",
         {{"get", operation("getStatus", "Status", "What the app is and what it holds",
                            QStringLiteral("The cheapest call there is, and the one worth making first: it proves the "
                                           "key works and says whether the rest of a script has anything to work "
                                           "with. `variableCount` leaves the secrets out — even their number is more "
                                           "than this API says about them."),
                            {}, noBody, ok(ref("Status")))}}},
        {"/v1/clipboard",
         {{"get", operation("getClipboard", "Clipboard", "The newest entry, and any sequence in flight",
                            paragraphs({"The history's newest item rather than a read of the pasteboard. The two agree "
                                        "within a quarter of a second of any copy, and going to the pasteboard "
                                        "directly would report copies from excluded apps and copies made while "
                                        "recording was paused — which are precisely the ones the app has been told "
                                        "not to look at.",
                                        "`sequence` is present while a list is being dealt out, and says how far "
                                        "down it the clipboard has got."}),
                            {}, noBody, ok(ref("Clipboard")))},
          {"put", operation("putClipboard", "Clipboard", "Put text on the clipboard",
                            paragraphs({"The text goes on the pasteboard at once and is kept in the history like any "
                                        "other copy. It does not read back as a fresh copy a moment later, so no "
                                        "trigger fires on it and it is recorded once rather than twice.",
                                        "Send `\"record\": false` to put it on the clipboard without keeping it — for "
                                        "passing something through rather than saving it.",
                                        "Anything queued as a paste sequence is dropped, for the same reason an "
                                        "ordinary copy drops it: what is being asked for now is what should be pasted "
                                        "next."}),
                            {}, body("ClipboardInput"), ok(ref("Clipboard")))}}},
        {"/v1/recording",
         {{"get", operation("getRecording", "Recording", "Whether copies are being kept", none, {}, noBody,
                            ok(ref("Recording")))},
          {"put", operation("putRecording", "Recording", "Start or pause keeping copies",
                            paragraphs({"Pausing is for the next few minutes — a password, a run of secrets. It is "
                                        "deliberately **not saved**: an app that came back from a restart still "
                                        "quietly ignoring every copy would lose work without ever saying so, so "
                                        "recording is on again after a relaunch whatever this was last set to.",
                                        "The HUD says which state the app is in, so a paused history never looks like "
                                        "a broken one."}),
                            {}, body("RecordingInput"), ok(ref("Recording")))}}},
        {"/v1/history",
         {{"get",
           operation(
               "listHistory", "History", "The clipboard history, newest first",
               paragraphs({"Every filter given has to be satisfied, and they are applied before the page is cut — so "
                           "`pagination.total` counts the matches rather than the whole history, and paging through "
                           "a search works.",
                           "`q` matches what the overlay matches on, which for an image is what text recognition read "
                           "in it: a screenshot of an invoice is found by typing the invoice number. Matching is a "
                           "plain case-insensitive substring by default, which is what a script wants; `fuzzy=true` "
                           "switches to the overlay's own matcher, for something a person types into."}),
               listing({query("q", "string", "Text to look for. Matches the entry's value, and an image's recognised "
                                             "text."),
                        query("fuzzy", "boolean", "Match `q` the way the overlay does rather than as a substring."),
                        query("kind", "string", "Only entries of one kind.",
                              {{QStringLiteral("enum"), JSONValue::strings(entryKinds)}}),
                        query("pinned", "boolean", "Only pinned entries, or only unpinned ones."),
                        query("app", "string", "Only entries copied in this app, by bundle identifier."),
                        query("since", "string", "Only entries whose current value was set at or after this moment.",
                              {{QStringLiteral("format"), "date-time"}}),
                        query("until", "string", "Only entries whose current value was set at or before this moment.",
                              {{QStringLiteral("format"), "date-time"}})}),
               noBody, ok(page("Entry")))},
          {"delete",
           operation("clearHistory", "History", "Clear the history",
                     paragraphs({"**Pins are kept** unless `pins=true` says otherwise, which is what the app's own "
                                 "Clear History does: pinning is how an entry steps off the belt, and a clear that "
                                 "took the pins with it would make the gesture mean nothing.",
                                 "`olderThan` clears by age instead of clearing all of it, offering the same periods "
                                 "the retention setting does.",
                                 "Nothing else narrows this. A bulk delete that could take a `q` is a bulk delete "
                                 "somebody will one day run with the wrong `q`; delete one at a time by id when you "
                                 "want to be selective."}),
                     {query("olderThan", "string", "Drop only what is older than this.",
                            {{QStringLiteral("enum"), JSONValue::array({"day", "week", "month", "quarter"})}}),
                      query("pins", "boolean", "Take the pins too. Cannot be combined with `olderThan`.")},
                     noBody, ok(ref("Result")))}}},
        {"/v1/history/{id}",
         {{"get", operation("getHistoryEntry", "History", "One entry", none, {entryId}, noBody, ok(ref("Entry")))},
          {"patch",
           operation("patchHistoryEntry", "History", "Change an entry's value, or pin it",
                     paragraphs({"A new value is recorded the way a trigger's rewrite is: what was there stays in the "
                                 "entry's own history, so nothing is lost by changing it from a script. `GET "
                                 "/v1/history/{id}/versions` reads it back.",
                                 "The history holds each value once, so a new value that another entry already holds "
                                 "absorbs it: this entry stands and that one goes, taking its own past values with it.",
                                 "An entry holding an image has no text to replace and answers 409.",
                                 QStringLiteral("Pinning here is the same thing `POST /v1/pins` does; it is offered on "
                                                "the PATCH so that one call can do both. There is room for %1 pins, "
                                                "and asking past that answers 409 rather than quietly doing nothing.")
                                     .arg(HistoryPins::maxPins)}),
                     {entryId}, body("EntryUpdate"), ok(ref("Entry")))},
          {"delete",
           operation("deleteHistoryEntry", "History", "Drop an entry and its past values",
                     paragraphs({"The whole entry goes, not just its current value: what is being asked for is that "
                                 "the text leave no trace, and the values behind it are where the text as it was "
                                 "copied would otherwise sit.",
                                 "**A pin does not save an entry from this.** The clipboard itself is not touched — "
                                 "this is about what is remembered."}),
                     {entryId}, noBody, ok(ref("Result")))}}},
        {"/v1/history/{id}/versions",
         {{"get", operation("listHistoryVersions", "History", "What an entry used to hold, newest first",
                            QStringLiteral("An entry keeps up to %1 past values. Each says when it was taken and what "
                                           "produced it.")
                                .arg(Entry::maxVersions),
                            below(entryId), noBody, ok(page("Version")))}}},
        {"/v1/pins",
         {{"get", operation("listPins", "Pins", "The pins, oldest pin first",
                            QStringLiteral("The order the overlay lists them in: a new pin lands at the end and the "
                                           "ones already there keep the positions the hand has learned."),
                            pagination(), noBody, ok(page("Entry")))},
          {"post", operation("addPin", "Pins", "Pin an entry",
                             QStringLiteral("A pinned entry does not age out, is not what pruning drops, and survives "
                                            "a clear. There is room for %1 — enough that pinning can never turn the "
                                            "overlay into a shelf with no clipboard behind it. Past that, 409; anyone "
                                            "wanting more than a shelf's worth wants variables, which are named, "
                                            "unlimited and kept just as firmly.")
                                 .arg(HistoryPins::maxPins),
                             {}, body("PinInput"), created(ref("Entry")))}}},
        {"/v1/pins/{id}",
         {{"delete", operation("removePin", "Pins", "Unpin an entry",
                               QStringLiteral("The entry stays in the history, and its age counts again from now — an "
                                              "entry pinned for a month, under a retention of a week, goes here and "
                                              "now. Unpinning is how you say you are done with it, so it going is the "
                                              "honest answer rather than a surprise."),
                               {entryId}, noBody, ok(ref("Result")))}}},
        {"/v1/variables",
         {{"get", operation("listVariables", "Variables", "Every variable but the secrets",
                            QStringLiteral("Variables are kept until deleted, unlike the history, which ages out. "
                                           "**Secrets — names beginning with `!` — are never listed here**, whatever "
                                           "`q` says."),
                            listing({query("q", "string", "Only variables whose name contains this."),
                                     query("lists", "boolean", "Only lists, or only the ones that are not.")}),
                            noBody, ok(page("Variable")))}}},
        {"/v1/variables/{name}",
         {{"get", operation("getVariable", "Variables", "One variable", none, {variableName}, noBody,
                            ok(ref("Variable")))},
          {"put", operation("putVariable", "Variables", "Give a variable a value, making it if there is none",
                            paragraphs({"Send `value` for text or `list` for a list — one or the other, said out loud. "
                                        "Being a list is what `@name` means, and guessing it from a value that happens "
                                        "to hold newlines would turn a note into a list the first time somebody "
                                        "pressed return in it.",
                                        "What was there is kept in the variable's history, which is what makes this "
                                        "safe to do from a script: a run that wrote the wrong thing can be read back "
                                        "out of the history endpoint.",
                                        "A name beginning with `!` is refused — see the note about secrets."}),
                            {variableName}, body("VariableInput"), ok(ref("Variable"), true))},
          {"delete", operation("deleteVariable", "Variables", "Delete a variable and everything it used to hold", none,
                               {variableNameBrief}, noBody, ok(ref("Result")))}}},
        {"/v1/variables/{name}/history",
         {{"get", operation("listVariableHistory", "Variables", "The values a variable used to hold, newest first",
                            none, below(variableNameBrief), noBody, ok(page("Version")))},
          {"delete", operation("clearVariableHistory", "Variables", "Drop the past values, keeping the current one",
                               QStringLiteral("The other half of being able to read a variable's history: something "
                                              "that has held a run of values worth forgetting can be cleaned out "
                                              "without losing what it holds now."),
                               {variableNameBrief}, noBody, ok(ref("Result")))}}},
        {"/v1/variables/{name}/sequence",
         {{"post", operation("startSequence", "Variables", "Deal a list out to the clipboard",
                             paragraphs({"The first element goes on the clipboard now and the rest wait: each Ctrl+V "
                                         "takes one and puts the next in its place, which is how a column of values "
                                         "goes into a column of fields with nothing but paste.",
                                         "Stepping along watches the keyboard for Ctrl+V, which needs no permission "
                                         "but does need a display that lets pastes be watched. Where it does not, the "
                                         "first element still lands on the clipboard and the rest stay in the list.",
                                         "A variable that is not a list is dealt as the lines of its text, which is "
                                         "what its text has always said it was."}),
                             {variableNameBrief}, noBody, ok(ref("Sequence")))}}},
        {"/v1/actions",
         {{"get",
           operation("listActions", "Rules", "The action library",
                     paragraphs({"The user's own actions first, then the standard library, which is the order "
                                 "everything resolves in: the topmost definition of a keyword wins, which is what "
                                 "lets an action of your own shadow a shipped one of the same name.",
                                 "Also reachable as `/v1/rules` — the rules engine's rules are these actions."}),
                     listing({query("scope", "string", "Whose actions to list.",
                                    {{QStringLiteral("enum"), JSONValue::array({"all", "user", "standard"})}}),
                              enabled, query("folder", "string", "Only actions in this folder or below it."),
                              query("q", "string", "Only actions whose keyword or description contains this.")}),
                     noBody, ok(page("Action")))},
          {"post",
           operation("addAction", "Rules", "Add an action of your own",
                     paragraphs({"It goes on the front of the list, where the user's actions sit — so a new action "
                                 "shadows a shipped one of the same keyword, which is a thing people do on purpose. A "
                                 "keyword already taken by one of **your own** answers 409 instead: the topmost wins, "
                                 "so a second definition would silently make the first unreachable.",
                                 "The keyword is folded the way the Actions pane folds it as you type: lowercase, with "
                                 "everything that is not a letter, digit or `_` collapsed to `-`. `My Action` is "
                                 "stored as `my-action`.",
                                 "A substitute action's `pattern` is compiled before it is stored. A rule that cannot "
                                 "compile is one that would report itself once per copy for as long as it stayed."}),
                     {}, body("ActionInput"), created(ref("Action")))}}},
        {"/v1/actions/{keyword}",
         {{"get", operation("getAction", "Rules", "One action by keyword", none,
                            {path("keyword", "The keyword a pipeline invokes it by — `trim` in `$1 | trim`.")}, noBody,
                            ok(ref("Action")))},
          {"delete",
           operation("deleteAction", "Rules", "Remove one of your own actions",
                     paragraphs({"Actions that ship with the app cannot be removed — `builtIn` says which those are, "
                                 "and this answers 403 for one. The standard library is rebuilt from the app at every "
                                 "launch, so deleting one would last exactly until the next; switch it off in "
                                 "Preferences → Actions instead.",
                                 "A trigger left naming an action nobody defines any more still fires and does "
                                 "nothing, so the answer says which triggers those are."}),
                     {path("keyword", "The action's keyword.")}, noBody, ok(ref("Result")))}}},
        {"/v1/triggers",
         {{"get", operation("listTriggers", "Triggers", "Every trigger, in the order they are consulted", none,
                            listing({enabled, query("folder", "string", "Only triggers in this folder or below it."),
                                     query("q", "string", "Only triggers whose name contains this.")}),
                            noBody, ok(page("Trigger")))},
          {"post",
           operation("addTrigger", "Triggers", "Add a trigger",
                     paragraphs({"A trigger is consulted **on copy** and nothing else runs one. It needs at least one "
                                 "condition — one with none could never fire — and at least one action, since a "
                                 "trigger that fires and does nothing is a hard thing to notice.",
                                 "Naming an action that does not exist is refused rather than stored, for the same "
                                 "reason. Conditions are evaluated with short-circuiting in the order given, so put the "
                                 "cheap regex before the script.",
                                 "It is consulted after every trigger already defined — and, if it names a `folder`, "
                                 "after everything already in that folder. The pane is read top to bottom and that "
                                 "reading is the order they fire in, so a folder is a place in the order as well as a "
                                 "place to look."}),
                     {}, body("TriggerInput"), created(ref("Trigger")))}}},
        {"/v1/triggers/{id}",
         {{"get", operation("getTrigger", "Triggers", "One trigger", none, {triggerId}, noBody, ok(ref("Trigger")))},
          {"delete", operation("deleteTrigger", "Triggers", "Remove a trigger", none, {triggerId}, noBody,
                               ok(ref("Result")))}}},
        {"/v1/abbreviations",
         {{"get", operation("listAbbreviations", "Abbreviations", "Every abbreviation", none,
                            listing({enabled, query("q", "string", "Only abbreviations whose trigger text contains "
                                                                   "this.")}),
                            noBody, ok(page("Abbreviation")))},
          {"post",
           operation("addAbbreviation", "Abbreviations", "Add an abbreviation",
                     paragraphs({"An abbreviation turns into its expansion as it is typed, wherever the typing is "
                                 "happening. The expansion is either the characters themselves (`kind: \"text\"`) or "
                                 "a pipeline run at the moment it fires (`kind: \"pipeline\"`) — `| now | strftime "
                                 "%Y-%m-%d` for a date that is right every time.",
                                 "**This can start the app reading the keyboard.** An app with no abbreviations "
                                 "watches nothing at all; the first one armed is what turns the watcher on. No "
                                 "permission is asked for, but the display has to let typing be watched.",
                                 "A duplicate `typed` is refused: the longest match wins, so the second could never "
                                 "fire."}),
                     {}, body("AbbreviationInput"), created(ref("Abbreviation")))}}},
        {"/v1/abbreviations/{id}",
         {{"get", operation("getAbbreviation", "Abbreviations", "One abbreviation", none, {abbreviationId}, noBody,
                            ok(ref("Abbreviation")))},
          {"delete", operation("deleteAbbreviation", "Abbreviations", "Remove an abbreviation", none,
                               {abbreviationId}, noBody, ok(ref("Result")))}}},
    };

    // From here on the name means this local object and not the function being defined.
    JSONValue::Object paths;
    // Folds each row into one path item keyed by method, so `/v1/history/{id}` gets "get", "patch"
    // and "delete". The template and method strings are used as keys exactly as the table spells
    // them, and OpenAPI wants the methods in lower case. Rows are not merged: methods given in a
    // second row with the same template would not join those of the first, so a path must keep all
    // its methods in a single row.
    for (const auto& [template_, methods] : table) {
        JSONValue::Object item;
        for (const auto& [method, op] : methods)
            item.emplace(method, op);
        // `item` is made afresh for each row and not used again, so it can be moved. The
        // operations themselves were copied into it, because the table is const.
        paths.emplace(template_, std::move(item));
    }
    return paths;
}

} // namespace qb::OpenAPI
