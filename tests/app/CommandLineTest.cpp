/*
 * Checks how arguments become a request and what each dump or refusal prints, mostly by calling
 * CommandLine directly and comparing its Outcome of standard output, standard error and exit
 * status. Status 0 goes with output, 1 with input that could not be read or encoded or has
 * problems, and 2 with a command line that cannot be carried out. Release notes are written to
 * temporary folders first. Where QB_APP_BINARY is defined, the built program is also run to
 * confirm that the same results reach the real streams and exit code.
 */
#include "models/Action.h"
#include "app/CommandLine.h"

#include <gtest/gtest.h>

#include "support/TestSupport.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <cmath>
#include <limits>

using namespace qb;

namespace {

using Request = CommandLine::Request;

// Puts a program path in front, as in a real argument list, since CommandLine::parse does not
// count the first element as an argument.
Request parse(const QStringList& arguments)
{
    return CommandLine::parse(QStringList{"/usr/bin/quillbarrow"} + arguments);
}

} // namespace

TEST(CommandLine, OnlyTheExactFirstArgumentSelectsAnOption)
{
    EXPECT_EQ(parse({}), Request(CommandLine::StartApplication{}));
    // A list without even a program name must also start the application.
    EXPECT_EQ(CommandLine::parse({}), Request(CommandLine::StartApplication{}));
    EXPECT_EQ(parse({"--dump-standard-library"}), Request(CommandLine::DumpStandardLibrary{}));
    // Words after this option are dropped without complaint.
    EXPECT_EQ(parse({"--dump-standard-library", "extra", "words"}), Request(CommandLine::DumpStandardLibrary{}));
    // In second place the option's name selects nothing and is not taken as a file either, so "x"
    // alone remains.
    EXPECT_EQ(parse({"x", "--dump-standard-library"}), Request(CommandLine::StartApplication{{QStringLiteral("x")}}));

    EXPECT_EQ(parse({"--dump-release-notes"}), Request(CommandLine::DumpReleaseNotes{}));
    // One argument is taken as the path and the rest are ignored.
    EXPECT_EQ(parse({"--dump-release-notes", "docs/CHANGELOG.md", "more"}),
              Request(CommandLine::DumpReleaseNotes{QStringLiteral("docs/CHANGELOG.md")}));
    // Matching is case-sensitive, so capitals make it an unknown option.
    EXPECT_EQ(parse({"--DUMP-RELEASE-NOTES", "x"}), Request(CommandLine::UnknownOption{QStringLiteral("--DUMP-RELEASE-NOTES")}));
}

TEST(CommandLine, DumpsTheStandardLibraryAsPrettyJsonInLibraryOrder)
{
    const CommandLine::Outcome outcome = CommandLine::dumpStandardLibrary();
    EXPECT_EQ(outcome.status, 0);
    EXPECT_TRUE(outcome.standardError.isEmpty());
    ASSERT_FALSE(outcome.standardOutput.isEmpty());
    EXPECT_TRUE(outcome.standardOutput.startsWith("[\n  {\n    \"id\": "));
    // The output is written without a final newline, whereas the error messages end with one.
    EXPECT_FALSE(outcome.standardOutput.endsWith('\n'));
    // Slashes stay as they are, as in every folder path.
    EXPECT_TRUE(outcome.standardOutput.contains("\"folder\": \"Standard Library/General\""));

    // The output is parsed again and compared record by record, so a field lost in printing shows
    // up as a difference.
    const json::Array array = json::parse(outcome.standardOutput).as_array();
    const std::vector<Action> library = Action::standardLibrary();
    ASSERT_EQ(array.size(), library.size());
    for (std::size_t i = 0; i < library.size(); ++i) {
        // Keys in the records' own order, not sorted.
        EXPECT_EQ(array[i].as_object().begin()->key(), "id");
        // The id and the built-in flag are set by hand before comparing, so the equality below
        // speaks for the other fields.
        Action printed = Action::fromJson(array[i]);
        printed.id = library[i].id;
        printed.isBuiltIn = true;
        EXPECT_EQ(printed, library[i]) << library[i].name.toStdString();
    }
}

TEST(CommandLine, AnEncodingFailureGoesToStandardErrorWithStatusOne)
{
    // JSON has no form for NaN, so one such element is enough to make encoding fail.
    json::Array document;
    document.emplace_back(std::numeric_limits<double>::quiet_NaN());
    const CommandLine::Outcome outcome =
        CommandLine::dumpJson(document, QStringLiteral("could not encode the standard library: "));
    EXPECT_EQ(outcome.status, 1);
    EXPECT_TRUE(outcome.standardOutput.isEmpty());
    EXPECT_TRUE(outcome.standardError.startsWith("could not encode the standard library: "));
    EXPECT_TRUE(outcome.standardError.endsWith('\n'));
    // Together with the check above, this means the message is a single line.
    EXPECT_EQ(outcome.standardError.count('\n'), 1);
}

