#include "store/VaultStateFixture.h"

#include "clipboard/AbbreviationWatcher.h"
#include "clipboard/Paster.h"
#include "models/Action.h"
#include "platform/memory/MemoryKeySynthesizer.h"
#include "platform/memory/MemoryKeyWatcher.h"
#include "platform/memory/MemoryWorkspace.h"
#include "store/HistoryRecording.h"
#include "support/RecordingNotices.h"
#include "util/EmbeddedName.h"


using namespace qb;
using namespace qbtest;
using Event = KeyWatcher::Event;

namespace {

constexpr std::uint32_t ctrl = 0x100, shift = 0x200, super = 0x1000;
constexpr std::uint32_t backSpace = 0xff08, left = 0xff51, returnKey = 0xff0d, shiftL = 0xffe1;

Event key(std::uint32_t keysym, const QString& text = {}, std::uint32_t modifiers = 0,
          KeyWatcher::Origin origin = KeyWatcher::Origin::device)
{
    Event event;
    event.origin = origin;
    event.keysym = keysym;
    event.modifiers = modifiers;
    event.text = text;
    return event;
}

Event character(QChar c, KeyWatcher::Origin origin = KeyWatcher::Origin::device)
{
    Event event = key(c.unicode(), QString(c), c.isUpper() ? shift : 0, origin);
    event.keycode = c.unicode();
    return event;
}

Event released(Event event)
{
    event.kind = Event::Kind::keyRelease;
    event.text.clear();
    return event;
}

Event click()
{
    Event event;
    event.kind = Event::Kind::buttonPress;
    event.keycode = 1;
    return event;
}

Abbreviation abbreviation(const QString& typed, const QString& expansion, AbbreviationKind kind = AbbreviationKind::text)
{
    return Abbreviation{.typed = typed, .kind = kind, .expansion = expansion};
}

const Workspace::Application editor{QStringLiteral("org.example.Editor"), QStringLiteral("Editor"), 100};
const Workspace::Application other{QStringLiteral("org.example.Other"), QStringLiteral("Other"), 200};

class AbbreviationWatcherTest : public VaultStateTest {
protected:
    AbbreviationWatcherTest()
    {
        workspace.setActive(editor);
    }

    void arm(std::vector<Abbreviation> list)
    {
        state->setAbbreviations(std::move(list));
        if (!started) {
            watcher.start();
            started = true;
        }
    }
    void typeText(const QString& text)
    {
        for (const QChar c : text) {
            keys.play(character(c));
            keys.play(released(character(c)));
        }
    }
    /// What the keyboard was sent once every expansion under way has finished.
    QStringList sent()
    {
        EXPECT_TRUE(spinUntil([&] { return !watcher.isExpanding(); }, 15000));
        paster.drain();
        return synthesizer.sent();
    }
    /// The keys of replacing `count` characters by `text`.
    static QStringList replacing(int count, const QString& text)
    {
        QStringList expected{QStringLiteral("hold")};
        for (int i = 0; i < count; ++i)
            expected.append(QStringLiteral("backspace"));
        for (const char32_t c : text.toUcs4())
            expected.append(QStringLiteral("type ") + QString::fromUcs4(&c, 1));
        expected.append(QStringLiteral("finish"));
        return expected;
    }

    MemoryKeyWatcher keys;
    MemoryKeySynthesizer synthesizer;
    MemoryWorkspace workspace;
    Paster paster{{synthesizer}};
    std::shared_ptr<RecordingNotices> notices = std::make_shared<RecordingNotices>();
    int sounds = 0;
    /// Whether one of the program's own windows has the keyboard.
    bool ownWindowFocused = false;
    AbbreviationWatcher watcher{
        *state, {keys, paster, &workspace, notices, [this] { ++sounds; }, nullptr, [this] { return ownWindowFocused; }}};
    bool started = false;
};

} // namespace

