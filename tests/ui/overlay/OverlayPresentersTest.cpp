/*
 * Checks the functions that turn settings, pipeline state and plain text into what the overlay
 * draws: key hints, the pipeline band, shortened text, and HTML or blocks made from Markdown. Each
 * test builds its input by hand, calls one of these functions and compares the returned value, so
 * no window is opened and nothing is shared between tests. Expected strings are spelled out in
 * full, including the invisible isolates U+2068 and U+2069 around names the user chose. The text
 * cutting tests measure real fonts, which in Qt needs a running QGuiApplication.
 */
#include "support/TestSupport.h"
#include "ui/overlay/MarkdownRichText.h"
#include "ui/overlay/OverlayHints.h"
#include "ui/overlay/PipelineBand.h"
#include "ui/overlay/TextCut.h"

#include <QFontMetricsF>
#include <QGuiApplication>

#include <gtest/gtest.h>

using namespace qb;

namespace {

using overlayHints::Hint;
using pipelineBand::Band;
using pipelineBand::Label;
using Tone = Label::Tone;

// Keeps the order of the hints, so one comparison with a list catches a missing key, an extra one
// and a wrong order alike.
QStringList keys(const std::vector<Hint>& hints)
{
    QStringList out;
    for (const Hint& hint : hints)
        out << hint.key;
    return out;
}

QString labelOf(const std::vector<Hint>& hints, const QString& key)
{
    for (const Hint& hint : hints)
        if (hint.key == key)
            return hint.label;
    return QStringLiteral("<none>");
}

// Nothing is parsed here: only the query text is set. Whatever a parser would find in it, such as
// a destination or an unfinished name, has to be filled in by the test.
PipelineState stateFor(const QString& query) { return PipelineState{.query = query}; }

// Sets the result text alone; applied filters, errors, warnings and a pending filter stay at their
// defaults until a test adds them.
pipeline::Outcome outcome(const QString& text)
{
    pipeline::Outcome o;
    o.text = text;
    return o;
}

TEST(OverlayHints, PlainSearchListsEveryCommandWithTheUsersChords)
{
    // Untouched settings, so the chords expected below are the default ones.
    Settings settings;
    const std::vector<Hint> plain = overlayHints::browse({.query = QStringLiteral("abc")}, settings);
    EXPECT_EQ(keys(plain), (QStringList{"Ctrl+1–9 / ↩", "⇥", "Ctrl+Shift+V", "Ctrl+L", "Super+1–9 / Super+Return",
                                        "Shift+Return / Super+Shift+1–9", "Ctrl+Return", "Ctrl+F", "Ctrl+P", "Ctrl+E",
                                        "Ctrl+Backspace", "esc"}));
    EXPECT_EQ(labelOf(plain, "Ctrl+F"), QStringLiteral("filter"));
    EXPECT_EQ(labelOf(plain, "⇥"), QStringLiteral("shell"));

    // Rebinding has to show in the hint itself: key code 35 with the option modifier is expected
    // to read "Alt+P", where the default list above has "Ctrl+P".
    settings.shortcuts[QStringLiteral("pin")] = Shortcut::make(35, {Shortcut::Modifier::option});
    const std::vector<Hint> rebound =
        overlayHints::browse({.query = QString(), .canRecall = true, .hasShellHistory = true, .filtering = true}, settings);
    EXPECT_EQ(labelOf(rebound, "Alt+P"), QStringLiteral("pin"));
    EXPECT_EQ(labelOf(rebound, "Ctrl+F"), QStringLiteral("filtering"));
    // The recall hint goes in fourth place, which "Ctrl+L" holds in the plain list above.
    EXPECT_EQ(keys(rebound)[3], QStringLiteral("↑"));

    // Recall without any past command offers no "↑".
    EXPECT_FALSE(keys(overlayHints::browse({.canRecall = true, .hasShellHistory = false}, settings)).contains("↑"));
    // The footer as a whole hangs on this one setting, whatever hints there would be to show.
    settings.showShortcutHints = false;
    EXPECT_FALSE(overlayHints::footerShown(settings));
}

TEST(OverlayHints, PipelineHintsFollowWhatIsBeingTyped)
{
    const Settings settings;
    // One typed state and the words it should put beside Return, the row numbers and Tab. The keys
    // stay the same in every case, only the words change.
    struct Case {
        const char* what;
        overlayHints::BrowseFacts facts;
        QString returnWord, rowWord, tabWord;
    };
    // The query and the unfinished part are set separately and must agree: "upp" is what follows
    // the last bar of "$1 | upp".
    PipelineState filter = stateFor("$1 | upp");
    filter.incompleteFilter = QStringLiteral("upp");
    PipelineState reference = stateFor("$na");
    // The flag beside the name tells the sigils apart: false goes with "$na", true with "@na".
    reference.incompleteReference = pipeline::Fragment{QStringLiteral("na"), false};
    PipelineState list = stateFor("@na");
    list.incompleteReference = pipeline::Fragment{QStringLiteral("na"), true};
    PipelineState stored = stateFor("$1 | upper > $title");
    // Both flags are off for "> $title" and both are on for ">> @log" below, which gives the
    // labels "run → $title" and "run +→ @log".
    stored.destination = pipeline::Destination{QStringLiteral("title"), false, false};
    PipelineState appended = stateFor("$1 >> @log");
    appended.destination = pipeline::Destination{QStringLiteral("log"), true, true};

    // While there are rows to pick from, all three keys take the picking word. With "$na" and no
    // rows, Return falls back to "run", the numbers to "add filter" and Tab to "next row". A
    // suggestion changes Tab alone: the "ghost" case has the same filter and rows as the first
    // one, yet Tab reads "finish command".
    const Case cases[] = {
        {"filter with rows", {.query = "$1 | upp", .isPipeline = true, .rowCount = 2, .pipeline = filter},
         "add filter", "add filter", "add filter"},
        {"reference with rows", {.query = "$na", .isPipeline = true, .rowCount = 1, .pipeline = reference},
         "use variable", "use variable", "use variable"},
        {"list with rows", {.query = "@na", .isPipeline = true, .rowCount = 1, .pipeline = list},
         "use list", "use list", "use list"},
        {"reference without rows", {.query = "$na", .isPipeline = true, .rowCount = 0, .pipeline = reference},
         "run", "add filter", "next row"},
        {"empty destination", {.query = "$1 > $", .isPipeline = true, .rowCount = 3, .pipeline = stateFor("$1 > $"),
                               .namingEmptyDestination = true},
         "use variable", "use variable", "use variable"},
        {"destination", {.query = "$1 | upper > $title", .isPipeline = true, .pipeline = stored},
         QStringLiteral("run → $\u2068title\u2069"), "add filter", "next row"},
        {"appending to a list", {.query = "$1 >> @log", .isPipeline = true, .pipeline = appended},
         QStringLiteral("run +→ @\u2068log\u2069"), "add filter", "next row"},
        {"ghost", {.query = "$1 | upp", .isPipeline = true, .rowCount = 2, .pipeline = filter, .hasSuggestion = true},
         "add filter", "add filter", "finish command"},
        {"reading", {.query = "$(tri", .isPipeline = true, .rowCount = 1, .pipeline = stateFor("$(tri")},
         "read from it", "read from it", "read from it"},
    };
    for (const Case& c : cases) {
        const std::vector<Hint> hints = overlayHints::browse(c.facts, settings);
        // The case name goes into each message because all cases share these lines, and a failure
        // could not be placed without it.
        EXPECT_EQ(keys(hints), (QStringList{"↩", "Ctrl+1–9", "Alt+1–9 / Alt+Return", "⇥", "esc"})) << c.what;
        EXPECT_EQ(labelOf(hints, "↩"), c.returnWord) << c.what;
        EXPECT_EQ(labelOf(hints, "Ctrl+1–9"), c.rowWord) << c.what;
        EXPECT_EQ(labelOf(hints, "⇥"), c.tabWord) << c.what;
        EXPECT_EQ(labelOf(hints, "Alt+1–9 / Alt+Return"), QStringLiteral("insert reference")) << c.what;
    }

    // Writing out a list swaps the set of keys: plain Return now pastes the list, so picking a row
    // moves to Ctrl+1–9 and Ctrl+Return.
    const std::vector<Hint> gathering =
        overlayHints::browse({.query = "@<a, b>", .isPipeline = true, .rowCount = 3}, settings);
    EXPECT_EQ(keys(gathering), (QStringList{"Ctrl+1–9 / Ctrl+Return", "↩", "> @name", "esc"}));
    EXPECT_EQ(labelOf(gathering, "↩"), QStringLiteral("paste the list"));
}

// A text preview offers the scrolling keys and a picture does not. For an action, the first hint
// says "run it" and the last one "back".
TEST(OverlayHints, PreviewHintsByRow)
{
    Entry text{.versions = {EntryVersion{.value = QStringLiteral("hi")}}};
    Entry picture{.versions = {EntryVersion{.image = StoredImage{.file = QStringLiteral("a.png")}}}};
    Action action;
    EXPECT_EQ(keys(overlayHints::preview(OverlayRow::item(text))), (QStringList{"↩", "↑↓ / ⇞⇟", "esc"}));
    EXPECT_EQ(keys(overlayHints::preview(OverlayRow::item(picture))), (QStringList{"↩", "esc"}));
    EXPECT_EQ(overlayHints::preview(OverlayRow::action(action)).front().label, QStringLiteral("run it"));
    EXPECT_EQ(overlayHints::preview(OverlayRow::action(action)).back().label, QStringLiteral("back"));
}

// Several conditions can hold at once, and this pins which one speaks. The query is passed beside
// the state because it matters by itself: the same state with "zz" as its unfinished filter talks
// about filters for "$1 | zz", but about what is read for "$1 | $(tri".
TEST(PipelineBand, TheFirstCaseThatAppliesDecides)
{
    struct Case {
        const char* what;
        PipelineState state;
        QString query;
        bool hasRows;
        Label label;
    };
    // Has a parse error and an unfinished filter together; the error has to win, or the band would
    // tell the user to pick a filter.
    PipelineState broken = stateFor("$1 |");
    broken.parseError = QStringLiteral("bad");
    broken.incompleteFilter = QString();
    PipelineState emptyFilter = stateFor("$1 | ");
    // An empty name still counts as a filter being typed, and it gets the general "Pick a filter"
    // prompt where "zz" gets the shorter one.
    emptyFilter.incompleteFilter = QString();
    PipelineState namedFilter = stateFor("$1 | zz");
    namedFilter.incompleteFilter = QStringLiteral("zz");
    PipelineState variable = stateFor("$");
    variable.incompleteReference = pipeline::Fragment{QString(), false};
    PipelineState list = stateFor("@na");
    list.incompleteReference = pipeline::Fragment{QStringLiteral("na"), true};
    PipelineState nosuch = stateFor("$nosuch");
    nosuch.incompleteReference = pipeline::Fragment{QStringLiteral("nosuch"), false};
    // The same state as the named filter, on purpose: only the query in the table differs, so the
    // "$(" in it must be what changes the label.
    PipelineState reading = namedFilter;

    const Label pickFilter{"Pick a filter below — ↩ or ⇥ adds it.", "arrow.turn.down.right", Tone::secondary};
    // Whether there are rows decides the tone. With rows the label explains how to take one, in
    // the secondary tone; without rows it says that nothing matches, as a warning. For "zz" that
    // is "↩ or ⇥ adds the filter below." against "No filter matches “zz”."
    const Case cases[] = {
        {"parse error", broken, "$1 |", true, {"bad", "exclamationmark.triangle.fill", Tone::warning}},
        {"empty filter", emptyFilter, "$1 | ", true, pickFilter},
        {"named filter", namedFilter, "$1 | zz", true, {"↩ or ⇥ adds the filter below.", "arrow.turn.down.right", Tone::secondary}},
        {"no filter", namedFilter, "$1 | zz", false, {"No filter matches “\u2068zz\u2069”.", "questionmark.circle", Tone::warning}},
        {"pick a variable", variable, "$", true, {"Pick a variable below — ↩ or ⇥ uses it.", "arrow.turn.down.right", Tone::secondary}},
        {"the list", list, "@na", true, {"↩ or ⇥ uses the list below.", "arrow.turn.down.right", Tone::secondary}},
        {"no variable", nosuch, "$nosuch", false, {"No variable is called “\u2068nosuch\u2069”.", "questionmark.circle", Tone::warning}},
        // A bare sigil names nothing: no empty isolate between the quotes.
        {"bare sigil", variable, "$", false, {"No variable is called “”.", "questionmark.circle", Tone::warning}},
        {"reading", reading, "$1 | $(tri", true, {"Pick what $( … ) reads from — ↩ or ⇥ uses it.", "arrow.turn.down.right", Tone::secondary}},
        {"reading nothing", reading, "$1 | $(tri", false, {"Nothing here matches — “$(” starts a command of its own.", "questionmark.circle", Tone::warning}},
    };
    for (const Case& c : cases) {
        const Band band = pipelineBand::band(c.state, c.query, c.hasRows);
        EXPECT_EQ(band.kind, Band::Kind::label) << c.what;
        // The band's label may be absent, so the message looks before it reads the title;
        // otherwise a failing case could crash instead of reporting.
        EXPECT_EQ(band.label, c.label) << c.what << " " << (band.label ? band.label->title.toStdString() : "");
    }

    // No error, nothing unfinished, no outcome and no evaluation under way: the band is the
    // default one, even though there are rows.
    EXPECT_EQ(pipelineBand::band(stateFor("@<a"), "@<a", true), Band{});
    // With evaluation running and no outcome yet, the band has only the working state to show.
    PipelineState working = stateFor("$1");
    working.evaluating = true;
    EXPECT_EQ(pipelineBand::band(working, "$1", true).kind, Band::Kind::working);
}

// Once an outcome exists it fills the band: a value or an error, then the warnings, then small
// labels for the filters applied, the destination and a filter still waiting.
TEST(PipelineBand, TheOutcomeBlock)
{
    PipelineState state = stateFor("$1 | trim | upper > $title");
    state.outcome = outcome(QString());
    state.outcome->applied = QStringList{"trim", "upper"};
    state.destination = pipeline::Destination{QStringLiteral("title"), false, false};
    // Evaluating again while an older outcome is there keeps that outcome on show and adds a
    // spinner, rather than going back to the working band.
    state.evaluating = true;
    Band band = pipelineBand::band(state, state.query, true);
    EXPECT_EQ(band.kind, Band::Kind::outcome);
    // An empty result is spelled out as "(empty)", so it can be told from having no value, which
    // is what the error case below checks.
    EXPECT_EQ(band.value, QStringLiteral("(empty)"));
    EXPECT_TRUE(band.spinner);
    // This has to stop the test on failure, since the next lines index into the list.
    ASSERT_EQ(band.meta.size(), 2);
    EXPECT_EQ(band.meta[0], (Label{"trim → upper", "line.3.horizontal.decrease", Tone::secondary, Label::Size::rowMeta}));
    EXPECT_EQ(band.meta[1], (Label{"→ $\u2068title\u2069", "curlybraces", Tone::secondary, Label::Size::rowMeta}));

    // With two errors and three warnings, the error takes the place of the value and only the
    // first error is shown, while all three warnings are kept in order.
    state.outcome->errors = QStringList{"first", "second"};
    state.outcome->warnings = QStringList{"w1", "w2", "w3"};
    state.outcome->pendingFilter = QStringLiteral("shout");
    // Appending to a list changes two things in the destination label: the arrow becomes "+→" and
    // the symbol becomes the list one.
    state.destination = pipeline::Destination{QStringLiteral("log"), true, true};
    band = pipelineBand::band(state, state.query, true);
    EXPECT_FALSE(band.value);
    EXPECT_EQ(band.error, (Label{"first", "exclamationmark.triangle.fill", Tone::error}));
    ASSERT_EQ(band.warnings.size(), 3);
    EXPECT_EQ(band.warnings[2], (Label{"w3", "exclamationmark.circle", Tone::warning}));
    EXPECT_EQ(band.meta[1].title, QStringLiteral("+→ @\u2068log\u2069"));
    EXPECT_EQ(band.meta[1].symbol, QStringLiteral("list.bullet"));
    EXPECT_EQ(band.meta[2], (Label{"\u2068shout\u2069 runs on ↩", "play.circle", Tone::warning, Label::Size::rowMeta}));

    // Without filters or a destination a single label is left, saying that the list goes to the
    // clipboard one item per paste.
    PipelineState gathering = stateFor("@<a, b>");
    gathering.outcome = outcome("a\nb");
    band = pipelineBand::band(gathering, gathering.query, true);
    ASSERT_EQ(band.meta.size(), 1);
    EXPECT_EQ(band.meta[0].title, QStringLiteral("→ the clipboard, an item per paste"));
}

// The message follows the last thing being typed. For "$1 | $(tri" the text after "$(" is quoted
// as the failed search, unless the flag is true, which gives "Nothing copied yet." instead. The
// sigils "@" and "$" explain themselves, and what follows a bar asks for a filter name.
TEST(PipelineBand, EmptyMessages)
{
    EXPECT_EQ(pipelineBand::emptyMessage("$1 | $(tri", true), QStringLiteral("Nothing copied yet."));
    EXPECT_EQ(pipelineBand::emptyMessage("$1 | $(tri", false), QStringLiteral("No matches for “\u2068tri\u2069”."));
    EXPECT_EQ(pipelineBand::emptyMessage("@na", false),
              QStringLiteral("A `@` names a list. `@<a, b>` writes one out, and `| split` makes one."));
    EXPECT_EQ(pipelineBand::emptyMessage("$na", false),
              QStringLiteral("A `$` names a variable; `$1`–`$9` read the clipboard history."));
    EXPECT_EQ(pipelineBand::emptyMessage("$1 | zz", false), QStringLiteral("Type a filter name after “|”."));
}

TEST(TextCut, TheMainLineIsCutAfterThreeLines)
{
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setPixelSize(13);
    const QFontMetricsF metrics(font);
    // The width is taken from the font's own measure, 20 letters wide, so the test does not depend
    // on a pixel count that differs between machines.
    const qreal width = metrics.horizontalAdvance(QStringLiteral("x")) * 20;

    // Exactly three lines fit and come back unchanged. With five, the third line stays whole and
    // the ellipsis is joined to it.
    EXPECT_EQ(textCut::toLines("one\ntwo\nthree", font, width, 3), QStringLiteral("one\ntwo\nthree"));
    EXPECT_EQ(textCut::toLines("one\ntwo\nthree\nfour\nfive", font, width, 3), QStringLiteral("one\ntwo\nthree…"));

    // A long third line is cut at the tail, within the width.
    const QString long3 = QStringLiteral("one\ntwo\n") + QString(60, u'z') + QStringLiteral("\nfour");
    // Sixty letters against room for about twenty, so the third line must lose its tail as well as
    // the line after it.
    const QString cut = textCut::toLines(long3, font, width, 3);
    EXPECT_TRUE(cut.startsWith(QStringLiteral("one\ntwo\nzzz"))) << cut.toStdString();
    EXPECT_TRUE(cut.endsWith(QStringLiteral("…")));
    // Takes everything from the third line on, ellipsis included, so the ellipsis has to fit
    // inside the width too.
    EXPECT_LE(metrics.horizontalAdvance(cut.section(u'\n', 2)), width);

    // One long line wraps: its first two drawn lines stay whole.
    const QString words = QStringLiteral("alpha beta gamma delta epsilon zeta eta theta iota kappa lambda mu nu xi");
    // At 20 columns the lines break as "alpha beta gamma" and "delta epsilon zeta", so the first
    // five words lie within the first two. Dropping the ellipsis and comparing those words with
    // the source also shows that wrapping puts no line breaks into the returned text there.
    const QString wrapped = textCut::toLines(words, font, width, 3);
    EXPECT_TRUE(wrapped.endsWith(QStringLiteral("…")));
    EXPECT_TRUE(words.startsWith(wrapped.chopped(1).section(u' ', 0, 4)));
    EXPECT_LT(wrapped.size(), words.size());
}

TEST(TextCut, ALongValueIsLaidOutOnlyAsFarAsTheLinesShownNeed)
{
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setPixelSize(13);
    const qreal width = QFontMetricsF(font).horizontalAdvance(QStringLiteral("x")) * 40;
    // What lies beyond the lines shown changes nothing of them, and is not laid out.
    const QString words = QStringLiteral("alpha beta gamma delta epsilon zeta eta theta iota kappa ");
    // One visible letter made of 64 UTF-16 units, so a line of 40 letters holds about 2,560 units.
    // It checks that the amount laid out is not guessed from the number of letters.
    const QString accented = QStringLiteral("e") + QString(63, QChar(0x0301));
    struct Case {
        const char* what;
        QString text;
        /// A short start of the text that shows the same lines.
        QString start;
    };
    // Each short start has to overrun three lines of 40 columns, or it would not be cut like the
    // long text: four repeats of the 57 character phrase make 228 characters, against about 120
    // that fit.
    const Case cases[] = {
        {"one line of 6 MB", words.repeated(100'000), words.repeated(4)},
        {"a million short lines", QStringLiteral("a line\n").repeated(1'000'000), QStringLiteral("a line\n").repeated(4)},
        {"a long line after two short ones", QStringLiteral("one\ntwo\n") + words.repeated(100'000),
         QStringLiteral("one\ntwo\n") + words.repeated(2)},
        {"three lines that fill the band, then 6 MB", QStringLiteral("one\ntwo\nthree\n") + words.repeated(100'000),
         QStringLiteral("one\ntwo\nthree\nfour")},
        {"letters with 63 accents each", accented.repeated(40'000), accented.repeated(130)},
    };
    for (const Case& c : cases) {
        const textCut::Cut cut = textCut::cut(c.text, font, width, 3);
        // The expected text comes from cutting the short start, so equality means that the
        // millions of characters behind it changed nothing.
        EXPECT_EQ(cut.shown, textCut::toLines(c.start, font, width, 3)) << c.what;
        EXPECT_TRUE(cut.shown.endsWith(QStringLiteral("…"))) << c.what;
        // For the first case, 5.7 million characters, this allows fewer than 57,000 to be laid
        // out.
        EXPECT_LT(cut.laidOut, c.text.size() / 100) << c.what;
    }

    // One letter with two million marks never fills a line: the layout stops at a bound and
    // says it cut there.
    const QString marked = QStringLiteral("e") + QString(2'000'000, QChar(0x0301));
    const textCut::Cut marks = textCut::cut(marked, font, width, 3);
    EXPECT_TRUE(marks.shown.startsWith(QStringLiteral("e\u0301"))) << marks.shown.size();
    EXPECT_TRUE(marks.shown.endsWith(QStringLiteral("…")));
    // Fewer than about 200,000 of the two million marks may be laid out, although the first line
    // never gets full.
    EXPECT_LT(marks.laidOut, marked.size() / 10);
}

// HTML in the source comes out as visible text, and only the Markdown marks turn into tags.
TEST(MarkdownRichText, EscapesEverythingAndStylesInlineRuns)
{
    const QColor fill(0, 0, 0, 18);
    EXPECT_EQ(markdownRichText::inlineHtml(QStringLiteral("<b>x</b> & \"y\""), fill),
              QStringLiteral("&lt;b&gt;x&lt;/b&gt; &amp; &quot;y&quot;"));
    EXPECT_EQ(markdownRichText::inlineHtml(QStringLiteral("**bold** and *it*"), fill),
              QStringLiteral("<strong>bold</strong> and <em>it</em>"));
    const QString code = markdownRichText::inlineHtml(QStringLiteral("run `a<b`"), fill);
    // Looks for parts instead of the whole string, so the other styling of the code span may
    // change without breaking this.
    EXPECT_TRUE(code.contains(QStringLiteral("font-family:monospace"))) << code.toStdString();
    EXPECT_TRUE(code.contains(QStringLiteral(">a&lt;b</span>"))) << code.toStdString();
    // An image stands for its words and loads nothing; a link's address is escaped.
    const QString image = markdownRichText::inlineHtml(QStringLiteral("![a cat](http://x/cat.png)"), fill);
    EXPECT_FALSE(image.contains(QStringLiteral("<img"))) << image.toStdString();
    EXPECT_TRUE(image.contains(QStringLiteral("a cat")));
    EXPECT_EQ(markdownRichText::inlineHtml(QStringLiteral("[x](http://a/?q=1&r=2)"), fill),
              QStringLiteral("<a href=\"http://a/?q=1&amp;r=2\">x</a>"));
}

TEST(MarkdownRichText, BlocksCarryWhatTheViewDraws)
{
    // Holds seven blocks in a row. The numbered and the dashed items count as two lists, because
    // Markdown starts a new list when the kind of marker changes.
    const QVariantList blocks = markdownRichText::blocks(QStringLiteral("# Title\n\nSome text.\n\n3. three\n4. four\n\n"
                                                                        "- a\n- b\n\n```sh\necho <hi>\n```\n\n> quoted\n\n---\n"),
                                                         QColor(0, 0, 0, 18));
    QStringList kinds;
    for (const QVariant& block : blocks)
        kinds << block.toMap().value("kind").toString();
    EXPECT_EQ(kinds, (QStringList{"heading", "paragraph", "list", "list", "code", "quote", "rule"}));
    EXPECT_EQ(blocks[0].toMap().value("size").toDouble(), 17.0);
    // Numbering follows the source, which starts at 3, and is not restarted from 1.
    EXPECT_EQ(blocks[2].toMap().value("markers").toStringList(), (QStringList{"3.", "4."}));
    EXPECT_EQ(blocks[3].toMap().value("markers").toStringList(), (QStringList{"•", "•"}));
    // Code text is handed over raw, with "<hi>" unescaped and no line break at the end, unlike the
    // output of inlineHtml.
    EXPECT_EQ(blocks[4].toMap().value("text").toString(), QStringLiteral("echo <hi>"));
    EXPECT_EQ(markdownRichText::headingSize(3), 13.5);
    // Markdown has six heading levels; one beyond them still gets a size.
    EXPECT_EQ(markdownRichText::headingSize(7), 12.5);
    EXPECT_TRUE(markdownRichText::blocks(QString(), QColor()).isEmpty());
}

} // namespace
