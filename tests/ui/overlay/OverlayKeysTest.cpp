/*
 * Presses key chords on a real OverlayKeys and checks what they lead to. The fixture joins it to a
 * real AppState and OverlayModel and to a target that writes down the calls it gets. Each press
 * returns whether the key was taken, and the effect is then read from the recorded calls or from
 * the model's page, selection, query and filter. Presses within a test build on each other, since
 * an earlier one may have changed the page or the highlighted row, so their order matters.
 */
#include "models/KeyCodes.h"
#include "store/AppState.h"
#include "ui/overlay/OverlayKeys.h"
#include "ui/overlay/OverlayModel.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using namespace qb;

namespace {

using Modifier = Shortcut::Modifier;
using Page = OverlayModel::Mode::Page;

// The Modifier names do not match the keys meant here: Ctrl is Modifier::command, while
// Modifier::control stands for Super.
constexpr auto ctrl = Modifier::command;
constexpr auto shift = Modifier::shift;
constexpr auto alt = Modifier::option;
constexpr auto super = Modifier::control;

Entry entry(const QString& value)
{
    Entry e;
    e.current().value = value;
    return e;
}

// The older version goes in behind the current one, so it is second on the history page: with "B"
// and "b0", Ctrl+2 there uses b0.
Entry withVersions(const QString& newest, const QString& older)
{
    Entry e = entry(newest);
    EntryVersion old;
    old.value = older;
    e.versions.push_back(old);
    return e;
}

// Stands in for the row actions, the pipeline and the controller: each call is written down by
// the title of the row it reaches, and an index without a row does nothing, as the real ones do.
// What only moves the model (the filter menu, the history and preview pages) is done on the
// real model.
class RecordingTarget : public OverlayKeyTarget {
public:
    explicit RecordingTarget(OverlayModel& model)
        : m_model(model)
    {
    }

    // Grows in call order across presses, so a test clears it before comparing the whole list or
    // looks at last() alone.
    QStringList calls;
    // Set by a test to make the handler believe that the query ends in a destination still without
    // a name.
    bool namingEmptyDestination = false;

    void activate(const OverlayRow& row) override { calls << "activate " + row.title(); }
    void togglePin(int i) override { onRow("pin", i); }
    void remove(int i) override { onRow("delete", i); }
    // Really opens the editor in the model, because later presses are judged by the page they
    // meet. The row must carry an entry, as it is dereferenced here.
    void beginEditing(int i) override
    {
        if (const auto row = m_model.row(i)) {
            calls << "edit " + row->title();
            m_model.edit(*row->entry());
        }
    }
    // Writes down the draft but neither stores it nor leaves the editor, so a test that goes on
    // must set the browse page itself.
    void commitEdit() override
    {
        if (m_model.mode().page == Page::editing)
            calls << "commit " + m_model.draft();
    }
    void showHistory(int i) override
    {
        if (const auto row = m_model.row(i)) {
            calls << "history " + row->title();
            m_model.showHistory(*row->entry());
        }
    }
    void useVersion(int i) override
    {
        if (const auto version = m_model.version(i))
            calls << "version " + version->value;
    }
    // The previewing mode gets its own copy of the row. The result tells the handler whether there
    // was a row to show.
    bool preview(int i) override
    {
        const auto row = m_model.row(i);
        if (row)
            m_model.setMode(OverlayModel::Mode::previewing(*row));
        return row.has_value();
    }
    bool gather(int i) override { return onRow("gather", i); }
    void redirect(int i) override { onRow("redirect", i); }
    void use(int i) override { onRow("use", i); }
    // Both completions always decline, so tests with this target reach what the handler does when
    // nothing can be completed.
    bool completeDestination(int) override { return false; }
    bool completeReference(int) override { return false; }
    bool startShellEntry(int i) override { return onRow("shell", i); }
    void insertReference(int i) override { onRow("reference", i); }
    // The model decides whether the line exists. Only an accepted choice is written down, and a
    // refusal is handed back to the handler.
    bool chooseFilter(int i) override
    {
        const bool chosen = m_model.chooseFilter(i);
        if (chosen)
            calls << QStringLiteral("filter %1").arg(i);
        return chosen;
    }
    bool isNamingEmptyDestination() const override { return namingEmptyDestination; }
    void runPipeline() override { calls << "run " + m_model.query(); }
    void hide(bool returningFocus) override { calls << (returningFocus ? "hide returning focus" : "hide"); }
    void usePlain(const Entry& e) override { calls << "plain " + e.value(); }
    void toggleRecording() override { calls << "pause"; }
    void openPreferences() override { calls << "preferences"; }
    void runBinding(const ShortcutBinding& binding) override { calls << "binding " + binding.keyword; }

private:
    // Looks the row up at the moment of the call, so the title is that of the row then at index i.
    // The methods with a bool result pass on whether a row was found.
    bool onRow(const QString& what, int i)
    {
        const auto row = m_model.row(i);
        if (row)
            calls << what + " " + row->title();
        return row.has_value();
    }

