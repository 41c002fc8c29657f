// The shipped actions. They are built in code on every call and never stored, so their
// identifiers change each time: everything refers to them by keyword.

#include "models/Action.h"

#include "models/FolderPath.h"

#include <QStringList>

namespace qb {

namespace {

// Whether a scripted action may run for a live preview: scripted() turns `live` into
// allowsLivePreview = true and `held` into false. The other builders take no Preview and leave
// that field at its default, even for a pipeline such as `tidy`.
enum class Preview { held, live };

// Decodes a literal as UTF-8, up to its first zero byte. The help and scripts below hold
// characters outside ASCII, such as `␣` and `ǝ`, so the literals must reach this function as UTF-8
// bytes.
QString s(const char* utf8) { return QString::fromUtf8(utf8); }

// The base of every shipped action: it fills the four fields they share and leaves the rest at
// their defaults. Kinds that need nothing more, such as undo or split, call it directly;
// substitution(), scripted(), piped() and arithmetic() call it first and then add what their kind
// needs. The folder and the built-in mark come later, from section().
Action shipped(const char* keyword, const char* description, ActionKind kind, const char* help)
{
    Action action;
    // The keyword is stored as the name, which is what standardLibrary(disabled) looks up.
    action.name = s(keyword);
    action.description = s(description);
    action.kind = kind;
    action.help = s(help);
    return action;
}

// Builds a regular-expression action. The pattern is a QString because trackingPattern() assembles
// one at run time; fixed patterns are wrapped in s() by the caller. In a raw literal the regular
// expression sees `\n` as an escape of its own, while the ordinary "\n\n" that replaces blank
// lines in `squeeze-blanks` already holds two real line breaks.
Action substitution(const char* keyword, const char* description, const QString& pattern, const char* replacement,
                    const char* help)
{
    Action action = shipped(keyword, description, ActionKind::substitute, help);
    action.pattern = pattern;
    action.replacement = s(replacement);
    return action;
}

// Builds an action that runs a shell script. The scripts rely on getting the text in two ways:
// programs such as `sort` and `tr` read it from standard input, while others take it as `"$1"`. An
// argument arrives as `$2`, and a form such as `${2:- }` supplies the default when that is unset
// or empty.
Action scripted(const char* keyword, const char* description, const char* script, Preview preview, const char* help)
{
    Action action = shipped(keyword, description, ActionKind::script, help);
    action.script = s(script);
    // Every script here that calls osascript is held, and so is `uuid`: it makes a new value on
    // each run, so a preview would show a different one from the result.
    action.allowsLivePreview = preview == Preview::live;
    return action;
}

// Builds an action out of other actions. The pipeline text names them by keyword, so `tidy`
// depends on `trim`, `collapse-spaces` and `squeeze-blanks`, and both `first` and `last` depend on
// `item`. Renaming one of those means changing the pipeline text as well.
Action piped(const char* keyword, const char* description, const char* pipeline, const char* help)
{
    Action action = shipped(keyword, description, ActionKind::pipeline, help);
    action.pipeline = s(pipeline);
    return action;
}

// Stamps a whole group with its folder and the built-in mark. The builders set neither, so a group
// added to the library without passing through here would lack both. The vector is taken by value,
// changed in place and handed back, which keeps the order of the actions.
std::vector<Action> section(const char* title, std::vector<Action> actions)
{
    // The title becomes a folder directly under the standard library's own, so changing a title
    // changes the folder of every action in that group.
    const QString folder = folderPath::child(folderPath::standardLibrary.toString(), s(title));
    for (Action& action : actions) {
        action.folder = folder;
        action.isBuiltIn = true;
    }
    return actions;
}

// None of these actions carries a pattern, script or pipeline: the ActionKind alone selects what
// they do, and the table adds only names and help. Editing the help here changes what the user
// reads, not how the action behaves.
std::vector<Action> generalSection()
{
    // Each help text opens with a Markdown heading that repeats the keyword, so a renamed action
    // needs both changed. The `md` delimiter lets the text hold a closing parenthesis followed by
    // a quote, which would end a raw literal without a delimiter.
    return {
        shipped("undo", "Go back to an earlier value", ActionKind::undo, R"md(# undo

Goes back to what the entry the command started from held before — not to what it holds now.

- `undo` or `undo 1`: the previous value
- `undo 2`: the one before that
- `undo -1`: the first value the entry ever held

It must be the first filter of a command:

```
$1 | undo
$1 | undo 2
```

A variable is restored by sending the result back to itself. That is recorded like any other change, so an undo can be undone:

```
$name | undo > $name
```
)md"),
        shipped("ocr", "Read the text in an image", ActionKind::ocr, R"md(# ocr

Hands on the words read from the entry's picture. The words are read in the background when the image is copied.

```
$1 | ocr
$1 | ocr | trim > $note
```

It can only be the first filter. It is typed rather than offered, because actions are offered only while the newest item is text.

A picture with no words, one copied before pictures were read, and one whose reading has not finished yet say so instead of giving empty text.
)md"),
        shipped("forget", "Keep it out of the history", ActionKind::forget, R"md(# forget

Passes the text through unchanged and asks that it not be remembered: the entry it ran on leaves the history, and nothing the command produced is recorded. The text stays on the clipboard.

```
$1 | forget
```

Named by a trigger, it keeps a whole shape of copy out of the history. For example, a trigger whose condition matches the expression

```
^[A-Za-z0-9_-]{32,}$
```

and which runs `forget` keeps long tokens and keys from ever being stored.

A variable is never deleted by it. It can sit anywhere in a chain.
)md"),
        shipped("unfmt", "Paste without formatting", ActionKind::plainText, R"md(# unfmt

Puts the text on the clipboard with none of its rich shapes: no fonts, colours or links.

```
$1 | unfmt
```

Run by hand, it decides this paste only; the entry keeps its shapes. Named by a trigger, it decides the copy, which is then stored plain. Text that was never formatted is unaffected.
)md"),
        shipped("html", "Paste as HTML", ActionKind::html, R"md(# html

Puts the copy's HTML on the clipboard instead of its richer shapes, with the plain text as always. Rich text is converted to HTML.

```
$1 | html
```

It answers only for text that is still the copied text: after a filter that changed the text it says there is no HTML, rather than pasting markup that no longer matches.
)md"),
        shipped("eval", "Expand the references in the text", ActionKind::eval, R"md(# eval

Reads the text as if it were written in quotes in the search bar: every `$name`, `$1` and `$( … )` in it is replaced by what it names.

```
$template | eval
```

With `$template` holding `Dear $name,` and `$name` holding `Ada`, the result is `Dear Ada,`.

- A name that names nothing stays as written.
- `$$` writes a literal dollar sign.
- Over a list it is run through `map`, one element at a time.
- An `eval` inside text that is being evaluated is refused.
)md"),
    };
}

// `trim` has one alternative for each end, so a single replace-all pass does both.
// `squeeze-blanks` looks for three or more line breaks in a row, because two of them are already
// just one blank line: `a`, four breaks and `b` keep two breaks. In `unique-lines`, `seen[$0]++`
// yields the count before adding one, so a line prints only while that count is 0; for `b`, `a`,
// `b` the second `b` finds 1 and is dropped.
std::vector<Action> textSection()
{
    // `count` adds a line break before `wc -l`, which counts breaks rather than lines; words and
    // characters are counted without it. Text with `a b` on one line and `c` on the next gives 2
    // lines, 3 words and 5 characters, the inner break included, and empty text gives 1 line.
    // `reverse-lines` adds the same break so that the last line does not run into the one printed
    // after it. `join-lines` prints its separator before each line from the second on, so none
    // trails at the end, and an empty argument falls back to the space.
    return {
        shipped("++", "Join text on the end", ActionKind::concat, R"md(# ++

Joins the argument text onto the end, with nothing between.

```
$1 ++ ".txt"
$1 | ++ "!"
```

Like the arithmetic operators, it needs a space on either side when it is written between steps.
)md"),
        substitution("trim", "Trim whitespace", s(R"re(^\s+|\s+$)re"), "", R"md(# trim

Removes whitespace and line breaks from the start and the end of the text, leaving the middle alone.

```
$1 | trim
```

`␣␣hello world␣␣` becomes `hello world`.
)md"),
        substitution("collapse-spaces", "Collapse runs of spaces and tabs", s(R"re([ \t]+)re"), " ", R"md(# collapse-spaces

Every run of spaces and tabs becomes one space. Line breaks stay where they are.

```
$1 | collapse-spaces
```

`a␣␣␣b⇥⇥c` becomes `a b c`.
)md"),
        substitution("squeeze-blanks", "Collapse repeated blank lines", s(R"re(\n{3,})re"), "\n\n", R"md(# squeeze-blanks

Any run of two or more blank lines becomes one blank line.

```
$1 | squeeze-blanks
```
)md"),
        substitution("strip-html", "Remove HTML tags", s(R"re(<[^>]+>)re"), "", R"md(# strip-html

Deletes anything between `<` and `>`.

```
$1 | strip-html
```

`<p>Hello <b>world</b></p>` becomes `Hello world`.

It is a regular expression, not a parser: use it to read markup, not to make untrusted HTML safe.
)md"),
        piped("tidy", "Trim, collapse spaces and blank lines", "| trim | collapse-spaces | squeeze-blanks", R"md(# tidy

`trim`, `collapse-spaces` and `squeeze-blanks` in a row:

```
| trim | collapse-spaces | squeeze-blanks
```

The leading `|` stands for the text it was handed. Being made only of substitutions, it previews live.

```
$1 | tidy
```
)md"),
        scripted("sort-lines", "Sort lines", "sort", Preview::live, R"md(# sort-lines

Sorts the lines in ascending byte order, so capitals sort before lower case.

```
$1 | sort-lines
```

`pear`, `Apple`, `banana` become `Apple`, `banana`, `pear`.
)md"),
        scripted("unique-lines", "Drop repeated lines", R"sh(awk '!seen[$0]++')sh", Preview::live, R"md(# unique-lines

Keeps the first appearance of each line, in the order the lines arrive. The input need not be sorted.

```
$1 | unique-lines
```

`b`, `a`, `b`, `c`, `a` become `b`, `a`, `c`.
)md"),
        scripted("reverse-lines", "Reverse the order of the lines", R"sh(printf '%s\n' "$1" | tail -r)sh", Preview::live,
                 R"md(# reverse-lines

Puts the last line first and the first line last.

```
$1 | reverse-lines
```
)md"),
        scripted("number-lines", "Number the lines", R"sh(awk '{printf "%6d  %s\n", NR, $0}')sh", Preview::live,
                 R"md(# number-lines

Puts a right-aligned number and two spaces in front of every line, blank ones included.

```
$1 | number-lines
```

```
     1  first
     2  
     3  third
```
)md"),
        scripted("join-lines", "Join the lines into one", R"sh(awk -v s="${2:- }" 'NR>1{printf "%s", s}{printf "%s", $0}')sh",
                 Preview::live, R"md(# join-lines

Runs the lines together into one. The separator is the argument, a single space by default.

```
$1 | join-lines
$1 | join-lines ", "
```
)md"),
        scripted("count", "Count lines, words and characters", R"sh(lines=$(printf '%s\n' "$1" | wc -l | tr -d ' ')
words=$(printf '%s' "$1" | wc -w | tr -d ' ')
chars=$(printf '%s' "$1" | wc -m | tr -d ' ')
printf '%s lines, %s words, %s characters' "$lines" "$words" "$chars")sh",
                 Preview::live, R"md(# count

Replaces the text with its counts of lines, words and characters. Characters are counted as characters, not bytes.

```
$1 | count
```

```
3 lines, 12 words, 64 characters
```
)md"),
    };
}

// The awk programs test `length($0)` rather than `$0` itself, because awk takes a line holding
// just `0` as false and would treat it as blank. `md-numbered` counts with its own `n` instead of
// NR, so `wake`, a blank line and `coffee` are numbered 1 and 2. `(?m)` lets `^` in `md-unquote`
// match at every line, and the anchor limits it to one level: in `> > nested` the second `>` is
// not at a line start. `md-escape` handles the backslash in the same pass as the other marks, so
// backslashes it has just added are not escaped again.
std::vector<Action> markdownSection()
{
    // `md-code` and `md-table` hold all lines until END, since the fence width and the column
    // count depend on the whole text. For the fence, the loop cuts `rest` after each run of
    // backticks and keeps the longest: a run of 3 gives a fence of 4, while text with none gives
    // 1, raised to 3. For the table, `width` is the largest field count, and a cell that was never
    // stored reads as empty, which pads short rows. awk reads a separator longer than one
    // character as a regular expression.
    return {
        scripted("md-quote", "Quote the text", R"sh(awk '{ if (length($0)) print "> " $0; else print ">" }')sh",
                 Preview::live, R"md(# md-quote

Puts `> ` before every line, and a bare `>` on blank lines so that the quote does not end there. Quoting quoted text adds a level.

```
$1 | md-quote
```

```
> First paragraph.
>
> Second paragraph.
```
)md"),
        substitution("md-unquote", "Remove one level of quoting", s(R"re((?m)^ {0,3}> ?)re"), "", R"md(# md-unquote

Removes one level of `>` quoting from every line, with the space after it and up to three spaces before it.

```
$1 | md-unquote
```

`> > nested` becomes `> nested`.
)md"),
        scripted("md-bullet", "Make the lines a bulleted list", R"sh(awk '{ if (length($0)) print "- " $0; else print "" }')sh",
                 Preview::live, R"md(# md-bullet

Puts `- ` before every line. Blank lines stay blank.

```
$1 | md-bullet
```

```
- milk
- eggs
```
)md"),
        scripted("md-numbered", "Make the lines a numbered list",
                 R"sh(awk '{ if (length($0)) printf "%d. %s\n", ++n, $0; else print "" }')sh", Preview::live,
                 R"md(# md-numbered

Puts `1. `, `2. ` and so on before the lines. Blank lines are not counted.

```
$1 | md-numbered
```

```
1. wake
2. coffee
```
)md"),
        scripted("md-code", "Wrap the text in a fenced code block", R"sh(awk -v lang="${2:-}" '
  { lines[NR] = $0; rest = $0
    while (match(rest, /`+/)) {
      if (RLENGTH > longest) longest = RLENGTH
      rest = substr(rest, RSTART + RLENGTH)
    }
  }
  END {
    width = longest + 1
    if (width < 3) width = 3
    fence = ""
    while (length(fence) < width) fence = fence "`"
    print fence lang
    for (i = 1; i <= NR; i++) print lines[i]
    print fence
  }')sh",
                 Preview::live, R"md(# md-code

Wraps the text in a fenced code block. The fence is made of backticks, one longer than the longest run of backticks in the text and at least three, so the text can never close it early. The argument is written after the opening fence as the language.

```
$1 | md-code
$1 | md-code swift
```
)md"),
        scripted("md-table", "Tab-separated text to a table", R"sh(awk -F"${2:-\t}" '
  { if (NF > width) width = NF
    for (i = 1; i <= NF; i++) {
      cell = $i
      gsub(/\|/, "\\|", cell)
      cells[NR, i] = cell
    }
    rows = NR
  }
  END {
    for (r = 1; r <= rows; r++) {
      line = "|"
      for (i = 1; i <= width; i++) line = line " " cells[r, i] " |"
      print line
      if (r == 1) {
        line = "|"
        for (i = 1; i <= width; i++) line = line " --- |"
        print line
      }
    }
  }')sh",
                 Preview::live, R"md(# md-table

Turns rows of tab-separated values into a Markdown table whose first row is the header, followed by the `| --- |` row. Give another separator as the argument.

```
$1 | md-table
$1 | md-table ","
```

```
| name | age |
| --- | --- |
| Ada | 36 |
```

A `|` inside a cell is escaped, and short rows are padded with empty cells.
)md"),
        substitution("md-escape", "Escape the Markdown in the text", s(R"re([\\`*_\[\]<>|])re"), R"re(\$0)re", R"md(# md-escape

Puts a backslash before the characters that mean markup anywhere in a line: `\`, `` ` ``, `*`, `_`, `[`, `]`, `<`, `>` and `|`.

```
$1 | md-escape
```

`2*3_4` becomes `2\*3\_4`.

`#`, `-` and `1.` are left alone, because they only matter at the start of a line.
)md"),
        shipped("md-html", "Markdown to HTML", ActionKind::markdownHTML, R"md(# md-html

Reads the text as Markdown and hands back the HTML it describes, as characters: a fragment, not a whole page.

```
$1 | md-html
```

`**bold**` becomes `<p><strong>bold</strong></p>`. A fence that names a language keeps it as a `language-` class on the code.
)md"),
        shipped("md-rich", "Paste Markdown as formatted text", ActionKind::markdownRichText, R"md(# md-rich

Puts the rendered Markdown on the clipboard as formatted text, so it pastes with bold, italics, links and lists.

```
$1 | md-rich
```

The value handed on is the rendered text without the marks. A later filter that changes the text makes it paste plain. Text with no markup is left exactly as it was.
)md"),
    };
}

// Apart from `first` and `last`, which are pipelines over `item`, each action here has an
// ActionKind of its own. Defaults named in the help, such as the `, ` of `join`, are not set in
// this table, so rewording them changes only the help.
std::vector<Action> listsSection()
{
    // `first` and `last` lean on how `item` counts: 0 is the first element and -1 the last. If
    // that counting changed, both pipelines would have to follow.
    return {
        shipped("split", "Split into a list", ActionKind::split, R"md(# split

Divides the text into a list on the argument, or on line breaks without one.

```
$1 | split
$1 | split ","  > @names
$1 | split ","  >> @names
```

A list is what `@name` holds: `>` writes it and `>>` adds to it. A list on the clipboard is pasted one item per paste; copying something in between ends that. A list is text with a shape: its elements, one to a line.
)md"),
        shipped("join", "Join a list into one string", ActionKind::join, R"md(# join

Runs a list together with the argument as the separator, `, ` by default. Plain text is read as its lines.

```
@names | join
@names | join " / "
```
)md"),
        shipped("item", "Take one item of a list", ActionKind::listItem, R"md(# item

One element of a list by its index, counted from zero; negative indices count from the end.

```
@names | item 0
@names | item -1
```

A bracketed index on a list reference is the same: `@list[1]` is `@list | item 1`. An index outside the list is an error that names the range. Plain text is read as its lines.
)md"),
        shipped("reverse", "Reverse a list", ActionKind::listReverse, R"md(# reverse

The list back to front. Plain text is read as its lines, and the result is a list.

```
@names | reverse
```

An element with a line break inside it stays one element.
)md"),
        shipped("continue", "Carry on down a list", ActionKind::listContinue, R"md(# continue

Hands on the part of a list that the clipboard has not dealt out yet.

```
@queue | continue
```

Naming the list itself always starts from the top. A list that nothing was dealt from, or one dealt to the end, comes back whole.
)md"),
        shipped("index", "Take a list from an item onward", ActionKind::listFrom, R"md(# index

The list from a position on, counted from zero; negative positions count from the end.

```
@names | index 2
@names | index -3
```

`index 2` drops the first two elements. An index outside the list is an error that names the range.
)md"),
        shipped("map", "Run a filter over every item", ActionKind::listMap, R"md(# map

Runs the filter named by the first argument, with the remaining arguments, over each element, and hands back a list of the same length.

```
@names | map upper
@prices | map "+" 5
```

Operators must be quoted, as in `map "+" 5`.
)md"),
        piped("first", "The first item of a list", "| item 0", R"md(# first

`item 0` under its own name: the first element of a list.

```
@names | first
```

It is the answer when a list is sent where one value is wanted.
)md"),
        piped("last", "The last item of a list", "| item -1", R"md(# last

`item -1` under its own name: the last element of a list.

```
@names | last
```
)md"),
    };
}

// In `snake` and `kebab` the order of the steps matters. The first `sed` puts a separator between
// a lower-case letter or digit and a capital, which must happen before `tr` removes the capitals.
// `parseHTTP Response` goes to `parse_HTTP Response`, then `parse_http response`, and the last
// `sed` turns the space into `_`. Only a step from lower to upper case splits, so `HTTPServer`
// becomes `httpserver`.
std::vector<Action> letterCaseSection()
{
    // The last `sed` turns a whole run of other characters into one separator and then strips
    // separators from both ends, so `--Hello, World!` gives `hello-world` under `kebab`. `sed`
    // works line by line, so line breaks in the text stay and each line is converted by itself.
    return {
        scripted("upper", "UPPERCASE", R"sh(tr '[:lower:]' '[:upper:]')sh", Preview::live, R"md(# upper

Every letter in capitals. ASCII letters only.

```
$1 | upper
```
)md"),
        scripted("lower", "lowercase", R"sh(tr '[:upper:]' '[:lower:]')sh", Preview::live, R"md(# lower

Every letter in lower case. ASCII letters only.

```
$1 | lower
```
)md"),
        scripted("title", "Title Case",
                 R"sh(osascript -l JavaScript -e 'function run(a){return a[0].replace(/\S+/g, function(w){return w.charAt(0).toUpperCase()+w.slice(1).toLowerCase()})}' "$1")sh",
                 Preview::held, R"md(# title

The first character of every run of non-space characters upper-cased and the rest lower-cased. The spacing is unchanged.

```
$1 | title
```

`the QUICK brown fox` becomes `The Quick Brown Fox`.
)md"),
        scripted("snake", "snake_case", R"sh(printf '%s' "$1" |
  sed -E 's/([a-z0-9])([A-Z])/\1_\2/g' |
  tr '[:upper:]' '[:lower:]' |
  sed -E 's/[^a-z0-9]+/_/g; s/^_+//; s/_+$//')sh",
                 Preview::live, R"md(# snake

Lower-cased words joined with underscores. A capital inside a word starts a new word, and anything that is not a letter or a digit separates words.

```
$1 | snake
```

`parseHTTP Response` becomes `parse_http_response`.
)md"),
        scripted("kebab", "kebab-case", R"sh(printf '%s' "$1" |
  sed -E 's/([a-z0-9])([A-Z])/\1-\2/g' |
  tr '[:upper:]' '[:lower:]' |
  sed -E 's/[^a-z0-9]+/-/g; s/^-+//; s/-+$//')sh",
                 Preview::live, R"md(# kebab

`snake` with hyphens: lower-cased words joined with `-`.

```
$1 | kebab
```

`Hello World` becomes `hello-world`.
)md"),
    };
}

// The scripts use `printf '%s'` so that exactly the text is encoded or hashed. `echo` would add a
// line break, and that one extra byte would give a different digest and different Base64.
std::vector<Action> encodingSection()
{
    // `base64-decode` drops whitespace first, so Base64 wrapped over several lines decodes as one
    // piece. In `sha256`, awk keeps the first field because `shasum` prints a file name after the
    // digest. `decodeURIComponent` throws on a broken escape such as `%zz`, which makes
    // `url-decode` fail, and it leaves a `+` as it is rather than reading it as a space.
    return {
        scripted("base64", "Encode as Base64", R"sh(printf '%s' "$1" | base64)sh", Preview::live, R"md(# base64

Base64 of the text as UTF-8, on one line.

```
$1 | base64
```

`hello` becomes `aGVsbG8=`.
)md"),
        scripted("base64-decode", "Decode Base64", R"sh(printf '%s' "$1" | tr -d '[:space:]' | base64 -D)sh",
                 Preview::live, R"md(# base64-decode

Decodes Base64 back into text. Whitespace in the input is ignored; input that is not Base64 fails and leaves the text alone.

```
$1 | base64-decode
```
)md"),
        scripted("url-encode", "Percent-encode for a URL",
                 R"sh(osascript -l JavaScript -e 'function run(a){return encodeURIComponent(a[0])}' "$1")sh", Preview::held,
                 R"md(# url-encode

Percent-encodes the text as `encodeURIComponent` does, so `&`, `=`, `/` and `?` are escaped too.

```
$1 | url-encode
```

`a b&c` becomes `a%20b%26c`.
)md"),
        scripted("url-decode", "Decode percent-encoding",
                 R"sh(osascript -l JavaScript -e 'function run(a){return decodeURIComponent(a[0])}' "$1")sh", Preview::held,
                 R"md(# url-decode

Turns percent escapes back into characters.

```
$1 | url-decode
```

`a%20b%26c` becomes `a b&c`.
)md"),
        scripted("md5", "MD5 hash", R"sh(printf '%s' "$1" | md5)sh", Preview::live, R"md(# md5

The MD5 of the text as UTF-8, in lower-case hexadecimal. No trailing line break is hashed.

```
$1 | md5
```

For checksums only: MD5 is no protection.
)md"),
        scripted("sha256", "SHA-256 hash", R"sh(printf '%s' "$1" | shasum -a 256 | awk '{print $1}')sh", Preview::live,
                 R"md(# sha256

The SHA-256 of the text as UTF-8, in lower-case hexadecimal. No trailing line break is hashed.

```
$1 | sha256
```
)md"),
    };
}

// The four operators share most of their help: how steps are ordered and how numbers are read.
Action arithmetic(const char* keyword, const char* description, const char* intro)
{
    // Opens with a line break on purpose: each intro ends with one, so together they form the
    // blank line that starts a new Markdown paragraph. The rule it states, with 4 as `$1`: `$1 + 2
    // * 3` is 18, not 10.
    static const char* const common = R"md(
Every step runs in the order written, so there is no operator precedence: `$1 + 2 * 3` adds first and multiplies after. The search bar warns when a command mixes `+` or `-` with `*` or `/`.

Numbers are read and written plainly: a `.` for the point, no thousands separators, a leading `-`. Text that is not a number is an error.
)md";
    Action action = shipped(keyword, description, ActionKind::arithmetic, intro);
    // This has to come after shipped(), which assigns the help outright and would overwrite
    // anything added earlier.
    action.help += s(common);
    // The keyword doubles as the operator, so the symbol that names the action is also the one
    // that selects the calculation.
    action.arithmeticOperator = s(keyword);
    return action;
}

