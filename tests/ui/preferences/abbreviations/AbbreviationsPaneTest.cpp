/*
 * Checks the abbreviations preferences from the static text helpers, through the pane model, to
 * the view with its table, fields, banner and preview. The fixture joins an application state in a
 * temporary folder to an in-memory keychain and a fake keyboard watcher, so no real keyboard is
 * watched. Edits go from the view or model into the state, and a second state opened on the same
 * folder shows what was saved. Previews run asynchronously, so the tests spin the event loop until
 * the model stops previewing before they read an outcome.
 */
#include "platform/memory/MemoryKeychain.h"
#include "platform/memory/MemoryOwnerAuthenticator.h"
#include "models/ActionKind.h"
#include "store/AppState.h"
#include "store/SecretStore.h"
#include "support/TestSupport.h"
#include "ui/preferences/abbreviations/AbbreviationWatcherControl.h"
#include "ui/preferences/abbreviations/AbbreviationsPaneModel.h"
#include "ui/preferences/abbreviations/AbbreviationsPreferencesView.h"
#include "ui/preferences/CodeField.h"
#include "ui/preferences/PaneKit.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace qb;
using qbtest::spinUntil;

namespace {

// Builds an abbreviation with a non-empty expansion and switched on by default, so tests that care
// only about the typed text get one that counts as watched for.
Abbreviation abbreviation(const QString& typed, const QString& expansion = QStringLiteral("x"),
                          AbbreviationKind kind = AbbreviationKind::text, bool enabled = true)
{
    Abbreviation a;
    a.typed = typed;
    a.expansion = expansion;
    a.kind = kind;
    a.enabled = enabled;
    return a;
}

/// A watcher the X server refuses until told otherwise.
class FakeWatcher : public AbbreviationWatcherControl {
public:
    bool refuses = true;
    // Counts calls, so a test can tell that the view really stopped the watcher rather than just
    // updating it.
    int stops = 0;
    int rechecks = 0;
    std::vector<Abbreviation> armed;
    std::optional<Trouble> current;

    std::optional<Trouble> trouble() const override { return current; }
    std::vector<Abbreviation> abbreviations() const override { return armed; }
    void update(const std::vector<Abbreviation>& list) override
    {
        // Stores the armed part of the list before working out the trouble. With nothing armed
        // there is nothing to refuse, so an empty result reports no trouble even while refuses is
        // true.
        armed = Abbreviation::armed(list);
        current = !armed.empty() && refuses ? std::optional(Trouble::tapRefused) : std::nullopt;
        // Sent after both fields are set, so a listener that reads trouble() from its handler sees
        // the new value.
        Q_EMIT troubleChanged();
    }
    // Clears the trouble but leaves the armed list and the refusal flag alone. A later update()
    // with refuses still true brings the trouble back.
    void stopWatching() override
    {
        ++stops;
        current.reset();
        Q_EMIT troubleChanged();
    }
    void recheck() override { ++rechecks; }
};

class AbbreviationsPaneTest : public ::testing::Test {
protected:
    AbbreviationsPaneTest()
    {
        state = makeState();
        // Empties whatever list a new state starts with, so counts and indices in the tests begin
        // at zero.
        state->setAbbreviations({});
        model = std::make_unique<AbbreviationsPaneModel>(*state, &watcher);
    }

    // Opens a state on the fixture's folder and vault. Called again within a test, it gives a
    // second state that has only the saved files to read from, which shows what was written.
    std::unique_ptr<AppState> makeState()
    {
        return std::make_unique<AppState>(AppState::Environment{.dataFolder = folder.path(), .secrets = vault.get()});
    }

