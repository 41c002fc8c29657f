/*
 * Checks the stored form of the shell history, a JSON array of strings, and the rule for recording
 * a command. Recording takes the current list and returns a new one with the newest command first,
 * or no value when the command is blank.
 */
#include "store/ShellHistory.h"

#include "util/Json.h"

#include <gtest/gtest.h>

using namespace qb;

TEST(ShellHistoryFile, ReadsOnlyStringsOfAnArrayAndAsManyAsThereAre)
{
    EXPECT_EQ(ShellHistory::decode(R"([3, "ls", null, "pwd"])"),
              (QStringList{QStringLiteral("ls"), QStringLiteral("pwd")}));
    // Empty input, another top-level type and an unclosed array give no value, which callers can
    // tell from an empty history.
    for (const char* bytes : {"", "{}", "\"ls\"", "[\"ls\""})
        EXPECT_FALSE(ShellHistory::decode(bytes)) << bytes;

    QStringList many;
    for (int i = 0; i < 150; ++i)
        many.append(QStringLiteral("command %1").arg(i));
    const auto loaded = ShellHistory::decode(ShellHistory::encode(many));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(*loaded, many);

    // The limit of 100 is applied by recording, not by decode: "new" plus command 0 to command 98.
    const QStringList after = ShellHistory::recording(*loaded, QStringLiteral("new")).value();
    ASSERT_EQ(after.size(), 100);
    EXPECT_EQ(after.first(), QStringLiteral("new"));
    EXPECT_EQ(after.last(), QStringLiteral("command 98"));
}

TEST(ShellHistoryFile, IsPrettyPrinted)
{
    EXPECT_EQ(ShellHistory::encode({QStringLiteral("ls"), QStringLiteral("a/b")}),
              QByteArray("[\n  \"ls\",\n  \"a/b\"\n]"));
}

TEST(ShellHistoryRecording, TrimsSpacesMovesRepeatsToTheFrontAndIgnoresBlanks)
{
    const QStringList start{QStringLiteral("pwd"), QStringLiteral("ls"), QStringLiteral("date")};
    EXPECT_EQ(ShellHistory::recording(start, QStringLiteral("  ls\t ")),
              (QStringList{QStringLiteral("ls"), QStringLiteral("pwd"), QStringLiteral("date")}));
    EXPECT_FALSE(ShellHistory::recording(start, QStringLiteral(" \t\u00A0 ")));
    // A newline is not trimmed, so this is a fourth command beside "ls".
    EXPECT_EQ(ShellHistory::recording(start, QStringLiteral("ls\n"))->first(), QStringLiteral("ls\n"));
    EXPECT_EQ(ShellHistory::recording(start, QStringLiteral("ls\n"))->size(), 4);
    EXPECT_EQ(ShellHistory::recording({QStringLiteral("caf\u00E9")}, QStringLiteral("cafe\u0301")),
              QStringList{QStringLiteral("cafe\u0301")});
}