// Each intro holds only what is particular to its operator; arithmetic() appends the shared rules,
// so repeating them here would show them twice.
std::vector<Action> mathSection()
{
    return {
        arithmetic("+", "Add a number", R"md(# +

Adds a number to the number in the text. Write it between steps or as a filter:

```
$1 + 5
$1 | + 5
```
)md"),
        arithmetic("-", "Subtract a number", R"md(# -

Subtracts a number from the number in the text. Write it between steps or as a filter:

```
$1 - 5
$1 | - 5
```

An operator needs a space on either side: `$1 -5` is not a subtraction.
)md"),
        arithmetic("*", "Multiply by a number", R"md(# *

Multiplies the number in the text. Write it between steps or as a filter:

```
$1 * 1.2
$1 | * 1.2
```
)md"),
        arithmetic("/", "Divide by a number", R"md(# /

Divides the number in the text. Write it between steps or as a filter:

```
$1 / 4
$1 | / 4
```

Division is carried to 10 decimal places and rounded there; everything else is exact decimal arithmetic. Dividing by zero is an error that leaves the text alone.
)md"),
    };
}

// `json` and `json-compact` both parse the text and write it out again, so invalid JSON throws in
// JSON.parse and the script fails. Only the last arguments of JSON.stringify differ: `null,2` asks
// for line breaks and two spaces per level.
std::vector<Action> jsonSection()
{
    // `json-escape` leaves out JSON.parse, so its input is always taken as plain characters:
    // `{"a":1}` becomes `"{\"a\":1}"`, not an object. All three pass the text as a quoted argument
    // and read it as `a[0]`, so quotes in it cannot end the JavaScript source.
    return {
        scripted("json", "Pretty print JSON",
                 R"sh(osascript -l JavaScript -e 'function run(a){return JSON.stringify(JSON.parse(a[0]),null,2)}' "$1")sh",
                 Preview::held, R"md(# json

Re-indents JSON by two spaces per level, keeping the keys in their written order.

```
$1 | json
```

Invalid JSON fails and says where. The sample trigger “JSON copied” runs it on every copy of JSON.
)md"),
        scripted("json-compact", "Compact JSON onto one line",
                 R"sh(osascript -l JavaScript -e 'function run(a){return JSON.stringify(JSON.parse(a[0]))}' "$1")sh",
                 Preview::held, R"md(# json-compact

The JSON with no whitespace at all, on one line.

```
$1 | json-compact
```
)md"),
        scripted("json-escape", "Quote the text as a JSON string",
                 R"sh(osascript -l JavaScript -e 'function run(a){return JSON.stringify(a[0])}' "$1")sh", Preview::held,
                 R"md(# json-escape

The text as one JSON string literal, whatever it looks like: quotes, backslashes and line breaks escaped.

```
$1 | json-escape
```

`say "hi"` becomes `"say \"hi\""`.
)md"),
    };
}