    OverlayModel& m_model;
};

// Gives each test its own state in a temporary folder, so no history, settings or filter carries
// over from one test to the next.
class OverlayKeysTest : public ::testing::Test {
protected:
    OverlayKeysTest()
    {
        state = std::make_unique<AppState>(AppState::Environment{.dataFolder = folder.path()});
        // With no actions, an empty history leaves the overlay without any rows, which the tests
        // of missing rows count on.
        state->setActions({});
        model = std::make_unique<OverlayModel>(*state);
        target = std::make_unique<RecordingTarget>(*model);
        keys = std::make_unique<OverlayKeys>(*state, *model, *target);
    }

    // The result is the handler's own: true when the key was taken, false when it is left for the
    // text field or page. The text is what the key would type, empty unless the digit or typing
    // matters.
    bool press(std::uint32_t keyCode, std::initializer_list<Modifier> modifiers = {}, const QString& text = {})
    {
        return keys->handle(Shortcut::make(keyCode, modifiers), text);
    }

    // Rows 0, 1 and 2 are A, B and C, and only B has an older version to show.
    void threeRows() { state->setHistory({entry("A"), withVersions("B", "b0"), entry("C")}); }

    // Declaration order matters: members are destroyed in reverse, so the target goes before the
    // model it refers to, and the folder goes last.
    QTemporaryDir folder;
    std::unique_ptr<AppState> state;
    std::unique_ptr<OverlayModel> model;
    std::unique_ptr<RecordingTarget> target;
    std::unique_ptr<OverlayKeys> keys;
};

} // namespace

