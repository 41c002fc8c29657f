/*
 * Checks how the state writes, refreshes, deletes and shows variables, how it gathers copies into
 * a list, and what a pipeline context carries. Tests seed entries through setVariables when they
 * need names or duplicates that the edit calls would not make, then act through variableEdits,
 * gathering, runs and the vault. Results are read back from the state, which shares the fixture's
 * clock, vault and list progress, so moving the clock or unlocking the vault changes what later
 * calls see. Contexts are taken before and after such changes to show that they are copies.
 */
#include "VaultStateFixture.h"
#include "engine/PipelineContext.h"

using namespace qb;
using qbtest::VaultStateTest;

namespace {

class VariablesTest : public VaultStateTest {
protected:
    // Gives the names in stored order, so a comparison also checks that new variables are
    // appended.
    [[nodiscard]] QStringList names() const
    {
        QStringList all;
        for (const Entry& entry : state->variables())
            all.append(entry.name);
        return all;
    }

    /// Counts the notices of a change signal of the state.
    template <class Signal> [[nodiscard]] std::shared_ptr<int> count(Signal signal)
    {
        // The slot and the caller share the counter, so it stays valid whichever goes first. The
        // state is both sender and context, which ends the connection with it. Signals sent before
        // this call are not counted, so where a test calls it matters.
        auto counter = std::make_shared<int>(0);
        QObject::connect(state.get(), signal, state.get(), [counter] { ++*counter; });
        return counter;
    }
};

// Both spell the same word, but this one has five UTF-16 units (e, then a combining accent) and
// the other four. QString's == compares units and finds them different, so a lookup must normalise
// to match them.
const QString decomposedCafe = QStringLiteral("cafe\u0301");
const QString precomposedCafe = QStringLiteral("caf\u00e9");

} // namespace

TEST_F(VariablesTest, OnlyOrdinaryNamesAreWritten)
{
    // Three kinds of name are refused: the empty one, those made up of number characters in any
    // script, and "!" followed by more. The last entry holds characters that are numbers but not
    // decimal digits, so a check with QChar::isDigit alone would let it through.
    const QStringList refused{QString(),
                              QStringLiteral("12"),
                              QStringLiteral("!token"),
                              QStringLiteral("!\u00e9"),
                              QStringLiteral("\u0661\u0662"),  // Arabic-Indic digits
                              QStringLiteral("\uff11\uff12"),  // full-width digits
                              QStringLiteral("\u216b\u00bd")}; // a Roman numeral and a fraction
    const auto changes = count(&AppState::variablesChanged);
    for (const QString& name : refused) {
        state->variableEdits().setVariable(name, QStringLiteral("value"));
        state->variableEdits().setList(name, ListValue{{QStringLiteral("a")}});
        EXPECT_EQ(variable(name), nullptr) << name.toStdString();
    }
    EXPECT_TRUE(state->variables().empty());
    EXPECT_EQ(*changes, 0);

    // The near misses are ordinary names: "!" with nothing after it is stored unsealed, and a
    // digit beside a letter does not make a position.
    state->variableEdits().setVariable(QStringLiteral("!"), QStringLiteral("bang"));
    state->variableEdits().setVariable(QStringLiteral("a1"), QStringLiteral("mixed"));
    state->variableEdits().setList(QStringLiteral("_"), ListValue{{QStringLiteral("x")}});
    EXPECT_EQ(names(), (QStringList{QStringLiteral("!"), QStringLiteral("a1"), QStringLiteral("_")}));
    EXPECT_EQ(variable(QStringLiteral("!"))->value(), QStringLiteral("bang"));
    EXPECT_FALSE(variable(QStringLiteral("!"))->current().sealed.has_value());
}