TEST_F(AbbreviationWatcherTest, TheRunFiresOnTheKeyThatCompletesAnAbbreviation)
{
    struct Case {
        const char* what;
        std::vector<Event> keys;
        /// The typed text of the abbreviation that fired; empty for none.
        QString fired;
    };
    const auto typed = [](const QString& text) {
        std::vector<Event> events;
        for (const QChar c : text) {
            events.push_back(character(c));
            events.push_back(released(character(c)));
        }
        return events;
    };
    const auto join = [](std::initializer_list<std::vector<Event>> parts) {
        std::vector<Event> events;
        for (const auto& part : parts)
            events.insert(events.end(), part.begin(), part.end());
        return events;
    };
    const std::vector<Case> cases{
        {"inside a word", typed(u"xbtw"_qs), u"btw"_qs},
        {"the longest wins", typed(u"esig"_qs), u"esig"_qs},
        {"the shorter alone", typed(u"asig"_qs), u"sig"_qs},
        {"capitals typed with Shift", join({{key(shiftL, {}, shift)}, typed(u"BTW"_qs)}), u"BTW"_qs},
        {"BackSpace takes back one character", join({typed(u"bt"_qs), {key(backSpace)}, typed(u"tw"_qs)}), u"btw"_qs},
        {"BackSpace on an empty run", join({{key(backSpace)}, typed(u"btw"_qs)}), u"btw"_qs},
        {"an arrow breaks the run", join({typed(u"bt"_qs), {key(left)}, typed(u"w"_qs)}), {}},
        {"Return breaks the run", join({typed(u"bt"_qs), {key(returnKey)}, typed(u"w"_qs)}), {}},
        {"a click breaks the run", join({typed(u"bt"_qs), {click()}, typed(u"w"_qs)}), {}},
        {"Ctrl+A empties the run", join({typed(u"bt"_qs), {key('a', u"a"_qs, ctrl)}, typed(u"w"_qs)}), {}},
        {"Super held empties the run", join({typed(u"bt"_qs), {key('x', u"x"_qs, super)}, typed(u"w"_qs)}), {}},
        {"a format character empties the run", join({typed(u"bt"_qs), {key(0x100200d, u"\u200d"_qs)}, typed(u"w"_qs)}), {}},
        {"our own keys never extend it",
         {character('b'), character('t', KeyWatcher::Origin::own), character('t'), character('w'), released(character('w'))},
         u"btw"_qs},
        {"our own keys never fire it", {character('b', KeyWatcher::Origin::own), character('t', KeyWatcher::Origin::own),
                                        character('w', KeyWatcher::Origin::own)}, {}},
    };
    arm({abbreviation(u"btw"_qs, u"by the way"_qs), abbreviation(u"sig"_qs, u"S"_qs), abbreviation(u"esig"_qs, u"E"_qs),
         abbreviation(u"BTW"_qs, u"BY THE WAY"_qs), abbreviation(u"sig"_qs, u"never: a later equal"_qs)});
    ASSERT_TRUE(watcher.isWatching());
    const std::map<QString, QString> expansions{{u"btw"_qs, u"by the way"_qs}, {u"sig"_qs, u"S"_qs},
                                                {u"esig"_qs, u"E"_qs}, {u"BTW"_qs, u"BY THE WAY"_qs}};
    for (const Case& c : cases) {
        keys.play(click());
        const QStringList before = sent();
        for (const Event& event : c.keys)
            keys.play(event);
        const QStringList now = sent();
        const QStringList added = now.mid(before.size());
        const QStringList expected = c.fired.isEmpty()
                                       ? QStringList{}
                                       : replacing(int(c.fired.size()), expansions.at(c.fired));
        EXPECT_EQ(added, expected) << c.what;
    }
}

TEST_F(AbbreviationWatcherTest, ATextExpansionErasesTheAbbreviationAndTypesItsText)
{
    arm({abbreviation(u"addr"_qs, u"12 Main Street"_qs)});
    typeText(u"addr"_qs);
    EXPECT_EQ(sounds, 1);
    // While the expansion is typed, what the user types never enters the run.
    EXPECT_TRUE(watcher.isExpanding());
    typeText(u"ad"_qs);
    EXPECT_EQ(sent(), replacing(4, u"12 Main Street"_qs));
    // The keys we typed, seen by the watcher, take no part either.
    for (const QChar c : u"12 Main Streetaddr"_qs)
        keys.play(character(c, KeyWatcher::Origin::own));
    EXPECT_EQ(watcher.runLength(), 0);
    typeText(u"addr"_qs);
    EXPECT_EQ(sent(), replacing(4, u"12 Main Street"_qs) + replacing(4, u"12 Main Street"_qs));
}

