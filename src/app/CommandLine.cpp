#include "app/CommandLine.h"

#include "models/Action.h"
#include "update/ReleaseNotes.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace qb {

CommandLine::Request CommandLine::parse(const QStringList& arguments)
{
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
    StartApplication start;
    for (const QString& argument : arguments.mid(1))
        if (!argument.startsWith(u'-'))
            start.paths.append(argument);
    return start;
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
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return unreadable(file.errorString());
    QStringDecoder decoder(QStringConverter::Utf8);
    const QString text = decoder(bytes);
    if (decoder.hasError())
        return unreadable(QStringLiteral("it is not valid UTF-8 text"));

    const std::vector<ReleaseNotes::Release> releases = ReleaseNotes::parse(text);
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
        return {json::writePretty(document, /*sortKeys=*/false), {}, 0};
    } catch (const JsonError& error) {
        return {{}, (failurePrefix + QString::fromUtf8(error.what()) + u'\n').toUtf8(), 1};
    }
}

} // namespace qb