TEST_F(VariablesTest, WritingTextKeepsVersionsAndRefreshesTheSameValue)
{
    state->variableEdits().setVariable(QStringLiteral("greeting"), QStringLiteral("hello"), QStringLiteral("API"));
    // A copy, because the clock itself moves with advance.
    const QDateTime first = clock;
    advance(60);
    state->variableEdits().setVariable(QStringLiteral("greeting"), QStringLiteral("hello"), QStringLiteral("other"));
    // This points at an entry the state holds, and a write may move or replace entries, so the
    // pointer is looked up again after a write before it is relied on.
    const Entry* greeting = variable(QStringLiteral("greeting"));
    ASSERT_NE(greeting, nullptr);
    ASSERT_EQ(greeting->versions.size(), 1u);
    EXPECT_EQ(greeting->current().date, clock);
    EXPECT_EQ(greeting->current().source, QStringLiteral("API")); // only the date moves
    EXPECT_NE(greeting->current().date, first);

    advance(60);
    state->variableEdits().setVariable(QStringLiteral("greeting"), QStringLiteral("bye"));
    greeting = variable(QStringLiteral("greeting"));
    // An ASSERT, since versions[1] below would read out of bounds if the write had not added a
    // version.
    ASSERT_EQ(greeting->versions.size(), 2u);
    EXPECT_EQ(greeting->value(), QStringLiteral("bye"));
    EXPECT_EQ(greeting->current().source, std::nullopt);
    EXPECT_EQ(greeting->current().date, clock);
    EXPECT_EQ(greeting->versions[1].value, QStringLiteral("hello"));

    // Two versions exist already, so twenty more make 22. With "19 times" in front and "0 times"
    // at the back, exactly twenty are left: the newest comes first and the oldest two are dropped.
    for (int i = 0; i < 20; ++i)
        state->variableEdits().setVariable(QStringLiteral("greeting"), QString::number(i) + QStringLiteral(" times"));
    greeting = variable(QStringLiteral("greeting"));
    ASSERT_EQ(greeting->versions.size(), Entry::maxVersions);
    EXPECT_EQ(greeting->value(), QStringLiteral("19 times"));
    EXPECT_EQ(greeting->versions.back().value, QStringLiteral("0 times")); // "hello" and "bye" went
}

TEST_F(VariablesTest, TheSameTextOverAListOnlyRefreshesTheDate)
{
    state->variableEdits().setList(QStringLiteral("fruit"),
                                   ListValue{{QStringLiteral("apple"), QStringLiteral("pear")}});
    advance(30);
    // The list's text is its elements joined by newlines, here "apple\npear", so this write counts
    // as the same value. No version is added and the elements survive, although plain text was
    // written.
    state->variableEdits().setVariable(QStringLiteral("fruit"), QStringLiteral("apple\npear"));
    const Entry* fruit = variable(QStringLiteral("fruit"));
    ASSERT_EQ(fruit->versions.size(), 1u);
    EXPECT_EQ(fruit->current().list, (ListValue{{QStringLiteral("apple"), QStringLiteral("pear")}}));
    EXPECT_EQ(fruit->current().date, clock);
}

TEST_F(VariablesTest, WritingAListComparesElementsAndText)
{
    const ListValue lines{{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}};
    state->variableEdits().setVariable(QStringLiteral("letters"), QStringLiteral("a\nb\nc"));
    // The reverse of the case above: a list written over equal plain text does add a version,
    // because the elements are new information.
    state->variableEdits().setList(QStringLiteral("letters"), lines, QStringLiteral("API"));
    const Entry* letters = variable(QStringLiteral("letters"));
    ASSERT_EQ(letters->versions.size(), 2u); // plain text of the same lines is not a list
    EXPECT_EQ(letters->current().list, lines);
    EXPECT_EQ(letters->value(), QStringLiteral("a\nb\nc"));
    EXPECT_EQ(letters->current().source, QStringLiteral("API"));

    advance(10);
    state->variableEdits().setList(QStringLiteral("letters"), lines);
    letters = variable(QStringLiteral("letters"));
    EXPECT_EQ(letters->versions.size(), 2u);
    EXPECT_EQ(letters->current().date, clock);

    // Two elements, "a" and "b\nc", join to the same "a\nb\nc" as the three before. Comparing text
    // alone would miss the change.
    state->variableEdits().setList(QStringLiteral("letters"), ListValue{{QStringLiteral("a"), QStringLiteral("b\nc")}});
    EXPECT_EQ(variable(QStringLiteral("letters"))->versions.size(), 3u); // same text, other elements

    // An empty list is a value like any other: it creates the entry, and its text is empty.
    state->variableEdits().setList(QStringLiteral("none"), ListValue{});
    const Entry* none = variable(QStringLiteral("none"));
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->current().list, ListValue{});
    EXPECT_EQ(none->value(), QString());
}