// A missing path is passed on as nullopt and refused when the dump is run, not while parsing.
TEST(CommandLine, ReleaseNotesWithoutAPathEndWithStatusTwo)
{
    const CommandLine::Outcome outcome = CommandLine::dumpReleaseNotes(std::nullopt);
    EXPECT_EQ(outcome.status, 2);
    EXPECT_TRUE(outcome.standardOutput.isEmpty());
    EXPECT_EQ(outcome.standardError, "--dump-release-notes needs the path to CHANGELOG.md\n");
}

TEST(CommandLine, TheApplicationTakesTheArgumentsThatAreNotOptionsAsFiles)
{
    // The first argument is a file here, so "-x" after it is skipped rather than refused.
    EXPECT_EQ(parse({"a.json", "-x", "/tmp/b c.json"}),
              Request(CommandLine::StartApplication{{QStringLiteral("a.json"), QStringLiteral("/tmp/b c.json")}}));
    // The toolkit's own options pass, and their values are not files.
    EXPECT_EQ(parse({"-session", "10d2f", "a.json"}), Request(CommandLine::StartApplication{{QStringLiteral("a.json")}}));
    // The value is part of the argument itself, so the next argument is still a file; after
    // "-session" the next one is swallowed as its value. "-reverse" takes no value at all.
    EXPECT_EQ(parse({"--style=fusion", "a.json"}), Request(CommandLine::StartApplication{{QStringLiteral("a.json")}}));
    EXPECT_EQ(parse({"-reverse", "a.json"}), Request(CommandLine::StartApplication{{QStringLiteral("a.json")}}));
}

TEST(CommandLine, AnyOtherOptionIsRefusedNamingTheOptionsThereAre)
{
    // Near misses count as unknown too: other capitals, a trailing "=", and a lone "-".
    for (const QString& option : {u"--version"_qs, u"--no-such-option"_qs, u"-h"_qs, u"--Dump-Standard-Library"_qs,
                                  u"--dump-standard-library="_qs, u"-"_qs}) {
        const Request request = parse({option, "a.json"});
        // Has to be an ASSERT, because std::get below throws if the request holds another
        // alternative.
        ASSERT_EQ(request, Request(CommandLine::UnknownOption{option})) << option.toStdString();
        // The message repeats the option as typed, with nothing on standard output.
        EXPECT_EQ(CommandLine::refuse(std::get<CommandLine::UnknownOption>(request)),
                  (CommandLine::Outcome{{},
                                        "unknown option " + option.toUtf8() +
                                            "; the options are --dump-standard-library and --dump-release-notes PATH\n",
                                        2}));
    }
}

namespace {

// Writes the bytes to a file in the folder and dumps it. The write is checked with EXPECT because
// gtest's ASSERT macros return without a value and cannot be used in a function that returns one.
CommandLine::Outcome dumpNotes(const QTemporaryDir& folder, const QString& name, const QByteArray& bytes)
{
    const QString path = folder.filePath(name);
    EXPECT_TRUE(qbtest::writeFile(path, bytes));
    return CommandLine::dumpReleaseNotes(path);
}

} // namespace

TEST(CommandLine, PrintsReleaseNotesAsJsonWithVersionBeforeNotes)
{
    // 1.10 stands above 1.9 without complaint, so versions are compared by number; as text, "1.10"
    // would sort before "1.9". The blank lines around the notes are trimmed, and the slash is
    // printed unescaped.
    QTemporaryDir folder;
    const CommandLine::Outcome outcome =
        dumpNotes(folder, "CHANGELOG.md", "# Changelog\n\n## 1.10\n\n- faster/smaller\n\n## 1.9\n- first\n\n");
    EXPECT_EQ(outcome.status, 0);
    EXPECT_TRUE(outcome.standardError.isEmpty());
    EXPECT_EQ(outcome.standardOutput, "[\n  {\n    \"version\": \"1.10\",\n    \"notes\": \"- faster/smaller\"\n  },\n"
                                      "  {\n    \"version\": \"1.9\",\n    \"notes\": \"- first\"\n  }\n]");

    // None of these inputs has a heading that counts, whether for CRLF line ends, extra text, a
    // missing space or a third "#". That gives an empty array with status 0, not an error.
    for (const QByteArray& empty : {QByteArray(), QByteArray("## 1.2\r\nnotes\r\n"), QByteArray("## 1.2.3 (2024-05-01)\nx\n"),
                                    QByteArray("##1.2\nx\n"), QByteArray("### 1.2\nx\n")}) {
        const CommandLine::Outcome none = dumpNotes(folder, "none.md", empty);
        EXPECT_EQ(none, (CommandLine::Outcome{"[]", {}, 0})) << empty.toStdString();
    }
}

