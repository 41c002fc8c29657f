/*
 * Pins down how dotted versions are ordered and how a changelog is cut into releases. Version
 * strings go straight to UpdateChecker::compare; changelog text goes through ReleaseNotes::parse,
 * and the releases it returns feed ReleaseNotes::problems, so the order of sections in the text
 * decides which releases are complained about. The last test takes one Release to JSON and back.
 * The tests share no state.
 */
#include "update/ReleaseNotes.h"
#include "update/UpdateChecker.h"

#include <gtest/gtest.h>

#include "support/TestSupport.h"

using namespace qb;
using ReleaseNotes::Release;

TEST(VersionOrder, ComparesDottedPartsAsNumbers)
{
    const auto older = std::strong_ordering::less, same = std::strong_ordering::equal,
               newer = std::strong_ordering::greater;
    // expected says how a stands to b, so 1.10 and 1.9 are listed both ways round to show that the
    // answer flips. Parts that one side lacks count as 0.
    const struct {
        const char16_t* a;
        const char16_t* b;
        std::strong_ordering expected;
    } cases[] = {
        {u"1.10", u"1.9", newer},
        {u"1.9", u"1.10", older},
        {u"2", u"2.0.0", same},
        {u"v1.2", u"1.2", same},
        {u"1.2-beta3", u"1.2.3", newer}, // the second part reads 23
        {u"", u"0", same},
        {u"beta", u"0.0", same},
        {u"1..2", u"1.2", same},
        {u".1.2.", u"1.2", same},
        {u"99999999999999999999.1", u"0.1", same}, // too long for 64 bits: 0
        {u"9223372036854775807", u"9223372036854775806", newer},
        {u"١.2", u"0.2", same},  // Arabic-Indic digit: a number, but not a plain decimal
        {u"½.1", u"0.1", same},
        {u"1.2.3", u"1.2.4", older},
        {u"10", u"9.99", newer},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UpdateChecker::compare(QString::fromUtf16(c.a), QString::fromUtf16(c.b)), c.expected)
            << QString::fromUtf16(c.a).toStdString() << " vs " << QString::fromUtf16(c.b).toStdString();
}

TEST(VersionOrder, TheRunningVersionAndTheFeedComeFromTheBuild)
{
    EXPECT_EQ(UpdateChecker::currentVersion(), QStringLiteral(QB_PROJECT_VERSION));
    // Scheme and path are fixed, but the host only has to be present.
    EXPECT_EQ(UpdateChecker::feedURL().scheme(), "https");
    EXPECT_FALSE(UpdateChecker::feedURL().host().isEmpty());
    EXPECT_EQ(UpdateChecker::feedURL().path(), "/appcast.json");
}

TEST(ReleaseNotes, ParsesVersionSectionsInFileOrder)
{
    // A release starts at two number signs, white space and a plain dotted number with nothing but
    // blanks after it. Unreleased, the dated 1.2.3, ##1.2, ### 1.2, 1..2 and 1.2. all miss that,
    // so they stay in the notes of the section above.
    const QString text = QStringLiteral("# Changelog\nIntro text.\n\n## 1.10\n\n- ten\n\n  indented\n### Fixed\n## Unreleased\n"
                                        "## 1.2.3 (2024-05-01)\n\n\n##  1.9 \t\n\t\n- nine\n##1.2\n### 1.2\n## 1..2\n## 1.2.\n");
    const std::vector<Release> releases = ReleaseNotes::parse(text);
    ASSERT_EQ(releases.size(), 2u);
    // Blank lines around the notes go, while those between lines and the indent stay.
    EXPECT_EQ(releases[0], (Release{"1.10", "- ten\n\n  indented\n### Fixed\n## Unreleased\n## 1.2.3 (2024-05-01)"}));
    EXPECT_EQ(releases[1], (Release{"1.9", "- nine\n##1.2\n### 1.2\n## 1..2\n## 1.2."}));
    EXPECT_TRUE(ReleaseNotes::problems(releases).isEmpty());
}

TEST(ReleaseNotes, HasNoReleasesWithoutAVersionHeading)
{
    // A carriage return after the number spoils the heading, although trailing spaces and tabs do
    // not.
    for (const QString& text : {QString(), QStringLiteral("# Title\n\nNothing yet.\n"), QStringLiteral("## 1.2\r\nnotes\r\n"),
                                QStringLiteral("##1.2\nnotes\n"), QStringLiteral("### 1.2\nnotes\n"),
                                QStringLiteral("## 1.2.3 (2024-05-01)\nnotes\n")})
        EXPECT_TRUE(ReleaseNotes::parse(text).empty()) << text.toStdString();
}

TEST(ReleaseNotes, NumbersOfAnyScriptMakeAHeading)
{
    const std::vector<Release> releases = ReleaseNotes::parse(QStringLiteral("## ١.٢\nnotes"));
    ASSERT_EQ(releases.size(), 1u);
    EXPECT_EQ(releases[0].version, QStringLiteral("١.٢"));
}

TEST(ReleaseNotes, ListsProblemsReleaseByRelease)
{
    // Each release must be strictly older than the one above it. Repeats go by the text: 1.2 under
    // 1.2.0 is out of order, being the same version, yet not a repeat.
    const struct {
        const char* text;
        QStringList problems;
    } cases[] = {
        {"## 1.2\none\n## 1.2\ntwo\n## 1.9\n",
         {"1.2 appears more than once.", "1.2 is listed under 1.2; the newest release goes at the top.",
          "1.9 has a heading but no notes under it.", "1.9 is listed under 1.2; the newest release goes at the top."}},
        {"## 1.2.0\na\n## 1.2\nb\n", {"1.2 is listed under 1.2.0; the newest release goes at the top."}},
        {"## 2\n\n  \n## 1\nb\n", {"2 has a heading but no notes under it."}},
        {"## 1.10\na\n## 1.9\nb\n## 0.1\nc\n", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReleaseNotes::problems(ReleaseNotes::parse(QString::fromUtf8(c.text))), c.problems) << c.text;
}

TEST(ReleaseNotes, AReleaseReadsBackOnlyWithBothTexts)
{
    const Release release{"1.2", "notes"};
    EXPECT_EQ(Release::fromJson(release.toJson()), release);
    EXPECT_EQ(json::writeCompact(release.toJson()), R"({"version":"1.2","notes":"notes"})");
    // A missing text and one of the wrong type, here a number as version, both throw.
    EXPECT_THROW((void)Release::fromJson(json::parse(QByteArray(R"({"version":"1.2"})"))), JsonError);
    EXPECT_THROW((void)Release::fromJson(json::parse(QByteArray(R"({"version":1.2,"notes":""})"))), JsonError);
}
