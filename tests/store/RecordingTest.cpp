/*
 * Drives the recording side of the application state through its public calls and reads the
 * resulting history back, where index 0 is the top. The fixture tests seed the history with record
 * or setHistory, move a hand-set clock with advance, then compare order, ids, versions and pins.
 * Recording a text refreshes and raises a matching entry or puts a new one on top, while update
 * changes an entry where it stands. The last test mixes these calls with forgetting, pinning,
 * promoting and merging, and holds the lookups against a plain walk over the list.
 */
#include "StateFixture.h"

#include "util/Text.h"

#include <random>

using namespace qb;
using qbtest::StateTest;

namespace {

const SourceApp editor{.bundleIdentifier = "org.example.editor", .name = "Editor"};
const SourceApp terminal{.bundleIdentifier = "org.example.terminal", .name = "Terminal"};

// Equal markup gives equal formatting, so a test can tell kept formatting from replaced formatting
// by the markup alone.
Formatting html(const char* markup)
{
    return Formatting{.shapes = {{"public.html", QByteArray(markup)}}};
}

} // namespace

TEST_F(StateTest, ACopyOfANewTextGoesOnTopAsAFreshEntry)
{
    state->recording().record("first");
    advance(1);
    const Entry recorded =
        state->recording().record("second", {.source = "trim", .formatting = html("<b>2</b>"), .app = editor});
    EXPECT_EQ(texts(), (QStringList{"second", "first"}));
    EXPECT_EQ(state->history().front(), recorded);
    ASSERT_EQ(recorded.versions.size(), 1u);
    const EntryVersion& version = recorded.current();
    EXPECT_EQ(version.date, clock);
    EXPECT_EQ(version.source, "trim");
    EXPECT_EQ(version.formatting, html("<b>2</b>"));
    EXPECT_EQ(version.app, editor);
    // A plain text leaves the other kinds of content unset; code that reads a version has to
    // expect them to be absent.
    EXPECT_FALSE(version.files || version.list || version.image || version.sealed);
    EXPECT_TRUE(recorded.name.isEmpty());
    EXPECT_FALSE(recorded.isPinned());
}

TEST_F(StateTest, CopyingATextAgainRefreshesItsEntryAndMovesItToTheTop)
{
    // Recording c, b, a in this order leaves a on top and c at index 2, the entry that is copied
    // again below. The minute between copies makes a refreshed date differ from the first one.
    for (const char* text : {"c", "b", "a"}) {
        state->recording().record(text, {.formatting = html("<i>old</i>"), .app = editor});
        advance(60);
    }
    // Both ids are copied out before the next record, because raising the entry changes what index
    // 2 refers to.
    const QUuid id = state->history()[2].id;
    const QUuid versionId = state->history()[2].current().id;

    // No formatting and no application: what the entry had stays.
    state->recording().record("c");
    ASSERT_EQ(texts(), (QStringList{"c", "a", "b"}));
    const Entry& refreshed = state->history().front();
    // The entry and its version both keep their ids: a recopy edits the newest version in place
    // and adds none, so ids held elsewhere stay good.
    EXPECT_EQ(refreshed.id, id);
    ASSERT_EQ(refreshed.versions.size(), 1u);
    EXPECT_EQ(refreshed.current().id, versionId);
    EXPECT_EQ(refreshed.current().date, clock);
    EXPECT_EQ(refreshed.current().formatting, html("<i>old</i>"));
    EXPECT_EQ(refreshed.current().app, editor);

    // What the copy brings replaces what was there.
    advance(5);
    state->recording().record("c", {.formatting = html("<b>new</b>"), .app = terminal});
    EXPECT_EQ(state->history().front().current().formatting, html("<b>new</b>"));
    EXPECT_EQ(state->history().front().current().app, terminal);
    EXPECT_EQ(state->history().size(), 3u);
}

