/*
 * Checks how abbreviations are read from and written to JSON, which of them are armed, and which
 * one matches the text typed so far. Matching looks at the end of that text, passes over disabled
 * entries and prefers the longest, then the first in the list. The last test covers TypedText, a
 * buffer of the latest characters. Lengths are counted in whole characters, so a letter with its
 * combining accent is one.
 */
#include "models/Abbreviation.h"
#include "models/TypedText.h"

#include "JsonKeys.h"

#include <gtest/gtest.h>

using namespace qb;

namespace {

// With the defaults the result is armed, so a test need only name what stops it.
Abbreviation abbreviation(const QString& typed, const QString& expansion = "x", bool enabled = true,
                          AbbreviationKind kind = AbbreviationKind::text)
{
    Abbreviation a;
    a.typed = typed;
    a.expansion = expansion;
    a.enabled = enabled;
    a.kind = kind;
    return a;
}

// Reduces a match to its typed text, so that a miss can be compared with nullopt.
std::optional<QString> matchedTyped(const std::vector<Abbreviation>& list, const QString& typed)
{
    if (auto found = Abbreviation::match(list, typed))
        return found->typed;
    return std::nullopt;
}

} // namespace

TEST(Abbreviation, ReadsLenientlyAndWritesAllKeys)
{
    // Nothing is required of the object: a missing id is made up, and the empty typed text and
    // expansion leave the record unarmed.
    const Abbreviation empty = Abbreviation::fromJson(json::parse(std::string_view("{}")));
    EXPECT_FALSE(empty.id.isNull());
    EXPECT_EQ(empty.typed, "");
    EXPECT_EQ(empty.kind, AbbreviationKind::text);
    EXPECT_EQ(empty.expansion, "");
    EXPECT_TRUE(empty.enabled);
    EXPECT_FALSE(empty.isArmed());

    // Kind names are matched with their case, so "Pipeline" is unknown and falls back to text.
    EXPECT_EQ(Abbreviation::fromJson(json::parse(std::string_view(R"({"kind": "Pipeline"})"))).kind, AbbreviationKind::text);
    // A value of the wrong type costs only its own field: "no" and 3 give way to the defaults,
    // while the expansion is kept.
    const Abbreviation wrongTypes = Abbreviation::fromJson(json::parse(std::string_view(R"({"enabled": "no", "typed": 3, "expansion": "e"})")));
    EXPECT_TRUE(wrongTypes.enabled);
    EXPECT_EQ(wrongTypes.typed, "");
    EXPECT_EQ(wrongTypes.expansion, "e");
    EXPECT_THROW((void)Abbreviation::fromJson(json::parse(std::string_view("[]"))), JsonError);

    // The fields differ from their defaults, so one lost on the way would break the comparison
    // after the round trip.
    Abbreviation original = abbreviation(";date", "| now", false, AbbreviationKind::pipeline);
    const json::Value value = original.toJson();
    const std::vector<std::string> keys = keysInOrder(value);
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "typed", "kind", "expansion", "enabled"}));
    EXPECT_EQ(value.at("kind").as_string(), "pipeline");
    EXPECT_EQ(Abbreviation::fromJson(json::parse(json::writeCompact(value))), original);
}

TEST(Abbreviation, ArmsOnlyWhatCanFire)
{
    using K = AbbreviationKind;
    // A pipeline of nothing but white space is not armed, whereas a text expansion of one space
    // is.
    EXPECT_FALSE(abbreviation("p", " \n\t", true, K::pipeline).isArmed());
    EXPECT_TRUE(abbreviation("p", " | now ", true, K::pipeline).isArmed());
    EXPECT_TRUE(abbreviation("t", " ").isArmed());
    EXPECT_FALSE(abbreviation("t", "").isArmed());
    EXPECT_FALSE(abbreviation("", "text").isArmed());
    EXPECT_FALSE(abbreviation("t", "text", false).isArmed());

    // "bb" has no expansion and "ccc" is disabled, so neither is armed. The longest typed text is
    // then "dd" with 2, not "ccc" with 3.
    const std::vector<Abbreviation> list{abbreviation("a"), abbreviation("bb", "", true),
                                         abbreviation("ccc", "x", false), abbreviation("dd")};
    const auto armed = Abbreviation::armed(list);
    ASSERT_EQ(armed.size(), 2u);
    EXPECT_EQ(armed[0].typed, "a");
    EXPECT_EQ(armed[1].typed, "dd");
    EXPECT_EQ(Abbreviation::longestTyped(list), 2);
    EXPECT_EQ(Abbreviation::longestTyped({}), 0);
    // A letter with a combining accent is one character.
    EXPECT_EQ(Abbreviation::longestTyped({abbreviation(QString::fromUtf8("e\u0301e\u0301"))}), 2);
}

