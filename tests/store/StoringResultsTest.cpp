/*
 * Checks how a pipeline's result is written to a variable with > (replace) or >> (append), as text
 * ($) or as a list (@). Each test sets up variables, moves the clock, stores an assignment through
 * the state's runs and then looks at the returned label and the variable's versions, newest first.
 * A write either adds a version or only refreshes the newest one's date. Names starting with "!"
 * followed by more text take another path, where the value is sealed and needs the vault unlocked
 * to be read back.
 */
#include "VaultStateFixture.h"

#include "engine/PipelineContext.h"
#include "util/Json.h"

using namespace qb;
using qbtest::VaultStateTest;

namespace {

// An absent list means the result is plain text, while an empty list is a real list with no items;
// the two must stay distinct, because a list destination turns plain text into one item.
pipeline::Assignment assign(const QString& name, bool isList, bool appends, const QString& text,
                            std::optional<QStringList> list = std::nullopt)
{
    return pipeline::Assignment{
        .destination = {.name = name, .isList = isList, .appends = appends},
        .value = {.text = text, .list = list ? std::optional<ListValue>(ListValue{*list}) : std::nullopt}};
}

Entry textVariable(const QString& name, const QString& value)
{
    return Entry{.name = name, .versions = {EntryVersion{.value = value}}};
}

// A list variable carries its items twice, as the list and as text joined with newlines, and the
// expected values below rely on both.
Entry listVariable(const QString& name, const QStringList& items)
{
    return Entry{.name = name, .versions = {EntryVersion{.value = items.join(QLatin1Char('\n')), .list = ListValue{items}}}};
}

class StoringResultsTest : public VaultStateTest {
protected:
    /// Stores into the state and answers the label, which must come with success.
    QString stored(const pipeline::Assignment& assignment, const std::optional<QString>& source = std::nullopt)
    {
        // The message is streamed only when the expectation fails, so the failure is not
        // dereferenced on success.
        const PipelineRuns::Stored result = state->runs().store(assignment, source);
        EXPECT_TRUE(result.ok()) << result.failure->message().toStdString();
        return result.label;
    }
};

struct Case {
    const char* what;
    std::vector<Entry> before;
    pipeline::Assignment assignment;
    QString label;
    /// The destination's newest value and list afterwards, and how many versions it has.
    QString value;
    // No value here means the newest version must be text only, which differs from an empty list.
    std::optional<QStringList> list;
    std::size_t versions;
};

} // namespace