TEST_F(StateTest, ARecopyKeepsTheSourceOfTheValueAndMatchesOnlyNewestValues)
{
    Entry produced = textEntry("upper", ago(100));
    produced.current().source = "Triggers";
    // The newest version stands first, so the push_back below places "lower" behind "now
    // different" as an older value.
    Entry olderHolder = textEntry("now different", ago(10));
    olderHolder.versions.push_back(EntryVersion{.value = "lower", .date = ago(20)});
    state->setHistory({olderHolder, textEntry("lower", ago(50)), produced});

    // The source tells where a value came from. Copying the same value again does not produce it
    // anew, so the given source is dropped, unlike given formatting or a given application, which
    // replace the old.
    state->recording().record("upper", {.source = "ignored source"});
    EXPECT_EQ(state->history().front().current().source, "Triggers");
    EXPECT_EQ(state->history().front().versions.size(), 1u);

    // The higher entry holds "lower" only in an older version: the lower entry is the match.
    state->recording().record("lower");
    // Before this copy the order was upper, now different, lower. Only the last entry moves; had
    // the older version counted as a match, "now different" would have risen instead.
    EXPECT_EQ(texts(), (QStringList{"lower", "upper", "now different"}));
    EXPECT_EQ(state->history().size(), 3u);
}

TEST_F(StateTest, TextsThatDifferOnlyInCompositionAreTheSameCopy)
{
    // One code point here, a plain e followed by a combining accent below: QString's own
    // comparison calls the two different, so the match has to be made on canonical equivalence.
    const QString precomposed = QString::fromUtf8("caf\u00E9");
    const QString combining = QString::fromUtf8("cafe\u0301");
    state->recording().record(precomposed);
    state->recording().record("other");
    state->recording().record(combining);
    ASSERT_EQ(state->history().size(), 2u);
    // The entry keeps the spelling it was first recorded with; the recopy does not write the
    // combining form over it.
    EXPECT_EQ(state->history().front().value(), precomposed);

    // Case and spaces still count.
    state->recording().record("Other");
    state->recording().record("other ");
    // Two entries existed, and "Other" and "other " each add one.
    EXPECT_EQ(state->history().size(), 4u);
}

TEST_F(StateTest, AKeyJudgedAgainstTheTextsItMayRepeatRecordsLikeTheTextItself)
{
    const QString stored = QString::fromUtf8("caf\u00E9 au lait");
    state->recording().record(stored);
    state->recording().record("other");
    // No stored text can equal this one, so there is nothing to compare and the key could be
    // recorded straight away.
    EXPECT_TRUE(state->recording().unjudged(TextKey(QStringLiteral("new text"))).empty());

    // An equal text in a buffer of its own, and one composed differently.
    for (const QString& copied : {QString(stored.constData(), stored.size()), QString::fromUtf8("cafe\u0301 au lait")}) {
        SCOPED_TRACE(copied.toStdString());
        // The steps build on each other: ask which stored texts still need a full comparison,
        // judge the key against those, then record with the key. Judging works on the returned
        // copies, so it needs no access to the history.
        TextKey key(copied);
        const std::vector<QString> unjudged = state->recording().unjudged(key);
        ASSERT_EQ(unjudged.size(), 1u);
        EXPECT_EQ(unjudged.front(), stored);
        key.judge(unjudged);
        EXPECT_TRUE(state->recording().unjudged(key).empty()) << "judged once, compared for free";
        EXPECT_TRUE(key.sameAs(stored));
        // In the second round the list element is spelled with the combining accent while the
        // stored list has the single code point, so the version count below also shows that list
        // elements are compared by canonical equivalence.
        state->recording().record(key, {.list = ListValue{{copied}}});
        ASSERT_EQ(state->history().size(), 2u);
        EXPECT_EQ(state->history().front().value(), stored);
    }
    // The first list was new and added a version; the second is the same list.
    const Entry& entry = state->history().front();
    ASSERT_EQ(entry.versions.size(), 2);
    // The equal copy's version holds the entry's own text, not a second one.
    EXPECT_EQ(entry.versions.at(1).value.constData(), entry.versions.at(0).value.constData());
}

TEST_F(StateTest, AListThatDiffersFromTheNewestVersionsAddsAVersion)
{
    state->recording().record("a\nb");
    // The newest version holds no list: a given list is not the same.
    state->recording().record("a\nb", {.source = "split", .list = ListValue{{"a", "b"}}});
    // The text matches, so no second entry appears, but the list differs from the newest version's
    // and the value goes on as a new version. That version takes the given source, which a mere
    // refresh would ignore.
    ASSERT_EQ(state->history().front().versions.size(), 2u);
    EXPECT_EQ(state->history().front().current().list, (ListValue{{"a", "b"}}));
    EXPECT_EQ(state->history().front().current().source, "split");

    // Equal elements refresh; none given never counts as a difference.
    state->recording().record("a\nb", {.list = ListValue{{"a", "b"}}});
    state->recording().record("a\nb");
    EXPECT_EQ(state->history().front().versions.size(), 2u);

    // The text is the same once more, but one element holding the line break is not the same list
    // as the two elements "a" and "b", so a third version is added.
    state->recording().record("a\nb", {.list = ListValue{{"a\nb"}}});
    EXPECT_EQ(state->history().front().versions.size(), 3u);
    EXPECT_EQ(state->history().size(), 1u);
}