TEST(Abbreviation, LongestMatchWinsThenListOrder)
{
    // "xteh" ends with both entries and the one of three characters wins; "beh" ends only with
    // "eh". A space after "teh" or a change of case means no match.
    const std::vector<Abbreviation> list{abbreviation("teh", "the"), abbreviation("eh", "eh!")};
    EXPECT_EQ(matchedTyped(list, "xteh"), "teh");
    EXPECT_EQ(matchedTyped(list, "beh"), "eh");
    EXPECT_EQ(matchedTyped(list, "eh"), "eh");
    EXPECT_EQ(matchedTyped(list, "teh "), std::nullopt);
    EXPECT_EQ(matchedTyped(list, "TEH"), std::nullopt);
    EXPECT_EQ(matchedTyped(list, ""), std::nullopt);

    const std::vector<Abbreviation> twins{abbreviation("sig", "first"), abbreviation("sig", "second")};
    EXPECT_EQ(Abbreviation::match(twins, u"mysig")->expansion, "first");

    // A disabled entry does not stand in the way of a shorter one.
    const std::vector<Abbreviation> disabledLonger{abbreviation("teh", "the", false), abbreviation("eh", "eh!")};
    EXPECT_EQ(matchedTyped(disabledLonger, "teh"), "eh");
}

TEST(Abbreviation, MatchesUnderCanonicalEquivalenceByCharacter)
{
    // The entry holds the accented letter as one code point, the typed text as a letter and a
    // combining accent; the two compare as equal.
    const std::vector<Abbreviation> list{abbreviation(QString::fromUtf8("caf\u00e9"))};
    EXPECT_TRUE(Abbreviation::match(list, QString::fromUtf8("a cafe\u0301")));
    // The typed text ends with an accent on the last letter, not with the bare letter.
    const std::vector<Abbreviation> bare{abbreviation("cafe")};
    EXPECT_FALSE(Abbreviation::match(bare, QString::fromUtf8("cafe\u0301")));
}

TEST(Abbreviation, NamesTheFirstRepeatedTyped)
{
    EXPECT_EQ(Abbreviation::duplicateTyped({abbreviation("a"), abbreviation("b"), abbreviation("a")}), "a");
    // Disabled entries count as repeats too, but empty typed texts do not, and "A" differs from
    // "a".
    EXPECT_EQ(Abbreviation::duplicateTyped({abbreviation("x", "", false), abbreviation("x")}), "x");
    EXPECT_EQ(Abbreviation::duplicateTyped({abbreviation(""), abbreviation(""), abbreviation("A"), abbreviation("a")}),
              std::nullopt);
    // The answer is the first entry that repeats an earlier one: "c" at the third place comes
    // before the second "b" at the fourth.
    EXPECT_EQ(Abbreviation::duplicateTyped({abbreviation("b"), abbreviation("c"), abbreviation("c"), abbreviation("b")}),
              "c");
}

TEST(TypedText, KeepsTheLatestCharactersUpToItsLimit)
{
    TypedText buffer;
    buffer.limit = 3;
    for (const char* key : {"a", "b", "c", "d"})
        buffer.append(QString::fromUtf8(key));
    EXPECT_EQ(buffer.text, "bcd");
    buffer.append(u"");
    EXPECT_EQ(buffer.text, "bcd");
    // The accented letter counts as one character, so only "b" drops out: three characters remain,
    // in four code units.
    buffer.append(QString::fromUtf8("e\u0301"));
    EXPECT_EQ(buffer.text, QString::fromUtf8("cde\u0301"));
    buffer.append(u"\t");
    EXPECT_EQ(buffer.text, "");

    // Some input empties the buffer instead of being added: a tab or a carriage return, and here a
    // joiner, which takes "xy" and its own "z" with it.
    buffer.append(u"xy");
    buffer.append(QString::fromUtf8("z\u200D"));
    EXPECT_EQ(buffer.text, "");
    buffer.append(u"q");
    buffer.append(u"\r");
    EXPECT_EQ(buffer.text, "");
    EXPECT_EQ(TypedText().limit, 64);
}
