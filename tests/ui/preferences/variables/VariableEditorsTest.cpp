/*
 * Tests the editors for secret and list variables, the rows of a variable's version history and
 * the pane that hosts them. Each editor reaches its variable through a handle made of the pane
 * model and an id, and edits become versions stored in the AppState, newest first. Secrets pass
 * through a SecretStore whose authenticator is scripted: a reply set beforehand answers prompts
 * automatically, and without one a prompt waits until the test answers it. Revealing is
 * asynchronous, so tests wait for a visible result, while vault problems live in the pane model
 * and are shared with whichever editor displays them.
 */
#include "platform/memory/MemoryKeychain.h"
#include "platform/memory/MemoryOwnerAuthenticator.h"
#include "store/AppState.h"
#include "store/SecretStore.h"
#include "support/TestSupport.h"
#include "ui/preferences/variables/ListValueEditor.h"
#include "ui/preferences/variables/SecretValueEditor.h"
#include "ui/preferences/variables/VariablesPaneModel.h"
#include "ui/preferences/variables/VariablesPreferencesView.h"
#include "ui/preferences/variables/VersionRow.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace qb;

namespace {

using Outcome = OwnerAuthenticator::Outcome;

class VariableEditorsTest : public ::testing::Test {
protected:
    VariableEditorsTest()
    {
        // The clock callback reads the fixture's member each time it is called, so version dates
        // are predictable, and UTC keeps them independent of the machine's time zone. The vault is
        // only borrowed.
        state = std::make_unique<AppState>(AppState::Environment{
            .dataFolder = folder.path(), .clock = [this] { return clock; }, .timeZone = QTimeZone::utc(), .secrets = vault.get()});
        model = std::make_unique<VariablesPaneModel>(*state);
    }

    // Sealing needs no unlock: the version row test seals three values and still finds that the
    // owner was never asked. The value is moved out of the result, which is not used afterwards.
    SealedValue sealed(const QString& plaintext)
    {
        Result<SealedValue, SecretStore::Failure> made = vault->seal(plaintext);
        EXPECT_TRUE(made.ok());
        return std::move(made).value();
    }

    // The whole list is read, extended and set again. The returned id stays valid however the list
    // is reordered later.
    QUuid add(Entry variable)
    {
        std::vector<Entry> variables = state->variables();
        variables.push_back(variable);
        state->setVariables(variables);
        return variable.id;
    }

    // Without a payload this is a secret that was never given a value, which an editor shows as
    // empty.
    Entry secret(const QString& name, std::optional<SealedValue> payload)
    {
        return Entry{.name = name, .versions = {EntryVersion{.sealed = std::move(payload)}}};
    }

    Entry list(const QString& name, const QStringList& items, std::optional<QString> source = std::nullopt)
    {
        // A list version keeps its items twice, as elements and as newline-joined text, the same
        // form the list editor writes. A source marks the version as made by an action; none means
        // it was entered by hand.
        return Entry{.name = name,
                     .versions = {EntryVersion{.value = items.join(u'\n'), .source = source, .list = ListValue{items}}}};
    }

    // The reply stays in force for later prompts until it is replaced. Tests that need a prompt to
    // hang leave it unset and call answer() themselves.
    void reply(Outcome outcome, const QString& detail = {})
    {
        authenticator->autoReply = OwnerAuthenticator::Reply{outcome, detail};
    }