TEST_F(VariablesTest, NamesMatchUnderCanonicalEquivalenceAndTheFirstWins)
{
    // setVariables keeps duplicates as given, which lets the test hold two entries of one name at
    // positions 0 and 2.
    state->setVariables({Entry{.name = precomposedCafe, .versions = {EntryVersion{.value = QStringLiteral("first")}}},
                         Entry{.name = QStringLiteral("other"), .versions = {EntryVersion{.value = QStringLiteral("o")}}},
                         Entry{.name = precomposedCafe, .versions = {EntryVersion{.value = QStringLiteral("second")}}}});
    // The decomposed spelling finds the first precomposed entry. Had it matched nothing, a fifth
    // entry would have been appended; had the last match won, "second" would be gone.
    state->variableEdits().setVariable(decomposedCafe, QStringLiteral("written"));
    state->variableEdits().setVariable(QStringLiteral("new"), QStringLiteral("last"));

    const std::vector<Entry>& variables = state->variables();
    ASSERT_EQ(variables.size(), 4u);
    EXPECT_EQ(variables[0].value(), QStringLiteral("written"));
    EXPECT_EQ(variables[2].value(), QStringLiteral("second"));
    EXPECT_EQ(variables[3].name, QStringLiteral("new")); // new variables go at the end

    const QMap<QString, QString> map = state->variableEdits().variableMap();
    // Four entries give three keys because the duplicates share one. Filling the map in list order
    // with plain inserts would leave "second" there, so the first entry has to be kept on purpose.
    EXPECT_EQ(map.size(), 3);
    EXPECT_EQ(map.value(precomposedCafe), QStringLiteral("written"));
}

TEST_F(VariablesTest, TheDisplayMapMasksSecretsAndSkipsPositions)
{
    // Sealing comes before unlock(): it works on a locked vault, and only opening needs it
    // unlocked.
    const SealedValue sealed = vault->seal(QStringLiteral("hunter2")).value();
    unlock(); // even unlocked, the map never shows a secret
    // Seeded directly because the edit calls refuse "!pass", "3" and the empty name. Of these, "3"
    // and the empty name are left out of the map, "!pass" shows as bullets, and the lone "!" shows
    // its text.
    state->setVariables({Entry{.name = QStringLiteral("!pass"), .versions = {EntryVersion{.sealed = sealed}}},
                         Entry{.name = QStringLiteral("3"), .versions = {EntryVersion{.value = QStringLiteral("pos")}}},
                         Entry{.name = QString(), .versions = {EntryVersion{.value = QStringLiteral("history")}}},
                         Entry{.name = QStringLiteral("!"), .versions = {EntryVersion{.value = QStringLiteral("bang")}}}});
    state->variableEdits().setList(QStringLiteral("items"), ListValue{{QStringLiteral("x"), QStringLiteral("y")}});

    const QMap<QString, QString> expected{{QStringLiteral("!pass"), secretBullets},
                                          {QStringLiteral("!"), QStringLiteral("bang")},
                                          {QStringLiteral("items"), QStringLiteral("x\ny")}};
    EXPECT_EQ(state->variableEdits().variableMap(), expected);
}

