/*
 * Turns the program's arguments into a request and produces the results of the dump options.
 * Nothing is printed here: an outcome carries the output, an error message and an exit code, which
 * the caller has to act on.
 */
#include "ui/CommandLine.h"

#include "models/Action.h"

namespace qb {

CommandLine::Request CommandLine::parse(const QStringList& arguments)
{
    // The first argument is the program's own name, so an option can only stand second. Unknown
    // options start the application as usual.
    if (arguments.size() < 2)
        return StartApplication{};
    const QString& option = arguments.at(1);
    if (option == u"--dump-standard-library")
        return DumpStandardLibrary{};
    if (option == u"--dump-release-notes") {
        DumpReleaseNotes request;
        if (arguments.size() > 2)
            request.path = arguments.at(2);
        return request;
    }
    return StartApplication{};
}

CommandLine::Outcome CommandLine::dumpStandardLibrary()
{
    return dumpJson(json::encode(Action::standardLibrary()), QStringLiteral("could not encode the standard library: "));
}

CommandLine::Outcome CommandLine::dumpReleaseNotes(const std::optional<QString>& path)
{
    if (!path)
        return {{}, QByteArrayLiteral("--dump-release-notes needs the path to CHANGELOG.md\n"), 2};
    // Reading release notes belongs to the updates subsystem, which this build does not have yet.
    return {{}, QByteArrayLiteral("--dump-release-notes is not available in this build yet\n"), 1};
}

CommandLine::Outcome CommandLine::dumpJson(const json::Value& document, const QString& failurePrefix)
{
    try {
        return {json::writePretty(document, /*sortKeys=*/false), {}, 0};
    } catch (const JsonError& error) {
        // The exception stops here and becomes exit code 1, with its text after the caller's
        // prefix.
        return {{}, (failurePrefix + QString::fromUtf8(error.what()) + u'\n').toUtf8(), 1};
    }
}

} // namespace qb
