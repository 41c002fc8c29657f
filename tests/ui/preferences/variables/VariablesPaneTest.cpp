/*
 * Checks the variables pane at two levels: the model on its own, and the widget view laid over it.
 * The fixture supplies a temporary data folder, a fixed clock, an in-memory keychain and an owner
 * authenticator that replies by itself, so sealing and unlocking run without a person. Tests put
 * variables in through `setVariables` or the model's own actions, then look either at the live
 * `AppState` or, through `saved()`, at a second one loaded from the same folder. Secrets can be
 * sealed while the store is still locked; the test that opens a sealed value calls `unlock()`
 * first.
 */
#include "platform/memory/MemoryKeychain.h"
#include "platform/memory/MemoryOwnerAuthenticator.h"
#include "store/AppState.h"
#include "store/SecretStore.h"
#include "support/TestSupport.h"
#include "ui/preferences/variables/VariablesPaneModel.h"
#include "ui/preferences/variables/VariablesPreferencesView.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace qb;

namespace {

using Kind = VariablesPaneModel::VaultState::Kind;

Entry plain(const QString& name, const QString& value = {})
{
    return Entry{.name = name, .versions = {EntryVersion{.value = value}}};
}

// Holds the items twice, as the list and as its text joined by newlines, so {"a", "b"} also has
// the value "a\nb".
Entry list(const QString& name, const QStringList& items)
{
    return Entry{.name = name, .versions = {EntryVersion{.value = items.join(u'\n'), .list = ListValue{items}}}};
}

/// A variable whose versions, newest first, hold the texts.
Entry withValues(const QString& name, const QStringList& texts)
{
    Entry entry{.name = name, .versions = {}};
    // Appending keeps the order given, so the first text is the current value: {"2", "1"} reads as
    // "2" now and "1" before. The source is set so a test can see whether it survives sealing.
    for (const QString& text : texts)
        entry.versions.append(EntryVersion{.value = text, .source = QStringLiteral("API")});
    return entry;
}

class VariablesPaneTest : public ::testing::Test {
protected:
    VariablesPaneTest()
    {
        // Set before the model exists, so an unlock is answered without a prompt.
        authenticator->autoReply = OwnerAuthenticator::Reply{OwnerAuthenticator::Outcome::authenticated, {}};
        state = makeState();
        model = std::make_unique<VariablesPaneModel>(*state);
    }

    // Every state made here reads the same folder and shares the one vault, which it holds by
    // plain pointer, so the vault has to outlive it. The clock is read through `this`, so it
    // follows the fixture's `clock` field.
    std::unique_ptr<AppState> makeState()
    {
        return std::make_unique<AppState>(AppState::Environment{
            .dataFolder = folder.path(), .clock = [this] { return clock; }, .timeZone = QTimeZone::utc(), .secrets = vault.get()});
    }

    /// The variables as the configuration file has them after everything is written.
    std::vector<Entry> saved()
    {
        // Writing has to come first: the fresh state knows only what is in the folder, not what
        // the live one still holds in memory.
        state->files().saveAll();
        return makeState()->variables();
    }

    QByteArray configBytes()
    {
        state->files().saveAll();
        QFile file(state->files().configPath());
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }

    void unlock()
    {
        bool done = false;
        // The answer arrives through a callback that writes to a local, so the helper waits for it
        // before returning.
        vault->unlock(QStringLiteral("test"), std::chrono::minutes(5), [&](const auto&) { done = true; });
        ASSERT_TRUE(qbtest::spinUntil([&] { return done; }));
    }

