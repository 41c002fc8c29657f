#include "clipboard/Paster.h"
#include "platform/memory/MemoryKeySynthesizer.h"
#include "platform/memory/MemoryPasteboard.h"
#include "platform/memory/MemoryWorkspace.h"
#include "support/TestSupport.h"

#include <QThread>

#include <atomic>
#include <optional>
#include <stdexcept>
#include <gtest/gtest.h>

using namespace qb;

namespace {

Workspace::Application app(const QString& identifier)
{
    return {identifier, identifier, 42};
}

} // namespace

TEST(Paster, ReplaceErasesThenTypesEachCharacterAndCompletesOnTheMainThread)
{
    MemoryKeySynthesizer keys;
    Paster paster({keys});
    QThread* completedOn = nullptr;
    paster.replace(3, QStringLiteral("a😀é"), [&](const Paster::Replaced&) { completedOn = QThread::currentThread(); });
    ASSERT_TRUE(qbtest::spinUntil([&] { return completedOn != nullptr; }));
    EXPECT_EQ(completedOn, QThread::currentThread());
    EXPECT_EQ(keys.sent(), (QStringList{"hold", "backspace", "backspace", "backspace", "type a", "type 😀", "type é", "finish"}));
}

TEST(Paster, TheKeyboardsAreGivenBackAndTheReplaceCompletesWhateverHappensMidText)
{
    // A synthesizer that fails midway: what it held is given back, the keys held back go on,
    // and the next replace is typed whole.
    MemoryKeySynthesizer keys;
    keys.onTypeCharacter = [](char32_t character) {
        if (character == U'b')
            throw std::runtime_error("the display went away");
    };
    Paster paster({keys});
    int completions = 0;
    paster.replace(1, QStringLiteral("abc"), [&](const Paster::Replaced&) { ++completions; });
    paster.replace(0, QStringLiteral("d"), [&](const Paster::Replaced&) { ++completions; });
    ASSERT_TRUE(qbtest::spinUntil([&] { return completions == 2; }));
    EXPECT_EQ(keys.sent(), (QStringList{"hold", "backspace", "type a", "type b", "finish", "hold", "type d", "finish"}));
}