TEST_F(AbbreviationWatcherTest, NothingTypedIntoOurOwnWindowsExpandsOrCountsTowardsARun)
{
    arm({abbreviation(u";sig"_qs, u"Best regards, Quill"_qs)});
    // The abbreviation's own Typed field, or any other of ours, has the keyboard.
    ownWindowFocused = true;
    typeText(u";sig"_qs);
    EXPECT_TRUE(sent().isEmpty());
    EXPECT_EQ(sounds, 0);
    // What was typed there is no beginning of a run typed elsewhere.
    typeText(u";si"_qs);
    ownWindowFocused = false;
    typeText(u"g"_qs);
    EXPECT_TRUE(sent().isEmpty());
    typeText(u";sig"_qs);
    EXPECT_EQ(sent(), replacing(4, u"Best regards, Quill"_qs));
}

TEST_F(AbbreviationWatcherTest, TypingWaitsForTheCompletingKeyToBeLetGo)
{
    arm({abbreviation(u"btw"_qs, u"by the way"_qs)});
    typeText(u"bt"_qs);
    keys.play(character('w'));
    paster.drain();
    EXPECT_TRUE(synthesizer.sent().isEmpty());
    // Our own release of that key is not the user's.
    keys.play(released(character('w', KeyWatcher::Origin::own)));
    paster.drain();
    EXPECT_TRUE(synthesizer.sent().isEmpty());
    keys.play(released(character('w')));
    EXPECT_EQ(sent(), replacing(3, u"by the way"_qs));

    // Keys typed on before the completing key is let go land after the abbreviation: they are
    // erased with it and come after the expansion.
    typeText(u"bt"_qs);
    keys.play(character('w'));
    typeText(u" x"_qs);
    keys.play(released(character('w')));
    EXPECT_EQ(sent().mid(replacing(3, u"by the way"_qs).size()), replacing(5, u"by the way x"_qs));
    keys.play(click());

    // A slow finger: the key held well past a keyboard's repeat delay is still waited for, as
    // our press of it would be dropped while the server holds it down for the user.
    typeText(u"bt"_qs);
    keys.play(character('w'));
    spinFor(1000);
    paster.drain();
    EXPECT_EQ(synthesizer.sent().size(), replacing(3, u"by the way"_qs).size() + replacing(5, u"by the way x"_qs).size());
    EXPECT_TRUE(watcher.isExpanding());
    keys.play(released(character('w')));
    EXPECT_EQ(sent(), replacing(3, u"by the way"_qs) + replacing(5, u"by the way x"_qs) + replacing(3, u"by the way"_qs));
}

// Keys still reach the application after the typing is handed over, until it holds them back:
// those stand before the caret as well, so they are erased with the abbreviation and come after
// the expansion. Keys after the hold are the synthesizer's to send on.
TEST_F(AbbreviationWatcherTest, KeysTypedUntilTheTypingHoldsTheKeyboardAreErasedAndComeAfter)
{
    arm({abbreviation(u"btw"_qs, u"by the way"_qs)});
    const auto withMark = [](QStringList keys) {
        keys.insert(1, QStringLiteral("mark"));
        return keys;
    };
    synthesizer.onMarkHeld = [&] {
        QMetaObject::invokeMethod(&keys, [&] {
            typeText(u" z"_qs);
            Event held;
            held.kind = Event::Kind::typingHeld;
            held.origin = KeyWatcher::Origin::own;
            keys.play(held);
            typeText(u"!"_qs);
        }, Qt::QueuedConnection);
    };
    typeText(u"btw"_qs);
    const QStringList first = withMark(replacing(5, u"by the way z"_qs));
    EXPECT_EQ(sent(), first);

    // The hold never told (no key watcher sees it): what stands before the caret is not known,
    // so nothing is erased or typed.
    synthesizer.onMarkHeld = [] {};
    typeText(u"btw"_qs);
    EXPECT_EQ(sent().mid(first.size()), (QStringList{"hold", "mark", "finish"}));
}

