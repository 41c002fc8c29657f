#include "app/Application.h"
#include "app/CommandLine.h"
#include "app/HeapTuning.h"
#include "store/StateFiles.h"
#include "util/AppIdentity.h"

#include <QStringList>

#include <cstdio>
#include <variant>

namespace {

// Each stream gets its text in one write, so nothing interleaves with another writer.
void write(std::FILE* stream, const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return;
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stream);
    std::fflush(stream);
}

int finish(const qb::CommandLine::Outcome& outcome)
{
    write(stdout, outcome.standardOutput);
    write(stderr, outcome.standardError);
    return outcome.status;
}

} // namespace

int main(int argc, char** argv)
{
    // The options run before any application object exists: they never read the user's
    // data and never reach an instance that is already running.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));

    const qb::CommandLine::Request request = qb::CommandLine::parse(arguments);
    if (std::holds_alternative<qb::CommandLine::DumpStandardLibrary>(request))
        return finish(qb::CommandLine::dumpStandardLibrary());
    if (const auto* notes = std::get_if<qb::CommandLine::DumpReleaseNotes>(&request))
        return finish(qb::CommandLine::dumpReleaseNotes(notes->path));
    if (const auto* unknown = std::get_if<qb::CommandLine::UnknownOption>(&request))
        return finish(qb::CommandLine::refuse(*unknown));

    qb::heap::startAgainOnHugePagesWhenWorthIt(argv, qb::StateFiles::historyPathIn(qb::identity::dataFolder()));
    return qb::application::run(argc, argv, std::get<qb::CommandLine::StartApplication>(request).paths);
}