TEST_F(StoringResultsTest, TextAndListDestinations)
{
    const QString name = QStringLiteral("v");
    const QStringList abc{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    // A new version is decided by text and list together: storing a, b, c over the same list keeps
    // one version, but over the text "a\nb\nc" it makes a second, since only the list differs. The
    // item count appears in the label only when appending to a list, so adding "d" to three items
    // gives "@v (4 items)" while replacing gives "@v".
    const std::vector<Case> cases{
        {"> $v makes a text variable", {}, assign(name, false, false, QStringLiteral("hi")), QStringLiteral("$v"),
         QStringLiteral("hi"), std::nullopt, 1},
        {">> $v on nothing makes it with the text alone", {}, assign(name, false, true, QStringLiteral("hi")),
         QStringLiteral("$v"), QStringLiteral("hi"), std::nullopt, 1},
        {">> $v joins with no separator", {textVariable(name, QStringLiteral("line one"))},
         assign(name, false, true, QStringLiteral("\u00a0two")), QStringLiteral("$v"),
         QStringLiteral("line one\u00a0two"), std::nullopt, 2},
        {"> $v with another text adds a version", {textVariable(name, QStringLiteral("old"))},
         assign(name, false, false, QStringLiteral("new")), QStringLiteral("$v"), QStringLiteral("new"), std::nullopt, 2},
        {"> $v over a list with a list value stores the text only", {listVariable(name, abc)},
         assign(name, false, false, QStringLiteral("x\ny"), QStringList{QStringLiteral("x"), QStringLiteral("y")}),
         QStringLiteral("$v"), QStringLiteral("x\ny"), std::nullopt, 2},
        {">> @v onto three lines of text", {textVariable(name, QStringLiteral("a\nb\nc"))},
         assign(name, true, true, QStringLiteral("d"), QStringList{QStringLiteral("d")}), QStringLiteral("@v (4 items)"),
         QStringLiteral("a\nb\nc\nd"), abc + QStringList{QStringLiteral("d")}, 2},
        {">> @v with plain text adds one whole item", {listVariable(name, abc)},
         assign(name, true, true, QStringLiteral("d\ne")), QStringLiteral("@v (4 items)"),
         QStringLiteral("a\nb\nc\nd\ne"), abc + QStringList{QStringLiteral("d\ne")}, 2},
        {">> @v on nothing", {}, assign(name, true, true, QStringLiteral("only")), QStringLiteral("@v (1 item)"),
         QStringLiteral("only"), QStringList{QStringLiteral("only")}, 1},
        {">> @v onto an empty text", {textVariable(name, QString())}, assign(name, true, true, QStringLiteral("x")),
         QStringLiteral("@v (1 item)"), QStringLiteral("x"), QStringList{QStringLiteral("x")}, 2},
        {"> @v with plain text makes a one-item list", {listVariable(name, abc)},
         assign(name, true, false, QStringLiteral("one\nitem")), QStringLiteral("@v"), QStringLiteral("one\nitem"),
         QStringList{QStringLiteral("one\nitem")}, 2},
        {"> @v with the same elements refreshes", {listVariable(name, abc)},
         assign(name, true, false, QStringLiteral("a\nb\nc"), abc), QStringLiteral("@v"), QStringLiteral("a\nb\nc"), abc, 1},
        {"> @v over the same lines as text adds a list version", {textVariable(name, QStringLiteral("a\nb\nc"))},
         assign(name, true, false, QStringLiteral("a\nb\nc"), abc), QStringLiteral("@v"), QStringLiteral("a\nb\nc"), abc, 2},
        {"> @v with an empty list", {}, assign(name, true, false, QString(), QStringList{}), QStringLiteral("@v"),
         QString(), QStringList{}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Replaces the variables left by the previous case, so the cases do not depend on each
        // other; only the clock keeps running through the table.
        state->setVariables(c.before);
        advance(60);
        EXPECT_EQ(stored(c.assignment, QStringLiteral("trigger")), c.label);
        // Stops the test before front() is called on an empty vector.
        ASSERT_EQ(state->variables().size(), 1u);
        const Entry& v = state->variables().front();
        EXPECT_EQ(v.value(), c.value);
        EXPECT_EQ(v.current().list, c.list ? std::optional<ListValue>(ListValue{*c.list}) : std::nullopt);
        EXPECT_EQ(v.versions.size(), c.versions);
        EXPECT_EQ(v.current().date, clock);
        // The source is checked only if a version was added. With no variable before, the count
        // compared against is 0, so the first version counts as added; the refresh case stays at 1
        // and is skipped, as a refresh does not take the new source.
        if (v.versions.size() > (c.before.empty() ? 0u : c.before.front().versions.size())) {
            EXPECT_EQ(v.current().source, QStringLiteral("trigger"));
        }
    }
}

TEST_F(StoringResultsTest, ReplacingWithTheSameTextOnlyRefreshesTheDate)
{
    EXPECT_EQ(stored(assign(QStringLiteral("note"), false, false, QStringLiteral("same")), QStringLiteral("first")),
              QStringLiteral("$note"));
    advance(120);
    EXPECT_EQ(stored(assign(QStringLiteral("note"), false, false, QStringLiteral("same")), QStringLiteral("second")),
              QStringLiteral("$note"));
    const Entry* note = variable(QStringLiteral("note"));
    ASSERT_EQ(note->versions.size(), 1u);
    EXPECT_EQ(note->current().date, clock);
    // The refresh moves the date but keeps the source of the write that made the version.
    EXPECT_EQ(note->current().source, QStringLiteral("first"));
}

TEST_F(StoringResultsTest, NamesThatAreNotVariablesStoreNothing)
{
    // The counter is shared with the lambda because the state belongs to the fixture and outlives
    // this function's locals; a captured reference could dangle if the signal came during
    // teardown.
    const auto changes = std::make_shared<int>(0);
    QObject::connect(state.get(), &AppState::variablesChanged, [changes] { ++*changes; });
    EXPECT_EQ(stored(assign(QStringLiteral("12"), false, false, QStringLiteral("x"))), QStringLiteral("$12"));
    // A digit outside ASCII counts as a number too, and the label has no item count even though
    // this is a list append, since nothing was stored.
    EXPECT_EQ(stored(assign(QStringLiteral("\u0663"), true, true, QStringLiteral("x"))), QStringLiteral("@\u0663"));
    EXPECT_EQ(stored(assign(QString(), false, false, QStringLiteral("x"))), QStringLiteral("$"));
    EXPECT_TRUE(state->variables().empty());
    EXPECT_EQ(*changes, 0);

    // "!" alone is an ordinary variable: its value stays readable and is not sealed, unlike
    // "!token".
    EXPECT_EQ(stored(assign(QStringLiteral("!"), false, true, QStringLiteral("bang"))), QStringLiteral("$!"));
    EXPECT_EQ(variable(QStringLiteral("!"))->value(), QStringLiteral("bang"));
    EXPECT_FALSE(variable(QStringLiteral("!"))->current().sealed.has_value());
}

TEST_F(StoringResultsTest, ANameInAnotherNormalisationWritesTheSameVariable)
{
    state->setVariables({textVariable(QStringLiteral("caf\u00e9"), QStringLiteral("old")), textVariable(QStringLiteral("x"), {})});
    // The name is matched across composed and decomposed spellings. The variable keeps its stored
    // spelling, while the label repeats the one in the assignment.
    EXPECT_EQ(stored(assign(QStringLiteral("cafe\u0301"), false, true, QStringLiteral("+new"))),
              QStringLiteral("$cafe\u0301"));
    ASSERT_EQ(state->variables().size(), 2u);
    EXPECT_EQ(state->variables().front().name, QStringLiteral("caf\u00e9"));
    EXPECT_EQ(state->variables().front().value(), QStringLiteral("old+new"));
}

TEST_F(StoringResultsTest, SecretsAreSealedAndReplaced)
{
    // All three writes happen before unlock() is called: sealing does not wait for it, only the
    // reading further down comes after it.
    EXPECT_EQ(stored(assign(QStringLiteral("!token"), false, false, QStringLiteral("abc123")), QStringLiteral("API")),
              QStringLiteral("$!token"));
    advance(5);
    // Appending replaces, a list is kept as its text, and the same plaintext still adds a version.
    EXPECT_EQ(stored(assign(QStringLiteral("!token"), true, true, QStringLiteral("p\nq"),
                            QStringList{QStringLiteral("p"), QStringLiteral("q")})),
              QStringLiteral("@!token"));
    advance(5);
    (void)stored(assign(QStringLiteral("!token"), false, false, QStringLiteral("p\nq")));

    const Entry* token = variable(QStringLiteral("!token"));
    ASSERT_NE(token, nullptr);
    ASSERT_EQ(token->versions.size(), 3u);
    // Older versions are checked as well as the newest, so a replaced secret must not leave its
    // text or list behind.
    for (const EntryVersion& version : token->versions) {
        EXPECT_TRUE(version.value.isEmpty());
        EXPECT_FALSE(version.list.has_value());
        ASSERT_TRUE(version.sealed.has_value());
    }
    EXPECT_EQ(token->current().date, clock);
    // Index 2 is the first write, as versions run from newest to oldest.
    EXPECT_EQ(token->versions[2].source, QStringLiteral("API"));

    unlock();
    EXPECT_EQ(opened(token->versions[0]), QStringLiteral("p\nq"));
    EXPECT_EQ(opened(token->versions[1]), QStringLiteral("p\nq"));
    EXPECT_EQ(opened(token->versions[2]), QStringLiteral("abc123"));

    // What the configuration file would hold of the variables carries no plaintext.
    const QByteArray config = json::writePretty(json::encode(state->variables()));
    EXPECT_FALSE(config.contains("abc123"));
    // JSON writes a newline as a backslash and an n, so the escaped form is what a leaked value
    // would look like.
    EXPECT_FALSE(config.contains("p\\nq"));
    // Shows that the secret was encoded at all; without this, empty output would pass the two
    // checks above.
    EXPECT_TRUE(config.contains("sealed"));
}

TEST_F(StoringResultsTest, AFailedSealIsReportedAndStoresNothing)
{
    keychain->failWith(Keychain::Status::unavailable, QStringLiteral("no keyring is running"));
    const std::vector<Entry> before{textVariable(QStringLiteral("kept"), QStringLiteral("v"))};
    state->setVariables(before);

    const PipelineRuns::Stored result =
        state->runs().store(assign(QStringLiteral("!token"), false, false, QStringLiteral("abc")));
    EXPECT_FALSE(result.ok());
    // The label is filled in even when the store fails, so a caller must look at ok() and not at
    // the label.
    EXPECT_EQ(result.label, QStringLiteral("$!token"));
    ASSERT_TRUE(result.failure.has_value());
    EXPECT_EQ(result.failure->kind(), SecretStore::Failure::Kind::cannotSeal);
    EXPECT_EQ(state->variables(), before);

    // The same for an existing secret, through the static form and a seal of the caller's.
    std::vector<Entry> variables{Entry{.name = QStringLiteral("!pin"), .versions = {EntryVersion{}}}};
    // The static form works on the caller's vector in place, so a copy is needed to show that a
    // failed seal leaves it as it was.
    const std::vector<Entry> untouched = variables;
    const PipelineRuns::Stored refused = PipelineRuns::store(
        assign(QStringLiteral("!pin"), false, false, QStringLiteral("1234")), variables, std::nullopt,
        [](const QString&) { return Result<SealedValue, SecretStore::Failure>(SecretStore::Failure::corrupt()); },
        clock);
    // The failure from the caller's seal comes back unchanged, not turned into the cannotSeal kind
    // seen above.
    EXPECT_EQ(refused.failure, SecretStore::Failure::corrupt());
    EXPECT_EQ(variables, untouched);
}