// Only `utcnow` is given a zone here. `strftime`, `addtz` and `totz` keep the format and zone that
// a new Action starts with, and that is what their help means by the action's own.
std::vector<Action> timeSection()
{
    // Built ahead of the list because shipped() has no parameter for a zone. It shares
    // ActionKind::now with `now`; the zone set below is the only functional difference between
    // them.
    Action utcnow = shipped("utcnow", "The time now in UTC", ActionKind::now, R"md(# utcnow

The time now in UTC, as ISO 8601 with the trailing `Z`.

```
| utcnow
```

```
2026-08-06T13:04:05Z
```
)md");
    utcnow.dateZone = QStringLiteral("UTC");

    // The elements of a braced list are copied into the vector, so `utcnow` must be complete
    // before this point; a later change to the local would not reach the result.
    return {
        shipped("now", "The time now", ActionKind::now, R"md(# now

The time now in the machine's zone, as ISO 8601. It reads nothing, so it starts a command after the leading `|`:

```
| now
| now Europe/Paris
```

With a zone as the argument it answers in that zone. A command that names the time twice names one moment, taken when the command starts.
)md"),
        utcnow,
        shipped("strftime", "Reformat a date", ActionKind::strftime, R"md(# strftime

Reads the text as a moment and writes it in the `strftime(3)` format given as the argument, or in this action's own format without one (which is what triggers use).

```
$1 | strftime "%d %B %Y"
$1 | strftime
```

It reads ISO 8601, a date alone, the log form `2026-08-06 15:04:05`, the mail and HTTP header form, Unix time (with milliseconds from thirteen digits on), and else a date written in words anywhere in the text. Times are in the machine's zone; month and day names are in English.
)md"),
        shipped("addtz", "Say which zone a date is in", ActionKind::addTimeZone, R"md(# addtz

Says in which zone an unzoned date was written, leaving its clock reading alone.

```
$1 | addtz Europe/Paris
$1 | addtz +05:30
```

A date that already carries a zone is an error. Zones are written as `UTC`, as region names, as abbreviations (taken as the zone that keeps daylight saving) or as offsets such as `+05:30`. Without an argument it uses the action's zone, and failing that the machine's.
)md"),
        shipped("totz", "Move a date to another zone", ActionKind::toTimeZone, R"md(# totz

The same moment, read off another zone's clock. The result carries its new zone.

```
$1 | totz Asia/Tokyo
```

An unzoned date is read as the machine's time.
)md"),
        shipped("dateadd", "Move a date forwards or back", ActionKind::dateAdd, R"md(# dateadd

Moves a date by a span of counts and units, with an optional sign.

```
$1 | dateadd +2d
$1 | dateadd -30min
$1 | dateadd 1h30m
```

Units are `s`, `min`, `h`, `d`, `w`, `mo` and `y`, written out or abbreviated. A lower-case `m` means minutes; an upper-case `M` is refused. Days and longer count on the calendar, and a date with a fixed offset is counted in that offset.
)md"),
    };
}

