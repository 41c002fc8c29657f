/*
 * Sets up a small history, variables and actions, gives the overlay's model a query, and compares
 * the rows, selection, ghost text or rewritten query with literal expectations. The model reads a
 * live AppState, so a test may change the state under a standing query and read the new result
 * back. Where the model keeps results between searches, they are checked against the static
 * OverlayModel::makeRows, which builds the same rows from plain arguments. Rows are mostly
 * compared by title, because a list of titles shows both what was chosen and in which order.
 */
#include "models/EntryPreview.h"
#include "store/AppState.h"
#include "support/TestSupport.h"
#include "ui/overlay/OverlayEntries.h"
#include "ui/overlay/OverlayModel.h"

#include <QAbstractItemModelTester>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <random>

using namespace qb;

using qbtest::entry;
using qbtest::listVariable;
using qbtest::variable;

namespace {


// Describes an image by its measurements alone; no file is written to disk. The file name is taken
// from the entry's own id, so the entry has to exist before its image is filled in. Leaving out
// the last argument means that no text was recognised.
Entry image(int width, int height, std::optional<QString> recognised = std::nullopt)
{
    Entry e;
    e.current().image = StoredImage{.type = QStringLiteral("public.png"),
                                    .file = QStringLiteral("%1.png").arg(e.id.toString(QUuid::Id128)),
                                    .byteCount = 100,
                                    .pixelWidth = width,
                                    .pixelHeight = height,
                                    .text = std::move(recognised)};
    return e;
}

// The defaults give an enabled substitute action without help, so a test spells out just the
// property it is about. Without a description the row's title falls back to the name, as
// "image-tools" shows further down.
Action action(const QString& name, const QString& description = {}, bool enabled = true,
              ActionKind kind = ActionKind::substitute, const QString& help = {})
{
    Action a;
    a.name = name;
    a.description = description;
    a.enabled = enabled;
    a.kind = kind;
    a.help = help;
    return a;
}

// Pin times share one fixed day in UTC, so they sort by hour alone whatever the machine's time
// zone. The hour must lie between 0 and 23, or QTime is invalid.
QDateTime at(int hour) { return QDateTime(QDate(2026, 12, 14), QTime(hour, 0), Qt::UTC); }

QStringList titles(const std::vector<OverlayRow>& rows)
{
    QStringList out;
    for (const OverlayRow& row : rows)
        out << row.title();
    return out;
}

// The members are declared in order of dependence: the state works in the folder and the model
// reads the state. C++ destroys them in reverse, so the model goes before the state and the folder
// is removed last.
class OverlayModelTest : public ::testing::Test {
protected:
    OverlayModelTest()
    {
        state = std::make_unique<AppState>(AppState::Environment{.dataFolder = folder.path()});
        // Starts from no actions, so that the action rows in a test come from what the test itself
        // sets.
        state->setActions({});
        model = std::make_unique<OverlayModel>(*state);
    }

    // Asks the model at each call, so a change to the state shows up here without the query being
    // set again.
    QStringList rowTitles() const { return titles(model->rows()->all()); }

