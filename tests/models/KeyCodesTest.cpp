#include "models/KeyCodes.h"

#include <gtest/gtest.h>

#include <set>

using namespace qb;

TEST(KeyCodes, NamesEveryKeyOfTheTableTheLinuxWay)
{
    const std::vector<std::pair<std::uint32_t, const char*>> names{
        {0, "A"},       {1, "S"},          {8, "C"},        {9, "V"},         {46, "M"},
        {18, "1"},      {22, "6"},         {23, "5"},       {29, "0"},        {24, "="},
        {27, "-"},      {30, "]"},         {33, "["},       {39, "'"},        {41, ";"},
        {42, "\\"},     {43, ","},         {44, "/"},       {47, "."},        {50, "`"},
        {36, "Return"}, {48, "Tab"},       {49, "Space"},   {51, "Backspace"}, {53, "Escape"},
        {115, "Home"},  {116, "Page Up"},  {117, "Delete"}, {119, "End"},     {121, "Page Down"},
        {123, "Left"},  {124, "Right"},    {125, "Down"},   {126, "Up"},      {122, "F1"},
        {120, "F2"},    {99, "F3"},        {118, "F4"},     {96, "F5"},       {97, "F6"},
        {98, "F7"},     {100, "F8"},       {101, "F9"},     {109, "F10"},     {103, "F11"},
        {111, "F12"},   {10, "Key 10"},    {76, "Key 76"},  {82, "Key 82"},   {4294967295u, "Key 4294967295"},
    };
    for (const auto& [code, name] : names)
        EXPECT_EQ(keyCodes::name(code), QString::fromUtf8(name)) << code;

    // All 73 named keys have distinct names; every other code below 128 is "Key n".
    std::set<QString> distinct;
    for (std::uint32_t code = 0; code < 128; ++code) {
        const QString n = keyCodes::name(code);
        if (!n.startsWith(QStringLiteral("Key ")))
            distinct.insert(n);
    }
    EXPECT_EQ(distinct.size(), 73u);
}

// What `types` is for: a chord of Shift and a key is taken only when the key types nothing, so
// every key that writes a character must answer yes and every editing, moving or function key no.
TEST(KeyCodes, KeysThatWriteACharacterTypeAndTheOthersDoNot)
{
    for (std::uint32_t code = 0; code < 128; ++code) {
        const QString n = keyCodes::name(code);
        if (n.startsWith(QStringLiteral("Key ")))
            continue;
        const bool writesACharacter = n.size() == 1 || n == QStringLiteral("Space");
        EXPECT_EQ(keyCodes::types(code), writesACharacter) << n.toStdString();
    }
    // Keys without a name of their own: the keypad's Enter types nothing, its digits do.
    EXPECT_FALSE(keyCodes::types(keyCodes::keypadEnter));
    EXPECT_TRUE(keyCodes::types(83)); // keypad 1
    EXPECT_TRUE(keyCodes::types(10));
    EXPECT_TRUE(keyCodes::types(0xFFFFFFFF));
}

TEST(KeyCodes, ChordsReadSuperCtrlAltShiftThenTheKey)
{
    const std::vector<std::pair<Shortcut, const char*>> chords{
        {{8, 0x900}, "Ctrl+Alt+C"},
        {{9, 0x300}, "Ctrl+Shift+V"},
        {{51, 0x1B00}, "Super+Ctrl+Alt+Shift+Backspace"},
        {{49, 0x1000}, "Super+Space"},
        {{76, 0x100}, "Ctrl+Key 76"},
        {{96, 0}, "F5"},
        {{48, 0x200}, "Shift+Tab"},
        {{36, 0x800}, "Alt+Return"},
        // Bits that are no modifier are kept in the record but never shown.
        {{0, 0x100 | 0x4000}, "Ctrl+A"},
    };
    for (const auto& [chord, text] : chords) {
        EXPECT_EQ(keyCodes::displayString(chord), QString::fromUtf8(text));
        EXPECT_EQ(chord.displayString(), QString::fromUtf8(text));
    }
}

TEST(KeyCodes, KeysymsAndQtModifiers)
{
    EXPECT_EQ(keyCodes::keysym(8), 0x63u);        // c
    EXPECT_EQ(keyCodes::keysym(36), 0xff0du);     // Return
    EXPECT_EQ(keyCodes::keysym(111), 0xffc9u);    // F12
    EXPECT_EQ(keyCodes::keysym(76), 0xff8du);     // keypad Enter
    EXPECT_EQ(keyCodes::keysym(10), std::nullopt);
    EXPECT_EQ(keyCodes::keyCode('C'), 8u);
    EXPECT_EQ(keyCodes::keyCode('c'), 8u);
    EXPECT_EQ(keyCodes::keyCode(0xff1b), 53u);    // Escape
    EXPECT_EQ(keyCodes::keyCode(0x20ac), std::nullopt);
    // Every key with a keysym comes back from it.
    for (std::uint32_t code = 0; code < 128; ++code) {
        if (const auto sym = keyCodes::keysym(code)) {
            EXPECT_EQ(keyCodes::keyCode(*sym), code) << code;
        }
    }

    EXPECT_EQ(keyCodes::carbonModifiers(Qt::ControlModifier | Qt::AltModifier), 0x900u);
    EXPECT_EQ(keyCodes::carbonModifiers(Qt::ShiftModifier | Qt::MetaModifier), 0x1200u);
    EXPECT_EQ(keyCodes::carbonModifiers(Qt::KeypadModifier | Qt::GroupSwitchModifier), 0u);
}