    // The order of these members matters. The vault needs the folder's path, the state is handed a
    // plain pointer to the vault, and the model refers to the state and the watcher. Destruction
    // runs in reverse, so the users go before what they use.
    QTemporaryDir folder;
    std::unique_ptr<SecretStore> vault = std::make_unique<SecretStore>(SecretStore::Services{
        folder.path(), std::make_shared<MemoryKeychain>(), std::make_shared<MemoryOwnerAuthenticator>(), nullptr});
    std::unique_ptr<AppState> state;
    FakeWatcher watcher;
    std::unique_ptr<AbbreviationsPaneModel> model;
};

TEST_F(AbbreviationsPaneTest, NewTypedTextsTakeTheFirstFreeNumber)
{
    struct Case {
        QStringList existing;
        QString expected;
    };
    // The lowest unused number is taken, not the highest plus one: with 1 and 3 in use the answer
    // is 2. Case matters, so "!Abbr1" does not occupy "!abbr1".
    const std::vector<Case> cases{
        {{}, "!abbr1"},
        {{"!abbr1", "!abbr3"}, "!abbr2"},
        {{"!Abbr1"}, "!abbr1"},
        {{"!abbr1", "!abbr2"}, "!abbr3"},
    };
    for (const Case& c : cases) {
        std::vector<Abbreviation> list;
        for (const QString& typed : c.existing)
            list.push_back(abbreviation(typed));
        EXPECT_EQ(AbbreviationsPaneModel::uniqueKeyword(list), c.expected);
    }
}

TEST_F(AbbreviationsPaneTest, CountAndDuplicateFollowTheList)
{
    EXPECT_EQ(model->countText(), "0 abbreviations");
    EXPECT_FALSE(model->duplicateWarning());
    EXPECT_FALSE(model->canRemove());
    state->setAbbreviations({abbreviation("!a"), abbreviation("!b"), abbreviation("!c"), abbreviation("!d")});
    EXPECT_EQ(model->countText(), "4 abbreviations");
    const QUuid added = model->add();
    EXPECT_EQ(model->selection(), added);
    // The new abbreviation has no expansion yet, so it is listed but not watched for. The text
    // changes form as soon as the two counts differ.
    EXPECT_EQ(model->countText(), "4 of 5 watched for");
    EXPECT_EQ(AbbreviationsPaneModel::displayText(*model->selected()), "nothing yet");

    // The duplicate named is the one whose second occurrence comes first; switched off still counts.
    state->setAbbreviations({abbreviation("!x"), abbreviation("!y"), abbreviation("!y", "z", AbbreviationKind::text, false),
                             abbreviation("!x"), abbreviation(""), abbreviation("")});
    // Both "!x" and "!y" occur twice. "!y" repeats at index 2 and "!x" at index 3, so "!y" is
    // named. The characters around it are Unicode isolates, which keep text of either direction
    // from reordering the sentence.
    EXPECT_EQ(model->duplicateWarning(), "Two abbreviations answer to “\u2068!y\u2069”. The lower one never fires.");
    // Three remain of six: both "!x" and the first "!y". The switched-off "!y" and the two with an
    // empty typed text drop out, while being a duplicate does not take an entry out of the count.
    EXPECT_EQ(model->countText(), "3 of 6 watched for");

    model->setSelection(state->abbreviations()[1].id);
    model->removeSelected();
    // Removing clears the selection instead of passing it to a neighbour, so a second remove
    // cannot take the next row by accident.
    EXPECT_FALSE(model->selection().has_value());
    EXPECT_EQ(state->abbreviations().size(), 5u);
}

TEST_F(AbbreviationsPaneTest, DisplayTextsAndWarnings)
{
    const QString lineBreaks = "This expansion has line breaks in it. They are typed as ↩, which some fields — a chat box, "
                               "a search bar — read as “send”.";
    struct Case {
        Abbreviation abbreviation;
        QString display;
        QStringList warnings;
    };
    // A line feed in a text expansion is shown as a symbol and warned about, while a pipeline
    // keeps it as it is. Blank space alone counts as no pipeline but is a valid text expansion,
    // and a lone carriage return is not treated as a line break.
    const std::vector<Case> cases{
        {abbreviation("!n", "a\nb"), "a⏎ b", {lineBreaks}},
        {abbreviation("!p", "a\nb", AbbreviationKind::pipeline), "a\nb", {}},
        {abbreviation("!p", "  \n ", AbbreviationKind::pipeline), "no pipeline yet", {}},
        {abbreviation("!t", "   "), "   ", {}},
        {abbreviation("!r", "a\rb"), "a\rb", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AbbreviationsPaneModel::displayText(c.abbreviation), c.display);
        EXPECT_EQ(AbbreviationsPaneModel::warnings(c.abbreviation), c.warnings);
    }
    struct Typed {
        QString text;
        bool warns;
    };
    // Letters and digits are judged by Unicode, so "Ä" and Arabic-Indic digits count. One other
    // character, such as a space or hyphen, is enough to avoid the warning, and an empty text does
    // not warn.
    for (const Typed& t : std::vector<Typed>{
             {"abc", true}, {"Äbc", true}, {"abc1", true}, {"٣٤", true}, {"!abc", false}, {"a b", false}, {"", false}, {"a-b", false}})
        EXPECT_EQ(AbbreviationsPaneModel::isLettersAndDigits(t.text), t.warns) << t.text.toStdString();
    // value(0) yields an empty string when the list is empty, so a missing warning fails the
    // comparison instead of reading out of range.
    EXPECT_EQ(AbbreviationsPaneModel::warnings(abbreviation("abc")).value(0),
              "“\u2068abc\u2069” is all letters and digits, so it fires inside ordinary words as well as on its own. A leading `!` or "
              "`;` is the usual way round that.");
    EXPECT_EQ(AbbreviationsPaneModel::detailTitle(abbreviation("")), "What it expands to");
    EXPECT_EQ(AbbreviationsPaneModel::detailTitle(abbreviation("!sig")), "What “\u2068!sig\u2069” expands to");
}

TEST_F(AbbreviationsPaneTest, SummarySaysWhereAPipelineResultGoes)
{
    const auto lines = model->summary(abbreviation("!l", "$1 | trim >> @log", AbbreviationKind::pipeline));
    // Stops the test here if there are fewer than two lines, as the checks below index the second
    // one.
    ASSERT_GE(lines.size(), 2u);
    EXPECT_TRUE(lines[0].text.startsWith("Reads "));
    EXPECT_EQ(lines[1].text, "Adds the result to the end of \u2068@log\u2069, and types nothing");
    EXPECT_EQ(lines[1].symbol, "list.bullet");
    const auto typed = model->summary(abbreviation("!t", "$1 | trim", AbbreviationKind::pipeline));
    EXPECT_EQ(typed[1].text, "What it produces is typed where the abbreviation was");
}

TEST_F(AbbreviationsPaneTest, PreviewShowsOnlyInTheBoxOfTheAbbreviationItRanFor)
{
    state->setAbbreviations({abbreviation("!a", "| upper", AbbreviationKind::pipeline),
                             abbreviation("!b", "$1 | trim", AbbreviationKind::pipeline),
                             abbreviation("!bad", "$1 | (", AbbreviationKind::pipeline)});
    const QUuid a = state->abbreviations()[0].id;
    const QUuid b = state->abbreviations()[1].id;
    const QUuid bad = state->abbreviations()[2].id;
    model->runPreview(a);
    EXPECT_TRUE(model->previewing());
    // The run finishes through the event loop, so waiting without spinning it would never see
    // previewing() turn false.
    ASSERT_TRUE(spinUntil([&] { return !model->previewing(); }));
    EXPECT_TRUE(model->preview(a).text || model->preview(a).problem);
    // A default Preview has neither text nor problem: the outcome for the first abbreviation does
    // not leak into the box of the second.
    EXPECT_EQ(model->preview(b), AbbreviationsPaneModel::Preview{});

    model->runPreview(bad);
    ASSERT_TRUE(spinUntil([&] { return !model->previewing(); }));
    EXPECT_TRUE(model->preview(bad).problem.has_value());
    EXPECT_FALSE(model->preview(bad).text.has_value());
    // The run for the broken pipeline replaced the earlier outcome, so the first abbreviation has
    // nothing to show any more.
    EXPECT_EQ(model->preview(a), AbbreviationsPaneModel::Preview{});

}

TEST_F(AbbreviationsPaneTest, PreviewShowsNothingAsSuchAndOnlyTheErrorBesideAWarning)
{
    const auto script = [](const QString& name, const QString& body) {
        Action action;
        action.name = name;
        action.kind = ActionKind::script;
        action.script = body;
        return action;
    };
    std::vector<Action> actions = state->actions();
    // Three scripts for three outcomes: one succeeds with no output, one prints a result and also
    // writes to the error stream, and one exits with a failing status.
    actions.insert(actions.begin(), {script("silent", "printf ''"), script("warns", "echo kept; echo careful >&2"),
                                     script("fails", "exit 3")});
    state->setActions(actions);
    state->setAbbreviations({abbreviation("!empty", "'abc' | silent", AbbreviationKind::pipeline),
                             abbreviation("!both", "'abc' | warns | fails", AbbreviationKind::pipeline)});
    AbbreviationsPreferencesView view(*state, nullptr);
    view.model().setSelection(state->abbreviations()[0].id);
    view.runButton()->click();
    ASSERT_TRUE(spinUntil([&] { return !view.model().previewing(); }));
    // A run that succeeds with empty output gets its own wording, so it can be told from a preview
    // that was never run.
    EXPECT_EQ(view.previewLabel()->text(), "(nothing)");

    const QUuid both = state->abbreviations()[1].id;
    view.model().setSelection(both);
    view.runButton()->click();
    ASSERT_TRUE(spinUntil([&] { return !view.model().previewing(); }));
    const auto shown = view.model().preview(both);
    ASSERT_TRUE(shown.problem.has_value());
    // The warning from the second filter is left out and the failure of the third is what shows.
    // The text "kept" that the second one printed is dropped as well.
    EXPECT_TRUE(shown.problem->startsWith("fails")) << shown.problem->toStdString();
    EXPECT_FALSE(shown.text.has_value());
    EXPECT_EQ(view.previewLabel()->text(), *shown.problem);
}

TEST_F(AbbreviationsPaneTest, RefusedWatcherShowsTheBannerAndTryAgainRestartsIt)
{
    state->setAbbreviations({abbreviation("!a")});
    // The watcher is refused before the view exists, so the view has to read the trouble when it
    // is built. Waiting for the change signal would miss it.
    watcher.update(state->abbreviations());
    AbbreviationsPreferencesView view(*state, &watcher);
    // The view has not been shown yet, and isVisible() would be false for its children whatever
    // their state. isHidden() tells whether the banner itself was hidden.
    ASSERT_FALSE(view.banner()->isHidden());
    EXPECT_EQ(view.banner()->message(),
              "The X server would not let Quillbarrow watch the keyboard, so nothing is being watched for.");
    watcher.refuses = false;
    QPushButton* again = view.banner()->findChild<QPushButton*>();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->text(), "Try Again");
    again->click();
    EXPECT_EQ(watcher.stops, 1);
    // Stopping alone leaves the armed list as it was. With refuses now false, the update that
    // follows finds no trouble, and its signal hides the banner.
    EXPECT_EQ(watcher.armed.size(), 1u);
    EXPECT_TRUE(view.banner()->isHidden());
    view.show();
    EXPECT_GE(watcher.rechecks, 1);
}