    QTemporaryDir folder;
    QDateTime clock{QDate(2026, 3, 10), QTime(12, 0), Qt::UTC};
    std::shared_ptr<MemoryKeychain> keychain = std::make_shared<MemoryKeychain>();
    std::shared_ptr<MemoryOwnerAuthenticator> authenticator = std::make_shared<MemoryOwnerAuthenticator>();
    // Declaration order matters from here. The vault is built from the folder, keychain and
    // authenticator above, and members are destroyed in reverse, so the model goes before the
    // state it refers to, and the state before the vault.
    std::unique_ptr<SecretStore> vault =
        std::make_unique<SecretStore>(SecretStore::Services{folder.path(), keychain, authenticator, nullptr});
    std::unique_ptr<AppState> state;
    std::unique_ptr<VariablesPaneModel> model;
};

TEST_F(VariablesPaneTest, NewNamesSkipEveryBareNameInUse)
{
    struct Case {
        std::vector<QString> names;
        QString base;
        QString expected;
    };
    // The lowest free number wins, so a gap is filled: with only "variable2" taken the answer is
    // "variable1". A leading bang is ignored in the comparison, so "!secret2" uses up the 2 and
    // the next name is "secret3".
    const Case cases[] = {
        {{}, "variable", "variable1"},
        {{"variable1"}, "variable", "variable2"},
        {{"!variable1"}, "variable", "variable2"},
        {{"variable2"}, "variable", "variable1"},
        {{"secret1", "!secret2"}, "secret", "secret3"},
        {{}, "secret", "secret1"},
    };
    for (const Case& c : cases) {
        std::vector<Entry> variables;
        for (const QString& name : c.names)
            variables.push_back(plain(name));
        EXPECT_EQ(VariablesPaneModel::uniqueName(variables, c.base), c.expected) << c.names.size();
    }
}

TEST_F(VariablesPaneTest, AddingSelectsTheNewVariableAndReachesTheFile)
{
    const QUuid first = model->addVariable();
    const QUuid second = model->addVariable();
    EXPECT_EQ(model->selection(), second);
    const std::optional<QUuid> secret = model->addSecret();
    ASSERT_TRUE(secret);
    EXPECT_EQ(model->selection(), secret);

    // The secret is selected by now, yet the edits reach the first variable because they go by id.
    model->setBareName(first, QStringLiteral("greeting"));
    model->setValue(first, QStringLiteral("hello"));

    const std::vector<Entry> variables = saved();
    ASSERT_EQ(variables.size(), 3u);
    EXPECT_EQ(variables[0].name, "greeting");
    EXPECT_EQ(variables[0].value(), "hello");
    // It was numbered while "variable1" was still taken, and the later rename to "greeting" does
    // not renumber it.
    EXPECT_EQ(variables[1].name, "variable2");
    EXPECT_EQ(variables[2].name, "!secret1");
    EXPECT_TRUE(variables[2].current().sealed);
    // The bang is stored as part of the name, "!secret1", but shown as part of the prefix, so the
    // two texts together never show it twice.
    EXPECT_EQ(VariablesPaneModel::prefix(variables[2]), "$!");
    EXPECT_EQ(VariablesPaneModel::bareName(variables[2]), "secret1");
}

TEST_F(VariablesPaneTest, RenamingDropsEveryBangAndNeverMakesOrUnmakesASecret)
{
    struct Case {
        QString name;
        QString typed;
        QString expected;
    };
    // Bangs are stripped from what was typed, then a secret gets its own back: "a!b" on "!s"
    // becomes "ab" and then "!ab". If nothing is left, a secret keeps its old name, since a lone
    // "!" does not count as a secret and the variable would stop being one. A plain variable may
    // be emptied.
    const Case cases[] = {
        {"x", "a!b", "ab"},
        {"!s", "a!b", "!ab"},
        {"!s", "", "!s"},
        {"!s", "!", "!s"},
        {"x", "", ""},
        {"x", "!token", "token"},
    };
    for (const Case& c : cases) {
        const Entry variable = plain(c.name);
        state->setVariables({variable});
        model->setBareName(variable.id, c.typed);
        EXPECT_EQ(state->variables().front().name, c.expected) << c.name.toStdString() << " " << c.typed.toStdString();
    }
    EXPECT_FALSE(model->nameWarning()) << "an empty name is never reported";
}

TEST_F(VariablesPaneTest, NameWarnings)
{
    // Starts with the mark that closes the direction isolate; each case puts the opening quote,
    // the opening mark and the name in front.
    const QString unreachable = QStringLiteral(
        "\u2069” is a clipboard position in the search bar, so this variable can never be reached. Give it a name that is not "
        "a whole number.");
    struct Case {
        std::vector<QString> names;
        std::optional<VariablesPaneModel::NameWarning> expected;
    };
    const Case cases[] = {
        {{"12", "x"}, {{"“\u206812" + unreachable, true}}},
        {{"x", "½"}, {{"“\u2068½" + unreachable, true}}},
        {{"1a"}, std::nullopt},
        {{"a", "b", "a"}, {{"Two variables are named “\u2068a\u2069”. The lower one is ignored.", false}}},
        {{"a", "!a"}, std::nullopt},
        {{"a", "a", "7"}, {{"“\u20687" + unreachable, true}}},
        {{"", ""}, std::nullopt},
        {{"A", "a"}, std::nullopt},
    };
    for (const Case& c : cases) {
        std::vector<Entry> variables;
        for (const QString& name : c.names)
            variables.push_back(plain(name));
        state->setVariables(variables);
        EXPECT_EQ(model->nameWarning(), c.expected) << c.names.front().toStdString();
    }
}

TEST_F(VariablesPaneTest, TheVaultStateFollowsTheStoreAndTheLastFailure)
{
    EXPECT_FALSE(model->vaultState()) << "nothing without secrets";
    state->setVariables({plain("a")});
    EXPECT_FALSE(model->vaultState());
    // Sealing succeeds without an unlock and does not unlock the store either, hence the locked
    // state that follows.
    ASSERT_TRUE(model->addSecret());
    EXPECT_EQ(model->vaultState(), (VariablesPaneModel::VaultState{Kind::locked, "Secrets locked"}));
    unlock();
    EXPECT_EQ(model->vaultState(), (VariablesPaneModel::VaultState{Kind::unlocked, "Secrets unlocked"}));
    model->lockNow();
    EXPECT_EQ(model->vaultState()->kind, Kind::locked);

}

TEST_F(VariablesPaneTest, AFailedSealChangesNothingAndShowsUntilTheNextSecretAction)
{
    // Makes the keychain refuse, so sealing has no key to work with.
    keychain->failWith(Keychain::Status::locked);
    const Entry a = withValues(QStringLiteral("a"), {"2", "1"});
    state->setVariables({a});
    EXPECT_FALSE(model->addSecret());
    ASSERT_TRUE(model->vaultState());
    // The problem is shown although no secret exists, a case that otherwise has no vault state at
    // all.
    EXPECT_EQ(model->vaultState()->kind, Kind::problem);
    const QString problem = model->vaultState()->text;
    EXPECT_TRUE(problem.contains(QStringLiteral("locked"))) << problem.toStdString();

    model->setSelection(a.id);
    model->addVariable();
    EXPECT_EQ(model->vaultState()->text, problem) << "other edits leave it";
    // Adding a variable moved the selection to the new one, so `a` has to be selected again before
    // it can be converted.
    model->setSelection(a.id);
    model->makeSecret();
    EXPECT_EQ(state->variables().front(), a);
    // These are `a` and the variable added above; the failed `addSecret` left no half-made entry
    // behind.
    EXPECT_EQ(state->variables().size(), 2u);
    EXPECT_EQ(model->vaultState()->kind, Kind::problem);
}

TEST_F(VariablesPaneTest, MakeSecretSealsTheTextAndDropsEveryPastValue)
{
    const QStringList texts{"five", "four", "three", "two", "one"};
    Entry tok = withValues(QStringLiteral("tok"), texts);
    // Pinned beforehand, so the check further down can tell that sealing removes the pin.
    tok.pinnedAt = clock;
    state->setVariables({tok, list(QStringLiteral("tasks"), {"a"})});

    EXPECT_FALSE(model->canMakeSecret()) << "nothing selected";
    model->setSelection(state->variables()[1].id);
    EXPECT_FALSE(model->canMakeSecret()) << "a list";
    model->setSelection(tok.id);
    ASSERT_TRUE(model->canMakeSecret());
    model->makeSecret();

    const Entry secret = state->variables().front();
    EXPECT_EQ(secret.id, tok.id);
    EXPECT_EQ(model->selection(), tok.id);
    EXPECT_EQ(secret.name, "!tok");
    EXPECT_FALSE(secret.pinnedAt);
    ASSERT_EQ(secret.versions.size(), 1);
    EXPECT_TRUE(secret.current().sealed);
    // The plain value is emptied, because the text may now exist only inside the sealed form.
    EXPECT_EQ(secret.current().value, "");
    EXPECT_EQ(secret.current().source, "API");
    EXPECT_EQ(VariablesPaneModel::valuesKeptText(secret), "—");
    EXPECT_EQ(VariablesPaneModel::onlyValueText(secret), "“\u2068!tok\u2069” has only ever held its current value.");
    EXPECT_FALSE(model->canMakeSecret()) << "a secret already";

    const QByteArray config = configBytes();
    // Each text is searched for with its quotes, as a whole string in the file; a bare "one" could
    // match inside some other word.
    for (const QString& text : texts)
        EXPECT_FALSE(config.contains(("\"" + text + "\"").toUtf8())) << text.toStdString();
    // Proves the variable did reach the file, without which the searches above would pass on an
    // empty one.
    EXPECT_TRUE(config.contains("\"!tok\""));

    unlock();
    // Opens the copy read back from disk, which shows that the saved form is complete and that the
    // newest text was the one sealed.
    EXPECT_EQ(vault->open(*saved().front().current().sealed).value(), "five");
}

// Without an owner to ask, a sealed value could never be read back here: making one would
// lose the text and its past values.
TEST_F(VariablesPaneTest, MakeSecretAndSecretNeedAnOwnerToAsk)
{
    const Entry tok = withValues(QStringLiteral("tok"), {"b", "a"});
    state->setVariables({tok});
    model->setSelection(tok.id);
    authenticator->unavailable = QStringLiteral("there is no login password to check.");
    EXPECT_FALSE(model->canAddSecret());
    EXPECT_FALSE(model->canMakeSecret());
    // Called although `canMakeSecret` says no: the model has to refuse by itself and not rely on a
    // disabled button.
    model->makeSecret();
    EXPECT_EQ(state->variables().front(), tok);
}

// The history box acts on its variable by id: a write from elsewhere that moves it, or
// removes it, never sends a restore or a forget to another variable.
TEST_F(VariablesPaneTest, RestoreAndForgetFindTheirVariableByIdentifier)
{
    const Entry colour = withValues(QStringLiteral("colour"), {"red", "green", "blue", "cyan"});
    const Entry other = withValues(QStringLiteral("other"), {"x", "y"});
    state->setVariables({colour, other});
    model->setSelection(colour.id);
    const QUuid blue = colour.versions[2].id;

    // A pipeline writes a new variable in front of it in the meantime.
    std::vector<Entry> moved = state->variables();
    // Pushes `colour` from row 0 to row 1, so an action that remembered the row would now hit the
    // newcomer.
    moved.insert(moved.begin(), plain(QStringLiteral("newcomer"), QStringLiteral("n")));
    state->setVariables(moved);

    model->restore(colour.id, blue);
    EXPECT_EQ(model->variable(colour.id)->value(), "blue");
    // Restoring puts a new version in front and keeps the old ones, so four become five.
    EXPECT_EQ(model->variable(colour.id)->versions.size(), 5);
    EXPECT_EQ(*model->variable(other.id), other);
    EXPECT_EQ(state->variables().front().value(), "n");

    model->forgetPastValues(colour.id);
    // Row 1 is `colour`, behind the newcomer. Only the restored value is left, and the saved file
    // agrees.
    ASSERT_EQ(saved()[1].versions.size(), 1);
    EXPECT_EQ(saved()[1].value(), "blue");
    EXPECT_EQ(VariablesPaneModel::onlyValueText(*model->variable(colour.id)), "“\u2068colour\u2069” has only ever held its current value.");

    // Once gone, nothing happens.
    model->setSelection(other.id);
    (void)state->variableEdits().deleteVariable(other.id);
    // Taken after the deletion, so the comparison shows that neither call brings the variable back
    // or touches another.
    const std::vector<Entry> before = state->variables();
    model->restore(other.id, other.versions[1].id);
    model->forgetPastValues(other.id);
    EXPECT_EQ(state->variables(), before);
    // The id selected earlier no longer names a variable, so lookups come back empty and
    // `removeSelected` ends with no selection.
    EXPECT_FALSE(model->selectedVariable());
    EXPECT_FALSE(model->canMakeSecret());
    model->removeSelected();
    EXPECT_FALSE(model->selection());
}

TEST_F(VariablesPaneTest, TheTableTexts)
{
    EXPECT_EQ(model->countText(), "0 variables");
    const Entry one = list(QStringLiteral("tasks"), {"only"});
    const Entry three = withValues(QStringLiteral("v"), {"c", "b", "a"});
    state->setVariables({one});
    EXPECT_EQ(model->countText(), "1 variable");
    EXPECT_EQ(VariablesPaneModel::prefix(one), "@");
    EXPECT_EQ(VariablesPaneModel::itemsText(one), "1 item");
    EXPECT_EQ(VariablesPaneModel::itemsText(list(QStringLiteral("l"), {"a", "b", "c"})), "3 items");
    EXPECT_EQ(VariablesPaneModel::itemsText(three), "—");
    EXPECT_EQ(VariablesPaneModel::prefix(three), "$");
    // A count is shown only when there are past values: one version gives a dash, three give "3".
    EXPECT_EQ(VariablesPaneModel::valuesKeptText(one), "—");
    EXPECT_EQ(VariablesPaneModel::valuesKeptText(three), "3");
    EXPECT_EQ(VariablesPaneModel::historyTitle(one), "History of @\u2068tasks\u2069");
    EXPECT_EQ(VariablesPaneModel::historyTitle(plain(QString())), "History");
    // A bang with no name after it does not make a secret.
    EXPECT_EQ(VariablesPaneModel::valueKind(plain(QStringLiteral("!"))), VariablesPaneModel::ValueKind::plain);
}

TEST_F(VariablesPaneTest, TheViewFollowsTheModel)
{
    // The view is given the state and not the fixture's `model`, so changes made outside it arrive
    // through the state.
    VariablesPreferencesView view(*state);
    // The pane table model keeps the item-model contract through every change below.
    QAbstractItemModelTester tableChecked(view.table()->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(view.countLabel()->text(), "0 variables");
    // The view is never shown, so this asks whether the box would be visible if it were.
    EXPECT_FALSE(view.historyBox()->isVisibleTo(&view));
    view.addButton()->click();
    EXPECT_EQ(view.table()->model()->rowCount(), 1);
    ASSERT_TRUE(view.nameField(0));
    EXPECT_EQ(view.nameField(0)->text(), "variable1");
    EXPECT_TRUE(view.historyBox()->isVisibleTo(&view));
    EXPECT_EQ(view.historyBox()->title(), "History of $\u2068variable1\u2069");

    view.nameField(0)->setFocus();
    view.nameField(0)->selectAll();
    view.nameField(0)->insert(QStringLiteral("a!b"));
    EXPECT_EQ(state->variables().front().name, "ab");
    // The field is rewritten too, so it does not go on showing a bang that the stored name lacks.
    EXPECT_EQ(view.nameField(0)->text(), "ab");

    std::vector<Entry> variables = state->variables();
    variables.push_back(plain(QStringLiteral("ab")));
    state->setVariables(variables);
    EXPECT_EQ(view.nameWarningLabel()->text(), "Two variables are named “\u2068ab\u2069”. The lower one is ignored.");
    EXPECT_TRUE(view.nameWarningLabel()->isVisibleTo(&view));

    authenticator->unavailable = QStringLiteral("no password");
    // Emits the signal by hand, so the menu updates its items without a popup being opened.
    view.addButton()->menu()->aboutToShow();
    EXPECT_FALSE(view.addSecretItem()->isEnabled());
    // Writes the same variables back to make the view refresh, after which the button has to
    // reflect the missing owner.
    state->setVariables(state->variables());
    EXPECT_FALSE(view.makeSecretButton()->isEnabled());
}

// A name past the limit is refused whole, with the limit said, rather than cut where the field
// stops taking characters; a name at the limit is taken, and a stored longer one is left alone.
TEST_F(VariablesPaneTest, ANameLongerThanTheLimitIsRefusedWithTheLimit)
{
    const QString longest(256, u'n');
    const Entry variable = plain(QStringLiteral("short"));
    const Entry stored = plain(QString(300, u's'));
    state->setVariables({variable, stored});
    // One character over, 257, and the name is not shortened to fit.
    EXPECT_FALSE(model->setBareName(variable.id, longest + u'n'));
    EXPECT_EQ(state->variables().front().name, "short");
    EXPECT_EQ(model->nameWarning(),
              (VariablesPaneModel::NameWarning{"A name can be at most 256 characters long — this one has 257.", true}));
    EXPECT_TRUE(model->setBareName(variable.id, longest));
    EXPECT_EQ(state->variables().front().name, longest);
    EXPECT_FALSE(model->nameWarning()) << "a name that fits clears the refusal";
    EXPECT_EQ(state->variables().back().name, stored.name) << "a stored longer name stays as it was";

    // Pasted into the field, a page of text is refused whole and the field shows the name again.
    VariablesPreferencesView view(*state);
    QLineEdit* field = view.nameField(0);
    ASSERT_TRUE(field);
    field->setFocus();
    field->selectAll();
    // A field that cut the paste to 256 characters would hand over a name the model accepts, and
    // the stored name would be replaced by a run of "p".
    field->insert(QString(100000, u'p'));
    EXPECT_EQ(state->variables().front().name, longest);
    EXPECT_EQ(field->text(), longest);
    EXPECT_TRUE(view.nameWarningLabel()->text().startsWith("A name can be at most 256 characters long"))
        << view.nameWarningLabel()->text().toStdString();

    // The box's title and text stay on a line a pane can hold, the sigil before the name.
    model->setSelection(stored.id);
    // The name is cut to 48 characters plus an ellipsis before it is wrapped, so the closing
    // isolate mark is still there after the cut.
    const QString cut = QString(48, u's') + u'…';
    EXPECT_EQ(VariablesPaneModel::historyTitle(stored), "History of $\u2068" + cut + "\u2069");
    EXPECT_EQ(VariablesPaneModel::onlyValueText(stored), "“\u2068" + cut + "\u2069” has only ever held its current value.");
}

} // namespace