// Joins three alternatives that start on different characters, so no two compete for the same
// position. The first takes a parameter together with the `&` before it. The second takes
// parameters right after the `?` together with the `&` behind them, leaving the `?` for what
// follows. The third takes the `?` as well, but only when nothing except tracking parameters
// stands between it and a `#`, whitespace or the end.
QString trackingPattern()
{
    // Traced: in `?utm_source=news&id=7` the third fails at the `?` because `id` follows, then the
    // second removes `utm_source=news&` and leaves `?id=7`. In `?id=7&gclid=x` the first removes
    // `&gclid=x`. In `?utm_source=a&gclid=b#top` the third removes everything up to `#top`. Values
    // stop at whitespace, so words after a link stay.
    return QStringList{
        s(R"re(&(?:utm_[a-z]+|fbclid|gclid)=[^&#\s]*)re"),
        s(R"re((?<=\?)(?:(?:utm_[a-z]+|fbclid|gclid)=[^&#\s]*&)+)re"),
        s(R"re(\?(?:(?:utm_[a-z]+|fbclid|gclid)=[^&#\s]*&)*(?:utm_[a-z]+|fbclid|gclid)=[^&#\s]*(?=[#\s]|$))re"),
    }.join(u'|');
}

std::vector<Action> webSection()
{
    // `slug` is `kebab` without the step that splits at capitals: `HelloWorld` gives `helloworld`
    // here and `hello-world` there. As in `kebab`, lower-casing must come before the `sed`, whose
    // class would otherwise treat capitals as separators.
    return {
        substitution("remove-url-tracking", "Strip URL tracking parameters", trackingPattern(), "", R"md(# remove-url-tracking

Removes the `utm_*`, `fbclid` and `gclid` parameters from links and leaves the rest of the query, its `?` included.

```
$1 | remove-url-tracking
```

`https://example.com/a?utm_source=news&id=7` becomes `https://example.com/a?id=7`.

It edits text, so it works on a paragraph with several links in it.
)md"),
        substitution("host", "Keep only a URL's host", s(R"re(^[a-zA-Z][a-zA-Z0-9+.-]*://([^/?#]+).*$)re"), "$1",
                     R"md(# host

Reduces a URL to its host and port.

```
$1 | host
```

`https://example.com:8080/path?q=1` becomes `example.com:8080`. Text without a scheme is left alone.
)md"),
        substitution("https", "Upgrade http:// to https://", s("http://"), "https://", R"md(# https

Rewrites the scheme of every `http://` URL in the text to `https://`.

```
$1 | https
```
)md"),
        scripted("slug", "URL slug", R"sh(printf '%s' "$1" |
  tr '[:upper:]' '[:lower:]' |
  sed -E 's/[^a-z0-9]+/-/g; s/^-+//; s/-+$//')sh",
                 Preview::live, R"md(# slug

Lower-cased words joined with hyphens, punctuation dropped: a name fit for a URL.

```
$1 | slug
```

`Hello, World: Part 2!` becomes `hello-world-part-2`.
)md"),
    };
}