TEST_F(StateTest, AnEntryKeepsItsTwentyNewestValues)
{
    // Filled to the limit by hand: v0 is the first version and addVersion puts v1 to v19 in front
    // of it one by one, so v19 is the current value and v0 the oldest.
    Entry full = textEntry("v0", ago(1000));
    for (int i = 1; i < 20; ++i)
        full.addVersion(EntryVersion{.value = "v" + QString::number(i), .date = ago(1000 - i)});
    full.pinnedAt = ago(5000);
    state->setHistory({textEntry("other", ago(1)), full});
    ASSERT_EQ(full.versions.size(), 20u);

    // The entry is found by its current text v19, but the list is new, so a 21st version goes in
    // front and v0 falls off the end. What remains is v19 with the list, the former v19 at index
    // 1, and v1 last. The pin belongs to the entry and is untouched by the trimming.
    state->recording().record("v19", {.list = ListValue{{"v19"}}});
    const Entry& entry = state->history().front();
    EXPECT_EQ(entry.id, full.id);
    ASSERT_EQ(entry.versions.size(), 20u);
    EXPECT_EQ(entry.versions.front().list, ListValue{{"v19"}});
    EXPECT_EQ(entry.versions[1].value, "v19");
    EXPECT_EQ(entry.versions.back().value, "v1");
    EXPECT_EQ(entry.pinnedAt, ago(5000));
}

TEST_F(StateTest, AnEmptyTextIsAnsweredButNeverRecorded)
{
    state->setHistory({textEntry("kept", ago(10))});
    // Counts change notices, since an unchanged list alone would not show that listeners were left
    // undisturbed.
    int changes = 0;
    QObject::connect(state.get(), &AppState::historyChanged, [&] { ++changes; });
    const Entry answer = state->recording().record(
        "", {.source = "source", .formatting = html("<p></p>"), .list = ListValue{}, .app = editor});
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(texts(), QStringList{"kept"});
    // The caller still gets an entry to work with, carrying the source and the list; formatting
    // and application are dropped, and its id leads to nothing in the history.
    EXPECT_EQ(answer.current().source, "source");
    EXPECT_EQ(answer.current().list, ListValue{});
    EXPECT_FALSE(answer.current().formatting || answer.current().app);
    EXPECT_FALSE(state->recording().entry(answer.id));
}

TEST_F(StateTest, ACopiedImageIsRecordedOnceByItsFile)
{
    StoredImage image = storedImage(1);
    const Entry first = state->recording().record(image, editor);
    state->recording().attachRecognizedText("words", first.id);
    state->recording().record("text");
    advance(30);

    // No application is given this time, and the recognized words were attached to the stored
    // entry, not to this local image. Both survive because the stored entry is refreshed and not
    // replaced by what is passed in.
    const Entry again = state->recording().record(image);
    EXPECT_EQ(again.id, first.id);
    EXPECT_EQ(state->history().size(), 2u);
    EXPECT_EQ(state->history().front().id, first.id);
    EXPECT_EQ(again.current().date, clock);
    EXPECT_EQ(again.current().image->text, "words");
    EXPECT_EQ(again.current().app, editor);
    EXPECT_TRUE(again.current().value.isEmpty());
    EXPECT_EQ(state->recording().newestText(), std::nullopt);
}

TEST_F(StateTest, UpdateGivesANewValueWhereTheEntryStands)
{
    state->recording().record("lower");
    state->recording().record("upper");
    const QUuid id = state->history()[1].id;
    advance(10);

    // The history is upper, lower at this point, and the changed entry stays at index 1: unlike
    // record, update does not raise an entry it finds.
    state->recording().update(id, "LOWER", "uppercase", html("<b>LOWER</b>"));
    EXPECT_EQ(texts(), (QStringList{"upper", "LOWER"}));
    // This reference is read again after the next update, so it relies on update editing the entry
    // without moving the history's storage.
    const Entry& changed = state->history()[1];
    ASSERT_EQ(changed.versions.size(), 2u);
    EXPECT_EQ(changed.current().source, "uppercase");
    EXPECT_EQ(changed.current().date, clock);

    // The same text with a list that is the same refreshes the date and formatting only.
    advance(10);
    state->recording().update(id, "LOWER", "other source", html("<i>LOWER</i>"));
    EXPECT_EQ(changed.versions.size(), 2u);
    EXPECT_EQ(changed.current().source, "uppercase");
    EXPECT_EQ(changed.current().formatting, html("<i>LOWER</i>"));
    EXPECT_EQ(changed.current().date, clock);
}