    QTemporaryDir folder;
    QDateTime clock{QDate(2026, 3, 10), QTime(12, 0), Qt::UTC};
    // The keychain and the authenticator are declared before the vault because its initializer
    // uses them, and the tests keep hold of the authenticator to script and count prompts. The
    // model comes last so that it is destroyed before the state.
    std::shared_ptr<MemoryKeychain> keychain = std::make_shared<MemoryKeychain>();
    std::shared_ptr<MemoryOwnerAuthenticator> authenticator = std::make_shared<MemoryOwnerAuthenticator>();
    std::unique_ptr<SecretStore> vault =
        std::make_unique<SecretStore>(SecretStore::Services{folder.path(), keychain, authenticator, nullptr});
    std::unique_ptr<AppState> state;
    std::unique_ptr<VariablesPaneModel> model;
};

// Asks whether the widget would be visible once its window is, so labels and buttons can be
// checked without the window having to be on screen.
bool shows(const QWidget* widget) { return widget->isVisibleTo(widget->window()); }

TEST_F(VariableEditorsTest, RevealAsksOnceWithinTheWindowAndClosingForgetsThePlaintext)
{
    const QUuid id = add(secret(QStringLiteral("!token"), sealed(QStringLiteral("hunter2"))));
    SecretValueEditor editor{VariableHandle(*model, id)};
    editor.setShowing(true);
    ASSERT_TRUE(editor.isShowing());
    EXPECT_EQ(editor.titleLabel()->text(), "$!token");
    EXPECT_TRUE(shows(editor.revealButton()));
    EXPECT_EQ(editor.revealButton()->toolTip(), "Read this secret. Needs your login password.");
    EXPECT_EQ(editor.cell()->toolTip(), "Set or reveal this secret");

    reply(Outcome::authenticated);
    editor.reveal();
    // The plaintext appears only after the owner's answer has come back through the event loop.
    ASSERT_TRUE(qbtest::spinUntil([&] { return shows(editor.revealedLabel()); }));
    EXPECT_EQ(editor.revealedLabel()->text(), "hunter2");
    EXPECT_FALSE(shows(editor.revealButton()));
    // The list holds one reason per prompt, so this checks both the wording and that there was
    // exactly one. Directional isolates surround the variable's name.
    EXPECT_EQ(authenticator->reasons, QStringList{"reveal “\u2068!token\u2069”"});

    // Closing forgets what was shown and typed; the store stays open, so no second prompt.
    editor.draftField()->setText(QStringLiteral("typed"));
    editor.setShowing(false);
    EXPECT_EQ(editor.revealedLabel()->text(), "");
    EXPECT_EQ(editor.draftField()->text(), "");
    editor.setShowing(true);
    EXPECT_TRUE(shows(editor.revealButton()));
    // The plaintext was dropped on closing, so it has to be opened again; the count staying at one
    // shows that the store, not the editor, remembers the unlock.
    editor.reveal();
    ASSERT_TRUE(qbtest::spinUntil([&] { return shows(editor.revealedLabel()); }));
    EXPECT_EQ(editor.revealedLabel()->text(), "hunter2");
    EXPECT_EQ(authenticator->reasons.size(), 1);
}

TEST_F(VariableEditorsTest, APasswordWindowThatClosedThePopupLeavesTheValueShownInItOnceUnlocked)
{
    const QUuid id = add(secret(QStringLiteral("!token"), sealed(QStringLiteral("hunter2"))));
    SecretValueEditor editor{VariableHandle(*model, id)};
    // The cancelled round comes first because it leaves the store locked, so the second round has
    // to prompt again. In the other order the second reveal would have nothing to wait for.
    for (const Outcome outcome : {Outcome::cancelled, Outcome::authenticated}) {
        editor.setShowing(true);
        editor.reveal();
        // No automatic reply is set, so the request hangs here and leaves time for the modal
        // window to push the popup away.
        ASSERT_EQ(authenticator->waiting(), 1u);
        // The password window is modal: as it comes up the popup closes.
        QDialog prompt;
        prompt.setModal(true);
        prompt.show();
        ASSERT_TRUE(qbtest::spinUntil([&] { return !editor.isShowing(); }));
        // The answer arrives while the popup is still closed. The editor has to remember that a
        // reveal was pending and open itself again, to show either the value or the problem.
        authenticator->answer({outcome, {}});
        prompt.close();
        ASSERT_TRUE(qbtest::spinUntil([&] { return editor.isShowing(); })) << int(outcome);
        if (outcome == Outcome::cancelled) {
            EXPECT_TRUE(shows(editor.problemLabel()));
            EXPECT_EQ(editor.problemLabel()->text(), "The unlock was cancelled.");
            // Closed by hand so that the next round starts from the same state as the first.
            editor.setShowing(false);
        } else {
            EXPECT_TRUE(shows(editor.revealedLabel()));
            EXPECT_EQ(editor.revealedLabel()->text(), "hunter2");
            EXPECT_FALSE(shows(editor.revealButton()));
        }
    }
}

TEST_F(VariableEditorsTest, RevealShowsEmptyValuesAndEveryFailureAsTheProblem)
{
    // A store of another machine seals what this one cannot open.
    QTemporaryDir otherFolder;
    // The other store shares the authenticator but has its own folder and keychain, so its payload
    // is well formed and yet cannot be opened here even after a successful unlock.
    SecretStore other(SecretStore::Services{otherFolder.path(), std::make_shared<MemoryKeychain>(), authenticator, nullptr});
    Result<SealedValue, SecretStore::Failure> foreign = other.seal(QStringLiteral("elsewhere"));
    ASSERT_TRUE(foreign.ok());

    struct Case {
        const char* what;
        std::optional<SealedValue> payload;
        Outcome outcome;
        QString shown;
        std::optional<QString> problem;
    };
    // An empty plaintext and a missing payload look the same to the user, "(empty)", while a
    // refused prompt and a foreign payload end in a message and no value.
    const Case cases[] = {
        {"empty plaintext", sealed(QString()), Outcome::authenticated, "(empty)", std::nullopt},
        {"no sealed payload", std::nullopt, Outcome::authenticated, "(empty)", std::nullopt},
        {"cancelled prompt", sealed(QStringLiteral("x")), Outcome::cancelled, {}, "The unlock was cancelled."},
        {"sealed elsewhere", foreign.value(), Outcome::authenticated, {},
         "This secret cannot be read. It was sealed on a different computer."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Locking makes each case prompt anew, since an earlier authenticated case would have left
        // the store open.
        vault->lockNow();
        // A problem left by the previous case would end the wait for a result at once, before this
        // case had produced its own.
        model->setVaultProblem(std::nullopt);
        const QUuid id = add(secret(QStringLiteral("!s"), c.payload));
        SecretValueEditor editor{VariableHandle(*model, id)};
        editor.setShowing(true);
        reply(c.outcome);
        // Replies are automatic, so a growing count of reasons is the evidence that this reveal
        // really prompted. Even the secret without a payload has to ask.
        const qsizetype asked = authenticator->reasons.size();
        editor.reveal();
        ASSERT_TRUE(qbtest::spinUntil([&] { return authenticator->reasons.size() > asked; }));
        ASSERT_TRUE(qbtest::spinUntil([&] { return shows(editor.revealedLabel()) || model->vaultProblem(); }));
        EXPECT_EQ(model->vaultProblem(), c.problem);
        // The label mirrors the problem held by the model: it shows exactly when there is one.
        EXPECT_EQ(shows(editor.problemLabel()), c.problem.has_value());
        if (c.problem) {
            EXPECT_EQ(editor.problemLabel()->text(), *c.problem);
            EXPECT_FALSE(shows(editor.revealedLabel()));
        } else {
            EXPECT_EQ(editor.revealedLabel()->text(), c.shown);
        }
    }
}

TEST_F(VariableEditorsTest, AProblemOutlivesClosingUntilTheNextRevealOrSave)
{
    const QUuid id = add(secret(QStringLiteral("!api"), sealed(QStringLiteral("k"))));
    SecretValueEditor editor{VariableHandle(*model, id)};
    editor.setShowing(true);
    reply(Outcome::cancelled);
    editor.reveal();
    ASSERT_TRUE(qbtest::spinUntil([&] { return model->vaultProblem().has_value(); }));
    // The problem belongs to the pane model and not to the popup, so closing, which clears the
    // shown value and the draft, leaves it in place.
    editor.setShowing(false);
    editor.setShowing(true);
    EXPECT_TRUE(shows(editor.problemLabel()));

    reply(Outcome::authenticated);
    editor.reveal();
    // The next reveal clears it at once, before the owner answers.
    EXPECT_FALSE(model->vaultProblem());
    ASSERT_TRUE(qbtest::spinUntil([&] { return shows(editor.revealedLabel()); }));
    EXPECT_FALSE(shows(editor.problemLabel()));
}

TEST_F(VariableEditorsTest, SaveSealsTheTypedTextAsTheNewCurrentVersion)
{
    const QUuid id = add(secret(QStringLiteral("!pin"), sealed(QStringLiteral("old"))));
    SecretValueEditor editor{VariableHandle(*model, id)};
    editor.setShowing(true);
    EXPECT_FALSE(editor.saveButton()->isEnabled());
    // Return is tried as well as the button because it is a second way to save: with an empty
    // draft it must neither add a version nor close the popup.
    Q_EMIT editor.draftField()->returnPressed();
    EXPECT_EQ(model->variable(id)->versions.size(), 1);
    EXPECT_TRUE(editor.isShowing());

    model->setVaultProblem(QStringLiteral("an earlier failure"));
    // Two blanks are a legitimate secret. They enable saving and must come back untrimmed when the
    // payload is opened at the end.
    editor.draftField()->setText(QStringLiteral("  "));
    EXPECT_TRUE(editor.saveButton()->isEnabled());
    Q_EMIT editor.draftField()->returnPressed();

    EXPECT_FALSE(editor.isShowing());
    EXPECT_FALSE(model->vaultProblem());
    EXPECT_EQ(editor.draftField()->text(), "");
    const Entry saved = *model->variable(id);
    ASSERT_EQ(saved.versions.size(), 2);
    // The plain value must stay empty, as anything typed belongs only in the sealed payload; a
    // copy here would put the secret into the ordinary configuration.
    EXPECT_EQ(saved.current().value, "");
    EXPECT_EQ(saved.current().source, std::nullopt);
    EXPECT_EQ(saved.current().date, clock);
    ASSERT_TRUE(saved.current().sealed);
    // Set only now because saving needed no prompt; the unlock below is just for the test to read
    // the payload back.
    reply(Outcome::authenticated);
    bool unlocked = false;
    // The store opens payloads only while unlocked, and the unlock reports through a callback, so
    // the test waits for that before calling open().
    vault->unlock(QStringLiteral("test"), std::chrono::minutes(5), [&](const auto&) { unlocked = true; });
    ASSERT_TRUE(qbtest::spinUntil([&] { return unlocked; }));
    Result<QString, SecretStore::Failure> opened = vault->open(*saved.current().sealed);
    ASSERT_TRUE(opened.ok());
    EXPECT_EQ(opened.value(), "  ");
}

TEST_F(VariableEditorsTest, AnEditorFollowsItsVariableByIdentifierAndClosesWhenItGoes)
{
    const QUuid first = add(list(QStringLiteral("first"), {QStringLiteral("a")}));
    const QUuid second = add(list(QStringLiteral("second"), {QStringLiteral("b")}));
    ListValueEditor editor{VariableHandle(*model, second)};
    editor.setShowing(true);

    // Another variable is put in front of it: the editor still writes to its own.
    std::vector<Entry> moved = state->variables();
    std::reverse(moved.begin(), moved.end());
    moved.insert(moved.begin(), list(QStringLiteral("zero"), {}));
    state->setVariables(moved);
    editor.setItem(0, QStringLiteral("B"));
    EXPECT_EQ(model->variable(second)->current().list->elements, QStringList{"B"});
    EXPECT_EQ(model->variable(first)->current().list->elements, QStringList{"a"});
    EXPECT_TRUE(editor.isShowing());

    // The list is rebuilt without the edited variable, and setting it is enough to close the
    // popup; nobody tells the editor directly.
    std::vector<Entry> without;
    for (const Entry& variable : state->variables())
        if (variable.id != second)
            without.push_back(variable);
    state->setVariables(without);
    EXPECT_FALSE(editor.isShowing());
}

TEST_F(VariableEditorsTest, ListEditorSummariesCountsAndPositions)
{
    const QUuid id = add(list(QStringLiteral("todo"), {}));
    ListValueEditor editor{VariableHandle(*model, id)};
    // A list without items and a list holding one empty item have to look different: the first
    // reads "(empty list)", the second, below, "(empty)".
    EXPECT_EQ(editor.cell()->summary(), "(empty list)");
    EXPECT_EQ(editor.cell()->toolTip(), "Show and edit what is in this list");
    editor.setShowing(true);
    EXPECT_EQ(editor.titleLabel()->text(), "@todo");
    EXPECT_TRUE(shows(editor.emptyLabel()));
    EXPECT_EQ(editor.emptyLabel()->text(), "This list has nothing in it yet.");
    EXPECT_EQ(editor.countLabel()->text(), "0 items");

    editor.addButton()->click();
    EXPECT_FALSE(shows(editor.emptyLabel()));
    ASSERT_EQ(editor.rowCount(), 1);
    // Positions are counted from zero, so the only item is number 0 while the count label says 1.
    EXPECT_EQ(editor.positionLabel(0)->text(), "0");
    EXPECT_EQ(editor.countLabel()->text(), "1 item");
    EXPECT_EQ(editor.cell()->summary(), "(empty)");

    editor.setItem(0, QStringLiteral("a"));
    for (const char* item : {"b", "c", "d"}) {
        editor.addItem();
        editor.setItem(editor.rowCount() - 1, QString::fromUtf8(item));
    }
    // The summary names the first two items and counts the rest: of a, b, c and d, two remain.
    EXPECT_EQ(editor.cell()->summary(), "a, b and 2 more");
    EXPECT_EQ(editor.countLabel()->text(), "4 items");

    // Removing index 3 takes d away, then the button in row 1 removes b, leaving a and c. The row
    // of c must be renumbered from 2 to 1.
    editor.removeItem(3);
    editor.removeButton(1)->click();
    ASSERT_EQ(editor.rowCount(), 2);
    EXPECT_EQ(editor.itemField(0)->text(), "a");
    EXPECT_EQ(editor.itemField(1)->text(), "c");
    EXPECT_EQ(editor.positionLabel(1)->text(), "1");
    EXPECT_EQ(model->variable(id)->current().list->elements, (QStringList{"a", "c"}));
    // The joined text has to be rewritten together with the elements, or the two forms of the same
    // list would disagree.
    EXPECT_EQ(model->variable(id)->current().value, "a\nc");
    // Out of range: nothing happens, and reading gives the empty text.
    editor.removeItem(5);
    editor.setItem(-1, QStringLiteral("x"));
    EXPECT_EQ(model->variable(id)->current().list->elements, (QStringList{"a", "c"}));
    EXPECT_EQ(editor.item(7), "");
}

TEST_F(VariableEditorsTest, TypingIntoAnActionsListAddsOneVersionAndKeepsTheCursor)
{
    // The version starts with a source, so the first edit has to leave the action's result in the
    // history and open a new version for the user's text.
    const QUuid id = add(list(QStringLiteral("words"), {QStringLiteral("one"), QStringLiteral("two")}, QStringLiteral("split")));
    ListValueEditor editor{VariableHandle(*model, id)};
    editor.setShowing(true);
    QLineEdit* field = editor.itemField(1);
    field->setFocus();
    field->setCursorPosition(3);

    // The field's own text changes nothing.
    editor.setItem(1, QStringLiteral("two"));
    EXPECT_EQ(model->variable(id)->versions.size(), 1);

    for (const QString& typed : {QStringLiteral("twoX"), QStringLiteral("twoXY"), QStringLiteral("twoXYZ")}) {
        // setText() alone does not count as typing in Qt, so textEdited is emitted for each step,
        // as three keystrokes would.
        field->setText(typed);
        Q_EMIT field->textEdited(typed);
    }
    const Entry edited = *model->variable(id);
    // Three edits give one new version, not three: the first adds it without a source, and the
    // next two change it in place. The action's version moves to index 1.
    ASSERT_EQ(edited.versions.size(), 2);
    EXPECT_EQ(edited.current().list->elements, (QStringList{"one", "twoXYZ"}));
    EXPECT_EQ(edited.current().source, std::nullopt);
    EXPECT_EQ(edited.versions[1].source, "split");
    // The same field stays, with its text and cursor.
    EXPECT_EQ(editor.itemField(1), field);
    // The cursor stands after the sixth character of twoXYZ. Replacing the field on each change
    // would lose both the focus and this position.
    EXPECT_EQ(field->cursorPosition(), 6);
}

TEST_F(VariableEditorsTest, VersionRowsShowValueDateAndSourceAndRestoreWithoutUnlocking)
{
    struct Case {
        const char* what;
        EntryVersion version;
        QString value;
        QString source;
    };
    // A missing source reads "as entered", and a sealed version shows a fixed mask, so the history
    // never displays the plaintext.
    const Case cases[] = {
        {"empty", EntryVersion{.value = {}}, "(empty)", "as entered"},
        {"typed", EntryVersion{.value = QStringLiteral("hello")}, "hello", "as entered"},
        {"an action's", EntryVersion{.value = QStringLiteral("HELLO"), .source = QStringLiteral("upper")}, "HELLO", "upper"},
        {"sealed", EntryVersion{.sealed = sealed(QStringLiteral("secret"))}, "••••••••", "as entered"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(VersionRow::shownValue(c.version), c.value);
        EXPECT_EQ(VersionRow::sourceText(c.version), c.source);
        VersionRow row(c.version, false, nullptr);
        EXPECT_EQ(row.valueLabel()->text(), c.value);
        EXPECT_EQ(row.sourceLabel()->text(), c.source);
        EXPECT_FALSE(row.dateLabel()->text().isEmpty());
        ASSERT_NE(row.restoreButton(), nullptr);
        EXPECT_EQ(row.currentBadge(), nullptr);
    }
    VersionRow current(EntryVersion{.value = QStringLiteral("now")}, true, nullptr);
    // The current version gets a badge in place of a restore button, since restoring it would
    // change nothing; past versions have it the other way round.
    EXPECT_EQ(current.restoreButton(), nullptr);
    ASSERT_NE(current.currentBadge(), nullptr);
    EXPECT_EQ(current.currentBadge()->text(), "current");

    // Restoring a sealed version copies its payload; the owner is never asked.
    const SealedValue older = sealed(QStringLiteral("first"));
    Entry variable = secret(QStringLiteral("!key"), older);
    // This puts a second sealed version on top of the first, so the history has one current row
    // and one that can be restored.
    variable.updateToSealed(sealed(QStringLiteral("second")), std::nullopt, clock);
    const QUuid id = add(variable);
    VariablesPreferencesView view(*state);
    // Dropping the fixture's model leaves the view's own as the only pane model on this state.
    model.reset();
    view.model().setSelection(id);
    QList<VersionRow*> rows = view.findChildren<VersionRow*>();
    ASSERT_EQ(rows.size(), 2);
    // The past row is recognised by its restore button, so the test does not depend on the order
    // of the found children.
    VersionRow* past = rows[0]->restoreButton() ? rows[0] : rows[1];
    past->restoreButton()->click();
    const Entry restored = *view.model().variable(id);
    // Restoring adds the old content as a new version on top and keeps the history, so two
    // versions become three.
    ASSERT_EQ(restored.versions.size(), 3);
    // The payload is the same sealed value, not a newly sealed one, which is why no unlock is
    // needed.
    EXPECT_EQ(restored.current().sealed, older);
    EXPECT_TRUE(authenticator->reasons.isEmpty());
}

TEST_F(VariableEditorsTest, ThePaneChoosesTheEditorByKindAndKeepsTwentyVersions)
{
    add(secret(QStringLiteral("!s"), sealed(QStringLiteral("x"))));
    add(list(QStringLiteral("l"), {QStringLiteral("a")}));
    Entry text{.name = QStringLiteral("t"), .versions = {EntryVersion{.value = QStringLiteral("v")}}};
    const QUuid textId = add(text);
    VariablesPreferencesView view(*state);
    // The cells are addressed by row, and the rows follow the order in which the variables were
    // added: secret, list, text.
    EXPECT_NE(qobject_cast<SecretValueEditor*>(view.valueCell(0)), nullptr);
    EXPECT_NE(qobject_cast<ListValueEditor*>(view.valueCell(1)), nullptr);
    EXPECT_NE(qobject_cast<QLineEdit*>(view.valueCell(2)), nullptr);

    // The edit works on a copy. Counting the original, 26 versions are put in, and 20 rows must be
    // what is left to show.
    Entry many = *view.model().variable(textId);
    for (int i = 0; i < 25; ++i)
        many.restore(EntryVersion{.value = QString::number(i)}, clock.addSecs(i));
    view.model().setVariable(many);
    view.model().setSelection(textId);
    EXPECT_EQ(view.findChildren<VersionRow*>().size(), 20);
}

} // namespace

TEST_F(VariableEditorsTest, ASelectedSecretsPrefixTakesTheSelectionsTextColour)
{
    add(Entry{.name = QStringLiteral("plain"), .versions = {EntryVersion{.value = QStringLiteral("x")}}});
    add(secret(QStringLiteral("!token"), sealed(QStringLiteral("hunter2"))));
    VariablesPreferencesView view(*state);
    // The view is really shown and its events processed so that styling and selection are applied
    // before colours are read.
    view.resize(760, 480);
    view.show();
    QCoreApplication::processEvents();
    QLabel* prefix = nullptr;
    // The label is found by its text: the plain variable has no "$!" prefix, so only the secret's
    // row can match.
    for (QLabel* label : view.findChildren<QLabel*>())
        if (label->text() == QStringLiteral("$!"))
            prefix = label;
    ASSERT_TRUE(prefix);
    const QPalette palette = view.palette();
    EXPECT_EQ(prefix->palette().color(QPalette::WindowText), palette.color(QPalette::Highlight)) << "the accent, unselected";
    // Row 1 is the secret, added second. Its prefix uses the highlight colour as an accent, which
    // is also the background of a selected row, so selecting has to switch the label to the
    // highlighted text colour.
    view.table()->selectRow(1);
    QCoreApplication::processEvents();
    EXPECT_EQ(prefix->palette().color(QPalette::WindowText), palette.color(QPalette::HighlightedText))
        << "drawn in the selection's own colour it would vanish";
}