// A key that erases into the abbreviation, moves the caret or ends the line in the moment
// before the typing holds the keys has reached the application: the text stays as the user
// made it. Keys after the hold are sent on after the expansion by the synthesizer.
TEST_F(AbbreviationWatcherTest, AnEditBeforeTheTypingHoldsTheKeysLeavesTheAbbreviationAsTyped)
{
    arm({abbreviation(u"btw"_qs, u"by the way"_qs)});
    struct Case {
        const char* what;
        std::vector<Event> before;
        QStringList sent;
    };
    std::vector<Case> cases{
        {"BackSpace", {key(backSpace)}, {"hold", "mark", "finish"}},
        {"Return", {key(returnKey)}, {"hold", "mark", "finish"}},
        {"Left", {key(left)}, {"hold", "mark", "finish"}},
        {"a click", {click()}, {"hold", "mark", "finish"}},
        {"a character taken back", {character('x'), key(backSpace)}, [] {
             QStringList keys = replacing(3, u"by the way"_qs);
             keys.insert(1, QStringLiteral("mark"));
             return keys;
         }()},
    };
    // The keypad's keys move the caret too while Num Lock is off.
    const std::vector<std::pair<const char*, std::uint32_t>> keypad{
        {"KP_Home", 0xff95}, {"KP_Left", 0xff96}, {"KP_Up", 0xff97},    {"KP_Right", 0xff98}, {"KP_Down", 0xff99},
        {"KP_Prior", 0xff9a}, {"KP_Next", 0xff9b}, {"KP_End", 0xff9c}, {"KP_Begin", 0xff9d}, {"KP_Delete", 0xff9f},
    };
    for (const auto& [name, keysym] : keypad)
        cases.push_back({name, {key(keysym)}, {"hold", "mark", "finish"}});
    for (const Case& c : cases) {
        synthesizer.onMarkHeld = [&] {
            QMetaObject::invokeMethod(&keys, [&] {
                for (const Event& event : c.before)
                    keys.play(event);
                Event held;
                held.kind = Event::Kind::typingHeld;
                held.origin = KeyWatcher::Origin::own;
                keys.play(held);
            }, Qt::QueuedConnection);
        };
        const qsizetype before = synthesizer.sent().size();
        typeText(u"btw"_qs);
        EXPECT_EQ(sent().mid(before), c.sent) << c.what;
        // The run starts afresh after it.
        keys.play(click());
    }
}

TEST_F(AbbreviationWatcherTest, WatchesOnlyWhileSomethingIsArmedAndOutsideExcludedApplications)
{
    CapturedLog log;
    // Nothing armed: disabled, empty typed text, blank pipeline.
    Abbreviation off = abbreviation(u"btw"_qs, u"by the way"_qs);
    off.enabled = false;
    arm({off, abbreviation({}, u"x"_qs), abbreviation(u"p"_qs, u" \n\t"_qs, AbbreviationKind::pipeline)});
    EXPECT_FALSE(watcher.isWatching());
    EXPECT_EQ(keys.users, 0);
    EXPECT_EQ(watcher.trouble(), std::nullopt);

    // The keyboard cannot be watched: the trouble, said once in the log.
    keys.canWatch = false;
    int troubleChanges = 0;
    QObject::connect(&watcher, &AbbreviationWatcher::troubleChanged, [&] { ++troubleChanges; });
    arm({abbreviation(u"btw"_qs, u"by the way"_qs)});
    arm({abbreviation(u"btw"_qs, u"by the way!"_qs)});
    const AbbreviationWatcher::Trouble refused{AbbreviationWatcher::Trouble::Kind::tapRefused, std::nullopt};
    EXPECT_EQ(watcher.trouble(), refused);
    EXPECT_EQ(troubleChanges, 1);
    EXPECT_EQ(log.lines, QStringList{u"Quillbarrow: could not watch the keyboard for abbreviations"_qs});

    // The pane's restart once it can: watching, no trouble, and secure input always samples clear.
    keys.canWatch = true;
    watcher.stopWatching();
    watcher.update(state->abbreviations());
    EXPECT_TRUE(watcher.isWatching());
    EXPECT_EQ(watcher.trouble(), std::nullopt);
    watcher.recheck();
    EXPECT_EQ(watcher.trouble(), std::nullopt);

    // An edit while typing starts a new run: "bt" typed before it never completes "btw".
    typeText(u"bt"_qs);
    arm({abbreviation(u"btw"_qs, u"by the way"_qs), abbreviation(u"sig"_qs, u"S"_qs)});
    typeText(u"w"_qs);
    EXPECT_TRUE(sent().isEmpty());

    // An excluded application in front: keys change nothing, not even the run; a click there
    // still empties it.
    typeText(u"bt"_qs);
    Settings settings = state->settings();
    settings.excludedApps = {ExcludedApp{.bundleIdentifier = u"org.example.other"_qs, .name = u"Other"_qs}};
    state->setSettings(settings);
    workspace.setActive(other);
    EXPECT_EQ(watcher.runLength(), 0);
    typeText(u"btw"_qs);
    EXPECT_TRUE(sent().isEmpty());
    // Back in the editor the run starts empty; "bt" typed there, then a click, leaves nothing
    // for "w" to complete.
    workspace.setActive(editor);
    typeText(u"bt"_qs);
    EXPECT_EQ(watcher.runLength(), 2);
    keys.play(click());
    typeText(u"w"_qs);
    EXPECT_TRUE(sent().isEmpty());
    typeText(u"btw"_qs);
    EXPECT_EQ(sent(), replacing(3, u"by the way"_qs));

    // Nothing armed any more: the keyboard is let go.
    arm({});
    EXPECT_EQ(keys.users, 0);
}