TEST(OverlayKeyDigits, AreFoundByTheKeysPlaceThenByTheCharacter)
{
    EXPECT_EQ(OverlayKeys::digitsByKeyCode().size(), 20);
    struct Case {
        std::uint32_t keyCode;
        const char* text;
        std::optional<int> digit;
    };
    // The place wins over the text, so digit1 typing "&" is still 1. The text counts only for a
    // key without a digit of its own, and only as a single ASCII digit: "12" is too long, and the
    // Arabic-Indic three is refused although Unicode classes it as a digit.
    const Case cases[] = {
        {keyCodes::digit1, "&", 1}, // the first key of the number row on a French layout
        {keyCodes::digit0, "", 0},  {keyCodes::digit5, "(", 5}, {keyCodes::digit9, "", 9},
        {85, "", 3},                // keypad 3
        {82, "", 0},                {92, "", 9},
        {keyCodes::a, "7", 7},      // a layout whose key there types a digit
        {keyCodes::a, "a", std::nullopt}, {keyCodes::a, "", std::nullopt}, {keyCodes::a, "12", std::nullopt},
        {keyCodes::a, "٣", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OverlayKeys::digit(Shortcut{c.keyCode, 0}, QString::fromUtf8(c.text)), c.digit) << c.keyCode;
}

TEST_F(OverlayKeysTest, DigitChordsPickTheFirstNineRowsByPlace)
{
    EXPECT_TRUE(press(keyCodes::digit1, {ctrl}, "&")) << "no rows: consumed all the same";
    EXPECT_TRUE(target->calls.isEmpty()) << "no row, nothing done";

    // Digit n reaches row n - 1, so keypad 3 with Ctrl uses C. The modifiers choose the action:
    // Ctrl uses, Alt inserts a reference, Super+Shift redirects and Super opens the history.
    // Super+2 comes last because it leaves the browse page, where these meanings hold.
    threeRows();
    EXPECT_FALSE(press(keyCodes::digit0, {ctrl}, "0")) << "0 is no row";
    EXPECT_FALSE(press(keyCodes::digit1, {}, "1")) << "a plain digit is typed";
    EXPECT_TRUE(press(keyCodes::digit1, {ctrl}, "&"));
    EXPECT_TRUE(press(85, {ctrl}, "3"));
    EXPECT_TRUE(press(keyCodes::digit2, {alt}));
    EXPECT_TRUE(press(keyCodes::digit3, {super, shift}));
    EXPECT_TRUE(press(keyCodes::digit2, {super}));
    EXPECT_EQ(target->calls, (QStringList{"use A", "use C", "reference B", "redirect C", "history B"}));
    EXPECT_EQ(model->mode().page, Page::history);

    // On the history page Ctrl+digit uses a version; other digit chords go on.
    target->calls.clear();
    EXPECT_FALSE(press(keyCodes::digit2, {super}));
    EXPECT_TRUE(press(keyCodes::digit2, {ctrl}));
    EXPECT_EQ(target->calls, (QStringList{"version b0"}));
}

// The highlight starts on row 0 of three. There is no shell history to recall, so Up on the first
// row moves the highlight to row 2, and the Tab after it therefore reaches C.
TEST_F(OverlayKeysTest, TabAndArrowsMoveTheHighlight)
{
    threeRows();
    EXPECT_TRUE(press(keyCodes::down));
    EXPECT_EQ(model->selection(), 1);
    EXPECT_TRUE(press(keyCodes::tab, {shift}));
    EXPECT_EQ(model->selection(), 0);
    EXPECT_FALSE(press(keyCodes::tab, {super})) << "Super+Tab is left alone";
    EXPECT_EQ(model->selection(), 0);
    EXPECT_TRUE(press(keyCodes::up));
    EXPECT_EQ(model->selection(), 2) << "wraps";

    // Tab on a plain query starts a shell command from the row.
    EXPECT_TRUE(press(keyCodes::tab));
    EXPECT_EQ(target->calls, (QStringList{"shell C"}));

    // On the filter menu Shift+Tab moves up there.
    model->beginFiltering();
    const int line = model->filterSelection();
    EXPECT_TRUE(press(keyCodes::tab, {shift}));
    EXPECT_EQ(model->filterSelection(), (line + 5) % 6);
}

TEST_F(OverlayKeysTest, TabTakesTheGhostOfAnEarlierCommand)
{
    threeRows();
    state->setShellHistory({QStringLiteral("upper | trim")});
    model->setQuery(QStringLiteral("$1 | up"));
    // Without a suggestion Tab would take another path and the check below would say nothing about
    // ghosts, so the test stops here. The typed "up" begins the earlier command, and Tab fills in
    // the rest.
    ASSERT_TRUE(model->shellSuggestion());
    EXPECT_TRUE(press(keyCodes::tab));
    EXPECT_EQ(model->query(), QStringLiteral("$1 | upper | trim"));
}

// Opens four pages in turn and leaves each by Escape. Each round must end on browse, since the
// next chord is pressed from there.
TEST_F(OverlayKeysTest, EscapeWalksBackToBrowseThenHides)
{
    threeRows();
    const auto escape = [&] { return press(keyCodes::escape); };

    EXPECT_TRUE(press(keyCodes::e, {ctrl}));
    EXPECT_EQ(model->mode().page, Page::editing);
    EXPECT_TRUE(escape());
    EXPECT_EQ(model->mode().page, Page::browse);

    EXPECT_TRUE(press(keyCodes::l, {ctrl}));
    EXPECT_EQ(model->mode().page, Page::previewing);
    EXPECT_TRUE(escape());
    EXPECT_EQ(model->mode().page, Page::browse);

    // B is the row with an older version.
    model->setSelection(1);
    EXPECT_TRUE(press(keyCodes::returnKey, {super}));
    EXPECT_EQ(model->mode().page, Page::history);
    EXPECT_TRUE(escape());
    EXPECT_EQ(model->mode().page, Page::browse);

    EXPECT_TRUE(press(keyCodes::f, {ctrl}));
    EXPECT_EQ(model->mode().page, Page::filtering);
    EXPECT_TRUE(escape());
    EXPECT_EQ(model->mode().page, Page::browse);

    // The text matches both ways of recording a hide, so this proves that none of the four Escapes
    // above hid the overlay.
    EXPECT_TRUE(target->calls.filter("hide").isEmpty());
    EXPECT_TRUE(escape());
    EXPECT_EQ(target->calls.last(), "hide returning focus");
}

TEST_F(OverlayKeysTest, ReturnByPage)
{
    threeRows();
    model->setSelection(1);
    EXPECT_TRUE(press(keyCodes::keypadEnter));
    EXPECT_EQ(target->calls.last(), "activate B");

    // The editor: Return breaks the line, Ctrl+Return (the gathering chord elsewhere) saves.
    EXPECT_TRUE(press(keyCodes::e, {ctrl}));
    // Not taken, so that the key reaches the text editor, as does the plain letter after it.
    EXPECT_FALSE(press(keyCodes::returnKey));
    EXPECT_FALSE(press(keyCodes::a, {}, "a"));
    // The handler does not type, so the draft is set directly to something other than the stored
    // "B", which shows that the commit carries the edited text.
    model->setDraft(QStringLiteral("B2"));
    EXPECT_TRUE(press(keyCodes::returnKey, {ctrl}));
    EXPECT_EQ(target->calls.last(), "commit B2");

    // The preview uses the previewed row with any modifier.
    model->setMode(OverlayModel::Mode::browse());
    EXPECT_TRUE(press(keyCodes::l, {ctrl}));
    EXPECT_TRUE(press(keyCodes::returnKey, {shift}));
    EXPECT_EQ(target->calls.last(), "activate B");
    EXPECT_FALSE(press(keyCodes::down)) << "the reading view scrolls";

    // The history page uses the highlighted version.
    model->setMode(OverlayModel::Mode::browse());
    EXPECT_TRUE(press(keyCodes::returnKey, {super}));
    // Moves from the current version to the second one, b0. In the preview the same key was not
    // taken.
    EXPECT_TRUE(press(keyCodes::down));
    EXPECT_TRUE(press(keyCodes::returnKey));
    EXPECT_EQ(target->calls.last(), "version b0");

    // No row: nothing.
    model->setMode(OverlayModel::Mode::browse());
    state->setHistory({});
    target->calls.clear();
    // The key is taken even with nothing to activate.
    EXPECT_TRUE(press(keyCodes::returnKey));
    EXPECT_TRUE(target->calls.isEmpty());
}

TEST_F(OverlayKeysTest, ShiftReturnRedirectsARowButRunsAPipeline)
{
    threeRows();
    model->setSelection(2);
    EXPECT_TRUE(press(keyCodes::returnKey, {shift}));
    EXPECT_EQ(target->calls, (QStringList{"redirect C"}));

    // Now the query is a pipeline, and the same chord runs it whole instead of redirecting the
    // highlighted row.
    state->setActions({[] {
        Action a;
        a.name = QStringLiteral("upper");
        return a;
    }()});
    model->setQuery(QStringLiteral("$1 | upper"));
    target->calls.clear();
    EXPECT_TRUE(press(keyCodes::returnKey, {shift}));
    EXPECT_EQ(target->calls, (QStringList{"run $1 | upper"}));

    // A destination being named: Return completes it from the rows, else runs.
    model->setQuery(QStringLiteral("$1 | upper > $"));
    // The target declines to complete the destination, so Return falls through to running the
    // query just as it stands.
    target->namingEmptyDestination = true;
    target->calls.clear();
    EXPECT_TRUE(press(keyCodes::returnKey));
    EXPECT_EQ(target->calls, (QStringList{"run $1 | upper > $"}));
}

TEST_F(OverlayKeysTest, ABindingRunsOnTheBrowsePageOnly)
{
    threeRows();
    // A copy: the binding takes effect only once setSettings hands it back.
    Settings settings = state->settings();
    ShortcutBinding binding;
    binding.shortcut = Shortcut::make(keyCodes::k, {ctrl});
    binding.scope = ShortcutBinding::Scope::overlay;
    binding.keyword = QStringLiteral("upper");
    settings.shortcutBindings = {binding};
    state->setSettings(settings);

    EXPECT_TRUE(press(keyCodes::k, {ctrl}));
    EXPECT_EQ(target->calls, (QStringList{"binding upper"}));
    // Ctrl+E opens the editor for real, so the bound chord is now pressed on another page.
    EXPECT_TRUE(press(keyCodes::e, {ctrl}));
    target->calls.clear();
    EXPECT_FALSE(press(keyCodes::k, {ctrl})) << "the editor gets it";
    EXPECT_TRUE(target->calls.isEmpty());
}

TEST_F(OverlayKeysTest, TheFilterMenuChoosesByDigit)
{
    threeRows();
    model->beginFiltering();
    // A bare digit is enough on the menu, unlike on the browse page. It picks the third line and
    // closes the menu.
    EXPECT_TRUE(press(keyCodes::digit3, {}, "3"));
    EXPECT_EQ(model->filter(), OverlayFilter::link);
    EXPECT_EQ(model->mode().page, Page::browse);

    model->beginFiltering();
    // The menu has six lines, so 7 and 0 name none of them. Shift or Super makes a digit no choice
    // at all, and after each refusal the menu stays open for the next press.
    EXPECT_FALSE(press(keyCodes::digit7, {}, "7")) << "there is no seventh line";
    EXPECT_FALSE(press(keyCodes::digit0, {}, "0"));
    EXPECT_FALSE(press(keyCodes::digit2, {shift}, "@"));
    EXPECT_FALSE(press(keyCodes::digit2, {super}));
    EXPECT_EQ(model->mode().page, Page::filtering);
    EXPECT_TRUE(press(89, {ctrl}, "7") == false);
    // The first line stands for no filter, so this clears the link filter chosen earlier.
    EXPECT_TRUE(press(keyCodes::digit1, {ctrl}));
    EXPECT_EQ(model->filter(), std::nullopt);

    // Ctrl+F again closes the menu and keeps the filter.
    model->setFilter(OverlayFilter::image);
    model->beginFiltering();
    EXPECT_TRUE(press(keyCodes::f, {ctrl}));
    EXPECT_EQ(model->mode().page, Page::browse);
    EXPECT_EQ(model->filter(), OverlayFilter::image);
}

TEST_F(OverlayKeysTest, CommandsApplyWhereTheyMakeSense)
{
    threeRows();
    struct Case {
        Shortcut chord;
        const char* call;
    };
    // None of these leaves the browse page with the recording target, so one loop can press them
    // in a row, each on the highlighted first row, A. Chords that open a page, such as Ctrl+E,
    // would spoil the cases after them.
    const Case onPlainBrowse[] = {
        {Shortcut::make(keyCodes::t, {ctrl}), "pause"},
        {Shortcut::make(keyCodes::v, {shift, ctrl}), "plain A"},
        {Shortcut::make(keyCodes::p, {ctrl}), "pin A"},
        {Shortcut::make(keyCodes::backspace, {ctrl}), "delete A"},
        {Shortcut::make(keyCodes::returnKey, {ctrl}), "gather A"},
        {Shortcut::make(keyCodes::returnKey, {alt}), "reference A"},
        {Shortcut::make(keyCodes::comma, {ctrl}), "preferences"},
    };
    for (const Case& c : onPlainBrowse) {
        target->calls.clear();
        EXPECT_TRUE(keys->handle(c.chord));
        EXPECT_EQ(target->calls, QStringList{QString::fromUtf8(c.call)}) << c.call;
    }

    // With a pipeline query the row commands give way; Alt+Return still inserts a reference.
    Action upper;
    upper.name = QStringLiteral("upper");
    state->setActions({upper});
    // The open stage after the bar offers actions as rows, so the highlighted row is now upper and
    // no longer A.
    model->setQuery(QStringLiteral("$1 | "));
    for (const Shortcut& chord : {Shortcut::make(keyCodes::p, {ctrl}), Shortcut::make(keyCodes::f, {ctrl}),
                                  Shortcut::make(keyCodes::v, {shift, ctrl}), Shortcut::make(keyCodes::e, {ctrl})}) {
        target->calls.clear();
        EXPECT_FALSE(keys->handle(chord)) << chord.displayString().toStdString();
    }
    EXPECT_TRUE(press(keyCodes::returnKey, {alt}));
    EXPECT_EQ(target->calls, QStringList{"reference upper"});

    // While a list is gathered, Ctrl+Return adds to it.
    model->setQuery(QStringLiteral("@<$1, "));
    target->calls.clear();
    EXPECT_TRUE(press(keyCodes::returnKey, {ctrl}));
    EXPECT_EQ(target->calls, QStringList{"gather A"});

    // A user chord takes a command's place only where the command applies.
    Settings settings = state->settings();
    // Pinning now sits on the key that otherwise closes or hides. On browse the user's chord wins
    // and A is pinned; on the filter menu, where pinning has no meaning, Escape keeps its usual
    // work.
    settings.shortcuts[QStringLiteral("pin")] = Shortcut::make(keyCodes::escape, {});
    state->setSettings(settings);
    // The list query must go first, so that the row commands apply again.
    model->setQuery({});
    target->calls.clear();
    EXPECT_TRUE(press(keyCodes::escape));
    EXPECT_EQ(target->calls, QStringList{"pin A"});
    model->beginFiltering();
    EXPECT_TRUE(press(keyCodes::escape));
    EXPECT_EQ(model->mode().page, Page::browse) << "Escape where pinning does not apply";

    // Plain text of an action row: nothing, yet the key is taken.
    state->setHistory({});
    target->calls.clear();
    EXPECT_TRUE(press(keyCodes::v, {shift, ctrl}));
    EXPECT_TRUE(target->calls.isEmpty());
    EXPECT_FALSE(press(keyCodes::l, {ctrl})) << "nothing to look at";
}

TEST_F(OverlayKeysTest, UpRecallsEarlierCommandsWhereTheModelAllows)
{
    threeRows();
    state->setShellHistory({QStringLiteral("upper"), QStringLiteral("trim")});
    // Recall must be possible here, or Up would simply move the highlight to the last row, as it
    // does without a shell history.
    ASSERT_TRUE(model->canRecall());
    EXPECT_TRUE(press(keyCodes::up));
    EXPECT_TRUE(model->isRecalling());
    // The highlight stays put while recalling. One Down undoes the one Up and ends the recall.
    EXPECT_EQ(model->selection(), 0);
    EXPECT_TRUE(press(keyCodes::down));
    EXPECT_FALSE(model->isRecalling());
}