TEST_F(VariablesTest, DeletingByIdentifierSweepsImagesNoLongerUsed)
{
    const StoredImage image = storedImage(1);
    // The image sits in the picture's older version, behind a text, so the sweep must look through
    // all versions and not just the current one.
    state->setVariables({Entry{.name = QStringLiteral("!secret"), .versions = {EntryVersion{}}},
                         Entry{.name = QStringLiteral("picture"),
                               .versions = {EntryVersion{.value = QStringLiteral("now text")}, EntryVersion{.image = image}}}});
    ASSERT_EQ(imageFiles().size(), 1);

    // An id that matches nothing gives nullopt and leaves both entries alone.
    EXPECT_EQ(state->variableEdits().deleteVariable(QUuid::createUuid()), std::nullopt);
    EXPECT_EQ(state->variables().size(), 2u);

    // Copied rather than referenced, since the deletion removes the stored entry and the copy is
    // compared with what is returned.
    const Entry secret = state->variables()[0];
    EXPECT_EQ(state->variableEdits().deleteVariable(secret.id), secret); // name rules do not apply
    // The secret's removal moved the picture to index 0. Its image file must still be there,
    // because an entry that remains uses it.
    const Entry picture = state->variables()[0];
    EXPECT_EQ(imageFiles().size(), 1);
    EXPECT_EQ(state->variableEdits().deleteVariable(picture.id), picture);
    EXPECT_TRUE(state->variables().empty());
    // Swept once the files no longer name it, which the history's own thread tells.
    EXPECT_TRUE(qbtest::spinUntil([&] { return imageFiles().isEmpty(); }));
}

TEST_F(VariablesTest, GatheringHoldsAtMostFiftyCopies)
{
    EXPECT_FALSE(state->gathering().collect(QStringLiteral("nobody gathers")));
    EXPECT_EQ(state->gathering().endCollecting(), std::nullopt);
    EXPECT_EQ(state->collected(), std::nullopt);

    state->setCollected(Gathering{});
    // Connected after the gathering starts, so that setCollected's own change is not counted. The
    // 51 below is then one signal for each collect call: 49, the fiftieth, and the refused one.
    const auto changes = count(&AppState::collectedChanged);
    QStringList copied;
    for (int i = 1; i <= 49; ++i) {
        copied.append(QString::number(i));
        EXPECT_FALSE(state->gathering().collect(copied.last()));
    }
    copied.append(QStringLiteral("50"));
    // True marks the copy that fills the gathering. The next call returns false again and adds
    // nothing, so a caller acting on true does so once.
    EXPECT_TRUE(state->gathering().collect(copied.last()));
    EXPECT_FALSE(state->gathering().collect(QStringLiteral("51")));
    EXPECT_EQ(state->collected()->items, copied);
    EXPECT_EQ(*changes, 51); // the full gathering is still written back

    EXPECT_EQ(state->gathering().endCollecting(), copied);
    EXPECT_EQ(state->collected(), std::nullopt);

    // A gathering ended with no copies gives an empty list, while ending when none is running
    // gives nullopt, so callers can tell the two apart.
    state->setCollected(Gathering{});
    EXPECT_EQ(state->gathering().endCollecting(), QStringList{});
}

TEST_F(VariablesTest, AFinishedGatheringIsStoredAsTheUnderscoreList)
{
    state->variableEdits().setList(CopyGathering::listName, ListValue{{QStringLiteral("old")}});
    state->setCollected(Gathering{});
    (void)state->gathering().collect(QStringLiteral("one"));
    (void)state->gathering().collect(QStringLiteral("two"));
    const QStringList items = state->gathering().endCollecting().value();
    // The value carries both forms, the joined text "one\ntwo" and the elements. Without the list
    // part the elements could not be told from plain lines.
    const PipelineRuns::Stored stored = state->runs().store(
        pipeline::Assignment{.destination = {.name = CopyGathering::listName, .isList = true},
                             .value = {.text = items.join(QLatin1Char('\n')), .list = ListValue{items}}},
        CopyGathering::gatheredSource);
    EXPECT_EQ(stored.label, QStringLiteral("@_"));
    const Entry* gathered = variable(QStringLiteral("_"));
    EXPECT_EQ(gathered->current().list, ListValue{items});
    EXPECT_EQ(gathered->current().source, QStringLiteral("Gathered"));
}

