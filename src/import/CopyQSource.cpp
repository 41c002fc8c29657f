#include "import/CopyQSource.h"

#include "util/Json.h"
#include "util/Text.h"

#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

namespace qb {

const QString CopyQSource::historyScript = QStringLiteral(
    "var out = [];\n"
    "for (var i = 0; i < size(); ++i) {\n"
    "    var text = str(read('text/plain', i));\n"
    "    if (text.length === 0) continue;\n"
    "    out.push([text, str(read('application/x-copyq-user-copy-time', i))]);\n"
    "}\n"
    "JSON.stringify(out)");

bool CopyQSource::isInstalled(const ImportEnvironment& environment) const
{
    return environment.installedApplication && environment.installedApplication(desktopId).has_value();
}

std::optional<QString> CopyQSource::executable(const ImportEnvironment& environment)
{
    for (const QString& candidate : environment.copyQCandidates) {
        const QFileInfo file(candidate);
        if (file.isFile() && file.isExecutable())
            return candidate;
    }
    return std::nullopt;
}

bool CopyQSource::isRunning(const ImportEnvironment& environment)
{
    if (!environment.runningExecutables)
        return false;
    const QStringList running = environment.runningExecutables();
    return std::any_of(running.begin(), running.end(),
                       [](const QString& path) { return QFileInfo(path).fileName() == u"copyq"; });
}

QString CopyQSource::run(const QString& program, const QStringList& arguments, int limitMs, int graceMs)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start();
    if (!process.waitForStarted())
        throw ImportFailure::refused(QStringLiteral("CopyQ could not be run: %1").arg(process.errorString()));
    // QProcess reads both channels as they arrive, so a CopyQ that writes a pipe's worth of
    // warnings before its answer is never stuck waiting for us.
    if (!process.waitForFinished(limitMs)) {
        process.terminate();
        if (!process.waitForFinished(graceMs)) {
            process.kill();
            process.waitForFinished(-1);
        }
        throw ImportFailure::refused(QStringLiteral("CopyQ did not answer."));
    }
    const QByteArray output = process.readAllStandardOutput();
    if (process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
        return importing::utf8(output).value_or(QString());
    const QString said = text::trimmed(importing::utf8(process.readAllStandardError()).value_or(QString()));
    if (said.isEmpty())
        throw ImportFailure::refused(QStringLiteral("CopyQ did not answer."));
    throw ImportFailure::refused(QStringLiteral("CopyQ said: %1").arg(said));
}

std::optional<QDateTime> CopyQSource::date(const QString& stamp, const QTimeZone& zone)
{
    static const QRegularExpression form(QStringLiteral("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}$"));
    if (!form.match(stamp).hasMatch())
        return std::nullopt;
    const QDate day = QDate::fromString(stamp.left(10), QStringLiteral("yyyy-MM-dd"));
    const QTime time = QTime::fromString(stamp.mid(11), QStringLiteral("HH:mm:ss"));
    if (!day.isValid() || !time.isValid())
        return std::nullopt;
    const QDateTime local(day, time, zone);
    if (!local.isValid())
        return std::nullopt;
    return local.toUTC();
}

std::vector<Entry> CopyQSource::entries(const QString& output, const ImportEnvironment& environment)
{
    std::vector<std::pair<QString, QString>> kept;
    importing::SeenTexts seen;
    try {
        const json::Value answer = json::parse(output.toUtf8());
        for (const json::Value& item : json::asArray(answer)) {
            QStringList parts;
            for (const json::Value& part : json::asArray(item)) {
                if (!part.is_string())
                    throw JsonError("not a text");
                parts.append(json::toQString(part.get_string()));
            }
            if (parts.isEmpty() || parts.front().isEmpty() || !seen.insert(parts.front()))
                continue;
            kept.emplace_back(parts.front(), parts.size() > 1 ? parts[1] : QString());
        }
    } catch (const std::exception&) {
        throw ImportFailure::unreadable(QStringLiteral("CopyQ"));
    }
    const auto madeUp = importing::orderedTimes(qsizetype(kept.size()), environment.now());
    std::vector<Entry> entries;
    for (std::size_t i = 0; i < kept.size(); ++i)
        entries.push_back(importing::entry(kept[i].first, date(kept[i].second, environment.timeZone).value_or(madeUp[i]),
                                           std::nullopt));
    return entries;
}

std::vector<Entry> CopyQSource::read(const ImportEnvironment& environment) const
{
    const auto program = executable(environment);
    if (!program)
        throw ImportFailure::notFound(name());
    if (!isRunning(environment))
        throw ImportFailure::notRunning(name());
    return entries(run(*program, {QStringLiteral("eval"), QStringLiteral("--"), historyScript}), environment);
}

ImportSurvey CopyQSource::survey(const ImportEnvironment& environment) const
{
    return importing::surveyInOrder(read(environment));
}

} // namespace qb