TEST_F(StateTest, UpdatingAForgottenEntryRecordsTheText)
{
    const QUuid gone = state->recording().record("copied").id;
    state->clearing().forget(gone);
    state->recording().record("elsewhere");
    // The id is no longer known, so the call falls back to recording: a new entry goes on top with
    // the given source, and the text is not lost.
    state->recording().update(gone, "changed", "trigger");
    EXPECT_EQ(texts(), (QStringList{"changed", "elsewhere"}));
    EXPECT_EQ(state->history().front().current().source, "trigger");

    // The fallback follows the usual matching as well: "elsewhere" is already stored, so its entry
    // rises and no duplicate is made.
    state->recording().update(gone, "elsewhere");
    EXPECT_EQ(texts(), (QStringList{"elsewhere", "changed"}));
}

TEST_F(StateTest, AnUpdateToATextOthersHoldAbsorbsThemWithTheEarliestPin)
{
    state->setHistory({
        textEntry("source", ago(1)),
        textEntry("target", ago(2), ago(300)),
        textEntry("keep", ago(3)),
        textEntry("target", ago(4), ago(900)),
    });
    const QUuid id = state->history().front().id;
    // The updated entry now equals the second and the fourth. Both go, and of their pins, 300 and
    // 900 ago, the earlier one passes to the survivor. Its two versions are its own "source" and
    // "target"; the absorbed entries add none.
    state->recording().update(id, "target");
    EXPECT_EQ(texts(), (QStringList{"target", "keep"}));
    EXPECT_EQ(state->history().front().id, id);
    EXPECT_EQ(state->history().front().pinnedAt, ago(900));
    EXPECT_EQ(state->history().front().versions.size(), 2u);
}

TEST(AbsorbingTwins, LeavesImagesAndEmptyTextsAloneAndKeepsTheSurvivorsVersions)
{
    const QDateTime pin = QDateTime::fromSecsSinceEpoch(1000, Qt::UTC);
    StoredImage image{.type = "public.png", .file = "a.png", .byteCount = 1};
    Entry survivor{.versions = {EntryVersion{.value = "x"}, EntryVersion{.value = "old"}}};
    Entry twin{.pinnedAt = pin, .versions = {EntryVersion{.value = "x"}}};
    Entry imageWithText{.versions = {EntryVersion{.value = "x", .image = image}}};
    // Three entries have x as their newest text. The one with an image is no twin despite its
    // text, so only the last is absorbed, and the survivor ends up at index 2 with its old version
    // and the twin's pin.
    History entries{Entry{.versions = {EntryVersion{.value = "y"}}}, imageWithText, survivor, twin};

    HistoryRecording::absorbingTwins(survivor.id, entries);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[2].id, survivor.id);
    EXPECT_EQ(entries[2].versions.size(), 2u);
    EXPECT_EQ(entries[2].pinnedAt, pin);
    EXPECT_EQ(entries[1].id, imageWithText.id);

    // Two entries without text would be equal by value; treating them as twins would delete one of
    // two unrelated entries.
    History empties{Entry{}, Entry{}};
    HistoryRecording::absorbingTwins(empties[0].id, empties);
    EXPECT_EQ(empties.size(), 2u);
}

