#include "LineEdit.h"
#include "store/VaultStateFixture.h"
#include "support/RecordingNotices.h"

#include "clipboard/AbbreviationWatcher.h"
#include "clipboard/KeyboardDoubleCopyWatcher.h"
#include "clipboard/Paster.h"
#include "models/Action.h"
#include "platform/linux/X11KeySynthesizer.h"
#include "platform/linux/X11KeyWatcher.h"
#include "platform/linux/X11Workspace.h"
#include "store/HistoryRecording.h"
#include "store/PipelineRuns.h"

#include <QGuiApplication>
#include <QLineEdit>

#include <X11/keysym.h>

using namespace qb;
using namespace qbtest;

namespace {

/// Waits until the field's last reported text is `text`.
bool reads(LineEdit& edit, const QString& text)
{
    return spinUntil([&] { return edit.text() == text; }, 10000);
}

} // namespace

TEST(DoubleCopyX11WithWindowManager, TwoCopiesWithinHalfASecondCtrlHeldAreOneDoubleCopy)
{
    LineEdit edit;
    ASSERT_TRUE(edit.waitFor(QStringLiteral("focused "), true));
    // Qt keeps the program active when its active window went away without losing the focus
    // (a window of an earlier test): one of ours hands the focus to the helper properly.
    {
        QLineEdit ours;
        ours.show();
        ours.activateWindow();
        ASSERT_TRUE(spinUntil([&] { return ours.isActiveWindow(); }));
        xdotool({"windowactivate", "--sync", edit.lines.filter(QStringLiteral("focused ")).front().mid(8)});
        ASSERT_TRUE(spinUntil([] { return QGuiApplication::applicationState() != Qt::ApplicationActive; }));
    }
    X11KeySynthesizer keys;
    X11KeyWatcher watcher([&] { return keys.clientBase(); });
    KeyboardDoubleCopyWatcher doubles(watcher);
    int calls = 0;
    doubles.onDoubleCopy = [&] { ++calls; };
    doubles.startWatching();
    ASSERT_EQ(doubles.trouble(), std::nullopt);
    // Every gesture ends by letting go of Ctrl: once that is seen, the gesture has been judged.
    int ctrlReleases = 0;
    QObject::connect(&watcher, &KeyWatcher::keyEvent, [&](const KeyWatcher::Event& event) {
        if (event.kind == KeyWatcher::Event::Kind::keyRelease && event.keysym == XK_Control_L)
            ++ctrlReleases;
    });
    const auto gesture = [&](const QStringList& arguments, int releases = 1) {
        const int before = calls;
        const int seen = ctrlReleases;
        xdotool(arguments);
        EXPECT_TRUE(spinUntil([&] { return ctrlReleases >= seen + releases; })) << arguments.join(' ').toStdString();
        return calls - before;
    };

    struct Case {
        const char* what;
        QStringList arguments;
        int releases;
        int calls;
    };
    const std::vector<Case> cases{
        {"0.4 s apart", {"keydown", "ctrl", "key", "c", "sleep", "0.4", "key", "c", "keyup", "ctrl"}, 1, 1},
        {"0.6 s apart", {"keydown", "ctrl", "key", "c", "sleep", "0.6", "key", "c", "keyup", "ctrl"}, 1, 0},
        {"Ctrl released between", {"key", "ctrl+c", "sleep", "0.1", "key", "ctrl+c"}, 2, 0},
        {"Ctrl+X between", {"keydown", "ctrl", "key", "c", "key", "x", "key", "c", "keyup", "ctrl"}, 1, 0},
        {"Ctrl+Shift+C twice", {"keydown", "ctrl+shift", "key", "c", "key", "c", "keyup", "shift", "keyup", "ctrl"}, 1, 1},
        {"Ctrl+Insert twice", {"keydown", "ctrl", "key", "Insert", "key", "Insert", "keyup", "ctrl"}, 1, 1},
        {"C held until it repeats", {"keydown", "ctrl", "keydown", "c", "sleep", "1.2", "keyup", "c", "keyup", "ctrl"}, 1, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(gesture(c.arguments, c.releases), c.calls) << c.what;

    // Keys we typed never count, though Ctrl is held.
    xdotool({"keydown", "ctrl"});
    keys.typeCharacter(U'c');
    keys.typeCharacter(U'c');
    keys.finishTyping();
    EXPECT_EQ(gesture({"keyup", "ctrl"}), 0);

    // With one of our windows active, nothing counts.
    {
        QLineEdit ours;
        ours.show();
        ours.activateWindow();
        ASSERT_TRUE(spinUntil([] { return QGuiApplication::applicationState() == Qt::ApplicationActive; }));
        EXPECT_EQ(gesture({"keydown", "ctrl", "key", "c", "key", "c", "keyup", "ctrl"}), 0);
    }
    doubles.stopWatching();
}

namespace {

class AbbreviationsX11WithWindowManager : public VaultStateTest {
protected:
    AbbreviationsX11WithWindowManager()
    {
        Action slow;
        slow.name = QStringLiteral("slow");
        slow.kind = ActionKind::script;
        slow.script = QStringLiteral("sleep 1; cat");
        std::vector<Action> actions = state->actions();
        actions.push_back(slow);
        state->setActions(actions);
        state->recording().record(QStringLiteral("newest entry"));
        const auto text = [](const char* typed, const char* expansion) {
            return Abbreviation{.typed = QString::fromUtf8(typed), .expansion = QString::fromUtf8(expansion)};
        };
        const auto piped = [](const char* typed, const char* expansion) {
            return Abbreviation{.typed = QString::fromUtf8(typed), .kind = AbbreviationKind::pipeline,
                                .expansion = QString::fromUtf8(expansion)};
        };
        state->setAbbreviations({text("btw", "by the way"), text("sig", "[sig]"), text("esig", "[esig]"),
                                 text("addr", "12 Main Street"), text("reet", "!!"), text("CAPS", "123"), piped(";up", "$1 | upper"),
                                 piped(";bad", "$1 | no-such-action"), piped(";sec", "$!token"),
                                 piped(";slow", "'done' | slow > $kept"), piped(";last", "$1 | upper > $last"),
                                 text("lng", longText), piped("xdate", "\"abc\" | upper")});
        EXPECT_TRUE(state->runs()
                        .store({.destination = {.name = QStringLiteral("!token")},
                                .value = {.text = QStringLiteral("s3cret"), .list = std::nullopt}})
                        .ok());
    }

    /// Typed at 1.5 ms a key, longer than the user takes for the next key.
    static constexpr const char* longText = "The quick brown fox jumps over the lazy dog, and keeps running far away from here";

    /// Empties the field and waits until it says so.
    void clear(LineEdit& edit)
    {
        xdotool({"key", "ctrl+a", "BackSpace"});
        ASSERT_TRUE(reads(edit, QString()));
    }
    /// One step as the user, waiting until the watcher has seen its presses and any expansion
    /// they started has ended.
    void step(const QStringList& arguments)
    {
        int presses = 0;
        if (arguments.front() == u"type")
            presses = int(arguments[1].size());
        else if (arguments.front() == u"key")
            presses = int(arguments[1].count(u'+')) + 1;
        else
            presses = 1;
        const int before = userPresses;
        xdotool(arguments);
        ASSERT_TRUE(spinUntil([&] { return userPresses >= before + presses; })) << arguments.join(' ').toStdString();
        ASSERT_TRUE(spinUntil([&] { return !watcher.isExpanding(); }, 15000));
    }
    /// Types as the user, then waits for the field to read `expected` and any expansion to end.
    bool typeAndRead(LineEdit& edit, const QStringList& arguments, const QString& expected)
    {
        xdotool(arguments);
        const bool read = reads(edit, expected);
        return spinUntil([&] { return !watcher.isExpanding(); }, 10000) && read;
    }

    X11KeySynthesizer keys;
    X11KeyWatcher keyWatcher{[this] { return keys.clientBase(); }};
    X11Workspace workspace;
    Paster paster{{keys, &workspace}};
    std::shared_ptr<RecordingNotices> notices = std::make_shared<RecordingNotices>();
    AbbreviationWatcher watcher{*state, {keyWatcher, paster, &workspace, notices}};
    /// The key and button presses not of ours the watcher has been shown.
    int userPresses = 0;
    QMetaObject::Connection counting = QObject::connect(&keyWatcher, &KeyWatcher::keyEvent, [this](const KeyWatcher::Event& e) {
        if (e.origin != KeyWatcher::Origin::own && e.kind != KeyWatcher::Event::Kind::keyRelease)
            ++userPresses;
    });
};

} // namespace

TEST_F(AbbreviationsX11WithWindowManager, TypedAbbreviationsExpandInAnotherApplication)
{
    LineEdit edit({"--class", "quillbarrow-test-editor", "QuillbarrowTestEditor"});
    ASSERT_TRUE(edit.waitFor(QStringLiteral("focused "), true));
    ASSERT_TRUE(spinUntil([&] { return workspace.activeApplication().has_value(); }));
    watcher.start();
    ASSERT_TRUE(watcher.isWatching());
    ASSERT_EQ(watcher.trouble(), std::nullopt);

    // Each case ends with " btw" where it makes a difference: a run that was not emptied, or an
    // expansion that came late, would leave another text.
    // "xdotool type" takes every word after it as text: one call per step.
    struct Case {
        const char* what;
        std::vector<QStringList> steps;
        QString expected;
    };
    const QStringList w{"type", "w btw"};
    const std::vector<Case> cases{
        {"inside a word", {{"type", "xbtw"}}, "xby the way"},
        {"at a person's pace, each key held for 45 ms", {{"type", "--delay", "90", "xbtw"}}, "xby the way"},
        {"the longest wins", {{"type", "esig"}}, "[esig]"},
        {"BackSpace takes one back", {{"type", "bt"}, {"key", "BackSpace"}, {"type", "tw"}}, "by the way"},
        {"an arrow breaks the run", {{"type", "bt"}, {"key", "Left"}, w}, "bw by the wayt"},
        {"Return breaks the run", {{"type", "bt"}, {"key", "Return"}, w}, "btw by the way"},
        {"a click breaks the run", {{"type", "bt"}, {"mousemove", "400", "400", "click", "1"}, w}, "btw by the way"},
        {"Ctrl+A empties the run", {{"type", "bt"}, {"key", "ctrl+a"}, w}, "w by the way"},
        // The user types on at 100 and 150 ms a key: the keys typed while the expansion waits and
        // while it is typed come after it, in order.
        {"typed straight on at 100 ms a key", {{"type", "--delay", "100", "Hi lng end"}},
         QStringLiteral("Hi %1 end").arg(QString::fromLatin1(longText))},
        {"typed straight on at 150 ms a key", {{"type", "--delay", "150", "Hi lng end"}},
         QStringLiteral("Hi %1 end").arg(QString::fromLatin1(longText))},
        {"a pipeline typed straight on", {{"type", "--delay", "100", "Hi xdate end"}}, "Hi ABC end"},
        // Erased and typed: the four BackSpaces and fourteen characters of ours never reach the
        // run, or "reet" would fire inside "Street".
        {"a text with spaces", {{"type", "addr"}}, "12 Main Street"},
        {"a pipeline", {{"type", ";up"}}, "NEWEST ENTRY"},
        {"a failing pipeline", {{"type", ";bad"}, {"type", " btw"}}, ";bad by the way"},
        {"a pipeline waiting on a locked secret", {{"type", ";sec"}, {"type", " btw"}}, ";sec by the way"},
    };
    for (const Case& c : cases) {
        clear(edit);
        for (std::size_t i = 0; i + 1 < c.steps.size(); ++i)
            step(c.steps[i]);
        EXPECT_TRUE(typeAndRead(edit, c.steps.back(), c.expected)) << c.what << ": " << edit.text().toStdString();
    }
    EXPECT_EQ(watcher.runLength(), 0);

    // Characters come from the whole keyboard state: with Caps Lock on, "caps" types "CAPS".
    clear(edit);
    step({"key", "Caps_Lock"});
    const bool capsRead = typeAndRead(edit, {"key", "c", "a", "p", "s"}, "123");
    step({"key", "Caps_Lock"});
    EXPECT_TRUE(capsRead) << edit.text().toStdString();

    // The key that completes an abbreviation is still down when the expansion could be typed:
    // a press of a key held down is lost, so typing waits for it to be let go.
    clear(edit);
    step({"type", "bt"});
    xdotool({"keydown", "w"});
    ASSERT_TRUE(spinUntil([&] { return watcher.isExpanding(); }));
    EXPECT_TRUE(typeAndRead(edit, {"keyup", "w"}, "by the way")) << edit.text().toStdString();

    // A key that edits right behind the abbreviation either reached the field before the
    // typing held the keys, and the abbreviation stays as typed with it, or came after, and
    // edits the expansion: never a mix of both. A "#" typed once all is sent marks the caret.
    struct Edit {
        const char* key;
        QString before;
        QString after;
    };
    const std::vector<Edit> edits{
        {"BackSpace", "bt#", "by the wa#"},
        {"Return", "btw#", "by the way#"},
        {"Left", "btx#w", "by the wax#y"},
    };
    for (const Edit& e : edits) {
        clear(edit);
        QStringList keys{"key", "--delay", "1", "b", "t", "w", e.key};
        if (e.before.contains(u'x'))
            keys << "x";
        const int before = userPresses;
        xdotool(keys);
        // The keys after the abbreviation may be held back while the expansion is typed, and
        // reach the field as ours: only the abbreviation's are surely the user's.
        ASSERT_TRUE(spinUntil([&] { return userPresses >= before + 3; })) << e.key;
        ASSERT_TRUE(spinUntil([&] { return !watcher.isExpanding(); }, 15000)) << e.key;
        paster.drain();
        xdotool({"type", "#"});
        const bool settled = spinUntil([&] {
            const QString text = edit.text();
            return text == e.before || text == e.after;
        }, 10000);
        EXPECT_TRUE(settled) << e.key << ": " << edit.text().toStdString();
    }

    ASSERT_FALSE(notices->shown.empty());
    EXPECT_TRUE(notices->shown.front().text.contains(QStringLiteral("no-such-action"))) << notices->shown.front().text.toStdString();

    // The pipeline's own destination is stored, the abbreviation as its source, and typed too.
    clear(edit);
    EXPECT_TRUE(typeAndRead(edit, {"type", ";last"}, "NEWEST ENTRY"));
    ASSERT_NE(variable(QStringLiteral("last")), nullptr);
    EXPECT_EQ(variable(QStringLiteral("last"))->value(), QStringLiteral("NEWEST ENTRY"));
    EXPECT_EQ(variable(QStringLiteral("last"))->current().source, QStringLiteral(";last"));

    // An excluded application in front: typing there changes nothing, not even the run.
    clear(edit);
    Settings settings = state->settings();
    settings.excludedApps = {ExcludedApp{.bundleIdentifier = workspace.activeApplication()->identifier, .name = {}}};
    state->setSettings(settings);
    EXPECT_TRUE(typeAndRead(edit, {"type", "btw"}, "btw"));
    settings.excludedApps.clear();
    state->setSettings(settings);
    EXPECT_TRUE(typeAndRead(edit, {"type", " btw"}, "btw by the way"));
}

TEST_F(AbbreviationsX11WithWindowManager, WhatTheUserDoesWhileAPipelineRunsIsNeverTypedOver)
{
    LineEdit first({"--class", "quillbarrow-test-first", "QuillbarrowTestFirst"});
    ASSERT_TRUE(first.waitFor(QStringLiteral("focused "), true));
    LineEdit second({"--class", "quillbarrow-test-second", "QuillbarrowTestSecond"});
    ASSERT_TRUE(second.waitFor(QStringLiteral("focused "), true));
    const auto windowOf = [](LineEdit& edit) {
        for (const QString& line : edit.lines)
            if (line.startsWith(QStringLiteral("focused ")))
                return line.mid(8);
        return QString();
    };
    const QString firstWindow = windowOf(first), secondWindow = windowOf(second);
    xdotool({"windowactivate", "--sync", firstWindow});
    ASSERT_TRUE(spinUntil([&] {
        return workspace.activeApplication() && workspace.activeApplication()->identifier == u"QuillbarrowTestFirst";
    }));
    watcher.start();

    struct Case {
        const char* what;
        QStringList meanwhile;
        QString first;
    };
    const std::vector<Case> cases{
        {"nothing meanwhile: the result is typed", {}, "done"},
        {"a key typed on meanwhile: after the result", {"type", "x"}, "donex"},
        {"a click meanwhile", {"mousemove", "400", "400", "click", "1"}, ";slow"},
    };
    for (const Case& c : cases) {
        clear(first);
        xdotool({"type", ";slow"});
        ASSERT_TRUE(spinUntil([&] { return watcher.isExpanding(); }));
        if (!c.meanwhile.isEmpty())
            xdotool(c.meanwhile);
        EXPECT_TRUE(spinUntil([&] { return !watcher.isExpanding(); }, 15000)) << c.what;
        // A late expansion would erase into what " btw" then types.
        EXPECT_TRUE(typeAndRead(first, {"type", " btw"}, c.first + " by the way")) << c.what << ": " << first.text().toStdString();
        ASSERT_NE(variable(QStringLiteral("kept")), nullptr);
        EXPECT_EQ(variable(QStringLiteral("kept"))->value(), QStringLiteral("done"));
    }

    // Another window comes to the front while the pipeline runs: neither field is touched.
    clear(first);
    second.lines.clear();
    xdotool({"type", ";slow"});
    ASSERT_TRUE(spinUntil([&] { return watcher.isExpanding(); }));
    xdotool({"windowactivate", "--sync", secondWindow});
    ASSERT_TRUE(spinUntil([&] { return !watcher.isExpanding(); }, 15000));
    paster.drain();
    xdotool({"type", "z"});
    ASSERT_TRUE(reads(second, QStringLiteral("z"))) << second.text().toStdString();
    EXPECT_EQ(first.text(), QStringLiteral(";slow"));
}
