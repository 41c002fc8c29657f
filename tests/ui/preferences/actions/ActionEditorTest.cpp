/*
 * Drives the action editor through its widgets with key presses, clicks and menu triggers, then
 * checks both what it shows and what reached the state behind it. The fixture fills that state
 * with two user actions followed by the standard library, and a test opens an editor on one
 * action's id. Edits are read back through the state's library, so a test passes only if the
 * editor wrote through and did not merely repaint. Child widgets are found by type and text, and
 * are looked up afresh after an edit that rebuilds their section. The script runs are
 * asynchronous, so those tests have to spin the event loop before they read a result.
 */
#include "platform/memory/MemoryPasteboard.h"
#include "store/VaultStateFixture.h"
#include "ui/preferences/actions/ActionEditor.h"
#include "ui/preferences/CodeField.h"
#include "ui/preferences/PaneKit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>
#include <QToolButton>

#include <algorithm>

using namespace qb;

namespace {

// The state comes from the base fixture; this class gives it known actions and the lookups the
// tests share.
class ActionEditorTest : public qbtest::VaultStateTest {
protected:
    ActionEditorTest()
    {
        // Only the name is set, so this action keeps the default kind, whose fields include the
        // regex one the last test types into.
        Action mine;
        mine.name = "mine";
        Action script;
        script.name = "slow";
        script.kind = ActionKind::script;
        // The pause keeps a run under way long enough for a test to look at the editor, or destroy
        // it, before the output arrives.
        script.script = "sleep 0.3; echo late";
        std::vector<Action> actions{mine, script};
        for (Action& shipped : Action::standardLibrary())
            actions.push_back(std::move(shipped));
        // User actions go in ahead of the shipped ones.
        state->setActions(std::move(actions));
    }
    // The name alone does not settle which action is meant, since a user action may share one with
    // a shipped action, so the flag has to match too. The search reads the state's present names:
    // after a rename the old keyword gives a null id, which lets tests use this as a check that a
    // name is or is not in use.
    [[nodiscard]] QUuid idOf(const QString& keyword, bool shipped = false) const
    {
        for (const Action& action : state->actions())
            if (action.name == keyword && action.isBuiltIn == shipped)
                return action.id;
        return {};
    }
    // Collects label texts only, so the wording of buttons and input fields never appears here.
    // Visibility is judged relative to the root, which leaves out labels in sections the editor
    // has hidden.
    [[nodiscard]] static QStringList visibleTexts(const QWidget& root)
    {
        QStringList out;
        for (const QLabel* label : root.findChildren<QLabel*>())
            if (label->isVisibleTo(&root) && !label->text().isEmpty())
                out.append(label->text());
        return out;
    }
    // Matches the whole text and takes the first hit, hidden or not; null means no button has that
    // text.
    [[nodiscard]] static QPushButton* button(const QWidget& root, const QString& text)
    {
        for (QPushButton* button : root.findChildren<QPushButton*>())
            if (button->text() == text)
                return button;
        return nullptr;
    }

