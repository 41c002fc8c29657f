/*
 * Checks the wording and the values that the overlay's pages hand to the view: the empty messages,
 * filter menu, editor, version history and preview. The static functions of OverlayPages get
 * everything as arguments, including the current time, and are compared with fixed sentences. The
 * member functions take the same facts from the state and the model, so those tests first set the
 * model's filter, query or mode and then read the returned map. Counting a very long text finishes
 * later, so the last two tests read the preview once at once and again after waiting.
 */
#include "models/EntryPreview.h"
#include "models/KeyCodes.h"
#include "store/AppState.h"
#include "ui/overlay/OverlayModel.h"
#include "ui/overlay/OverlayPages.h"
#include "ui/overlay/RowValues.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using namespace qb;

namespace {

// A fixed time, passed to the functions that take one, so that ages such as "just now" do not
// depend on when the test runs.
const QDateTime now = QDateTime(QDate(2026, 12, 14), QTime(16, 0), Qt::UTC);

// The date goes on the current version. Tests that read the facts through preview(), which is
// given no time, pass the real time instead.
Entry entry(const QString& value, const QDateTime& date = now)
{
    Entry e;
    e.current().value = value;
    e.current().date = date;
    return e;
}

// Has neither an app, a source nor a sealed value, so a test adds the one it is about.
EntryVersion version(const QString& value)
{
    EntryVersion v;
    v.value = value;
    v.date = now;
    return v;
}

// The pages refer to the state and the model, so they are built last and, being declared last,
// destroyed first.
class OverlayPagesTest : public ::testing::Test {
protected:
    OverlayPagesTest()
    {
        state = std::make_unique<AppState>(AppState::Environment{.dataFolder = folder.path()});
        state->setActions({});
        model = std::make_unique<OverlayModel>(*state);
        pages = std::make_unique<OverlayPages>(*state, *model);
    }

    QTemporaryDir folder;
    std::unique_ptr<AppState> state;
    std::unique_ptr<OverlayModel> model;
    std::unique_ptr<OverlayPages> pages;
};

} // namespace

