/*
 * Turns the argument list into a request, and a maintenance request into bytes for the two output
 * streams plus an exit status. Nothing here writes to a stream or ends the process; that is left
 * to whoever receives the Outcome. Both dumps finish in dumpJson, so success is JSON with status
 * 0. A failure leaves standard output empty, with status 2 for a wrong command line and 1 for a
 * file or document that cannot be used.
 */
#include "app/CommandLine.h"

#include "models/Action.h"
#include "update/ReleaseNotes.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace qb {

namespace {

const QString dumpStandardLibraryOption = QStringLiteral("--dump-standard-library");
const QString dumpReleaseNotesOption = QStringLiteral("--dump-release-notes");

/// The options Qt reads from the command line itself, by name without its dash, and whether
/// the argument after the name is its value. Qt takes each with one dash or two.
struct ToolkitOption {
    QLatin1StringView name;
    bool takesValue;
};
constexpr ToolkitOption toolkitOptions[] = {
    {QLatin1StringView("platform"), true},     {QLatin1StringView("platformpluginpath"), true},
    {QLatin1StringView("platformtheme"), true}, {QLatin1StringView("plugin"), true},
    {QLatin1StringView("qwindowgeometry"), true}, {QLatin1StringView("geometry"), true},
    {QLatin1StringView("qwindowtitle"), true},  {QLatin1StringView("title"), true},
    {QLatin1StringView("qwindowicon"), true},   {QLatin1StringView("icon"), true},
    {QLatin1StringView("session"), true},       {QLatin1StringView("display"), true},
    {QLatin1StringView("name"), true},          {QLatin1StringView("style"), true},
    {QLatin1StringView("stylesheet"), true},    {QLatin1StringView("reverse"), false},
    {QLatin1StringView("widgetcount"), false},  {QLatin1StringView("nograb"), false},
    {QLatin1StringView("dograb"), false},       {QLatin1StringView("sync"), false},
    {QLatin1StringView("testability"), false},  {QLatin1StringView("qmljsdebugger"), false},
};

/// The toolkit's option that `argument` names ("-session", "--style=fusion"), or nothing.
const ToolkitOption* toolkitOption(QStringView argument)
{
    // A lone "-" or "--" leaves an empty name, which matches no entry and so is refused.
    QStringView name = argument.mid(argument.startsWith(u"--") ? 2 : 1);
    // Without "=", indexOf gives -1, and left() with a negative length returns the whole view.
    name = name.left(name.indexOf(u'='));
    for (const ToolkitOption& option : toolkitOptions)
        if (name == option.name)
            return &option;
    return nullptr;
}

} // namespace

CommandLine::Request CommandLine::parse(const QStringList& arguments)
{
    // Also covers an empty list, so at(1) below is always in range.
    if (arguments.size() < 2)
        return StartApplication{};
    const QString& option = arguments.at(1);
    if (option == dumpStandardLibraryOption)
        return DumpStandardLibrary{};
    if (option == dumpReleaseNotesOption) {
        DumpReleaseNotes request;
        if (arguments.size() > 2)
            request.path = arguments.at(2);
        return request;
    }
    // Index of the first argument that may be a file. "-session abc a.txt" gives 3 and
    // "--style=fusion a.txt" gives 2, so both open only a.txt. An index past the end yields no
    // paths.
    qsizetype first = 1;
    if (option.startsWith(u'-')) {
        const ToolkitOption* toolkit = toolkitOption(option);
        if (!toolkit)
            return UnknownOption{option};
        // Its value is the toolkit's, not a file to open.
        first = toolkit->takesValue && !option.contains(u'=') ? 3 : 2;
    }
    StartApplication start;
    for (const QString& argument : arguments.mid(first))
        if (!argument.startsWith(u'-'))
            start.paths.append(argument);
    return start;
}

CommandLine::Outcome CommandLine::refuse(const UnknownOption& unknown)
{
    // The three values go in through one arg() call, so a "%2" typed inside the option is printed
    // as it is and not replaced.
    return {{},
            QStringLiteral("unknown option %1; the options are %2 and %3 PATH\n")
                .arg(unknown.option, dumpStandardLibraryOption, dumpReleaseNotesOption)
                .toUtf8(),
            2};
}

CommandLine::Outcome CommandLine::dumpStandardLibrary()
{
    return dumpJson(json::encode(Action::standardLibrary()), QStringLiteral("could not encode the standard library: "));
}

CommandLine::Outcome CommandLine::dumpReleaseNotes(const std::optional<QString>& path)
{
    if (!path)
        return {{}, QByteArrayLiteral("--dump-release-notes needs the path to CHANGELOG.md\n"), 2};
    // The path goes into every message as it was typed.
    const QString failurePrefix = QStringLiteral("could not read %1: ").arg(*path);
    const auto unreadable = [&](const QString& reason) { return Outcome{{}, (failurePrefix + reason + u'\n').toUtf8(), 1}; };

    if (QFileInfo(*path).isDir())
        return unreadable(QStringLiteral("it is a folder"));
    QFile file(*path);
    if (!file.open(QIODevice::ReadOnly))
        return unreadable(file.errorString());
    // readAll() returns whatever it got even when reading fails, so only the error state checked
    // next tells a cut-off file from a complete one.
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return unreadable(file.errorString());
    QStringDecoder decoder(QStringConverter::Utf8);
    // Decoding takes place during this conversion to QString, so hasError() must be asked
    // afterwards.
    const QString text = decoder(bytes);
    if (decoder.hasError())
        return unreadable(QStringLiteral("it is not valid UTF-8 text"));

    const std::vector<ReleaseNotes::Release> releases = ReleaseNotes::parse(text);
    // Every problem is reported, each on its own line after the path, and no JSON is written if
    // there is even one.
    if (const QStringList problems = ReleaseNotes::problems(releases); !problems.isEmpty()) {
        QString lines;
        for (const QString& problem : problems)
            lines += *path + QStringLiteral(": ") + problem + u'\n';
        return {{}, lines.toUtf8(), 1};
    }
    return dumpJson(json::encode(releases), failurePrefix);
}

CommandLine::Outcome CommandLine::dumpJson(const json::Value& document, const QString& failurePrefix)
{
    try {
        // The record order of the keys survives because sorting is off.
        return {json::writePretty(document, /*sortKeys=*/false), {}, 0};
    } catch (const JsonError& error) {
        return {{}, (failurePrefix + QString::fromUtf8(error.what()) + u'\n').toUtf8(), 1};
    }
}

} // namespace qb