    // Both are fixture members because editors are handed a pointer to the pasteboard; the editors
    // are locals of the test bodies and so are gone before it is.
    MemoryPasteboard pasteboard;
    ActionEditorModel::Services services{.pasteboard = &pasteboard, .showShortcuts = [] {}};
};

TEST_F(ActionEditorTest, TheKeywordIsCleanedAsTypedAndTheCaretStaysPut)
{
    ActionEditor editor(*state, idOf("mine"), services);
    editor.resize(600, 800);
    editor.show();
    auto* keyword = editor.findChild<QLineEdit*>();
    ASSERT_NE(keyword, nullptr);
    keyword->clear();
    // Sent as single key presses so that the cleaning runs after each character: capitals become
    // small letters and the space becomes a hyphen.
    QTest::keyClicks(keyword, "My Action");
    EXPECT_EQ(keyword->text(), "my-action");
    // Finding the action under its cleaned name shows that typing alone updates the state, with no
    // commit step.
    EXPECT_EQ(state->library().action(idOf("my-action"))->name, "my-action");
    // Typing in the middle: the caret stays after the character typed.
    keyword->setCursorPosition(2);
    // The caret stands between "my" and "-action"; the capital X goes in as a small x and the
    // caret moves from 2 to 3. Rewriting the field's text without restoring the caret would leave
    // it at the end, at 10.
    QTest::keyClicks(keyword, "X");
    EXPECT_EQ(keyword->text(), "myx-action");
    EXPECT_EQ(keyword->cursorPosition(), 3);
    EXPECT_TRUE(visibleTexts(editor).contains("Run it from the search bar as  $1 | myx-action"));
}

// A keyword past the limit is refused whole, with the limit said, not cut where the field stops
// taking characters; the field shows the keyword kept, and one that fits clears the refusal.
TEST_F(ActionEditorTest, AKeywordLongerThanTheLimitIsRefusedWithTheLimit)
{
    ActionEditor editor(*state, idOf("mine"), services);
    editor.resize(600, 800);
    editor.show();
    auto* keyword = editor.findChild<QLineEdit*>();
    ASSERT_NE(keyword, nullptr);
    keyword->selectAll();
    // A single insert over the selection acts like a paste. Its length is far past both the limit
    // of 256 and the 32767 characters a line edit takes by default, so a field that cut the text
    // silently would show up here.
    keyword->insert(QString(100000, u'k'));
    EXPECT_EQ(keyword->text(), "mine");
    EXPECT_FALSE(idOf("mine").isNull()) << "the action keeps its keyword";
    const QStringList shown = visibleTexts(editor);
    // The message goes on with the actual length, so only its fixed start is compared.
    EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [](const QString& text) {
        return text.startsWith("A keyword can be at most 256 characters long — this one has ");
    })) << shown.join(" | ").toStdString();

    keyword->selectAll();
    // Exactly at the limit, the longest keyword that is accepted.
    keyword->insert(QString(256, u'k'));
    EXPECT_FALSE(idOf(QString(256, u'k')).isNull());
    EXPECT_FALSE(visibleTexts(editor).join(u' ').contains("at most 256 characters"));
}

TEST_F(ActionEditorTest, AShippedActionShowsItsBannerAndOnlyItsSwitchWorks)
{
    const QUuid id = idOf("trim", true);
    ActionEditor editor(*state, id, services);
    editor.resize(600, 900);
    editor.show();
    // The spy has to be listening before the button is clicked further down.
    QSignalSpy duplicate(&editor, &ActionEditor::duplicateRequested);
    const QStringList texts = visibleTexts(editor);
    EXPECT_TRUE(texts.contains("Part of the standard library"));
    EXPECT_TRUE(texts.contains("Standard Library ▸ Text"));
    for (QLineEdit* field : editor.findChildren<QLineEdit*>())
        EXPECT_FALSE(field->isEnabled());
    for (CodeField* field : editor.findChildren<CodeField*>()) {
        // The sample field belongs to trying the action out, not to its definition, so it is left
        // out of the check.
        if (field->placeholderText() != "Sample clipboard text…") {
            EXPECT_FALSE(field->isEnabled()) << field->placeholderText().toStdString();
        }
    }
    // A shipped action without help says so, with no way to write one.
    editor.model().setEditingHelp(true);
    // The request to edit the help is ignored for a shipped action.
    EXPECT_FALSE(editor.model().editingHelp());
    std::vector<Action> actions = state->actions();
    for (Action& action : actions) {
        if (action.id == id)
            action.help.clear();
    }
    // The change goes straight to the state, past the open editor, and the text is checked with no
    // refresh call: the editor has to follow the state by itself.
    state->setActions(actions);
    EXPECT_TRUE(visibleTexts(editor).contains("No help was written for this one."));
    for (QToolButton* tool : editor.findChildren<QToolButton*>())
        EXPECT_FALSE(tool->isVisibleTo(&editor)) << tool->text().toStdString(); // no folder menu, no Write/Read

    QCheckBox* show = nullptr;
    for (QCheckBox* box : editor.findChildren<QCheckBox*>())
        if (box->text() == "Show in the overlay and tray menu")
            show = box;
    ASSERT_NE(show, nullptr);
    EXPECT_TRUE(show->isEnabled());
    // The first click switches the action off and the second puts it back, so both directions are
    // covered.
    show->click();
    EXPECT_FALSE(state->library().action(id)->enabled);
    show->click();
    EXPECT_TRUE(state->library().action(id)->enabled);

    // The editor only asks for the copy and names the action; whoever listens to the signal makes
    // it.
    button(editor, "Duplicate to Edit")->click();
    ASSERT_EQ(duplicate.count(), 1);
    EXPECT_EQ(duplicate[0][0].value<QUuid>(), id);
}

