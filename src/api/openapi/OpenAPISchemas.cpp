/*
 * Builds the component schemas of the API's OpenAPI description as plain JSON values. The small
 * builders each make one schema fragment, object() gathers such fragments under a description and
 * a list of required names, and schemas() puts the finished objects into one map keyed by
 * component name. Components point at each other through ref(), which carries just a name, so a
 * key in that map and the text given to ref() or arrayOf() have to agree. Lists of allowed values
 * are read from the enum definitions by cases(), while defaults and limits are stated in the
 * descriptions. Nothing is stored between calls.
 */
#include "api/openapi/OpenAPI.h"

#include "models/Abbreviation.h"
#include "models/ActionKind.h"
#include "models/EntryKind.h"
#include "models/Trigger.h"
#include "util/Json.h"

namespace qb::OpenAPI {

namespace {

// Common base of string(), integer() and boolean(). The type word is passed through unchecked, so
// it has to be one that JSON Schema knows; a misspelt word would compile and land in the document
// as it is.
JSONValue typed(const char* type, const QString& description)
{
    return JSONValue::object({{QStringLiteral("type"), type}, {QStringLiteral("description"), description}});
}

/// Every case of a kind as its raw value, in declaration order, so a new case shows here too.
template <class E> QStringList cases()
{
    QStringList values;
    // Just the first half of each pair is used: the text comes from json::rawValue, so the
    // documented spelling is the one that function gives. E needs a json::EnumCases whose cases
    // unpack into two parts, otherwise the template does not compile.
    for (const auto& [value, raw] : json::EnumCases<E>::cases)
        values.append(json::rawValue(value));
    return values;
}

// Takes the bare name of a component, not a path, because ref() adds the path in front. The
// description is optional, unlike in the other builders: `conditions` of Trigger goes without one,
// while `conditions` of TriggerInput uses it to say that at least one is needed. ref() is defined
// further down, so this relies on its declaration from a header.
JSONValue arrayOf(const QString& schema, const std::optional<QString>& description = std::nullopt)
{
    // The items are a reference and not a copy of the element's schema, so a change to Condition,
    // for example, is made in one place and the arrays of it follow.
    JSONValue::Object array{{QStringLiteral("type"), "array"}, {QStringLiteral("items"), ref(schema)}};
    if (description)
        array.emplace(QStringLiteral("description"), *description);
    // The map was built as a JSONValue::Object and not as a JSONValue so that the description
    // could still be added to it; it turns into a JSONValue on return.
    return array;
}

} // namespace

// The three scalar builders differ just in the type word. The description is a plain parameter
// with no default here, so a property made with one of them cannot be added without giving some
// text for it.
JSONValue string(const QString& description) { return typed("string", description); }
JSONValue integer(const QString& description) { return typed("integer", description); }
JSONValue boolean(const QString& description) { return typed("boolean", description); }

// JSON has no date type, so a moment travels as a string, and the `date-time` format is what tells
// a client to parse it. In OpenAPI that format means an RFC 3339 moment, such as
// 2026-01-31T09:00:00Z. Use this and not string() for moments, or generated clients will treat
// them as free text.
JSONValue dateTime(const QString& description)
{
    return JSONValue::object({{QStringLiteral("type"), "string"},
                              {QStringLiteral("format"), "date-time"},
                              {QStringLiteral("description"), description}});
}

// An `enum` admits the listed strings and nothing else, so the list has to hold each raw value the
// API may send or accept in that field. Passing the result of cases() keeps this true when an enum
// grows; a list typed by hand would have to be kept in step with it.
JSONValue enumeration(const QStringList& values, const QString& description)
{
    return JSONValue::object({{QStringLiteral("type"), "string"},
                              {QStringLiteral("enum"), JSONValue::strings(values)},
                              {QStringLiteral("description"), description}});
}

// For arrays of plain text, where the element needs no component of its own; arrayOf() is the
// counterpart for arrays of named schemas. No minimum length is set, so an empty array fits the
// schema. Where at least one element is needed, as for `actionNames` in TriggerInput, just the
// description says so.
JSONValue stringArray(const QString& description)
{
    // The inner object describes one element and carries no description, since the one given here
    // speaks for the array as a whole.
    return JSONValue::object({{QStringLiteral("type"), "array"},
                              {QStringLiteral("items"), JSONValue::object({{QStringLiteral("type"), "string"}})},
                              {QStringLiteral("description"), description}});
}

// Points at another component by its key in the map that schemas() returns: ref("Image") gives
// {"$ref": "#/components/schemas/Image"}. The name is not looked up here, so renaming a key means
// changing the ref() and arrayOf() calls that use it, or the pointer leads nowhere.
JSONValue ref(const QString& schema)
{
    // The object holds the pointer alone. A property built this way, such as `image` or `app` in
    // Entry, therefore takes its wording from the component it points at, and text meant for it
    // belongs there.
    return JSONValue::object({{QStringLiteral("$ref"), QStringLiteral("#/components/schemas/") + schema}});
}

// `required` names the properties that are present in each valid body; a property left out of it
// is one a reader must be ready to miss. Entry, for instance, requires eight fields but not
// `pinnedAt` or `source`, which do not apply to all entries. The names are not compared with
// `properties`, so a renamed property has to be renamed in both arguments.
JSONValue object(const QString& description, const QStringList& required, JSONValue::Object properties)
{
    // `properties` is a by-value parameter, so moving from it here cannot disturb a map the caller
    // still holds.
    JSONValue::Object schema{{QStringLiteral("type"), "object"},
                             {QStringLiteral("description"), description},
                             {QStringLiteral("properties"), std::move(properties)}};
    // The key is left out when there is nothing to require, because the JSON Schema dialect of
    // OpenAPI 3.0 does not allow an empty `required` array. Clipboard, VariableInput and
    // EntryUpdate take this path: their fields are all optional, and a rule such as "one or the
    // other" is told in the description.
    if (!required.isEmpty())
        schema.emplace(QStringLiteral("required"), JSONValue::strings(required));
    return schema;
}

// The fields of an action, shared by what is read and what is sent. With `reading` true it serves
// the Action schema, with false ActionInput, so a field added to the common list shows up in both.
// A field that a caller may not set belongs in the `reading` branch instead. Which fields are
// required is decided by schemas(), not here.
JSONValue::Object actionProperties(bool reading)
{
    // A field that matters to one kind of action is still listed for all of them, and its
    // description names the kind it belongs to. The values of `kind` follow ActionKind by
    // themselves, but kind names written inside descriptions, such as `substitute` or `dateAdd`,
    // are plain text and have to be changed by hand when a raw value changes.
    JSONValue::Object properties{
        {"name", string("The keyword a pipeline invokes it by — `trim` in `$1 | trim`. Folded to lowercase with `-` "
                        "for anything else.")},
        {"description", string("What it does, in words, for lists and menus.")},
        {"folder", string("Where it sits in the library — a `/`-separated path. Purely organisational: keywords are "
                          "global.")},
        {"help", string("The long explanation, in Markdown, shown beside it in its pane.")},
        {"enabled", boolean("A disabled action is hidden from the overlay and the tray menu. Triggers naming it still "
                            "run it.")},
        {"kind", enumeration(cases<ActionKind>(), "What sort of transformation it is.")},
        {"pattern", string("Regular expression, for `substitute`. Compiled before it is stored.")},
        {"replacement", string("Replacement template, for `substitute`.")},
        {"replaceAll", boolean("Replace every match rather than only the first. Defaults to true.")},
        {"script", string("Shell source, for `script`. The text arrives as `$1`.")},
        {"pipeline", string("Pipeline source, for `pipeline` — the same language the search bar speaks.")},
        {"dateFormat", string("`strftime(3)` format, for `strftime`.")},
        {"dateZone", string("Time zone, for `now`, `addTimeZone` and `toTimeZone`. Empty is this computer's own.")},
        {"dateOffset", string("How far `dateAdd` moves a date — `+2d`, `-10min`.")},
        {"arithmeticOperator", string("Which sum `arithmetic` does — `+`, `-`, `*` or `/`.")},
        {"arithmeticOperand", string("The number it works with when the pipeline names none.")},
        {"concatText", string("What `concat` joins on the end.")},
        {"listDelimiter", string("What `split` divides on. Empty is a newline.")},
        {"listSeparator", string("What `join` puts between elements.")},
        {"listPosition", string("Which element `listItem` and `listFrom` take. Lists count from zero: 0 is the "
                                "first, -1 the last.")},
        {"allowsLivePreview", boolean("Whether the search bar may run this script while a pipeline is still being "
                                      "typed. Off by default: a half-typed argument would otherwise be run for real.")},
    };
    // These fields are told to a reader and are not part of what a caller can send, so ActionInput
    // is built without them.
    if (reading) {
        // Action lists `builtIn` among its required names, so this property has to stay as long as
        // that entry does; otherwise the schema would require a field it never describes.
        properties.emplace("builtIn", boolean("True for an action that ships with the app. Those cannot be changed or "
                                              "removed through this API."));
        // Unlike `builtIn`, this one is not in the required list of Action, so a client has to
        // cope with its absence.
        properties.emplace("summary", string("The one-line description the panes show, worked out from what the "
                                             "action does."));
    }
    return properties;
}

// Returns the map from component name to schema that the "#/components/schemas/" pointers of ref()
// lead into. It is built anew on each call. What a caller sends has its own component beside the
// one that is read, for example TriggerInput beside Trigger: the read form has an `id` and
// `armed`, which cannot be set, and the input form requires fewer fields and tells the defaults.
JSONValue schemas()
{
    // Shared by `pixelWidth` and `pixelHeight` of Image so that both explain a zero in the same
    // words. Neither is in the required list there, so a client has two cases to handle: a missing
    // size and a size of zero.
    const QString notReadDescription =
        QStringLiteral("Zero when the image could not be read far enough to say.");
    // These three lists each serve a read schema and its input schema, so they are taken once and
    // the two cannot name different values. This one goes to Condition and ConditionInput. The
    // kinds of entries and actions are asked for in place, at the single spot that needs them.
    const QStringList conditionKinds = cases<ConditionKind>();
    // Used by Trigger and TriggerInput. The default `all` is named in the text of the input schema
    // and does not come from this list, so a changed raw value has to be carried over there.
    const QStringList matchModes = cases<MatchMode>();
    // Used by Abbreviation and AbbreviationInput, where the default `text` is likewise written out
    // by hand in the description.
    const QStringList abbreviationKinds = cases<AbbreviationKind>();

    // In each object() call the second argument is the required list and the third the properties.
    // Fields that come and go are kept out of the required list: `nextOffset` in Pagination is
    // missing on the last page, and `truncated` in Entry appears just when a value was cut. A
    // client generated from the document relies on this, so moving a field into the list is a
    // promise that it is sent each time. Defaults of the input schemas are told in words and have
    // no `default` key.
    return JSONValue::Object{
        {"Error", object("A request that could not be answered.", {"error", "message", "status"},
                         {{"error", string("A short, stable name for what went wrong — the thing to branch on.")},
                          {"message", string("The same thing said to a person, and the part worth reading.")},
                          {"status", integer("The HTTP status, repeated here so a logged body stands alone.")}})},
        {"Result", object("What came of a request that does something rather than fetching something.",
                          {"ok", "message"},
                          {{"ok", boolean("True when it was done.")},
                           {"message", string("What was done, in words — including how much of it.")}})},
        {"Pagination",
         object("Where in a list this answer came from.", {"total", "offset", "limit", "count", "hasMore"},
                {{"total", integer("How many there are in all, after filtering.")},
                 {"offset", integer("Where this window starts.")},
                 {"limit", integer("The largest number of items that could have come back.")},
                 {"count", integer("How many actually did.")},
                 {"hasMore", boolean("True when there is another window after this one.")},
                 {"nextOffset", integer("What to pass as `offset` next time. Absent at the end, so a loop can run "
                                        "until it is gone.")}})},
        {"Status", object("What the app is and what it holds.", {"version", "recording"},
                          {{"version", string("The app's version.")},
                           {"recording", boolean("False while copies are being passed over.")},
                           {"historyCount", integer("Entries in the clipboard history.")},
                           {"pinnedCount", integer("How many of those are pinned.")},
                           {"variableCount", integer("Variables this API can see. Secrets are not counted.")},
                           {"actionCount", integer("Actions in the library, shipped and your own together.")},
                           {"userActionCount", integer("How many of those are your own.")},
                           {"triggerCount", integer("Triggers defined.")},
                           {"abbreviationCount", integer("Abbreviations defined.")},
                           {"documentation", string("Where this documentation is.")}})},
        {"Entry",
         object("One thing the clipboard history holds.",
                {"id", "kind", "value", "preview", "date", "pinned", "versionCount", "isLink"},
                {{"id", string("Identifies the entry. Ages out with it.")},
                 {"kind", enumeration(cases<EntryKind>(), "What it turned out to hold. A file list is text with a "
                                                          "shape — its paths are its value.")},
                 {"value", string("The text of it. Empty for an image, which is not text; the paths, one to a line, "
                                  "for a file list.")},
                 {"preview", string("The one-line form the overlay shows, for a caller building a list. It covers only "
                                    "the start of a long value (about its first 1,024 characters, each line feed "
                                    "shown as ⏎ and each tab as two spaces; a carriage return or another line "
                                    "break stays as it is), never the whole: read `value` for that.")},
                 {"date", dateTime("When the current value was set. Copying the same text again is a use of the "
                                   "entry that holds it, so this moves.")},
                 {"source", string("What produced the current value — an action or trigger by name. Absent when it "
                                   "came straight from the user.")},
                 {"pinned", boolean("True for an entry kept on purpose: it does not age out and survives a clear.")},
                 {"pinnedAt", dateTime("When it was pinned. Pins are listed oldest first.")},
                 {"versionCount", integer("How many values it has held, the current one included.")},
                 {"isLink", boolean("True when the text is one web address and nothing else.")},
                 {"list", stringArray("The elements, for an entry holding a list.")},
                 {"files", stringArray("The paths, for an entry copied in a file manager.")},
                 {"image", ref("Image")},
                 {"app", ref("SourceApp")},
                 {"truncated", boolean("Only in a list, and only when true: the value was longer than 1,048,576 "
                                       "characters and is cut there, its preview with it, so that one huge copy "
                                       "never makes a page huge. GET /v1/history/{id} answers it whole.")}})},
        {"Variable",
         object("A named value. Kept until deleted, unlike the history, which ages out.",
                {"name", "token", "value", "isList", "date", "versionCount"},
                {{"name", string("Its name, without a sigil.")},
                 {"token", string("How the search bar names it — `$name`, or `@name` for a list.")},
                 {"value", string("Its text. For a list, the elements one to a line.")},
                 {"isList", boolean("True when `@name` reads it as several things rather than one.")},
                 {"list", stringArray("The elements, for a list.")},
                 {"date", dateTime("When the current value was set.")},
                 {"source", string("What produced the current value.")},
                 {"versionCount", integer("How many values it has held.")}})},
        {"Version", object("One value something used to hold, and when it took it.", {"id", "value", "date"},
                           {{"id", string("Identifies the version.")},
                            {"value", string("The value.")},
                            {"date", dateTime("When it was taken.")},
                            {"source", string("What produced it. Absent when it came straight from the user.")},
                            {"list", stringArray("The elements, for a value that was a list.")},
                            {"image", ref("Image")}})},
        {"Image",
         object("What is known about a picture without opening the file it lives in. The bytes are not served by "
                "this API.",
                {"type", "file", "byteCount"},
                {{"type", string("The pasteboard type the bytes are — `public.png` and its kin.")},
                 {"file", string("The file holding them, under ~/.local/share/Quillbarrow/images.")},
                 {"byteCount", integer("How much disk it takes.")},
                 {"pixelWidth", integer(notReadDescription)},
                 {"pixelHeight", integer(notReadDescription)},
                 {"text", string("What text recognition read in the picture. Absent for one that has not been read; "
                                 "empty for one that had nothing to say.")}})},
        {"SourceApp",
         object("The app a copy was made in — whoever was in front when it appeared on the pasteboard.",
                {"bundleIdentifier", "name"},
                {{"bundleIdentifier", string("What the app is known by, which survives it being renamed or moved.")},
                 {"name", string("What it is called, carried alongside so a row still reads when the app is not "
                                 "installed any more.")}})},
        {"Clipboard", object("What is on the clipboard, as far as the history knows.", {},
                             {{"entry", ref("Entry")}, {"sequence", ref("Sequence")}})},
        {"Sequence", object("A list being dealt out to the clipboard, one element per paste.",
                            {"total", "position", "remaining", "active"},
                            {{"total", integer("How many items were handed to the clipboard.")},
                             {"position", integer("Which of them is on the clipboard now, counting from 1.")},
                             {"remaining", integer("How many are still to come.")},
                             {"active", boolean("True while pasting steps it along.")}})},
        {"Recording", object("Whether copies are being kept.", {"recording"},
                             {{"recording", boolean("False while copies are being passed over.")}})},
        {"Action", object("A named transformation — a rule of the rules engine. Run by hand from the overlay, named "
                          "by triggers, and invoked in a pipeline by its keyword.",
                          {"name", "kind", "enabled", "builtIn"}, actionProperties(true))},
        {"ActionInput", object("An action to add. Only `name` is required; a field left out takes the default the "
                               "Actions pane would give it.",
                               {"name"}, actionProperties(false))},
        {"Trigger",
         object("A condition for firing and the actions to run when it does. Consulted on copy; nothing runs one by "
                "hand.",
                {"id", "name", "enabled", "matchMode", "conditions", "actionNames", "stopsEvaluation"},
                {{"id", string("Identifies the trigger.")},
                 {"name", string("What it is called, for the pane and the HUD.")},
                 {"enabled", boolean("A disabled trigger never fires.")},
                 {"folder", string("Where it sits in the Triggers pane — a `/`-separated path, empty at the top "
                                   "level. Organisational, with one catch: the list is read top to bottom and that is "
                                   "the firing order, so filing a trigger moves it in that order.")},
                 {"matchMode", enumeration(matchModes, "Whether all the conditions have to match or any one of them.")},
                 {"conditions", arrayOf("Condition")},
                 {"actionNames", stringArray("Keywords of the actions to run, in order. Each receives the previous "
                                             "one's output.")},
                 {"stopsEvaluation",
                  boolean("True when firing ends the run: the triggers below this one are not consulted. False when "
                          "it joins the run, and the triggers below it are asked about the text it left behind.")},
                 {"armed", boolean("True when it is switched on and has something to match against, which is the "
                                   "only state a copy can set it off in.")}})},
        {"TriggerInput",
         object("A trigger to add.", {"name", "conditions", "actionNames"},
                {{"name", string("What to call it. Spaces and line breaks at either end are dropped; what is "
                                 "left may be at most 256 characters.")},
                 {"enabled", boolean("Defaults to true.")},
                 {"folder", string("A `/`-separated path to file it under. Defaults to the top level; it lands at the "
                                   "end of whatever folder it names.")},
                 {"matchMode", enumeration(matchModes, "Defaults to `all`.")},
                 {"conditions", arrayOf("ConditionInput", QStringLiteral("At least one. A trigger with none could "
                                                                         "never fire."))},
                 {"actionNames", stringArray("At least one, and each must name an action that exists.")},
                 {"stopsEvaluation", boolean("Whether firing ends the run. Defaults to false: the triggers below it "
                                             "are still consulted, each asked about the text this one left behind.")}})},
        {"Condition", object("One thing a copy is tested against.", {"id", "kind", "source"},
                             {{"id", string("Identifies the condition.")},
                              {"kind", enumeration(conditionKinds, "How `source` is read.")},
                              {"source", string("The pattern for the regex kinds, shell source for `script`.")}})},
        {"ConditionInput",
         object("A condition to add. Regex patterns are compiled before they are stored.", {"source"},
                {{"kind", enumeration(conditionKinds, "Defaults to `regexMatch`.")},
                 {"source", string("The pattern, or the script whose exit status decides.")}})},
        {"Abbreviation",
         object("A short run of characters that turns into a longer one as it is typed.",
                {"id", "typed", "kind", "expansion", "enabled"},
                {{"id", string("Identifies the abbreviation.")},
                 {"typed", string("The characters that set it off, written as they are typed.")},
                 {"kind", enumeration(abbreviationKinds,
                                      "Whether the expansion is the characters themselves or a pipeline to run.")},
                 {"expansion", string("The text to type, or the pipeline to run for it.")},
                 {"enabled", boolean("A disabled abbreviation is watched for by nothing.")},
                 {"armed", boolean("True when it is switched on and has something to expand into.")},
                 {"firesInsideWords", boolean("True for one made only of letters and digits, which therefore goes "
                                              "off in the middle of ordinary words.")}})},
        {"AbbreviationInput",
         object("An abbreviation to add.", {"typed", "expansion"},
                {{"typed", string("The characters that set it off. A leading `!` is the convention that keeps one "
                                  "out of the middle of words; it is not enforced.")},
                 {"kind", enumeration(abbreviationKinds, "Defaults to `text`.")},
                 {"expansion", string("The text to type, or the pipeline to run.")},
                 {"enabled", boolean("Defaults to true.")}})},
        {"VariableInput",
         object("What to give a variable: text, or the elements of a list. One or the other.", {},
                {{"value", string("The text to store.")},
                 {"list", stringArray("The elements to store. Being a list is what `@name` means, so it is said "
                                      "rather than guessed.")},
                 {"source", string("What to record as having produced this, in the variable's history. Defaults to "
                                   "`API`.")}})},
        {"EntryUpdate", object("A change to a history entry. Send either field or both.", {},
                               {{"value", string("A new value. What was there stays in the entry's history.")},
                                {"pinned", boolean("Whether it should be pinned.")}})},
        {"PinInput", object("Which entry to pin.", {"id"},
                            {{"id", string("The id of an entry already in the history.")}})},
        {"ClipboardInput", object("Text to put on the clipboard.", {"text"},
                                  {{"text", string("What to put there.")},
                                   {"record", boolean("Whether to keep it in the history as well. Defaults to true.")}})},
        {"RecordingInput", object("Whether to keep what is copied.", {"enabled"},
                                  {{"enabled", boolean("True to keep copies, false to pause.")}})},
    };
}

} // namespace qb::OpenAPI