    QTemporaryDir folder;
    std::unique_ptr<AppState> state;
    std::unique_ptr<OverlayModel> model;
};

TEST_F(OverlayModelTest, AnEmptyQueryListsPinsFirstEarliestPinFirstAndNothingElse)
{
    // B is pinned at 10 and D at 9, so D leads, B follows, and the unpinned A and C keep their
    // history order. The variable and the action set below must stay out of an empty query's list.
    state->setHistory({entry("A"), entry("B", at(10)), entry("C"), entry("D", at(9))});
    state->setVariables({variable("v", "A")});
    state->setActions({action("alpha")});
    EXPECT_EQ(rowTitles(), (QStringList{"D", "B", "A", "C"}));
    // Spaces and tabs alone count as an empty query, so the pins still come first.
    model->setQuery(QStringLiteral(" \t "));
    EXPECT_EQ(rowTitles(), (QStringList{"D", "B", "A", "C"}));
    // The variable filter does not bring "v" in either: without a query there is nothing but
    // history to filter.
    model->setFilter(OverlayFilter::variable);
    EXPECT_EQ(rowTitles(), QStringList());
    // A line break is not trimmed away: it searches, every text holds its empty word list, and no
    // keyword holds the line break itself.
    model->setFilter(std::nullopt);
    model->setQuery(QStringLiteral("\n"));
    // Once a search runs, pins lose their lead: B and D stand at their history places again. The
    // action "alpha" is missing because actions are matched by keyword, while the variable is
    // found through its value.
    EXPECT_EQ(rowTitles(), (QStringList{"v", "A", "B", "C", "D"}));
}

TEST_F(OverlayModelTest, SearchListsVariablesThenHistoryThenActions)
{
    // The row list keeps the item-model contract through every search below.
    QAbstractItemModelTester rowsChecked(model->rows(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    state->setHistory({entry("apple pie"), entry("banana"), entry("grape", at(9))});
    // The secret "!pw" and the variable without a name both hold "apple", yet no expected list
    // below has them: a plain search must reveal neither.
    state->setVariables({variable("fruit", "an apple a day"), variable("apricot", "x"), variable("!pw", "apple"),
                         variable("", "apple")});
    // Two of these must stay out although they match: "apply-off" is disabled, and the ocr action
    // is not offered while the newest entry is text.
    state->setActions({action("append", "Add at the end"), action("shout", "Make apples loud"),
                       action("apply-off", {}, false), action("ocr", "Read apple text", true, ActionKind::ocr)});

    struct Case {
        const char* query;
        std::optional<OverlayFilter> filter;
        QStringList rows;
    };
    // For "ap", "apricot" matches by name and so precedes "fruit", which matches by its value "an
    // apple a day". "grape" is pinned but stays behind "apple pie". "append" matches by keyword
    // and is shown by its description, ahead of "shout", which matches by description.
    const Case cases[] = {
        // Names rank above values (less 2000); keywords above descriptions (less 1000); pins stay put.
        {"ap", std::nullopt, {"apricot", "fruit", "apple pie", "grape", "Add at the end", "Make apples loud"}},
        {"apple", std::nullopt, {"fruit", "apple pie", "Make apples loud"}},
        {"apple", OverlayFilter::text, {"apple pie"}},
        {"apple", OverlayFilter::variable, {"fruit"}},
        {"apple", OverlayFilter::link, {}},
        {"zzz", std::nullopt, {}},
    };
    for (const Case& c : cases) {
        model->setFilter(c.filter);
        model->setQuery(QString::fromUtf8(c.query));
        EXPECT_EQ(rowTitles(), c.rows) << c.query;
        // The model's kept rows must equal those built from scratch. No limit is passed, since the
        // model's own search list is not cut.
        EXPECT_EQ(model->rows()->all(), OverlayModel::makeRows(QString::fromUtf8(c.query), state->history(),
                                                               state->actions(), state->variables(), c.filter,
                                                               OverlayModel::noLimit))
            << c.query;
    }
    // Limits cut the joined list.
    EXPECT_EQ(titles(OverlayModel::makeRows("ap", state->history(), state->actions(), state->variables(), std::nullopt, 3)),
              (QStringList{"apricot", "fruit", "apple pie"}));
}

TEST_F(OverlayModelTest, ANewestImageHidesActionsAndImagesAreFoundByLabelAndText)
{
    state->setActions({action("image-tools")});
    // The second image has a width of 0, so its label leaves out the size and reads just "PNG
    // image". The newest entry is an image, which keeps "image-tools" out of the list although it
    // matches "ima".
    state->setHistory({image(640, 480, QStringLiteral("Invoice total")), image(0, 10), entry("imaginary")});
    model->setQuery(QStringLiteral("ima"));
    EXPECT_EQ(rowTitles(), (QStringList{"PNG image \u00b7 640\u00d7480", "PNG image", "imaginary"}));
    // Found through the recognised text, with upper and lower case treated alike.
    model->setQuery(QStringLiteral("invoice"));
    EXPECT_EQ(rowTitles(), (QStringList{"PNG image \u00b7 640\u00d7480"}));
    // The digits occur in the label "640×480", so an image can be searched for by its size.
    model->setQuery(QStringLiteral("640"));
    model->setFilter(OverlayFilter::image);
    EXPECT_EQ(model->rows()->count(), 1);
    // With no image at the front any more, the action is offered again. The image filter has to be
    // lifted too, as it would hide the action.
    state->setHistory({});
    model->setFilter(std::nullopt);
    model->setQuery(QStringLiteral("ima"));
    EXPECT_EQ(rowTitles(), (QStringList{"image-tools"}));
}

TEST_F(OverlayModelTest, ReferencesOfferSecretsOnlyAfterBangAndListsOnlyAfterAt)
{
    // Set out of alphabetical order on purpose: the expected lists are sorted by name, so they
    // cannot pass by keeping the order given here. Both a plain list and a secret list are
    // present.
    state->setVariables({variable("zeta", "z"), listVariable("items", {"a", "b"}), variable("!token", "t"),
                         variable("alpha", "a"), listVariable("!keys", {"k"})});
    struct Case {
        const char* query;
        QStringList rows;
    };
    // "$" offers lists too, while "@" leaves out the text variables. "$!" switches to the secrets
    // alone, a secret list included. The last two cases show that the reference at the end of the
    // query counts, be it an argument of a step or a destination after ">".
    const Case cases[] = {
        {"$", {"alpha", "items", "zeta"}},
        {"@", {"items"}},
        {"$!", {"!keys", "!token"}},
        {"$!to", {"!token"}},
        {"$al", {"alpha"}},
        {"$1 | wrap $ze", {"zeta"}},
        {"$1 > $", {"alpha", "items", "zeta"}},
    };
    for (const Case& c : cases) {
        model->setQuery(QString::fromUtf8(c.query));
        EXPECT_EQ(rowTitles(), c.rows) << c.query;
    }
}

TEST_F(OverlayModelTest, FilterStepsOfferEnabledActionsUntilOneIsNamed)
{
    std::vector<Action> actions;
    for (int i = 0; i < 12; ++i)
        actions.push_back(action(QStringLiteral("act%1").arg(i)));
    // The disabled action goes in front, where a missing check would make it row 0 instead of
    // "act0".
    actions.insert(actions.begin(), action("off", {}, false));
    actions.push_back(action("ocr", "Read the text", true, ActionKind::ocr));
    state->setActions(actions);
    model->setQuery(QStringLiteral("$1 |"));
    // Thirteen actions are enabled, the twelve numbered ones and "ocr", but a step offers nine at
    // most.
    EXPECT_EQ(model->rows()->count(), 9);
    EXPECT_EQ(model->row(0)->title(), QStringLiteral("act0"));
    // Typed by its keyword and listed by its description. The history is empty here, so a step
    // offers an ocr action without an image at hand.
    model->setQuery(QStringLiteral("$1 | oc"));
    EXPECT_EQ(rowTitles(), (QStringList{"Read the text"}));
    // A complete name ends the offers. "act3" is used because no other name begins with it, unlike
    // "act1", which also begins "act10" and "act11".
    model->setQuery(QStringLiteral("$1 | act3"));
    EXPECT_EQ(rowTitles(), QStringList());
    model->setQuery(QStringLiteral("$1 | of"));
    EXPECT_EQ(rowTitles(), QStringList());
}

TEST_F(OverlayModelTest, TheGhostCompletesTheChainFromTheNewestCommand)
{
    // Newest first. "up" stands between the two longer commands, so completing from an older match
    // would show up as a different ghost.
    const QStringList commands{"upper | trim", "up", "trim | lower"};
    struct Case {
        const char* query;
        std::optional<QString> ghost;
    };
    // The ghost is what remains of the command after the typed chain, including the space still
    // missing after "|". The chain is compared from its first step: after "upper | trim" the last
    // step alone would fit "trim | lower", yet nothing is suggested.
    const Case cases[] = {
        {"$1 |", QStringLiteral(" upper | trim")},
        {"$1 | ", QStringLiteral("upper | trim")},
        {"$1 | up", QStringLiteral("per | trim")},
        {"$1 | tr", QStringLiteral("im | lower")},
        {"$1 | upper | trim", std::nullopt},
        {"$1", std::nullopt},
        {"hello", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto suggestion = OverlayModel::suggestion(QString::fromUtf8(c.query), commands);
        // A missing suggestion is turned into an empty optional, so that one comparison covers
        // both kinds of case.
        EXPECT_EQ(suggestion ? std::optional(suggestion->ghost) : std::nullopt, c.ghost) << c.query;
        if (suggestion) {
            EXPECT_EQ(suggestion->completed, QString::fromUtf8(c.query) + *c.ghost);
        }
    }
    // The same rule, now through the model, which takes the commands from the state's shell
    // history.
    state->setShellHistory(commands);
    model->setQuery(QStringLiteral("$1 | up"));
    ASSERT_TRUE(model->shellSuggestion());
    EXPECT_EQ(model->shellSuggestion()->ghost, QStringLiteral("per | trim"));
}

TEST_F(OverlayModelTest, TheSelectionClampsAndWraps)
{
    state->setHistory({entry("one"), entry("two"), entry("three")});
    // Going up from the first of three rows wraps to index 2, and going down from there wraps back
    // to 0.
    model->moveSelection(-1);
    EXPECT_EQ(model->selection(), 2);
    model->moveSelection(1);
    EXPECT_EQ(model->selection(), 0);
    model->moveSelection(1);
    model->moveSelection(1);
    model->setQuery(QStringLiteral("t"));
    EXPECT_EQ(model->rows()->count(), 2);
    // The selection stood at 2 when the search left "two" and "three", so it is pulled back to the
    // last valid index, 1.
    EXPECT_EQ(model->selection(), 1);
    model->setQuery(QStringLiteral("zzz"));
    EXPECT_EQ(model->selection(), 0);
    // With no rows there is nothing to wrap around, and the selection has to stay at 0.
    model->moveSelection(1);
    EXPECT_EQ(model->selection(), 0);

    model->beginFiltering();
    model->moveSelection(-1);
    // The menu keeps a selection of its own, which wraps over six choices: everything, and the
    // five kinds.
    EXPECT_EQ(model->filterSelection(), 5);
    model->moveSelection(1);
    EXPECT_EQ(model->filterSelection(), 0);
    // An index just past either end is refused, and the menu stays open. Choice 0 stands for no
    // filter, and taking it returns to browsing.
    EXPECT_FALSE(model->chooseFilter(6));
    EXPECT_FALSE(model->chooseFilter(-1));
    EXPECT_EQ(model->mode().page, OverlayModel::Mode::Page::filtering);
    EXPECT_TRUE(model->chooseFilter(0));
    EXPECT_EQ(model->mode(), OverlayModel::Mode::browse());
    EXPECT_EQ(model->filter(), std::nullopt);
}

TEST_F(OverlayModelTest, RecallWalksTheShellHistoryAndRestoresWhatWasTyped)
{
    state->setShellHistory({"upper", "trim | lower"});
    model->setQuery(QStringLiteral("$1"));
    ASSERT_TRUE(model->canRecall());
    // Each step back writes an older command behind what was typed, joined by " | ". At the oldest
    // one the call reports false and leaves the query alone.
    EXPECT_TRUE(model->recallEarlier());
    EXPECT_EQ(model->query(), QStringLiteral("$1 | upper"));
    EXPECT_TRUE(model->recallEarlier());
    EXPECT_EQ(model->query(), QStringLiteral("$1 | trim | lower"));
    EXPECT_FALSE(model->recallEarlier());
    EXPECT_EQ(model->query(), QStringLiteral("$1 | trim | lower"));
    EXPECT_TRUE(model->recallLater());
    EXPECT_EQ(model->query(), QStringLiteral("$1 | upper"));
    // One step later than the newest command gives back the typed "$1" and ends the recall, so a
    // further step has nowhere to go.
    EXPECT_TRUE(model->recallLater());
    EXPECT_EQ(model->query(), QStringLiteral("$1"));
    EXPECT_FALSE(model->isRecalling());
    EXPECT_FALSE(model->recallLater());

    // From an empty query the command is written after "| "; typing ends the recall.
    model->reset();
    EXPECT_TRUE(model->recallEarlier());
    EXPECT_EQ(model->query(), QStringLiteral("| upper"));
    // A single added space is enough to count as typing. The next recall starts afresh and
    // remembers this new text, not the one from before.
    model->setQuery(QStringLiteral("| upper "));
    EXPECT_FALSE(model->isRecalling());
    EXPECT_TRUE(model->recallEarlier());
    EXPECT_EQ(model->recall()->typed, QStringLiteral("| upper "));

    // A text that is no pipeline recalls nothing.
    model->reset();
    model->setQuery(QStringLiteral("hello"));
    EXPECT_FALSE(model->canRecall());
}

TEST_F(OverlayModelTest, RecallPastAShellHistoryThatShrankStaysInRange)
{
    state->setShellHistory({"a", "b", "c"});
    EXPECT_TRUE(model->recallEarlier());
    EXPECT_TRUE(model->recallEarlier());
    EXPECT_TRUE(model->recallEarlier());
    EXPECT_EQ(model->query(), QStringLiteral("| c"));
    // The recall stood at index 2, so the next later command would be index 1, which no longer
    // exists. It falls back to index 0, "x".
    state->setShellHistory({"x"});
    EXPECT_TRUE(model->recallLater());
    EXPECT_EQ(model->query(), QStringLiteral("| x"));
    // With the history gone altogether, the step later goes back to what was typed, here the empty
    // query.
    state->setShellHistory({});
    EXPECT_TRUE(model->recallLater());
    EXPECT_EQ(model->query(), QString());
    EXPECT_FALSE(model->isRecalling());
}

TEST_F(OverlayModelTest, ListsAreStartedAndAddedToWithCaretsInCodeUnits)
{
    // The result is where the caret goes: in "@<$2, >" six code units precede the ">". Adding "$3,
    // " moves it four further, to 10.
    EXPECT_EQ(model->startList(QStringLiteral("$2")), 6);
    EXPECT_EQ(model->query(), QStringLiteral("@<$2, >"));
    EXPECT_EQ(model->addToList(QStringLiteral("$3")), 10);
    EXPECT_EQ(model->query(), QStringLiteral("@<$2, $3, >"));
    // A gathering list offers the whole history.
    state->setHistory({entry("x"), entry("y", at(9))});
    EXPECT_EQ(rowTitles(), (QStringList{"y", "x"}));
    // Characters before the close that take two code units each.
    model->setQuery(QStringLiteral("@<'\U0001F600', "));
    // The emoji counts as two, so the text before the insertion is 8 code units long and "$1, "
    // brings the caret to 12. Counting characters would give 11 and put the caret one place too
    // early.
    EXPECT_EQ(model->addToList(QStringLiteral("$1")), 12);
    EXPECT_EQ(model->query(), QStringLiteral("@<'\U0001F600', $1, "));
    model->setQuery(QStringLiteral("$1 | upper"));
    // A pipeline is not a list being gathered, so there is no caret to return and the query must
    // stay as it was.
    EXPECT_EQ(model->addToList(QStringLiteral("$2")), std::nullopt);
    EXPECT_EQ(model->query(), QStringLiteral("$1 | upper"));
}

TEST_F(OverlayModelTest, CompletionsRewriteTheStepBeingTyped)
{
    state->setActions({action("upper", "UPPERCASE")});
    model->setQuery(QStringLiteral("$1 | up"));
    // The highlighted row's keyword replaces the partly typed "up", and a space is added so that
    // an argument can follow.
    EXPECT_TRUE(model->completeHighlightedFilter());
    EXPECT_EQ(model->query(), QStringLiteral("$1 | upper "));
    model->setQuery(QStringLiteral("$1 ++ $(up"));
    // Inside "$(" no source has been typed yet, so the completion supplies "$1 | " before the
    // step.
    model->complete(QStringLiteral("upper"));
    EXPECT_EQ(model->query(), QStringLiteral("$1 ++ $($1 | upper "));
    model->setQuery(QStringLiteral("$1 | wrap $na"));
    EXPECT_TRUE(model->completeReference(QStringLiteral("$name")));
    EXPECT_EQ(model->query(), QStringLiteral("$1 | wrap $name"));
    // The result tells whether the query changed: the reference is already complete, so the second
    // call has nothing to do. The destination call fails for another reason, as this query has no
    // ">".
    EXPECT_FALSE(model->completeReference(QStringLiteral("$name")));
    EXPECT_FALSE(model->completeDestination(QStringLiteral("$x")));
    model->setQuery(QStringLiteral("$1 > $n"));
    EXPECT_TRUE(model->completeDestination(QStringLiteral("$note")));
    EXPECT_EQ(model->query(), QStringLiteral("$1 > $note"));

    model->setQuery(QStringLiteral("$1 | upper |"));
    // After a bare "|" the reference gets a space in front. In a query that is no pipeline, as
    // "hello" below, it replaces the whole text.
    model->insertReference(pipeline::Reference::index(2));
    EXPECT_EQ(model->query(), QStringLiteral("$1 | upper | $2"));
    model->setQuery(QStringLiteral("hello"));
    model->insertReference(pipeline::Reference::name(QStringLiteral("x")));
    EXPECT_EQ(model->query(), QStringLiteral("$x"));
}

TEST_F(OverlayModelTest, HelpSettlesASecondAfterTheLastChangeAndGoesAtOnce)
{
    state->setActions({action("upper", "UPPERCASE", true, ActionKind::substitute, "# upper"), action("plain")});
    model->setQuery(QStringLiteral("$1 | "));
    EXPECT_EQ(model->settledHelp(), std::nullopt);
    QElapsedTimer clock;
    // Started after the query is set, so it measures slightly less than the full wait. The check
    // for 900 instead of 1000 milliseconds leaves room for that and for timers that fire a little
    // early.
    clock.start();
    ASSERT_TRUE(qbtest::spinUntil([&] { return model->settledHelp().has_value(); }, 3000));
    EXPECT_GE(clock.elapsed(), 900);
    EXPECT_EQ(model->settledHelp()->name, QStringLiteral("upper"));
    // Moving away must clear the help at once, without waiting for the next second to pass.
    model->moveSelection(1);
    EXPECT_EQ(model->settledHelp(), std::nullopt);
    // The plain action has no help to settle on.
    qbtest::spinFor(1200);
    EXPECT_EQ(model->settledHelp(), std::nullopt);
}

TEST_F(OverlayModelTest, RowsSayWhyTheyCannotBePinnedDeletedOrEdited)
{
    const Entry item = entry("text");
    const Entry list = listVariable("names", {"a"});
    // The leading "::" reaches the helper function, because the local variable of the same name is
    // already in scope inside its own initialiser.
    const OverlayRow action = OverlayRow::action(::action("upper", "UPPERCASE"));
    EXPECT_EQ(OverlayRow::item(item).pinning(), OverlayRow::Pinning(OverlayRow::EntryTarget{item.id}));
    EXPECT_EQ(OverlayRow::variable(list).pinning(),
              OverlayRow::Pinning(OverlayRow::Refused{"$names is a variable \u2014 it is already kept until you delete it."}));
    // A variable cannot be pinned but can be deleted, so each question has its own answer: either
    // a target carrying the id, or a refusal with the sentence to show.
    EXPECT_EQ(OverlayRow::variable(list).deletion(), OverlayRow::Deletion(OverlayRow::VariableTarget{list.id}));
    EXPECT_EQ(action.pinning(), OverlayRow::Pinning(OverlayRow::Refused{"\u201cUPPERCASE\u201d is an action, not something the history keeps."}));
    EXPECT_EQ(action.deletion(), OverlayRow::Deletion(OverlayRow::Refused{"\u201cUPPERCASE\u201d is an action \u2014 the Actions pane is where one is deleted."}));
    EXPECT_EQ(action.editing(), OverlayRow::Editing(OverlayRow::Refused{"\u201cUPPERCASE\u201d is an action \u2014 the Actions pane is where one is changed."}));
    Entry picture = image(10, 10);
    picture.name = QStringLiteral("pic");
    EXPECT_EQ(OverlayRow::variable(picture).editing(),
              OverlayRow::Editing(OverlayRow::Refused{"An image is not text \u2014 there is nothing to edit."}));
    // The editor takes the whole text or none of it; its limit counts characters, and code units
    // as well: a few characters may carry any number of marks.
    const QString accented = QStringLiteral("e") + QString(63, QChar(0x0301));
    // The limits are 65536 characters and 131072 code units. "e" with one accent, repeated 65536
    // times, meets both exactly. One letter with 63 accents takes 64 units, so 2048 of them just
    // fit, while 47,000 pass the character limit but need 3,008,000 units.
    for (const auto& [value, editable] : std::vector<std::pair<QString, bool>>{
             {QString(longestLaidOut, u'x'), true},
             {QStringLiteral("e\u0301").repeated(longestLaidOut), true},
             {QString(longestLaidOut + 1, u'x'), false},
             {accented.repeated(longestLaidOutUnits / accented.size()), true},
             {accented.repeated(47'000), false}})
        EXPECT_EQ(std::holds_alternative<OverlayRow::EntryTarget>(OverlayRow::item(entry(value)).editing()), editable)
            << value.size();
    EXPECT_EQ(OverlayRow::variable(entry(QString(longestLaidOut + 1, u'x'))).editing(),
              OverlayRow::Editing(OverlayRow::Refused{
                  "This text is too long to edit here \u2014 the overlay edits up to 65536 characters."}));
    // The character count is within bounds here, so the refusal has to name the code units
    // instead.
    EXPECT_EQ(OverlayRow::item(entry(accented.repeated(47'000))).editing(),
              OverlayRow::Editing(OverlayRow::Refused{"This text is too big to edit here \u2014 its characters take more "
                                                      "than 131072 code units, the most the overlay edits."}));
}

TEST_F(OverlayModelTest, FilterCountsComeFromOnePass)
{
    Entry files = entry("/tmp/a");
    files.current().files = FileList{{QStringLiteral("/tmp/a")}};
    state->setHistory({entry("https://example.com/a"), entry("a note"), image(5, 5, QStringLiteral("a")), files});
    state->setVariables({variable("a", "x")});
    state->setActions({action("again")});
    model->setQuery(QStringLiteral("a"));
    model->beginFiltering();
    std::vector<int> expected;
    // Builds the reference with a separate pass for each choice, in the menu's order, which the
    // counts must follow.
    for (const auto& choice : OverlayModel::filterChoices())
        expected.push_back(int(OverlayModel::makeRows(QStringLiteral("a"), state->history(), state->actions(),
                                                      state->variables(), choice, OverlayModel::noLimit)
                                   .size()));
    EXPECT_EQ(model->filterCounts(), expected);
    // The literal numbers guard against both ways of counting being wrong alike. Four entries, one
    // variable and one action make 6; the action belongs to no kind, so the other counts add up to
    // 5.
    EXPECT_EQ(expected, (std::vector<int>{6, 1, 1, 1, 1, 1}));
    model->reset();
    model->beginFiltering();
    // An empty query drops the variable and the action, which leaves the four history entries.
    EXPECT_EQ(model->filterCounts(), (std::vector<int>{4, 1, 1, 1, 1, 0}));
}

/// A history with what makes matching hard: text outside ASCII, combining marks, emoji, CR LF,
/// images with and without recognised text, a secret, pins.
History generatedHistory(int count, std::mt19937& random)
{
    // The space is listed twice to make word breaks likelier. "café" appears both precomposed and
    // with a combining accent, and U+212A is the Kelvin sign, which folds to a plain "k".
    const QStringList pieces = {"commit", "Merge", "caf\u00e9", "cafe\u0301", " ", " ", "\r\n", "\U0001F44D", "todo",
                                "TODO", "\u212A", "k", "go", "\u03A3\u03C3", "r\u00e9sum\u00e9", "x", "-", "1"};
    History history;
    for (int i = 0; i < count; ++i) {
        // One value in twenty each gives an image, a secret or a pinned entry; the other seventeen
        // give ordinary text.
        const int kind = int(random() % 20);
        Entry e;
        if (kind == 0) {
            e = image(int(random() % 3) * 100, 50, random() % 2 ? std::optional(QStringLiteral("Commit caf\u00e9 log")) : std::nullopt);
        } else {
            QString text;
            // Counts down to 0 inclusive, so a text has 1 to 12 pieces.
            for (int k = int(random() % 12); k >= 0; --k)
                text += pieces[int(random() % pieces.size())];
            e = entry(text);
            if (kind == 1)
                e.name = QStringLiteral("!secret");
        }
        if (kind == 2)
            e.pinnedAt = at(int(random() % 24));
        history.push_back(std::move(e));
    }
    return history;
}

TEST_F(OverlayModelTest, TheFastSearchListsWhatAPlainPassLists)
{
    // The fixed seed makes mt19937 give the same numbers in each run, so a failure can be
    // repeated.
    std::mt19937 random(26);
    state->setHistory(generatedHistory(6000, random));
    state->setVariables({variable("commits", "x")});
    state->setActions({action("commit-all", "Commit everything")});
    // Puts the query through the model, with whatever it kept from the search before, and compares
    // the rows with a pass that starts from nothing. The order of the calls below therefore
    // matters.
    auto expectSame = [&](const QString& query, std::optional<OverlayFilter> filter = std::nullopt) {
        model->setFilter(filter);
        model->setQuery(query);
        EXPECT_EQ(model->rows()->all(), OverlayModel::makeRows(query, state->history(), state->actions(),
                                                               state->variables(), filter, OverlayModel::noLimit))
            << query.toStdString();
    };
    int narrowed = 0;
    for (const QString typed : {"commit merge", "caf\u00e9 r\u00e9", "todo k", "\u03C3\u03C3", "\U0001F44D", "k-1"}) {
        // Types the text one code unit at a time. For the emoji the first step is half a surrogate
        // pair, which the search has to cope with as well.
        for (qsizetype length = 1; length <= typed.size(); ++length) {
            expectSame(typed.left(length));
            narrowed += model->lastSearchNarrowed();
        }
        // Deleting widens the query, so rows dropped earlier must come back, down to the empty
        // query and its pins first.
        for (qsizetype length = typed.size() - 1; length >= 0; --length)
            expectSame(typed.left(length));
    }
    // Without this the comparison could pass while no search ever narrowed the one before. The six
    // texts make 32 typing steps, and more than 20 of them must have done so.
    EXPECT_GT(narrowed, 20);
    for (const auto& filter : OverlayModel::filterChoices())
        expectSame(QStringLiteral("co"), filter);

    // A change to the history while typing: the new entry and the changed one are searched anew.
    model->setFilter(std::nullopt);
    model->setQuery(QStringLiteral("comm"));
    state->recording().record(QStringLiteral("commander"));
    // The id is read after the new entry is recorded, since recording can shift positions, and it
    // is copied so that it outlives later changes to the history.
    const QUuid changed = state->history()[5].id;
    state->recording().update(changed, QStringLiteral("community"));
    state->recording().attachRecognizedText(QStringLiteral("common words"), state->history()[0].id);
    // Repeats the query that was already in place, so the rows must have caught up with the state
    // by themselves. The next query extends it, and the last one does not continue "commu".
    expectSame(QStringLiteral("comm"));
    expectSame(QStringLiteral("commu"));
    expectSame(QStringLiteral("commander"));
}

} // namespace