TEST(OverlayPageTexts, EmptyMessagesNameTheKindAndTheFilterChord)
{
    struct Case {
        const char* query;
        std::optional<OverlayFilter> filter;
        bool historyIsEmpty;
        const char* message;
    };
    // Without a filter an empty history decides the message, even when something was typed. With a
    // filter the kind comes first, empty history or not. The query is trimmed before it is quoted,
    // and one of blanks counts as none. U+2068 and U+2069 isolate the quoted text, so that
    // right-to-left writing in it cannot reorder the sentence.
    const Case cases[] = {
        {"", std::nullopt, true, "Nothing copied yet."},
        {"zzz", std::nullopt, true, "Nothing copied yet."},
        {"  zzz  ", std::nullopt, false, "No matches for “\u2068zzz\u2069”."},
        {" \t", OverlayFilter::image, false, "No images here — Ctrl+F shows everything again."},
        {"", OverlayFilter::files, true, "No file lists here — Ctrl+F shows everything again."},
        {" cat ", OverlayFilter::link, false, "No links match “\u2068cat\u2069” — Ctrl+F shows everything again."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OverlayPages::emptyMessage(QString::fromUtf8(c.query), c.filter, c.historyIsEmpty,
                                             QStringLiteral("Ctrl+F")),
                  QString::fromUtf8(c.message))
            << c.query;

    EXPECT_EQ(OverlayPages::prompt(std::nullopt), "Search clipboard history, actions and variables…");
    EXPECT_EQ(OverlayPages::prompt(OverlayFilter::variable), "Search variables…");
    EXPECT_EQ(OverlayPages::chipTitle(OverlayFilter::files), "FILE LISTS");
    // The chord is an argument, so the tooltip follows whatever shortcut is set.
    EXPECT_EQ(OverlayPages::chipTooltip(OverlayFilter::image, "Alt+F"), "Showing images only — Alt+F to change it");
}

TEST_F(OverlayPagesTest, TheBrowsePageFollowsTheFilterAndItsChord)
{
    EXPECT_EQ(pages->emptyMessage(), "Nothing copied yet.");
    // One text entry is enough to leave the "Nothing copied yet." case, and as it is no image the
    // filtered list stays empty.
    state->setHistory({entry("hello")});
    model->setFilter(OverlayFilter::image);
    EXPECT_EQ(pages->prompt(), "Search images…");
    EXPECT_EQ(pages->emptyMessage(), "No images here — Ctrl+F shows everything again.");
    EXPECT_EQ(pages->chip()["title"], "IMAGES");

    // Settings are changed on a copy and handed back whole. The pages must show the new chord at
    // the next call, without being built again.
    Settings settings = state->settings();
    settings.shortcuts[QStringLiteral("filterByKind")] = Shortcut::make(keyCodes::f, {Shortcut::Modifier::option});
    state->setSettings(settings);
    EXPECT_EQ(pages->chip()["tooltip"], "Showing images only — Alt+F to change it");
    EXPECT_EQ(pages->emptyMessage(), "No images here — Alt+F shows everything again.");

    // A pipeline drops the chip and draws the terminal.
    const QString clipboardSymbol = pages->searchSymbol();
    model->setQuery(QStringLiteral("$1 | upper"));
    // The image filter was not lifted, yet a pipeline query shows no chip.
    EXPECT_TRUE(pages->chip().isEmpty());
    EXPECT_NE(pages->searchSymbol(), clipboardSymbol);
    EXPECT_EQ(pages->searchSymbol(), OverlayPages::glyph(u"terminal"));
}

TEST_F(OverlayPagesTest, TheFilterMenuCountsMarksAndSubtitles)
{
    EXPECT_EQ(OverlayPages::filterSubtitle({}), "Stays until you clear it or close the overlay");
    EXPECT_EQ(OverlayPages::filterSubtitle(QStringLiteral("  word\t")), "Of what matches “\u2068word\u2069”");
    // Blanks alone are not the same as no query here: the subtitle still speaks of matches, with
    // nothing between the quotes once they are trimmed.
    EXPECT_EQ(OverlayPages::filterSubtitle(QStringLiteral("   ")), "Of what matches “”");

    state->setHistory({entry("one"), entry("https://example.org"), entry("two")});
    // The filter is set before the menu opens, to show that it marks its own line but does not
    // reduce the other counts: "All" still says 3.
    model->setFilter(OverlayFilter::link);
    model->beginFiltering();
    const QVariantList lines = pages->filterLines();
    ASSERT_EQ(lines.size(), 6);
    QStringList read;
    for (const QVariant& line : lines) {
        const QVariantMap m = line.toMap();
        // Folds each line into one string, so that title, count, mark and faintness are compared
        // together.
        read << m["title"].toString() + " " + m["countText"].toString() + (m["inForce"].toBool() ? " ✓" : "")
                    + (m["none"].toBool() ? " (faint)" : "");
    }
    // A count of zero is written as "none" and drawn faint. The link is counted under "Links" and
    // not under "Text" as well.
    EXPECT_EQ(read, (QStringList{"All 3", "Text 2", "Links 1 ✓", "Images none (faint)", "File lists none (faint)",
                                 "Variables none (faint)"}));
    EXPECT_EQ(lines[4].toMap()["description"], "Files copied in a file manager, by their paths");
    EXPECT_EQ(overlayHints::values(OverlayPages::filterHints()).size(), 2);
}

TEST_F(OverlayPagesTest, TheEditorAndTheVersionHistorySayWhatTheyShow)
{
    Entry item = entry("new");
    Entry twice = item;
    // Added to the copy alone, so "item" keeps its single version and the two can be told apart
    // below.
    twice.versions.push_back(version(""));
    Entry named = entry("v");
    named.name = QStringLiteral("title");

    EXPECT_EQ(OverlayPages::editorTitle(item), "Editing");
    EXPECT_EQ(OverlayPages::editorTitle(named), "Editing \u2068$title\u2069");
    EXPECT_EQ(OverlayPages::editorSubtitle(item), "What it holds now is kept behind it");
    EXPECT_EQ(OverlayPages::editorSubtitle(twice), "The value it holds now is kept behind it");
    // A named entry gets the wording about its value even with a single version, unlike the
    // unnamed one.
    EXPECT_EQ(OverlayPages::editorSubtitle(named), "The value it holds now is kept behind it");
    model->edit(named);
    EXPECT_EQ(pages->editor()["title"], "Editing \u2068$title\u2069");
    EXPECT_TRUE(pages->editor()["monospaced"].toBool());
    EXPECT_EQ(pages->editor()["hints"].toList().first().toMap()["key"], "Ctrl+↩");

    // Versions: the value or "(empty)", bullets for a sealed one, the origin by precedence.
    EntryVersion fromApp = version("copied");
    fromApp.app = SourceApp{QStringLiteral("org.example.Writer"), QStringLiteral("Writer")};
    // Carries both an app and a source, to show which of them wins.
    EntryVersion both = fromApp;
    both.source = QStringLiteral("upper");
    EntryVersion sealed = version({});
    sealed.sealed = SealedValue{};
    EXPECT_EQ(OverlayPages::versionValue(version({})), "(empty)");
    // The value is empty here, yet a sealed version gives eight bullets and not "(empty)": the
    // seal is looked at first.
    EXPECT_EQ(OverlayPages::versionValue(sealed), QString(8, QChar(0x2022)));
    EXPECT_EQ(OverlayPages::versionValue(version(QString(8 * previewUnits, u'x'))), QString(previewUnits, u'x'));
    // Letters with many accents: bounded by size too, between whole letters.
    const QString accented = QStringLiteral("e") + QString(63, QChar(0x0301));
    // One letter with its accents takes 64 code units, so the preview is also held to twice
    // previewUnits in code units, which is 2 * previewUnits / 64 such letters.
    EXPECT_EQ(OverlayPages::versionValue(version(accented.repeated(previewUnits))), accented.repeated(2 * previewUnits / 64));
    EXPECT_EQ(OverlayPages::versionOrigin(version("x")), "as entered");
    EXPECT_EQ(OverlayPages::versionOrigin(fromApp), "Writer");
    // The source "upper" outranks the app, the app outranks "as entered".
    EXPECT_EQ(OverlayPages::versionOrigin(both), "upper");

    twice.versions.push_back(fromApp);
    // The entry now has three versions: "new", the empty one and the one copied from the app. The
    // current one comes first in the list.
    state->setHistory({twice});
    ASSERT_TRUE(model->showHistory(twice));
    const QVariantMap history = pages->history();
    EXPECT_EQ(history["title"], "new");
    EXPECT_FALSE(history["monospaced"].toBool());
    EXPECT_EQ(history["subtitle"], "3 values");
    const QVariantList versions = history["versions"].toList();
    ASSERT_EQ(versions.size(), 3);
    EXPECT_TRUE(versions[0].toMap()["current"].toBool());
    EXPECT_FALSE(versions[1].toMap()["current"].toBool());
    EXPECT_EQ(versions[1].toMap()["value"], "(empty)");
    // The view gets the app's identifier here, whereas versionOrigin gives its name.
    EXPECT_EQ(versions[2].toMap()["app"], "org.example.Writer");
    EXPECT_EQ(history["hints"].toList().first().toMap()["label"], "use this value");
    // A variable's value is made current, while the history entry above offers to use it, so the
    // hint depends on whether the entry has a name.
    EXPECT_EQ(OverlayPages::historyHints(named).front(),
              (OverlayPages::Hint{QStringLiteral("Ctrl+1–9 / ↩"), QStringLiteral("make current")}));
    EXPECT_EQ(OverlayPages::historyTitle(named), "$title");
}

TEST(OverlayPageTexts, PreviewFactsHeadingsAndSymbols)
{
    Entry text = entry("a\nb", now.addSecs(-30));
    text.current().app = SourceApp{QStringLiteral("org.example.Writer"), QStringLiteral("Writer")};
    // Thirty seconds still count as "just now". The line break is one of the 3 characters and
    // makes the 2 lines.
    EXPECT_EQ(OverlayPages::facts(OverlayRow::item(text), now), "just now · \u2068Writer\u2069 · 3 characters, 2 lines");
    EXPECT_EQ(OverlayPages::previewSymbol(OverlayRow::item(text)), "doc.on.clipboard");

    // Files: five stored, two gone; with a source and two versions.
    QTemporaryDir dir;
    QStringList paths;
    for (int i = 0; i < 5; ++i) {
        paths << dir.filePath(QStringLiteral("f%1.txt").arg(i));
        // The first three files are created, empty; f3 and f4 exist as paths only and are the two
        // reported missing.
        if (i < 3) {
            QFile file(paths.last());
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
    }
    Entry files = entry(paths.join(u'\n'), now.addDays(-2));
    files.current().files = FileList{paths};
    files.current().source = QStringLiteral("gather");
    files.versions.push_back(version("older"));
    const QString filesFacts = OverlayPages::facts(OverlayRow::item(files), now);
    // Checks the end alone, so the wording of the two-day-old date is left out of the test.
    EXPECT_TRUE(filesFacts.endsWith("\u2068gather\u2069 · 5 files · 2 missing · 2 values")) << filesFacts.toStdString();
    EXPECT_EQ(OverlayPages::previewHeading(OverlayRow::item(files)), files.current().files->label());
    EXPECT_EQ(OverlayPages::previewSymbol(OverlayRow::item(files)), "folder");
    Entry one = entry(paths[0]);
    one.current().files = FileList{{paths[0]}};
    // With one existing file and one version, the parts about missing files and values are left
    // out and not written as zero or one.
    EXPECT_EQ(OverlayPages::facts(OverlayRow::item(one), now), "just now · 1 file");

    // An image: its size in bytes, never characters; its label as the heading.
    Entry image = entry({});
    image.current().image = StoredImage{.type = QStringLiteral("public.png"), .file = QStringLiteral("x.png"),
                                        .byteCount = 1500, .pixelWidth = 20, .pixelHeight = 10};
    const QString imageFacts = OverlayPages::facts(OverlayRow::item(image), now);
    EXPECT_FALSE(imageFacts.contains("character"));
    // The size goes through the same rowValues::byteCount that is called here, so the test does
    // not fix how 1500 bytes are written.
    EXPECT_EQ(imageFacts, "just now · " + rowValues::byteCount(1500));
    EXPECT_EQ(OverlayPages::previewHeading(OverlayRow::item(image)), "PNG image · 20×10");

    // A list variable: "@" token, the measure and the element count, singular for one.
    Entry list = entry("only");
    list.name = QStringLiteral("todo");
    list.current().list = ListValue{{QStringLiteral("only")}};
    // "only" has 4 characters and is the sole element, so the count reads "1 item". A single line
    // is not mentioned.
    EXPECT_EQ(OverlayPages::facts(OverlayRow::variable(list), now), "just now · 4 characters · 1 item");
    EXPECT_EQ(OverlayPages::previewHeading(OverlayRow::variable(list)), "@todo");
    EXPECT_EQ(OverlayPages::previewSymbol(OverlayRow::variable(list)), "list.bullet");

    Action upper;
    upper.name = QStringLiteral("upper");
    // Without a description the name fills in for it. The heading further down stays the name in
    // both cases.
    EXPECT_EQ(OverlayPages::facts(OverlayRow::action(upper), now), "upper");
    upper.description = QStringLiteral("Capital letters");
    EXPECT_EQ(OverlayPages::facts(OverlayRow::action(upper), now), "Capital letters");
    EXPECT_EQ(OverlayPages::previewHeading(OverlayRow::action(upper)), "upper");
}

TEST_F(OverlayPagesTest, ThePreviewBodyByRow)
{
    Action upper;
    upper.name = QStringLiteral("upper");
    state->setActions({upper});
    // The mode takes a row built on the spot, so no query or selection is needed to reach the
    // preview.
    model->setMode(OverlayModel::Mode::previewing(OverlayRow::action(upper)));
    EXPECT_EQ(pages->preview()["body"], "message");
    EXPECT_EQ(pages->preview()["message"], "Nobody wrote help for \u2068upper\u2069.");
    upper.help = QStringLiteral("# Upper");
    // A new row is made once the help is written, and the body changes from a message to the help.
    model->setMode(OverlayModel::Mode::previewing(OverlayRow::action(upper)));
    EXPECT_EQ(pages->preview()["body"], "help");
    EXPECT_TRUE(pages->preview()["monospaced"].toBool());

    Entry empty = entry({});
    empty.name = QStringLiteral("nothing");
    model->setMode(OverlayModel::Mode::previewing(OverlayRow::variable(empty)));
    // The entry has no text, image or files, so a sentence stands in for the missing body.
    EXPECT_EQ(pages->preview()["message"], "It holds nothing.");

    model->setMode(OverlayModel::Mode::previewing(OverlayRow::item(entry("some text"))));
    EXPECT_EQ(pages->preview()["body"], "text");
    EXPECT_EQ(pages->preview()["text"], "some text");
    EXPECT_FALSE(pages->preview()["monospaced"].toBool());
}

TEST_F(OverlayPagesTest, TheReadingViewShowsTheStartOfALongTextAndSaysHowMuchIsLeftOut)
{
    // Exactly 65536 characters fit, so the text is shown whole and the "more" key is absent, not
    // merely empty.
    model->setMode(OverlayModel::Mode::previewing(OverlayRow::item(entry(QString(longestLaidOut, u'x')))));
    EXPECT_EQ(pages->preview()["text"].toString(), QString(longestLaidOut, u'x'));
    EXPECT_FALSE(pages->preview().contains("more"));

    // Characters of two code units each, then more than the counting in place takes: the start
    // is cut between characters, and the size is told once it has been counted elsewhere.
    const QString faces = QStringLiteral("\U0001F600").repeated(longestLaidOut);
    // The 65536 faces fill the character limit by themselves. Each "\nrest\n" adds 6 characters
    // and 2 line breaks, so the thousand of them bring 6000 characters and 2001 lines in all.
    model->setMode(OverlayModel::Mode::previewing(
        OverlayRow::item(entry(faces + QStringLiteral("\nrest\n").repeated(1000), QDateTime::currentDateTimeUtc()))));
    EXPECT_EQ(pages->preview()["text"].toString(), faces);
    EXPECT_EQ(pages->preview()["more"], "The first 65536 characters are shown here; the rest is not.");
    // Until the count arrives, the facts give the age alone and the note says "the rest" without a
    // number.
    EXPECT_EQ(pages->preview()["facts"].toString(), "just now");
    // The first call above has started the counting; running the event loop lets its result come
    // in.
    ASSERT_TRUE(qbtest::spinUntil([&] { return pages->preview()["facts"].toString() != "just now"; }));
    EXPECT_EQ(pages->preview()["facts"].toString(), "just now · 71536 characters, 2001 lines");
    EXPECT_EQ(pages->preview()["more"].toString(), "The first 65536 characters are shown here; 6000 more are not.");
}

TEST_F(OverlayPagesTest, TheReadingViewBoundsWhatItLaysOutBySizeAsWellAsByCharacters)
{
    // Few characters, many code units: 47,000 letters with 63 accents each.
    const QString letter = QStringLiteral("e") + QString(63, QChar(0x0301));
    const QString accents = letter.repeated(47'000);
    // 47,000 characters lie below the character limit, but at 64 code units each they make
    // 3,008,000, so it is the size that cuts the text.
    model->setMode(OverlayModel::Mode::previewing(OverlayRow::item(entry(accents, QDateTime::currentDateTimeUtc()))));
    const QString shown = pages->preview()["text"].toString();
    EXPECT_LE(shown.size(), longestLaidOutUnits);
    // 131072 / 64 gives 2048 letters with nothing left over, so the text ends after a whole letter
    // and its accents.
    EXPECT_EQ(shown, letter.repeated(longestLaidOutUnits / letter.size())) << "cut between whole letters";
    const QString first = QStringLiteral("The first %1 characters are shown here; ").arg(longestLaidOutUnits / letter.size());
    EXPECT_EQ(pages->preview()["more"], first + "the rest is not.");
    ASSERT_TRUE(qbtest::spinUntil([&] { return pages->preview()["facts"].toString() != "just now"; }));
    EXPECT_EQ(pages->preview()["facts"].toString(), "just now · 47000 characters");
    // The remainder is counted in characters, not code units: 47,000 - 2048 = 44,952.
    EXPECT_EQ(pages->preview()["more"].toString(), first + QStringLiteral("%1 more are not.").arg(47'000 - 2048));
}