TEST_F(AbbreviationsPaneTest, PaneShowsThePreviewTextAndTheDetailFollowsTheSelection)
{
    state->setAbbreviations({abbreviation("!e", "", AbbreviationKind::pipeline)});
    AbbreviationsPreferencesView view(*state, nullptr);
    EXPECT_TRUE(view.detail()->isHidden());
    view.model().setSelection(state->abbreviations()[0].id);
    EXPECT_FALSE(view.detail()->isHidden());
    EXPECT_EQ(view.detail()->title(), "What “\u2068!e\u2069” expands to");
    view.removeButton()->click();
    // Removing clears the selection, and that one change both hides the detail box and disables
    // the remove button.
    EXPECT_TRUE(view.detail()->isHidden());
    EXPECT_FALSE(view.removeButton()->isEnabled());
}

TEST_F(AbbreviationsPaneTest, EditsThroughThePaneReachTheConfiguration)
{
    AbbreviationsPreferencesView view(*state, nullptr);
    view.addButton()->click();
    view.addButton()->click();
    QLineEdit* typed = view.typedField(0);
    ASSERT_NE(typed, nullptr);
    // Selecting the whole text first makes the typed keys replace "!abbr1" rather than add to it.
    typed->selectAll();
    QTest::keyClicks(typed, "!sig");
    // Sent by hand, because neither Return nor a loss of focus ends the edit in this test.
    Q_EMIT typed->editingFinished();
    view.model().setSelection(state->abbreviations()[0].id);
    view.expansionField()->setPlainText("Best,\nAda");
    // Writes out pending changes, since the second state below sees nothing but the files in the
    // folder.
    state->files().saveAll();
    const auto saved = makeState()->abbreviations();
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[0].typed, "!sig");
    EXPECT_EQ(saved[0].expansion, "Best,\nAda");
    EXPECT_EQ(saved[1].typed, "!abbr2");
}

