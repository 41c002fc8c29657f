#include "models/Action.h"
#include "ui/CommandLine.h"

#include <gtest/gtest.h>

#include <QProcess>

#include <cmath>
#include <limits>

using namespace qb;

namespace {

using Request = CommandLine::Request;

Request parse(const QStringList& arguments)
{
    return CommandLine::parse(QStringList{"/usr/bin/quillbarrow"} + arguments);
}

} // namespace

TEST(CommandLine, OnlyTheExactFirstArgumentSelectsAnOption)
{
    EXPECT_EQ(parse({}), Request(CommandLine::StartApplication{}));
    EXPECT_EQ(CommandLine::parse({}), Request(CommandLine::StartApplication{}));
    EXPECT_EQ(parse({"--dump-standard-library"}), Request(CommandLine::DumpStandardLibrary{}));
    EXPECT_EQ(parse({"--dump-standard-library", "extra", "words"}), Request(CommandLine::DumpStandardLibrary{}));
    EXPECT_EQ(parse({"--Dump-Standard-Library"}), Request(CommandLine::StartApplication{}));
    EXPECT_EQ(parse({"--dump-standard-library="}), Request(CommandLine::StartApplication{}));
    EXPECT_EQ(parse({"-psn_0_12345", "--dump-standard-library"}), Request(CommandLine::StartApplication{}));
    EXPECT_EQ(parse({"--help"}), Request(CommandLine::StartApplication{}));

    EXPECT_EQ(parse({"--dump-release-notes"}), Request(CommandLine::DumpReleaseNotes{}));
    EXPECT_EQ(parse({"--dump-release-notes", "docs/CHANGELOG.md", "more"}),
              Request(CommandLine::DumpReleaseNotes{QStringLiteral("docs/CHANGELOG.md")}));
    EXPECT_EQ(parse({"--DUMP-RELEASE-NOTES", "x"}), Request(CommandLine::StartApplication{}));
}

TEST(CommandLine, DumpsTheStandardLibraryAsPrettyJsonInLibraryOrder)
{
    const CommandLine::Outcome outcome = CommandLine::dumpStandardLibrary();
    EXPECT_EQ(outcome.status, 0);
    EXPECT_TRUE(outcome.standardError.isEmpty());
    ASSERT_FALSE(outcome.standardOutput.isEmpty());
    EXPECT_TRUE(outcome.standardOutput.startsWith("[\n  {\n    \"id\": "));
    EXPECT_FALSE(outcome.standardOutput.endsWith('\n'));
    // Slashes stay as they are, as in every folder path.
    EXPECT_TRUE(outcome.standardOutput.contains("\"folder\": \"Standard Library/General\""));

    const json::Array array = json::parse(outcome.standardOutput).as_array();
    const std::vector<Action> library = Action::standardLibrary();
    ASSERT_EQ(array.size(), library.size());
    for (std::size_t i = 0; i < library.size(); ++i) {
        // Keys in the records' own order, not sorted.
        EXPECT_EQ(array[i].as_object().begin()->key(), "id");
        Action printed = Action::fromJson(array[i]);
        printed.id = library[i].id;
        printed.isBuiltIn = true;
        EXPECT_EQ(printed, library[i]) << library[i].name.toStdString();
    }
}

TEST(CommandLine, AnEncodingFailureGoesToStandardErrorWithStatusOne)
{
    json::Array document;
    document.emplace_back(std::numeric_limits<double>::quiet_NaN());
    const CommandLine::Outcome outcome =
        CommandLine::dumpJson(document, QStringLiteral("could not encode the standard library: "));
    EXPECT_EQ(outcome.status, 1);
    EXPECT_TRUE(outcome.standardOutput.isEmpty());
    EXPECT_TRUE(outcome.standardError.startsWith("could not encode the standard library: "));
    EXPECT_TRUE(outcome.standardError.endsWith('\n'));
    EXPECT_EQ(outcome.standardError.count('\n'), 1);
}

TEST(CommandLine, ReleaseNotesWithoutAPathEndWithStatusTwo)
{
    const CommandLine::Outcome outcome = CommandLine::dumpReleaseNotes(std::nullopt);
    EXPECT_EQ(outcome.status, 2);
    EXPECT_TRUE(outcome.standardOutput.isEmpty());
    EXPECT_EQ(outcome.standardError, "--dump-release-notes needs the path to CHANGELOG.md\n");
}

#ifdef QB_APP_BINARY
TEST(Program, PrintsTheStandardLibraryAndExits)
{
    QProcess process;
    process.start(QStringLiteral(QB_APP_BINARY), {"--dump-standard-library", "ignored"});
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);
    EXPECT_TRUE(process.readAllStandardError().isEmpty());
    const json::Array array = json::parse(process.readAllStandardOutput()).as_array();
    ASSERT_EQ(array.size(), 67u);
    EXPECT_EQ(array.front().at("name").as_string(), "undo");
    EXPECT_EQ(array.back().at("name").as_string(), "upside-down");
    EXPECT_EQ(array.back().at("folder").as_string(), "Standard Library/Fun");

    QProcess bare;
    bare.start(QStringLiteral(QB_APP_BINARY), {"--dump-release-notes"});
    ASSERT_TRUE(bare.waitForFinished(30000));
    EXPECT_EQ(bare.exitCode(), 2);
    EXPECT_EQ(bare.readAllStandardError(), "--dump-release-notes needs the path to CHANGELOG.md\n");
    EXPECT_TRUE(bare.readAllStandardOutput().isEmpty());
}
#endif