TEST(Paster, AReplaceUnderWayStopsAtItsNextKeyWhenThePasterGoes)
{
    MemoryKeySynthesizer keys;
    std::atomic<int> typed = 0;
    std::optional<Paster> paster(Paster::Services{keys});
    keys.onTypeCharacter = [&](char32_t) { ++typed; };
    paster->replace(0, QString(100'000, QLatin1Char('x')));
    ASSERT_TRUE(qbtest::spinUntil([&] { return typed > 0; }));
    // Typed to its end, the text would take about 7.5 s.
    paster.reset();
    EXPECT_LT(typed, 100'000);
    EXPECT_EQ(keys.sent().back(), QStringLiteral("finish"));
}

TEST(Paster, NothingMoreIsTypedOnceAnotherWindowTakesTheKeyboard)
{
    // The window loses the keyboard after the three BackSpaces and two code points of "héllo",
    // whose é is two: the rest goes nowhere, and the completion says where the typing stopped.
    MemoryKeySynthesizer keys;
    keys.keysBeforeFocusMoves = 5;
    Paster paster({keys});
    std::optional<Paster::Replaced> replaced;
    paster.replace(3, QStringLiteral("he\u0301llo"), [&](const Paster::Replaced& outcome) { replaced = outcome; });
    ASSERT_TRUE(qbtest::spinUntil([&] { return replaced.has_value(); }));
    EXPECT_TRUE(replaced->cutShort);
    EXPECT_EQ(replaced->typed, 2);
    EXPECT_EQ(replaced->length, 5);
    EXPECT_EQ(keys.sent(), (QStringList{"hold", "backspace", "backspace", "backspace", "type h", "type e", "finish"}));

    // A text typed whole is no cut.
    MemoryKeySynthesizer whole;
    Paster wholePaster({whole});
    replaced.reset();
    wholePaster.replace(1, QString(45, QLatin1Char('x')), [&](const Paster::Replaced& outcome) { replaced = outcome; });
    ASSERT_TRUE(qbtest::spinUntil([&] { return replaced.has_value(); }));
    EXPECT_FALSE(replaced->cutShort);
    EXPECT_EQ(replaced->typed, 45);
    EXPECT_EQ(replaced->length, 45);
}

TEST(Paster, ReplacingNothingOrWithoutKeysSendsNothingAndStillCompletes)
{
    for (const bool available : {true, false}) {
        MemoryKeySynthesizer keys;
        keys.isAvailable = available;
        Paster paster({keys});
        int completions = 0;
        paster.replace(0, QString(), [&](const Paster::Replaced&) { ++completions; });
        paster.replace(-2, QString(), [&](const Paster::Replaced&) { ++completions; });
        paster.replace(2, QStringLiteral("x"), [&](const Paster::Replaced&) { ++completions; });
        ASSERT_TRUE(qbtest::spinUntil([&] { return completions == 3; })) << available;
        paster.drain();
        const QStringList expected = available ? QStringList{"hold", "backspace", "backspace", "type x", "finish"} : QStringList{};
        EXPECT_EQ(keys.sent(), expected);
    }
}

TEST(Paster, PastePlaysTheSoundActivatesAndPressesTheChordOfTheApplicationInFront)
{
    struct Case {
        QString identifier;
        QString chord;
    };
    // xterm and rxvt have no key for the clipboard: they paste the primary selection.
    for (const Case& c : {Case{"org.gnome.TextEditor", "paste"}, Case{"xterm", "shift+insert"},
                          Case{"org.gnome.Terminal", "paste+shift"}, Case{"XTerm", "shift+insert"},
                          Case{"debian-uxterm", "shift+insert"}, Case{"URxvt", "shift+insert"},
                          Case{"rxvt-unicode", "shift+insert"}, Case{"st-256color", "paste+shift"},
                          Case{"org.kde.konsole", "paste+shift"}, Case{"firefox-esr", "paste"}}) {
        MemoryKeySynthesizer keys;
        MemoryWorkspace workspace;
        MemoryPasteboard pasteboard;
        ASSERT_TRUE(pasteboard.writeText(QStringLiteral("chosen")));
        int sounds = 0;
        Paster paster({keys, &workspace, [&] { ++sounds; }, &pasteboard});
        paster.paste(app(c.identifier), 0.05);
        EXPECT_EQ(sounds, 1);
        ASSERT_EQ(workspace.activated.size(), 1);
        EXPECT_EQ(workspace.activated.front().identifier, c.identifier);
        // Not at once: the application needs the delay to come to the front.
        EXPECT_TRUE(keys.sent().isEmpty());
        ASSERT_TRUE(qbtest::spinUntil([&] { return !keys.sent().isEmpty(); }, 2000)) << c.identifier.toStdString();
        EXPECT_EQ(keys.sent(), QStringList{c.chord}) << c.identifier.toStdString();
        // The primary selection is written only for the key that pastes it.
        EXPECT_EQ(pasteboard.selection().has_value(), c.chord == "shift+insert") << c.identifier.toStdString();
        if (pasteboard.selection()) {
            EXPECT_EQ(pasteboard.selection()->text, QStringLiteral("chosen"));
        }
    }
}

TEST(Paster, APasteWaitsForTheKeyThatChoseItToBeLetGo)
{
    MemoryKeySynthesizer keys;
    MemoryWorkspace workspace;
    Paster paster({keys, &workspace});
    keys.keyHeld = true;
    paster.paste(app("konsole"), 0.01);
    // Well past the delay, the Return is still down: nothing is pressed.
    EXPECT_FALSE(qbtest::spinUntil([&] { return !keys.sent().isEmpty(); }, 200));
    keys.keyHeld = false;
    ASSERT_TRUE(qbtest::spinUntil([&] { return !keys.sent().isEmpty(); }, 2000));
    EXPECT_EQ(keys.sent(), QStringList{"paste+shift"});

    // A shortcut's chord held a second and a half: the paste waits for it as long, and then
    // pastes once. Sent meanwhile, the keys would go to the grab that holds the chord.
    keys.keyHeld = true;
    paster.paste(app("konsole"), 0.01);
    EXPECT_FALSE(qbtest::spinUntil([&] { return keys.sent().size() > 1; }, 1500));
    keys.keyHeld = false;
    ASSERT_TRUE(qbtest::spinUntil([&] { return keys.sent().size() > 1; }, 2000));
    EXPECT_FALSE(qbtest::spinUntil([&] { return keys.sent().size() > 2; }, 200));
    EXPECT_EQ(keys.sent(), (QStringList{"paste+shift", "paste+shift"}));
}

TEST(Paster, AnActivationTheWindowManagerDropsIsAskedAgainBeforeTheKeysGo)
{
    // Drops the first `dropped` requests, as a busy window manager may.
    struct DroppingWorkspace : MemoryWorkspace {
        int dropped = 0;
        bool activate(const Application& application) override
        {
            if (dropped > 0) {
                --dropped;
                activated.push_back(application);
                return true;
            }
            return MemoryWorkspace::activate(application);
        }
    };
    for (const int dropped : {2, Paster::activationRetries + 3}) {
        MemoryKeySynthesizer keys;
        DroppingWorkspace workspace;
        workspace.setActive(app(QStringLiteral("konsole")));
        workspace.dropped = dropped;
        Paster paster({keys, &workspace, nullptr});
        paster.paste(app(QStringLiteral("org.gnome.TextEditor")), 0.01);
        ASSERT_TRUE(qbtest::spinUntil([&] { return !keys.sent().isEmpty(); }, 3000)) << dropped;
        if (dropped <= Paster::activationRetries) {
            // In front at last, and its own chord pressed.
            EXPECT_EQ(workspace.activated.size(), dropped + 1);
            EXPECT_EQ(keys.sent(), QStringList{"paste"});
        } else {
            // Never in front: after the last try the keys go where they can, with that one's chord.
            EXPECT_EQ(workspace.activated.size(), 1 + Paster::activationRetries);
            EXPECT_EQ(keys.sent(), QStringList{"paste+shift"});
        }
    }
}

TEST(Paster, PasteWithoutKeysOnlyPlaysTheSound)
{
    MemoryKeySynthesizer keys;
    keys.isAvailable = false;
    MemoryWorkspace workspace;
    int sounds = 0;
    Paster paster({keys, &workspace, [&] { ++sounds; }});
    paster.paste(std::nullopt, 0.01);
    qbtest::spinFor(100);
    EXPECT_EQ(sounds, 1);
    EXPECT_TRUE(workspace.activated.isEmpty());
    EXPECT_TRUE(keys.sent().isEmpty());
}
