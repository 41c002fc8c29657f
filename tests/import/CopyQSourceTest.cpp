/*
 * Checks the import from CopyQ by putting a shell script in the place of its client program. The
 * script prints a prepared answer, fails or hangs, and the tests look at the entries, the counts
 * or the failure text that come of it. `client` must be called before a read that should reach the
 * script, since it sets both the candidate paths and the running programs. The parsing of CopyQ's
 * local time stamps is checked on its own at the end.
 */
#include "ImportFixture.h"
#include "import/CopyQSource.h"

using namespace qb;
using namespace qbtest;

namespace {

// `client` may be called again within a test: it overwrites the script at the same path, but a
// mark left by an earlier run stays.
class CopyQTest : public ImportTest {
protected:
    /// A stand-in for CopyQ's program: a shell script that leaves a mark when it runs.
    QString client(const QByteArray& body)
    {
        const QString path = root.filePath("bin/copyq");
        // The mark is made before the body runs, so it is there even when the body fails or hangs.
        writeFile(path, "#!/bin/sh\ntouch '" + root.filePath("ran").toUtf8() + "'\n" + body);
        // A newly written file has no execute bit, and without it the script could not be started.
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // The first candidate does not exist, so the search has to go on to the second.
        environment.copyQCandidates = {root.filePath("none/copyq"), path};
        running = {"/usr/bin/bash", path};
        return path;
    }
    [[nodiscard]] bool ran() const { return QFileInfo::exists(root.filePath("ran")); }
};

} // namespace

TEST_F(CopyQTest, ReadsTheRunningCopyQsAnswer)
{
    client(R"(printf '%s' '{"items":[["A","2024-05-01 09:30:00"],["B","","<b>B</b>"],["A","2024-05-02 10:00:00"],[""],[],["C","nonsense",""]],)"
           R"("textless":2,"otherTabs":[["&Work",100],["Empty",0],["R&&D",1]]}')");
    const ImportReading reading = CopyQSource().reading(environment);
    const std::vector<Entry>& entries = reading.entries;
    // The second "A" is dropped and the first one's date stays; the items without text give no
    // entry.
    EXPECT_EQ(texts(entries), (QStringList{"A", "B", "C"}));
    // 09:30 in Berlin in May is 07:30 UTC.
    EXPECT_EQ(entries[0].current().date, QDateTime(QDate(2024, 5, 1), QTime(7, 30), QTimeZone::utc()));
    // A missing or unreadable date is made up from the position among the kept entries, one second
    // apart. "C" is the sixth item of the answer but the third entry, so it gets two seconds
    // before now.
    EXPECT_EQ(entries[1].current().date, now.addSecs(-1));
    EXPECT_EQ(entries[2].current().date, now.addSecs(-2));
    // The HTML CopyQ keeps beside a text comes along; a text without it has none.
    ASSERT_TRUE(entries[1].current().formatting);
    EXPECT_EQ(entries[1].current().formatting->shapes.at("public.html"), "<b>B</b>");
    EXPECT_FALSE(entries[2].current().formatting);
    // What is not read is named: the clips without text, and the other tabs by their shown names.
    EXPECT_EQ(reading.skipped, 2);
    // A single ampersand in a tab name is dropped and a doubled one becomes one. The tab with no
    // items is not named.
    EXPECT_EQ(reading.leftOut, (QStringList{"100 items in the tab “Work”", "1 item in the tab “R&D”"}));
    const ImportSurvey survey = CopyQSource().survey(environment);
    EXPECT_EQ(survey.count, 3);
    EXPECT_EQ(survey.skipped, 2);
    EXPECT_EQ(survey.leftOut, reading.leftOut);
    EXPECT_TRUE(ran());
}

TEST_F(CopyQTest, Failures)
{
    const struct {
        QByteArray body;
        const char* failure;
    } cases[] = {
        {"exit 1", "CopyQ did not answer."},
        {"echo boom >&2; exit 1", "CopyQ said: boom"},
        {"printf '%s' '{\"a\":1}'", "CopyQ's history is not in the shape this app knows how to read."},
        {"printf '%s' '{\"items\":[[\"a\",5]]}'", "CopyQ's history is not in the shape this app knows how to read."},
        {"printf '%s' '[[\"a\"]]'", "CopyQ's history is not in the shape this app knows how to read."},
        {"printf '%s' '{\"items\":[],\"otherTabs\":[[\"t\"]]}'", "CopyQ's history is not in the shape this app knows how to read."},
        {"printf '%s' '{\"items\":[]}'", "no failure"},
        // A pipe's worth of warnings first must not stop the answer getting through.
        {"head -c 1048576 /dev/zero | tr '\\0' w >&2; printf '%s' '{\"items\":[[\"fine\"]]}'", "no failure"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body.toStdString());
        client(c.body);
        EXPECT_EQ(failure([&] { (void)CopyQSource().survey(environment); }), c.failure);
    }
    // The script of the last case is still in place, so `read` too has to get past its flood of
    // warnings.
    EXPECT_EQ(texts(CopyQSource().read(environment)), QStringList{"fine"});
}

TEST_F(CopyQTest, AClientThatNeverAnswersIsStopped)
{
    client("sleep 30");
    // The second candidate is the script. Being stopped is told in the same words as an exit
    // without any output.
    EXPECT_EQ(failure([&] { (void)CopyQSource::run(environment.copyQCandidates[1], {}, 300, 200); }),
              "CopyQ did not answer.");
}

TEST_F(CopyQTest, NotFoundOrNotRunning)
{
    EXPECT_EQ(failure([&] { (void)CopyQSource().read(environment); }),
              "CopyQ's history is not where this app knows to look for it.");
    client("printf '[]'");
    // Both names contain "copyq" without being it, so a loose match on the name would wrongly pass
    // here.
    running = {"/usr/bin/copyqd", "/opt/not-copyq"};
    EXPECT_EQ(failure([&] { (void)CopyQSource().read(environment); }),
              "CopyQ has to be running for its history to be read. Start it and try again.");
    EXPECT_FALSE(ran());
    // The script lies at a candidate path, but that does not count as installed; the desktop
    // application's id does.
    EXPECT_FALSE(CopyQSource().isInstalled(environment));
    desktopApps["com.github.hluk.copyq"] = "CopyQ";
    EXPECT_TRUE(CopyQSource().isInstalled(environment));
}

TEST(CopyQStamps, StrictLocalForm)
{
    // Berlin is one hour ahead of UTC in January, so 08:00 there is 07:00 UTC.
    const QTimeZone berlin("Europe/Berlin");
    EXPECT_EQ(CopyQSource::date("2024-01-15 08:00:00", berlin), QDateTime(QDate(2024, 1, 15), QTime(7, 0), QTimeZone::utc()));
    // Each differs from the strict form in one point: empty, a "T" between, no seconds, a day that
    // does not exist, a leading space, a trailing zone.
    for (const char* bad : {"", "2024-01-15T08:00:00", "2024-01-15 08:00", "2024-02-30 08:00:00", " 2024-01-15 08:00:00",
                            "2024-01-15 08:00:00Z"})
        EXPECT_FALSE(CopyQSource::date(bad, berlin)) << bad;
}