TEST_F(ActionEditorTest, TheScriptsWritesPickerComesAndGoesWithDiscarding)
{
    ActionEditor editor(*state, idOf("slow"), services);
    editor.show();
    // Looks the picker up anew on each call, because a rebuild may replace the widget and leave an
    // earlier pointer dangling. Three entries starting with "Plain text" tell it from the other
    // combo boxes.
    const auto writesPicker = [&]() -> QComboBox* {
        QCoreApplication::processEvents(); // a rebuilt section shows on the next turn
        for (QComboBox* box : editor.findChildren<QComboBox*>())
            if (box->isVisibleTo(&editor) && box->count() == 3 && box->itemText(0) == "Plain text")
                return box;
        return nullptr;
    };
    ASSERT_NE(writesPicker(), nullptr);
    writesPicker()->setCurrentIndex(2);
    // Setting the index from code does not emit activated, which Qt keeps for choices made by the
    // user, so the test emits it.
    Q_EMIT writesPicker()->activated(2);
    EXPECT_EQ(state->library().action(idOf("slow"))->scriptOutput, ScriptOutput::rtf);
    editor.model().setFlag(&Action::discardsOutput, true);
    EXPECT_EQ(writesPicker(), nullptr);
    editor.model().setFlag(&Action::discardsOutput, false);
    // The picker returns with the earlier choice still set: discarding output hides the format
    // without resetting it.
    ASSERT_NE(writesPicker(), nullptr);
    EXPECT_EQ(writesPicker()->currentText(), "Rich text (RTF)");
    // The live-preview explanation turns orange with its switch.
    editor.model().setFlag(&Action::allowsLivePreview, true);
    bool orange = false;
    for (QLabel* label : editor.findChildren<QLabel*>())
        if (label->text().startsWith("Every keystroke in a pipeline"))
            orange = label->palette().color(QPalette::WindowText) == paneKit::warningColor();
    EXPECT_TRUE(orange);
}

TEST_F(ActionEditorTest, ControlsThatRebuildTheirOwnSectionSurviveIt)
{
    ActionEditor editor(*state, idOf("slow"), services);
    editor.show();
    const auto visible = [&](const QString& text) -> QCheckBox* {
        QCoreApplication::processEvents();
        for (QCheckBox* box : editor.findChildren<QCheckBox*>())
            if (box->isVisibleTo(&editor) && box->text() == text)
                return box;
        return nullptr;
    };
    // The box's own click removes the Writes rows, rebuilding the section it sits in.
    QCheckBox* discard = visible("Run for what it does — discard the output");
    ASSERT_NE(discard, nullptr);
    // The click lands near the left edge, on the indicator. A check box can be laid out wider than
    // its text, and a click at its centre might then hit nothing.
    QTest::mouseClick(discard, Qt::LeftButton, {}, QPoint(6, discard->height() / 2));
    EXPECT_TRUE(state->library().action(idOf("slow"))->discardsOutput);
    // Looked up again, since the box that was clicked may have been replaced during the rebuild.
    discard = visible("Run for what it does — discard the output");
    ASSERT_NE(discard, nullptr);
    EXPECT_TRUE(discard->isChecked());

    QComboBox* kind = nullptr;
    for (QComboBox* box : editor.findChildren<QComboBox*>())
        if (box->isVisibleTo(&editor) && box->itemText(0) == "Substitute regex")
            kind = box;
    ASSERT_NE(kind, nullptr);
    kind->setCurrentIndex(0);
    Q_EMIT kind->activated(0);
    EXPECT_EQ(state->library().action(idOf("slow"))->kind, ActionKind::substitute);
    EXPECT_NE(visible("Replace all matches"), nullptr);
    // Changing the kind leaves the script text in the action, so the fields of the former kind are
    // not lost.
    EXPECT_EQ(state->library().action(idOf("slow"))->script, "sleep 0.3; echo late");
}