TEST_F(AbbreviationWatcherTest, TheRunKeepsItsLastCharactersAndGrowsForALongAbbreviation)
{
    arm({abbreviation(u"btw"_qs, u"by the way"_qs)});
    typeText(QString(100, u'a'));
    EXPECT_EQ(watcher.runLength(), 64);
    const QString longTyped = QString(70, u'z');
    arm({abbreviation(longTyped, u"long"_qs)});
    typeText(QString(30, u'a') + longTyped);
    EXPECT_EQ(sent(), replacing(70, u"long"_qs));
}

TEST_F(AbbreviationWatcherTest, APipelineExpansionTypesItsResultOrLeavesTheAbbreviation)
{
    state->recording().record(u"newest entry"_qs);
    arm({abbreviation(u"up"_qs, u"$1 | upper"_qs, AbbreviationKind::pipeline),
         abbreviation(u"bad"_qs, u"$1 | no-such-action"_qs, AbbreviationKind::pipeline),
         abbreviation(u"last"_qs, u"$1 | upper > $last"_qs, AbbreviationKind::pipeline),
         abbreviation(u"asg"_qs, u"$($1 > $inner) | no-such-action > $never"_qs, AbbreviationKind::pipeline),
         abbreviation(u"sec"_qs, u"$!token"_qs, AbbreviationKind::pipeline)});

    typeText(u"up"_qs);
    EXPECT_EQ(sent(), replacing(2, u"NEWEST ENTRY"_qs));

    // A failing pipeline shows its error and types nothing.
    const qsizetype before = synthesizer.sent().size();
    typeText(u"bad"_qs);
    EXPECT_EQ(sent().size(), before);
    ASSERT_EQ(notices->shown.size(), 1u);
    EXPECT_EQ(notices->shown[0].tone, Notices::Tone::failure);
    EXPECT_TRUE(notices->shown[0].text.contains(u"no-such-action"_qs)) << notices->shown[0].text.toStdString();

    // The pipeline's own destination is stored, with the abbreviation as its source, and the
    // result is typed as well.
    typeText(u"last"_qs);
    EXPECT_EQ(sent().mid(before), replacing(4, u"NEWEST ENTRY"_qs));
    const Entry* last = variable(u"last"_qs);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->value(), u"NEWEST ENTRY"_qs);
    EXPECT_EQ(last->current().source, u"last"_qs);

    // Assignments made inside a run are stored even when it fails; its destination is not.
    const qsizetype afterLast = synthesizer.sent().size();
    typeText(u"asg"_qs);
    EXPECT_EQ(sent().size(), afterLast);
    const Entry* inner = variable(u"inner"_qs);
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->value(), u"newest entry"_qs);
    EXPECT_EQ(inner->current().source, u"asg"_qs);
    EXPECT_EQ(variable(u"never"_qs), nullptr);

    // Waiting on a locked secret: nothing typed.
    ASSERT_TRUE(state->runs().store({.destination = {.name = u"!token"_qs}, .value = {.text = u"s3cret"_qs, .list = std::nullopt}}).ok());
    ASSERT_FALSE(vault->isUnlocked());
    typeText(u"sec"_qs);
    EXPECT_EQ(sent().size(), afterLast);
}

