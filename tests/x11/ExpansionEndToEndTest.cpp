// The program itself typing a long expansion into another application's line edit while the user
// types straight on: the text comes out whole, with the keys typed meanwhile after it, and the X
// server keeps answering the other programs on the desktop while it is typed.
#include "ProgramRun.h"
#include "X11Processes.h"

#include "store/AppState.h"
#include "support/TestSupport.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <xcb/xcb.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

using namespace qb;
using namespace qbtest;

namespace {

/// Another X client on a connection of its own: asks the server for the input focus, one round
/// trip a millisecond on a thread of its own, and keeps the longest wait for an answer. A server
/// held by someone else answers nobody until it is let go.
class OtherClient {
public:
    OtherClient()
        : m_connection(xcb_connect(nullptr, nullptr))
    {
        if (!xcb_connection_has_error(m_connection))
            m_thread = std::thread([this] { askOnAndOn(); });
    }
    ~OtherClient()
    {
        stop();
        xcb_disconnect(m_connection);
    }
    OtherClient(const OtherClient&) = delete;
    OtherClient& operator=(const OtherClient&) = delete;

    void stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    [[nodiscard]] bool connected() const { return !xcb_connection_has_error(m_connection); }
    [[nodiscard]] int answered() const { return m_answered; }
    [[nodiscard]] double longestMs() const { return double(m_longestUs) / 1000; }

private:
    void askOnAndOn()
    {
        using Clock = std::chrono::steady_clock;
        while (!m_stop) {
            const Clock::time_point asked = Clock::now();
            xcb_get_input_focus_reply_t* reply = xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr);
            if (!reply)
                return;
            std::free(reply);
            const auto waited = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - asked).count();
            m_longestUs = std::max<long long>(m_longestUs, waited);
            ++m_answered;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    xcb_connection_t* m_connection;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_answered{0};
    std::atomic<long long> m_longestUs{0};
};

/// The keys the X server holds down now, each by its character where it types one on its own
/// (its keycode otherwise): a key left down swallows its next press.
QString keysDown()
{
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    QStringList down;
    const xcb_setup_t* setup = xcb_get_setup(connection);
    xcb_query_keymap_reply_t* keymap = xcb_query_keymap_reply(connection, xcb_query_keymap(connection), nullptr);
    const int codes = setup->max_keycode - setup->min_keycode + 1;
    xcb_get_keyboard_mapping_reply_t* mapping = xcb_get_keyboard_mapping_reply(
        connection, xcb_get_keyboard_mapping(connection, setup->min_keycode, quint8(codes)), nullptr);
    if (keymap && mapping) {
        const xcb_keysym_t* keysyms = xcb_get_keyboard_mapping_keysyms(mapping);
        for (int code = setup->min_keycode; code <= setup->max_keycode; ++code) {
            if (!(keymap->keys[code / 8] & (1 << (code % 8))))
                continue;
            const xcb_keysym_t keysym = keysyms[(code - setup->min_keycode) * mapping->keysyms_per_keycode];
            down.append(keysym > 0x20 && keysym < 0x7f ? QString(QChar(char16_t(keysym)))
                                                         : QStringLiteral("keycode %1").arg(code));
        }
    }
    std::free(mapping);
    std::free(keymap);
    xcb_disconnect(connection);
    return down.join(QStringLiteral(", "));
}

/// 2,000 characters, numbered sentences with capitals and punctuation, so that a chunk lost,
/// doubled or moved shows where it happened.
QString longExpansion()
{
    QString text;
    for (int sentence = 1; text.size() < 2000; ++sentence)
        text += QStringLiteral("Sentence %1: The quick brown Fox jumps over the lazy dog, twice! ").arg(sentence, 3, 10, QLatin1Char('0'));
    text.truncate(2000);
    return text;
}

class ExpansionEndToEndWithWindowManager : public ::testing::Test {
protected:
    void TearDown() override
    {
        for (QProcess* process : {&program, &client}) {
            if (process->state() == QProcess::NotRunning)
                continue;
            process->kill();
            process->waitForFinished(5000);
        }
    }

    /// A user past the first run with a short abbreviation and the long one.
    void seed()
    {
        AppState seed(AppState::Environment{.dataFolder = programDataFolder(home)});
        Settings settings = seed.settings();
        settings.hasFinishedOnboarding = true;
        settings.hasOfferedImport = true;
        settings.hasOfferedTutorial = true;
        settings.hasReviewedRetention = true;
        seed.setAbbreviations({Abbreviation{.typed = QStringLiteral(";hi"), .expansion = QStringLiteral("hello")},
                               Abbreviation{.typed = QStringLiteral(";long"), .expansion = expansion},
                               Abbreviation{.typed = QStringLiteral("@@"), .expansion = QStringLiteral("me@example.com")},
                               Abbreviation{.typed = QStringLiteral(";caps"), .expansion = expansion.left(200)}});
        seed.setSettings(settings);
        seed.files().saveAll();
    }

