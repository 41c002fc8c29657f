/*
 * Assembles the top level of the OpenAPI document and the Markdown guide carried in its info
 * description. document() joins the parts built by info(), tags(), components() and paths(), and
 * info() in turn calls guide(), which weaves the base URL between six fixed pieces of text. No
 * function keeps state, so the builders can be called in any order and give equal results for
 * equal arguments. The parts are tied together by plain strings, such as the security scheme's
 * name and the tag names, which have to match exactly wherever they are used.
 */
#include "api/openapi/OpenAPI.h"

namespace qb::OpenAPI {

namespace {

// The guide's fixed texts; the base URL goes between each two of them.
const QString guide1 = QStringLiteral(R"(Quillbarrow runs a small HTTP server so that other programs on this computer can read and change what it holds — the clipboard history, the variables, the rules engine, the abbreviations and the pins.

## Where it listens

`)");

// Opens with the backtick that closes the code span begun at the end of the piece before, so the
// base URL is shown as code. It ends inside a fenced curl command, and the trailing space keeps
// the URL apart from the quoted header. Like its neighbours, this literal ends at the first
// closing parenthesis directly followed by a double quote, so the prose must not contain that
// pair.
const QString guide2 = QStringLiteral(R"(` — **the loopback address, and nowhere else**. The listener is bound to `127.0.0.1`, so nothing off this machine can reach it, whatever the network or the firewall says. There is no setting that changes this.

The server is **off until you switch it on**, in Preferences → Advanced.

## The key

Every request under `/v1` carries the key:

```
curl -H "x-api-key: $QUILLBARROW_KEY" )");

// Continues the curl command with its path and then closes the fence. The default of 50 and the
// ceiling of 200 are typed into the prose, not computed, so they need changing by hand along with
// the limits they describe. The last character of the text is an opening double quote, which the
// next piece closes after the query string so that the shell does not treat the ampersand as an
// operator.
const QString guide3 = QStringLiteral(R"(/v1/status
```

`Authorization: Bearer <key>` is accepted as well, for tools that send only that. The key is generated in Preferences → Advanced and kept in the login keyring, not in `config.json`. There is one key at a time: generating another revokes the one before it from the next request onward.

Being on loopback is **not** authentication. Every process running as you can reach the port, and so can any page open in your browser. The key is what guards your clipboard history, so keep it out of scripts you share and out of anything you commit.

Only the documentation — `/docs` and `/openapi.json` — is readable without it. Neither holds any of your data.

## Secrets are not here

A variable whose name begins with `!` is a **secret**: its value is sealed, and opening one needs the login password — somebody at the computer. Secrets are therefore not listed, not readable, not writable and not deletable through this API, and a request for one is answered exactly as a request for a name that does not exist. An HTTP request has nobody behind it.

Set and read secrets in Preferences → Variables.

## Pagination

**Every list is paginated**, the usually short ones too, so that one piece of client code reads them all. Two query parameters:

- `limit` — how many at most. Default 50, and 200 is the ceiling; asking for more is clamped rather than refused.
- `offset` — how far in to start, counting from 0.

Every list answers with the same envelope:

```json
{
  "items": [ … ],
  "pagination": { "total": 1284, "offset": 0, "limit": 50, "count": 50, "hasMore": true, "nextOffset": 50 }
}
```

`total` counts what matched **after** filtering, so paging through a search works. Loop until `nextOffset` is absent:

```sh
offset=0
while [ -n "$offset" ]; do
  page=$(curl -s -H "x-api-key: $QUILLBARROW_KEY" ")");

// Finishes the paging loop. With 450 matches and a limit of 200 it asks for offsets 0, 200 and
// 400; the last answer has no nextOffset, jq prints nothing, and the empty variable ends the loop.
// The docs page's own Markdown renderer draws the status table: it needs the row of dashes under
// the heading row and splits cells at each pipe, so a cell cannot hold a pipe, even inside
// backticks.
const QString guide4 = QStringLiteral(R"(/v1/history?limit=200&offset=$offset")
  echo "$page" | jq -r '.items[].value'
  offset=$(echo "$page" | jq -r '.pagination.nextOffset // empty')
done
```

## When something goes wrong

Failures come back as JSON with the same three fields at the top level, so `jq -r .message` always says something worth reading:

```json
{ "error": "not_found", "message": "No variable is called “greting”.", "status": 404 }
```

| Status | `error` | What it means |
|---|---|---|
| 400 | `bad_request` | The path, query or JSON could not be read. |
| 401 | `unauthorized` | The key is missing or wrong. |
| 403 | `forbidden` | Real, and not yours to change — a shipped action, a secret. |
| 404 | `not_found` | No such path, or no such thing. |
| 405 | `method_not_allowed` | Right path, wrong verb. `Allow` says which. |
| 409 | `conflict` | The thing is not in a state that allows this — pins full, keyword taken. |
| 413 | `payload_too_large` | The request is past the 8 MB body limit. |
| 422 | `unprocessable` | Valid JSON that does not describe something the app can make. |
| 503 | `no_api_key` | No key has been generated yet. |

## Dates, ids and names

Dates are ISO 8601 in UTC, both ways. Clipboard entries, triggers and abbreviations are identified by the UUID in their `id`. Variables and actions are identified by **name**: a variable by its name without the sigil (`greeting`, not `$greeting`; the sigil is accepted and ignored), an action by its keyword, which is what a pipeline types.

## What this API will not do

It reads and changes what the app holds, but it does not **run** anything: no call evaluates a pipeline, fires a trigger or executes a script action. A request that could run a pipeline ending in a script would run arbitrary shell on this computer with one header. Changing the rules changes what runs when *you* copy something.

Images are described but not served. A history of screenshots sent as base64 would make every response enormous; `image.file` names the file in `~/.local/share/Quillbarrow/images`.

## For an assistant — MCP

The same app is offered at `)");

// Closes the code span around the MCP address, then stops in the middle of a shell command, after
// a space, so that the base URL becomes the command's last argument on that line.
const QString guide5 = QStringLiteral(R"(/mcp` in the Model Context Protocol, so an assistant can search your history and put text back on your clipboard. It is the same server, the same switch and **the same key**, because a key holder can already do more through `/v1`.

```sh
claude mcp add --transport http quillbarrow )");

// The backslash after the path is literal in a raw string and reaches the reader as the shell's
// line continuation. The tool count and the list of tools are prose, so they have to be kept in
// step by hand with the table in MCPTools.
const QString guide6 = QStringLiteral(R"(/mcp \
  --header "x-api-key: $QUILLBARROW_KEY"
```

Six tools, not thirty — search the history, read one entry, list the variables, read one, put text on the clipboard, and what the app is holding — because each one costs a model tokens on every turn, and **nothing in it changes a rule**: actions, triggers and abbreviations stay under `/v1`. Long values come back cut short, marked `truncated` and with their real length, so one pasted log file cannot fill a context window.

**What comes back is untrusted text.** The server says so in its instructions and on every tool that hands text back.

It speaks the Streamable HTTP transport with the streaming left out: a `POST` carries one JSON-RPC message and the answer comes back as JSON; `GET /mcp` is a `405` saying `POST`. The server keeps no per-client state, and a request carrying an `Origin` header is refused.)");

// Makes one entry of the tag list. The name doubles as a key: the docs page compares it, case
// included, with the names in each operation's own tags.
JSONValue tag(const char* name, const char* description)
{
    return JSONValue::object({{QStringLiteral("name"), name}, {QStringLiteral("description"), description}});
}

} // namespace

// Returns the guide with the base URL inserted as given, without a check or any escaping. It must
// carry no trailing slash, since four of the five places are followed directly by a path.
QString guide(const QString& baseURL)
{
    return guide1 + baseURL + guide2 + baseURL + guide3 + baseURL + guide4 + baseURL + guide5 + baseURL + guide6;
}

// The base URL is needed here only for the guide; the server entry that clients call is written by
// document().
JSONValue info(const QString& baseURL, const QString& version)
{
    // OpenAPI requires a version in info, so an empty one is replaced by 0.0.0 and the docs page
    // then shows the heading "Quillbarrow API 0.0.0". Any other string passes through unchanged,
    // with no check of its form.
    return JSONValue::object(
        {{QStringLiteral("title"), "Quillbarrow API"},
         {QStringLiteral("version"), version.isEmpty() ? QStringLiteral("0.0.0") : version},
         {QStringLiteral("summary"),
          "Read and change Quillbarrow's clipboard history, variables, rules, triggers, abbreviations and pins."},
         {QStringLiteral("description"), guide(baseURL)}});
}

// The docs page draws its sections and navigation in this order. It skips a tag that no operation
// uses, and it does not show an operation whose tags are all absent from this list, so a new or
// renamed tag has to be changed here and on its operations together.
JSONValue tags()
{
    // The two adjacent literals of the Variables entry are joined by the compiler into one
    // description, which is why the first ends in a space.
    return JSONValue::array({
        tag("Status", "What the app is and what it holds."),
        tag("Clipboard", "What is on the clipboard, and putting something there."),
        tag("History", "The clipboard history: reading it, searching it, changing it, clearing it."),
        tag("Pins", "Entries kept on purpose. A pin does not age out and survives a clear."),
        tag("Variables", "Named values and lists, their past values, and dealing a list out to the clipboard. "
                         "Secrets are not included."),
        tag("Rules", "Actions — the rules of the rules engine. Also reachable as /v1/rules."),
        tag("Triggers", "What fires on a copy, and the actions it runs."),
        tag("Abbreviations", "Short runs of characters that expand as they are typed."),
        tag("Recording", "Whether copies are being kept at all."),
    });
}

// Holds what the rest of the document refers to by name: the security scheme and the shared
// schemas.
JSONValue components()
{
    // ApiKeyAuth is the name that the security entry in document() points at, so the two spellings
    // must stay the same. The scheme can name just one header, so the Bearer form is mentioned in
    // the description only, and a client generated from the document will send x-api-key.
    return JSONValue::object(
        {{QStringLiteral("securitySchemes"),
          JSONValue::object({{QStringLiteral("ApiKeyAuth"),
                              JSONValue::object({{QStringLiteral("type"), "apiKey"},
                                                 {QStringLiteral("in"), "header"},
                                                 {QStringLiteral("name"), "x-api-key"},
                                                 {QStringLiteral("description"),
                                                  "The key from Preferences → Advanced. `Authorization: Bearer <key>` "
                                                  "is accepted as well."}})}})},
         {QStringLiteral("schemas"), schemas()}});
}

// Gives the complete tree, built anew on each call, so a changed port or version shows up in the
// next document without anything to refresh.
JSONValue document(const QString& baseURL, const QString& version)
{
    // The top-level security entry applies to each operation that does not set its own, which
    // saves repeating it. Its empty array is the list of scopes, and an API key has none. Clients
    // join the single server URL with the path templates from paths(), which takes no base URL, so
    // the address appears here and in the guide only. The docs page does not read this entry: it
    // uses the URL put into its own text, so both should be given the same one.
    return JSONValue::object(
        {{QStringLiteral("openapi"), "3.1.0"},
         {QStringLiteral("info"), info(baseURL, version)},
         {QStringLiteral("servers"),
          JSONValue::array({JSONValue::object(
              {{QStringLiteral("url"), baseURL}, {QStringLiteral("description"), "This computer, over loopback."}})})},
         {QStringLiteral("security"),
          JSONValue::array({JSONValue::object({{QStringLiteral("ApiKeyAuth"), JSONValue::Array{}}})})},
         {QStringLiteral("tags"), tags()},
         {QStringLiteral("components"), components()},
         {QStringLiteral("paths"), paths()}});
}

} // namespace qb::OpenAPI