// The user types straight on while the pipeline runs: what the keys typed stands after the
// abbreviation, so it is erased with it and typed again after the result. Anything that may
// have moved the caret or the focus cancels the typing.
TEST_F(AbbreviationWatcherTest, WhatTheUserDoesWhileAPipelineRunsDecidesItsTyping)
{
    Action slow;
    slow.name = u"slow"_qs;
    slow.kind = ActionKind::script;
    slow.script = u"sleep 0.3; cat"_qs;
    std::vector<Action> actions = state->actions();
    actions.push_back(slow);
    state->setActions(actions);
    arm({abbreviation(u"zz"_qs, u"'done' | slow > $kept"_qs, AbbreviationKind::pipeline)});

    struct Case {
        const char* what;
        std::function<void()> meanwhile;
        std::optional<QString> typedAfter;
    };
    const std::vector<Case> cases{
        {"nothing meanwhile", [] {}, u""_qs},
        {"typing on", [&] { typeText(u" Ok"_qs); }, u" Ok"_qs},
        {"typing on, and a BackSpace", [&] {
             typeText(u" O"_qs);
             keys.play(key(backSpace));
             keys.play(released(key(backSpace)));
             typeText(u"k"_qs);
         }, u" k"_qs},
        {"Shift alone", [&] { keys.play(key(shiftL, {}, shift)); }, u""_qs},
        {"a BackSpace into the abbreviation", [&] { keys.play(key(backSpace)); }, std::nullopt},
        {"an arrow", [&] { keys.play(key(left)); }, std::nullopt},
        {"Return", [&] { typeText(u"a"_qs); keys.play(key(returnKey)); }, std::nullopt},
        {"Ctrl+A", [&] { keys.play(key('a', u"a"_qs, ctrl)); }, std::nullopt},
        {"a click", [&] { keys.play(click()); }, std::nullopt},
        {"another application in front", [&] { workspace.setActive(other); }, std::nullopt},
        {"our own keys", [&] { keys.play(character('q', KeyWatcher::Origin::own)); }, u""_qs},
    };
    for (const Case& c : cases) {
        workspace.setActive(editor);
        keys.play(click());
        const qsizetype before = sent().size();
        typeText(u"zz"_qs);
        ASSERT_TRUE(watcher.isExpanding());
        c.meanwhile();
        const QStringList added = sent().mid(before);
        EXPECT_EQ(added, c.typedAfter ? replacing(2 + int(c.typedAfter->size()), u"done"_qs + *c.typedAfter) : QStringList{})
            << c.what;
        // The run's destination is stored all the same.
        const Entry* kept = variable(u"kept"_qs);
        ASSERT_NE(kept, nullptr) << c.what;
        EXPECT_EQ(kept->value(), u"done"_qs);
    }
}

TEST_F(AbbreviationWatcherTest, AnExpansionCutShortByAnotherWindowIsToldOnce)
{
    arm({abbreviation(u"btw"_qs, u"by the way"_qs)});
    // The three BackSpaces and "by t" reach the window; then another takes the keyboard.
    synthesizer.keysBeforeFocusMoves = 7;
    typeText(u"btw"_qs);
    EXPECT_EQ(sent(), (QStringList{"hold", "backspace", "backspace", "backspace", "type b", "type y", "type  ", "type t", "finish"}));
    ASSERT_EQ(notices->shown.size(), 1u);
    EXPECT_EQ(notices->shown.front().text,
              text::quotedName(u"btw") + u" stopped after 4 of 10 characters: another window took the keyboard, so the rest was typed nowhere."_qs);
    EXPECT_EQ(notices->shown.front().tone, Notices::Tone::warning);
}