    /// The program started and expanding: a short abbreviation came out, once more if need be,
    /// as the first keys of a busy start may come before the program watches them.
    void startArmed()
    {
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        startProgram(program, home, processes);
        bool armed = false;
        for (int attempt = 0; attempt < 2 && !armed; ++attempt) {
            ASSERT_TRUE(clearClient()) << output.toStdString();
            xdotool({"type", "--delay", "60", ";hi"});
            armed = spinUntil([&] { return lineEditText(read()) == QStringLiteral("hello"); }, 10000);
        }
        ASSERT_TRUE(armed) << lineEditText(read()).toStdString();
        ASSERT_TRUE(clearClient()) << lineEditText(read()).toStdString();
    }
    /// Another application's line edit, which has the keyboard.
    void startClient()
    {
        client.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        client.start(QStringLiteral(QB_LINE_EDIT_HELPER), {"--class", "quillbarrow-expansion-client", "QuillbarrowExpansionClient"});
        ASSERT_TRUE(spinUntil([&] { return read().contains(QStringLiteral("focused ")); }, 10000)) << output.toStdString();
        clientWindow = output.section(QStringLiteral("focused "), 1).section(u'\n', 0, 0);
    }
    QString read()
    {
        output += QString::fromUtf8(client.readAllStandardOutput());
        return output;
    }
    /// Empties the client's field and waits until it says so.
    bool clearClient()
    {
        xdotool({"windowactivate", "--sync", clientWindow});
        xdotool({"key", "--clearmodifiers", "ctrl+a", "BackSpace"});
        return spinUntil([&] { return lineEditText(read()).isEmpty(); }, 10000);
    }
    QString xdotool(const QStringList& arguments) { return runXdotool(processes, arguments); }
    /// The program's notice window, when one is shown.
    QString visibleNotice()
    {
        for (const QString& window : xdotool({"search", "--onlyvisible", "--class", "^[Qq]uillbarrow$"}).split(u'\n', Qt::SkipEmptyParts))
            if (xdotool({"getwindowname", window}) == QStringLiteral("Quillbarrow notice"))
                return window;
        return {};
    }

    /// Where the field's text first differs from `expected`, with what stands there in each.
    static std::string difference(const QString& text, const QString& expected)
    {
        qsizetype at = 0;
        while (at < text.size() && at < expected.size() && text[at] == expected[at])
            ++at;
        return QStringLiteral("%1 characters of %2, first unlike at %3: \"%4\" where \"%5\" was expected")
            .arg(text.size())
            .arg(expected.size())
            .arg(at)
            .arg(text.mid(at, 60), expected.mid(at, 60))
            .toStdString();
    }

    const QString expansion = longExpansion();
    QTemporaryDir home;
    X11Processes processes;
    QProcess client;
    QString output;
    QString clientWindow;
    QProcess program;
};

} // namespace

// The server is let go between the keys of ours: a hold for the length of the text kept every
// other client waiting four seconds and more for these 2,000 characters. The bound is wide, for a
// loaded machine: it tells a hold of moments from one for the whole text, it measures nothing.
TEST_F(ExpansionEndToEndWithWindowManager, ALongExpansionTypedStraightOnComesOutWholeWhileOtherClientsAreAnswered)
{
    ASSERT_EQ(expansion.size(), 2000);
    seed();
    startClient();
    startArmed();

    // A key left down by whatever ran before would swallow a press here and be blamed below.
    QString down;
    ASSERT_TRUE(spinUntil([&] { return (down = keysDown()).isEmpty(); }, 5000)) << "down before typing: " << down.toStdString();
    OtherClient other;
    ASSERT_TRUE(other.connected());
    ASSERT_TRUE(spinUntil([&] { return other.answered() > 0; }, 5000));
    const QString expected = QStringLiteral("Hi ") + expansion + QStringLiteral(" end");
    QElapsedTimer took;
    took.start();
    processes.start(QStringLiteral("xdotool"), {"type", "--delay", "30", "Hi ;long end"});
    EXPECT_TRUE(spinUntil([&] { return lineEditText(read()) == expected; }, 30000))
        << difference(lineEditText(read()), expected);
    other.stop();
    std::printf("[ typed   ] whole after %lld ms; the other client waited at most %.0f ms over %d round trips\n",
                static_cast<long long>(took.elapsed()), other.longestMs(), other.answered());
    EXPECT_LT(other.longestMs(), scaledTimeout(1000)) << "the server kept another client waiting";
    // The keys typed meanwhile are all let go once they are typed: the expansion types the same
    // letters, and a release of the user's swallowed there would leave the key down.
    EXPECT_TRUE(spinUntil([&] { return (down = keysDown()).isEmpty(); }, 5000)) << "keys left down: " << down.toStdString();
}