TEST_F(StateTest, ReshapeAndRecognisedTextChangeOnlyTheNewestVersion)
{
    const QUuid image = state->recording().record(storedImage(2)).id;
    const Entry text = state->recording().record("text", {.formatting = html("<b>t</b>")});
    advance(100);

    state->recording().reshape(text.id, html("<i>t</i>"));
    EXPECT_EQ(state->history().front().current().formatting, html("<i>t</i>"));
    // Passing no formatting here removes it, whereas record without formatting keeps what the
    // entry had.
    state->recording().reshape(text.id, std::nullopt);
    EXPECT_FALSE(state->history().front().current().formatting);
    // The clock has moved on by 100, so an unchanged date shows that reshaping does not count as a
    // new copy.
    EXPECT_EQ(state->history().front().current().date, text.current().date);

    state->recording().attachRecognizedText("ignored", text.id);
    EXPECT_EQ(state->history().front(), (state->recording().entry(text.id).value()));
    EXPECT_FALSE(state->history().front().current().image);
    state->recording().attachRecognizedText("seen", image);
    EXPECT_EQ(state->history()[1].current().image->text, "seen");
    // Attaching text leaves the order alone: the image stays below the text recorded after it.
    EXPECT_EQ(state->history()[1].id, image);
}

TEST_F(StateTest, PromoteRaisesTheStoredEntryOrInsertsTheGivenOne)
{
    state->recording().record("a");
    const Entry stale = state->recording().record("b");
    state->recording().record("c");
    state->recording().update(stale.id, "b2");

    // The argument still holds "b", but its id is known, so the stored entry with "b2" is raised
    // and the outdated copy is not written back over it.
    state->recording().promote(stale);
    EXPECT_EQ(texts(), (QStringList{"b2", "c", "a"}));

    // This id is not in the history, so the entry goes in exactly as given, with its older date.
    Entry outsider = textEntry("from a variable", ago(10));
    state->recording().promote(outsider);
    EXPECT_EQ(state->history().front(), outsider);
    EXPECT_EQ(state->history().size(), 4u);
}

TEST_F(StateTest, NewestTextIsTheTopTextUnlessTheTopIsAnImage)
{
    EXPECT_EQ(state->recording().newestText(), std::nullopt);
    state->recording().record("text");
    EXPECT_EQ(state->recording().newestText(), "text");
    state->recording().record(storedImage(3));
    // The text is still stored one place below, but the search stops at the top and does not skip
    // the image.
    EXPECT_EQ(state->recording().newestText(), std::nullopt);
}

// The lookups go through an index kept beside the history: after any mix of operations it
// must find exactly what a walk from the top finds.
TEST_F(StateTest, TheIndexFindsWhatAWalkOverTheHistoryFinds)
{
    // The fixed seed yields the same sequence in each run, so a failure can be repeated.
    std::mt19937 random(7);
    // The last two words are two spellings of the same text, which keeps canonical matching in
    // play. So small a set makes repeated and shared texts frequent.
    const QStringList words{"a", "b", "c", "d", "e", QString::fromUtf8("e\u0301"), QString::fromUtf8("\u00E9")};
    const auto word = [&] { return words[int(random() % words.size())]; };
    const auto anyId = [&] { return state->history()[random() % state->history().size()].id; };
    for (int step = 0; step < 600; ++step) {
        advance(1);
        // An empty history forces a plain record, because anyId would otherwise take a remainder
        // by zero.
        switch (state->history().empty() ? 0 : random() % 8) {
        case 0: state->recording().record(word()); break;
        case 1: state->recording().record(word(), {.list = ListValue{{word()}}}); break;
        case 2: state->recording().update(anyId(), word()); break;
        case 3: state->clearing().forget(anyId()); break;
        case 4: (void)state->pins().pin(anyId()); break;
        case 5: state->recording().promote(textEntry(word(), ago(random() % 50))); break;
        case 6: state->merging().append(word()); break;
        default: state->recording().record(storedImage(int(random() % 4))); break;
        }
    }
    for (const QString& text : words) {
        // A copy, since record reorders the history; the walk goes from the top, so where several
        // entries share a text the highest one is the expected match.
        const History before = state->history();
        const auto walked = std::find_if(before.begin(), before.end(),
                                         [&](const Entry& e) { return text::canonicallyEqual(e.value(), text); });
        const Entry recorded = state->recording().record(text);
        if (walked != before.end())
            EXPECT_EQ(recorded.id, walked->id) << text.toStdString();
        else
            EXPECT_EQ(state->history().size(), before.size() + 1);
    }
    for (const Entry& entry : state->history())
        EXPECT_EQ(state->recording().entry(entry.id), entry);
    // For pins only the number is compared with the walk, not the order.
    std::vector<Entry> pins;
    std::copy_if(state->history().begin(), state->history().end(), std::back_inserter(pins),
                 [](const Entry& e) { return e.isPinned(); });
    EXPECT_EQ(state->pins().pinnedEntries().size(), pins.size());
}