TEST_F(AbbreviationsPaneTest, ATypedTextIsWrittenAndArmedOnlyOnceItsEditIsDone)
{
    state->setAbbreviations({abbreviation(";sig", "Best regards, Quill"), abbreviation(";adr", "1 Main St")});
    int writes = 0;
    QObject::connect(state.get(), &AppState::abbreviationsChanged, [&] { ++writes; });
    {
        // The inner block destroys the view while its second field is still being edited, which is
        // what the checks after the block are about.
        AbbreviationsPreferencesView view(*state, nullptr);
        view.show();
        QLineEdit* typed = view.typedField(0);
        typed->setFocus();
        typed->selectAll();
        // Each key would otherwise arm a part of the text: ";" alone, then ";x".
        QTest::keyClicks(typed, ";x");
        EXPECT_EQ(typed->text(), ";x");
        EXPECT_EQ(state->abbreviations()[0].typed, ";sig");
        // Neither key press has touched the state. The list would otherwise have changed twice,
        // once for each character.
        EXPECT_EQ(writes, 0);
        // Something else changes the list meanwhile: the field keeps what is being typed.
        view.model().setAbbreviation([&] {
            // Copies the second abbreviation with its id, so the model changes that entry while
            // the first row is still being edited.
            Abbreviation other = state->abbreviations()[1];
            other.expansion = QStringLiteral("2 Main St");
            return other;
        }());
        EXPECT_EQ(typed->text(), ";x");
        QTest::keyClick(typed, Qt::Key_Return);
        EXPECT_EQ(state->abbreviations()[0].typed, ";x");

        // Left mid-edit by a tab switch, which takes the pane away with the focus still in it.
        QLineEdit* second = view.typedField(1);
        second->setFocus();
        second->selectAll();
        QTest::keyClicks(second, ";home");
        EXPECT_EQ(state->abbreviations()[1].typed, ";adr");
    }
    EXPECT_EQ(state->abbreviations()[1].typed, ";home");
    // The late write of the typed text keeps the expansion changed in the meantime. Writing back a
    // copy taken when the edit began would have restored "1 Main St".
    EXPECT_EQ(state->abbreviations()[1].expansion, "2 Main St");
}

} // namespace