TEST(CommandLine, ReleaseNotesWithProblemsGoToStandardErrorUnderThePathAsTyped)
{
    QTemporaryDir folder;
    // Asserted before the working directory changes, so a failed write cannot leave the process in
    // a folder about to be deleted.
    ASSERT_TRUE(qbtest::writeFile(folder.filePath("CL.md"), "## 1.2\none\n## 1.2\ntwo\n## 1.9\n"));
    const QString previous = QDir::currentPath();
    // Lets the bare name "CL.md" be found, so the messages can be seen to use the path as typed.
    // The working directory belongs to the whole process and is put back before anything is
    // checked.
    QDir::setCurrent(folder.path());
    const CommandLine::Outcome outcome = CommandLine::dumpReleaseNotes(QStringLiteral("CL.md"));
    QDir::setCurrent(previous);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_TRUE(outcome.standardOutput.isEmpty());
    // Problems follow the order of the headings. The second 1.2 repeats the first and is not older
    // than it; 1.9 has no notes and is newer than the 1.2 above it.
    EXPECT_EQ(outcome.standardError, "CL.md: 1.2 appears more than once.\n"
                                     "CL.md: 1.2 is listed under 1.2; the newest release goes at the top.\n"
                                     "CL.md: 1.9 has a heading but no notes under it.\n"
                                     "CL.md: 1.9 is listed under 1.2; the newest release goes at the top.\n");
}

TEST(CommandLine, AnUnreadableReleaseNotesFileEndsWithStatusOne)
{
    QTemporaryDir folder;
    const QString missing = folder.filePath("missing.md");
    // The byte E9 would begin a three-byte UTF-8 sequence, but a newline follows, so the file is
    // not valid UTF-8.
    const CommandLine::Outcome invalid = dumpNotes(folder, "latin1.md", "## 1.0\ncaf\xe9\n");
    const struct {
        QString path;
        CommandLine::Outcome outcome;
    } cases[] = {
        {missing, CommandLine::dumpReleaseNotes(missing)},
        {folder.filePath("latin1.md"), invalid},
        {folder.path(), CommandLine::dumpReleaseNotes(folder.path())},
    };
    // A missing file, undecodable text and a folder given as the file must all fail in the same
    // form.
    for (const auto& c : cases) {
        EXPECT_EQ(c.outcome.status, 1) << c.path.toStdString();
        EXPECT_TRUE(c.outcome.standardOutput.isEmpty());
        const QString error = QString::fromUtf8(c.outcome.standardError);
        EXPECT_TRUE(error.startsWith(QStringLiteral("could not read ") + c.path + QStringLiteral(": "))) << error.toStdString();
        // The 3 stands for the colon, the space and the final newline; anything longer means that
        // a reason is given.
        EXPECT_GT(error.size(), QStringLiteral("could not read ").size() + c.path.size() + 3);
        EXPECT_EQ(error.count(u'\n'), 1);
        EXPECT_TRUE(error.endsWith(u'\n'));
    }
}

#ifdef QB_APP_BINARY
// Runs the built program in its own process; the extra word shows that trailing arguments are
// ignored there as well.
TEST(Program, PrintsTheStandardLibraryAndExits)
{
    QProcess process;
    process.start(QStringLiteral(QB_APP_BINARY), {"--dump-standard-library", "ignored"});
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);
    EXPECT_TRUE(process.readAllStandardError().isEmpty());
    const json::Array array = json::parse(process.readAllStandardOutput()).as_array();
    // The count and the names at both ends are fixed here, so adding or removing a library action,
    // or changing the first or last, means updating these lines.
    ASSERT_EQ(array.size(), 67u);
    EXPECT_EQ(array.front().at("name").as_string(), "undo");
    EXPECT_EQ(array.back().at("name").as_string(), "upside-down");
    EXPECT_EQ(array.back().at("folder").as_string(), "Standard Library/Fun");

    QProcess bare;
    // No path is given, so this must end with status 2 and the same text as the direct call above.
    bare.start(QStringLiteral(QB_APP_BINARY), {"--dump-release-notes"});
    ASSERT_TRUE(bare.waitForFinished(30000));
    EXPECT_EQ(bare.exitCode(), 2);
    EXPECT_EQ(bare.readAllStandardError(), "--dump-release-notes needs the path to CHANGELOG.md\n");
    EXPECT_TRUE(bare.readAllStandardOutput().isEmpty());

    // Refused before anything starts: no display, bus or data folder is looked at.
    QProcess unknown;
    unknown.start(QStringLiteral(QB_APP_BINARY), {"--version"});
    ASSERT_TRUE(unknown.waitForFinished(30000));
    EXPECT_EQ(unknown.exitCode(), 2);
    EXPECT_EQ(unknown.readAllStandardError(),
              "unknown option --version; the options are --dump-standard-library and --dump-release-notes PATH\n");
    EXPECT_TRUE(unknown.readAllStandardOutput().isEmpty());
}
#endif