TEST_F(ActionEditorTest, TheFolderMenuOffersTheTopLevelAndANewFolder)
{
    ActionEditor editor(*state, idOf("mine"), services);
    editor.show();
    QToolButton* folder = nullptr;
    for (QToolButton* tool : editor.findChildren<QToolButton*>())
        if (tool->menu())
            folder = tool;
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(folder->text(), "Top Level");
    // The signal is emitted by hand because the menu is never opened on screen; the entries are
    // read only after it.
    Q_EMIT folder->menu()->aboutToShow();
    QStringList items;
    for (QAction* action : folder->menu()->actions())
        items.append(action->isSeparator() ? "—" : action->text());
    EXPECT_EQ(items, (QStringList{"Top Level", "—", "New Folder…"}));
    // The last entry both creates the folder and files the action in it, as the button's new text
    // shows.
    folder->menu()->actions().last()->trigger();
    EXPECT_EQ(folder->text(), "New Folder");
    Q_EMIT folder->menu()->aboutToShow();
    items.clear();
    for (QAction* action : folder->menu()->actions())
        items.append(action->isSeparator() ? "—" : action->text());
    EXPECT_EQ(items, (QStringList{"Top Level", "—", "New Folder", "—", "New Folder…"}));
}

TEST_F(ActionEditorTest, ALateOutcomeIsShownInNoEditor)
{
    auto slow = std::make_unique<ActionEditor>(*state, idOf("slow"), services);
    slow->show();
    button(*slow, "Run Test")->click();
    EXPECT_TRUE(slow->model().testing());
    EXPECT_TRUE(button(*slow, "Run Test")->isEnabled()) << "a new run can take the place of one under way";
    slow.reset(); // another action selected while the script runs
    ActionEditor other(*state, idOf("mine"), services);
    // Opened on the same action as the abandoned run, so a result matched by action id alone would
    // wrongly appear here.
    ActionEditor again(*state, idOf("slow"), services);
    QThreadPool::globalInstance()->waitForDone(10000);
    // The pool being idle only means the script has ended; its result may still be queued for this
    // thread, and spinning gives it the chance to arrive.
    qbtest::spinFor(50);
    for (const ActionEditor* editor : {&other, &again}) {
        EXPECT_EQ(editor->model().testResult(), "");
        EXPECT_FALSE(visibleTexts(*editor).contains("Result"));
    }
}

TEST_F(ActionEditorTest, ATestRunShowsTheResultAndNothingIsStored)
{
    ActionEditor editor(*state, idOf("slow"), services);
    editor.resize(600, 900);
    editor.show();
    // Kept to compare at the end, as a test run must leave the variables as they were.
    const std::vector<Entry> variables = state->variables();
    pasteboard.copy(Pasteboard::Contents{.text = "hello"});
    button(editor, "Use Current Clipboard")->click();
    CodeField* sample = nullptr;
    for (CodeField* field : editor.findChildren<CodeField*>())
        if (field->placeholderText() == "Sample clipboard text…")
            sample = field;
    ASSERT_NE(sample, nullptr);
    EXPECT_EQ(sample->text(), "hello");
    button(editor, "Run Test")->click();
    ASSERT_TRUE(qbtest::spinUntil([&] { return !editor.model().testing(); }, 10000));
    EXPECT_TRUE(visibleTexts(editor).contains("Result"));
    // The script ignores the sample and prints its own word; the line end that echo adds is not
    // part of the result.
    EXPECT_EQ(editor.model().testResult(), "late");
    EXPECT_TRUE(button(editor, "Run Test")->isEnabled());
    EXPECT_EQ(state->variables(), variables);
}

} // namespace

TEST_F(ActionEditorTest, TheHelpFieldKeepsTheBoxsWidthWhileTheKindsFieldsAreTyped)
{
    ActionEditor editor(*state, idOf("mine"), services);
    editor.resize(460, 900);
    editor.show();
    QCoreApplication::processEvents();
    CodeField* help = nullptr;
    CodeField* find = nullptr;
    for (CodeField* field : editor.findChildren<CodeField*>()) {
        if (field->placeholderText().startsWith(QStringLiteral("Markdown")))
            help = field;
        if (field->placeholderText().startsWith(QStringLiteral("regex")))
            find = field;
    }
    ASSERT_TRUE(help && find);
    // Measured after the events have been processed, so that the layout has settled before typing
    // starts.
    const int before = help->width();
    EXPECT_GT(before, 300);
    find->setFocus();
    QTest::keyClicks(find, QStringLiteral("(\\w+)@(\\w+)"));
    QCoreApplication::processEvents();
    EXPECT_EQ(help->width(), before) << "the help field keeps the width it had";
}