// The pattern of `jira-link` is anchored at both ends, so a key inside a sentence, as in `see
// ABC-123`, is left alone. In the replacement, `${ticket}` names the group captured by the pattern
// while `${jiraBaseURL}` names a user's variable; the two share one syntax, so renaming the group
// means renaming it in both strings.
std::vector<Action> developmentSection()
{
    // `/browse/` brings its own leading slash, which is why the variable must not end in one.
    // `uuid` reads neither its input nor an argument, and `tr` makes the result lower case
    // whichever case `uuidgen` prints.
    return {
        substitution("jira-link", "Jira ticket to link", s(R"re(^(?<ticket>[A-Z]+-\d+)$)re"), "${jiraBaseURL}/browse/${ticket}",
                     R"md(# jira-link

Turns a bare Jira ticket key into a link.

```
$1 | jira-link
```

It needs a variable named `jiraBaseURL` holding the root address of your Jira, without a trailing slash:

```
"https://example.atlassian.net" > $jiraBaseURL
```

`ABC-123` then becomes `https://example.atlassian.net/browse/ABC-123`. Until that variable exists, the replacement is left as written.

The sample trigger “Jira ticket copied” runs it on every copied ticket key once you switch it on.
)md"),
        scripted("uuid", "A fresh UUID", R"sh(uuidgen | tr '[:upper:]' '[:lower:]')sh", Preview::held, R"md(# uuid

Ignores the text and produces a new lower-case UUID.

```
| uuid
```
)md"),
    };
}