TEST_F(VariablesTest, PipelineContextIsASnapshotOfTheState)
{
    state->setHistory({textEntry(QStringLiteral("newest"), ago(1)), textEntry(QStringLiteral("older"), ago(2))});
    Action shout;
    shout.name = QStringLiteral("shout");
    state->setActions({shout});
    state->variableEdits().setVariable(QStringLiteral("name"), QStringLiteral("value"));
    // The state was given a pointer to this object, so a change here is seen when the next context
    // is built, with no call on the state.
    dealing.current = ListProgress{.elements = {QStringLiteral("a"), QStringLiteral("b")}, .position = 2};

    pipeline::Context context = state->runs().context();
    EXPECT_EQ(context.history, QList<Entry>(state->history().begin(), state->history().end()));
    EXPECT_EQ(context.variables, state->variables());
    EXPECT_EQ(context.actions, state->actions());
    EXPECT_EQ(context.input, std::nullopt);
    EXPECT_TRUE(context.running.isEmpty());
    EXPECT_EQ(context.source, std::nullopt);
    EXPECT_EQ(context.listProgress, dealing.current);
    EXPECT_EQ(context.now, clock);
    EXPECT_EQ(context.secrets, pipeline::Context::SecretAccess::locked());

    // Both sources change after the context was taken: the old one must keep "value", and a new
    // one must see that nothing is being dealt.
    state->variableEdits().setVariable(QStringLiteral("name"), QStringLiteral("changed"));
    dealing.current.reset();
    EXPECT_EQ(context.variables.front().value(), QStringLiteral("value"));
    EXPECT_EQ(state->runs().context().listProgress, std::nullopt);

    // A copy recorded after a context was taken shows in the next context, never in the earlier one.
    (void)state->recording().record(QStringLiteral("newer still"));
    EXPECT_EQ(context.history.size(), 2);
    const pipeline::Context later = state->runs().context();
    ASSERT_EQ(later.history.size(), 3);
    EXPECT_EQ(later.history.front().value(), QStringLiteral("newer still"));
    state->clearing().clearHistoryAndPins();
    EXPECT_TRUE(state->runs().context().history.isEmpty());
}

TEST_F(VariablesTest, PipelineContextReadsSecretsOnlyWhileUnlocked)
{
    std::vector<Entry> variables;
    const pipeline::Destination token{.name = QStringLiteral("!token")};
    // This static store works on the vector it is handed and seals through the function passed in,
    // so the state knows nothing of the token until setVariables.
    ASSERT_TRUE(
        PipelineRuns::store(pipeline::Assignment{.destination = token, .value = {QStringLiteral("s3cret"), {}}},
                            variables, std::nullopt, [&](const QString& text) { return vault->seal(text); }, clock)
            .ok());
    // A value sealed by another vault does not open here.
    QTemporaryDir elsewhere;
    // It has its own folder and keychain, so its key differs from the fixture vault's. The folder
    // is declared first and therefore outlives the store.
    SecretStore other({elsewhere.path(), std::make_shared<MemoryKeychain>(), authenticator, nullptr, {}});
    variables.push_back(
        Entry{.name = QStringLiteral("!foreign"), .versions = {EntryVersion{.sealed = other.seal(QStringLiteral("x")).value()}}});
    state->setVariables(variables);

    EXPECT_EQ(state->runs().context().secrets, pipeline::Context::SecretAccess::locked());
    unlock();
    // The foreign secret is missing from the map, yet it neither fails the context nor hides the
    // token that does open.
    const QMap<QString, QString> expected{{QStringLiteral("!token"), QStringLiteral("s3cret")}};
    const pipeline::Context context = state->runs().context();
    EXPECT_EQ(context.secrets, pipeline::Context::SecretAccess::unlocked(expected));
    EXPECT_EQ(context.variables, state->variables()); // sealed values travel with the variables

    // Access is decided anew at each context() call, so locking takes effect on the next one.
    vault->lockNow();
    EXPECT_EQ(state->runs().context().secrets, pipeline::Context::SecretAccess::locked());
}