TEST_F(AbbreviationsPaneTest, TheTablesCellsEditTheirAbbreviationAndTabLeavesTheTable)
{
    state->setAbbreviations({abbreviation(";sig", "Best regards"), abbreviation(";adr", "1 Main St")});
    AbbreviationsPreferencesView view(*state, nullptr);
    view.show();
    QAbstractItemModel* table = view.table()->model();

    // On, as a click on its check writes it.
    ASSERT_TRUE(table->setData(table->index(1, 0), Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_FALSE(state->abbreviations()[1].enabled);
    EXPECT_EQ(table->index(1, 0).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    // Kind, as its pop-up writes it.
    ASSERT_TRUE(table->setData(table->index(1, 2), 1, Qt::EditRole));
    EXPECT_EQ(state->abbreviations()[1].kind, AbbreviationKind::pipeline);
    EXPECT_EQ(table->index(1, 2).data().toString(), "Pipeline");
    // Changing the kind keeps the expansion: the same text is now read as a pipeline.
    EXPECT_EQ(table->index(1, 3).data().toString(), "1 Main St");

    // Tab in a Typed field being edited writes it and goes on past the table, not to the next cell.
    QLineEdit* typed = view.typedField(0);
    ASSERT_NE(typed, nullptr);
    typed->setFocus();
    typed->selectAll();
    QTest::keyClicks(typed, ";best");
    QTest::keyClick(typed, Qt::Key_Tab);
    // The focus may move a turn later, hence the spinning. The view's own focusWidget() is used,
    // which does not depend on the window being active, and the ancestor check rules out an editor
    // inside another cell.
    EXPECT_TRUE(spinUntil([&] {
        QWidget* focus = view.focusWidget();
        return focus && focus != view.table() && !view.table()->isAncestorOf(focus);
    })) << (view.focusWidget() ? view.focusWidget()->metaObject()->className() : "nothing");
    EXPECT_EQ(state->abbreviations()[0].typed, ";best");
    EXPECT_EQ(table->index(0, 1).data().toString(), ";best");
}

TEST_F(AbbreviationsPaneTest, ATypedTextOverTheNameLimitIsRefusedSayingTheLimit)
{
    state->setAbbreviations({abbreviation(";sig", "Best regards")});
    AbbreviationsPreferencesView view(*state, nullptr);
    QAbstractItemModel* table = view.table()->model();
    const QString longest(256, u'x');

    // One character over the limit, 257 in all. setData() still returns true, so the refusal has
    // to be read from the unchanged text and the message.
    ASSERT_TRUE(table->setData(table->index(0, 1), longest + u'x', Qt::EditRole));
    EXPECT_EQ(state->abbreviations()[0].typed, ";sig");
    EXPECT_EQ(table->index(0, 1).data().toString(), ";sig");
    // The refusal uses the same label as the duplicate warning. It is compared through the
    // plainText property rather than the text the label displays.
    EXPECT_EQ(view.duplicateLabel()->property("plainText").toString(),
              "A typed text can be at most 256 characters long — this one has 257.");
    EXPECT_FALSE(view.duplicateLabel()->isHidden());

    // At the limit it is taken, and the refusal goes.
    ASSERT_TRUE(table->setData(table->index(0, 1), longest, Qt::EditRole));
    EXPECT_EQ(state->abbreviations()[0].typed, longest);
    EXPECT_TRUE(view.duplicateLabel()->isHidden());
}