std::vector<Action> funSection()
{
    // Array.from splits by code point, so an emoji made of a surrogate pair stays whole when the
    // order is reversed. `Hello!` is first reversed to `!olleH` and then mapped to `¡ollǝH`;
    // `map[c] || c` keeps characters that have no entry, spaces and line breaks among them. The
    // mapping goes one way only, since the flipped characters are mostly not keys of the table
    // themselves.
    return {
        scripted("upside-down", "uʍop ǝpᴉsdn", R"sh(# Both halves are put back together first: a precomposed
# character does not survive being passed as a process
# argument — Ò arrives as O with a combining grave — and one
# character becoming two would slide the whole table along.
osascript -l JavaScript -e '
function run(a) {
  var plain = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.,\u0027\u0022`?![](){}<>&_;";
  var flipped = "ɐqɔpǝɟƃɥᴉɾʞlɯuodbɹsʇnʌʍxʎz∀ᗺƆᗡƎℲ⅁HIſʞ˥WNOԀÒᴚS⊥∩ΛMX⅄Z0ƖᄅƐㄣϛ9ㄥ86˙\u0027,„,¿¡][)(}{><⅋‾؛".normalize("NFC");
  if (plain.length !== flipped.length) throw new Error("the flip table is out of step");
  var map = {};
  for (var i = 0; i < plain.length; i++) map[plain[i]] = flipped[i];
  return Array.from(a[0].normalize("NFC")).reverse().map(function (c) { return map[c] || c; }).join("");
}' "$1")sh",
                 Preview::held, R"md(# upside-down

Turns the text over: every character that has an upside-down twin is swapped for it, and the whole text is reversed, so several lines come out last line first. Characters without a twin stay as they are.

```
$1 | upside-down
```

`Hello!` becomes `¡ollǝH`.

Running it twice does not give the text back; `$1 | undo` does.
)md"),
    };
}

} // namespace

// Builds every group, stamps it through section() and joins them in the order of the calls below,
// which is the order callers get. Each call does all this work again and returns a vector of its
// own, so a caller may change its copy freely.
std::vector<Action> Action::standardLibrary()
{
    std::vector<Action> library;
    // Takes the group by value so that its actions can be moved into the library instead of
    // copied. The moved-from vector dies with the call.
    auto append = [&](std::vector<Action> actions) {
        library.insert(library.end(), std::make_move_iterator(actions.begin()), std::make_move_iterator(actions.end()));
    };
    // A new group needs a line here as well as its own function; the title given here decides its
    // folder.
    append(section("General", generalSection()));
    append(section("Text", textSection()));
    append(section("Markdown", markdownSection()));
    append(section("Lists", listsSection()));
    append(section("Case", letterCaseSection()));
    append(section("Encoding", encodingSection()));
    append(section("Math", mathSection()));
    append(section("JSON", jsonSection()));
    append(section("Time", timeSection()));
    append(section("Web", webSection()));
    append(section("Development", developmentSection()));
    append(section("Fun", funSection()));
    return library;
}

// Builds the full library and then switches actions by name. Disabled actions stay in the result
// with `enabled` false, so its length and order do not depend on the set.
std::vector<Action> Action::standardLibrary(const QSet<QString>& disabled)
{
    std::vector<Action> library = standardLibrary();
    // The field is written for every action, not just the disabled ones. The comparison is exact
    // and case-sensitive, and a name that matches no action has no effect: a set of `trim` and
    // `nosuch` turns off `trim` alone. `tidy` keeps its own flag even though its pipeline uses
    // `trim`.
    for (Action& action : library)
        action.enabled = !disabled.contains(action.name);
    return library;
}

// Forms of `remove-url-tracking` and `first` that differ from the shipped actions of the same
// names. They do not pass through shipped() or section(), so only the name, the kind and the
// pattern or pipeline are filled in; a comparison with other actions can rest on those fields
// alone.
const std::vector<Action>& Action::superseded()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid and later calls give the same entries.
    static const std::vector<Action> forms = [] {
        Action tracking;
        tracking.name = QStringLiteral("remove-url-tracking");
        tracking.kind = ActionKind::substitute;
        // Unlike trackingPattern(), this takes the `?` along with the first parameter:
        // `?utm_source=news&id=7` leaves `&id=7`, where the shipped pattern leaves `?id=7`.
        tracking.pattern = QStringLiteral(R"([?&](utm_[a-z]+|fbclid|gclid)=[^&#]*)");

        Action first;
        first.name = QStringLiteral("first");
        first.kind = ActionKind::pipeline;
        // With the zero-based counting described in the help of `item`, this names the second
        // element; the shipped `first` uses `| item 0`.
        first.pipeline = QStringLiteral("| item 1");
        return std::vector<Action>{tracking, first};
    }();
    return forms;
}

} // namespace qb