// The text is meant for the window the abbreviation was typed in: once another takes the
// keyboard, nothing more is typed anywhere, and the user is told.
TEST_F(ExpansionEndToEndWithWindowManager, AnotherWindowTakingTheKeyboardStopsTheExpansion)
{
    seed();
    startClient();
    QProcess other;
    other.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const auto stopOther = qScopeGuard([&] {
        other.kill();
        other.waitForFinished(5000);
    });
    other.start(QStringLiteral(QB_LINE_EDIT_HELPER), {"--class", "quillbarrow-other-client", "QuillbarrowOtherClient"});
    QString otherOutput;
    const auto readOther = [&] { return otherOutput += QString::fromUtf8(other.readAllStandardOutput()); };
    ASSERT_TRUE(spinUntil([&] { return readOther().contains(QStringLiteral("focused ")); }, 10000));
    const QString otherWindow = otherOutput.section(QStringLiteral("focused "), 1).section(u'\n', 0, 0);
    startArmed();
    ASSERT_TRUE(visibleNotice().isEmpty());

    // Once the expansion is under way, the other window is brought to the front. The program is
    // not stopped for it: stopped within one of its holds of the server, it would hold every
    // other client with it. An expansion already whole by then is typed again.
    bool cut = false;
    for (int attempt = 0; attempt < 5 && !cut; ++attempt) {
        ASSERT_TRUE(clearClient()) << lineEditText(read()).toStdString();
        xdotool({"key", "--delay", "30", "semicolon", "l", "o", "n", "g"});
        ASSERT_TRUE(spinUntil([&] { return !lineEditText(read()).isEmpty() && !lineEditText(read()).startsWith(u';'); }, 10000))
            << lineEditText(read()).toStdString();
        xdotool({"windowactivate", otherWindow});
        cut = spinUntil([&] { return !visibleNotice().isEmpty(); }, 10000);
    }
    ASSERT_TRUE(cut) << "the expansion was whole each time before another window came to the front";
    ASSERT_TRUE(spinUntil([&] { return !visibleNotice().isEmpty(); }, 10000)) << "no notice of the cut";
    const QString typed = lineEditText(read());
    EXPECT_LT(typed.size(), expansion.size());
    EXPECT_TRUE(expansion.startsWith(typed)) << difference(typed, expansion);
    // Whatever the other window would have got has reached it by the time its own key does.
    xdotool({"key", "--window", otherWindow, "--clearmodifiers", "z"});
    ASSERT_TRUE(spinUntil([&] { return lineEditText(readOther()).contains(u'z'); }, 10000)) << otherOutput.toStdString();
    EXPECT_EQ(lineEditText(readOther()), QStringLiteral("z"));
    EXPECT_EQ(lineEditText(read()), typed);
    QString down;
    EXPECT_TRUE(spinUntil([&] { return (down = keysDown()).isEmpty(); }, 5000)) << "keys left down: " << down.toStdString();
}

// Shift held around the abbreviation, pressed by another program while the expansion types, or
// held through it: the expansion comes out as written, the keys typed meanwhile after it with
// the case they were typed in, and no key is left down.
TEST_F(ExpansionEndToEndWithWindowManager, AShiftHeldOrPressedMeanwhileNeverTurnsTheExpansionsCase)
{
    seed();
    startClient();
    startArmed();
    const QString caps = expansion.left(200);
    struct Case {
        const char* what;
        QStringList keys;
        QString expected;
        /// Pressed once the expected text has come, to show the keyboard's state after it.
        QStringList after = {};
        QString expectedAfter = {};
    };
    const std::vector<Case> cases{
        {"Shift held over both @ and let go after", {"keydown", "shift", "key", "--delay", "30", "2", "2", "sleep", "0.05", "keyup", "shift"},
         QStringLiteral("me@example.com")},
        {"Shift held through the expansion from before the last key is let go",
         {"key", "--delay", "30", "semicolon", "c", "a", "p", "keydown", "s", "keydown", "shift", "keyup", "s"}, caps,
         {"key", "x", "keyup", "shift"}, caps + u'X'},
        {"Shift pressed through XTest while the expansion types",
         {"key", "--delay", "30", "semicolon", "l", "o", "n", "g", "sleep", "0.05", "keydown", "shift", "sleep", "0.3", "keyup", "shift"},
         expansion},
        {"a capital typed through XTest while the expansion types",
         {"key", "--delay", "30", "semicolon", "l", "o", "n", "g", "sleep", "0.05", "keydown", "shift", "sleep", "0.06", "key", "t",
          "sleep", "0.06", "keyup", "shift"},
         expansion + u'T'},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(clearClient()) << c.what;
        xdotool(c.keys);
        EXPECT_TRUE(spinUntil([&] { return lineEditText(read()) == c.expected; }, 20000))
            << c.what << ": " << difference(lineEditText(read()), c.expected);
        if (!c.after.isEmpty()) {
            xdotool(c.after);
            EXPECT_TRUE(spinUntil([&] { return lineEditText(read()) == c.expectedAfter; }, 10000))
                << c.what << ": " << difference(lineEditText(read()), c.expectedAfter);
        }
        QString down;
        EXPECT_TRUE(spinUntil([&] { return (down = keysDown()).isEmpty(); }, 5000)) << c.what << ": keys left down: " << down.toStdString();
        // Typed on, the case is the keyboard's own.
        xdotool({"type", "aB"});
        EXPECT_TRUE(spinUntil([&] { return lineEditText(read()).endsWith(QStringLiteral("aB")); }, 10000))
            << c.what << ": " << lineEditText(read()).right(40).toStdString();
    }
}
