/*
 * Imports the history of a running CopyQ by having its own program evaluate a script and parsing
 * the JSON it prints. A reading finds the program, checks that CopyQ runs, runs the script under a
 * time limit and turns the answer into entries; each step that fails throws ImportFailure, so no
 * partial history comes back. The survey and the plain entry list both go through that same
 * reading. Nothing is cached between calls, so each one runs the program anew.
 */
#include "import/CopyQSource.h"

#include "util/Json.h"
#include "util/Text.h"

#include <QFileInfo>
#include <QLocale>
#include <QProcess>
#include <QRegularExpression>

namespace qb {

// The keys items, textless and otherTabs, and the order text, time, HTML within an item, must
// match what readAnswer takes apart. size() and read() work on the current tab, so the first tab
// is read before the loop that selects the others. The last expression is the script's result.
const QString CopyQSource::historyScript = QStringLiteral(
    "var tabs = tab();\n"
    "if (tabs.length > 0) tab(tabs[0]);\n"
    "var out = [];\n"
    "var textless = 0;\n"
    "for (var i = 0; i < size(); ++i) {\n"
    "    var text = str(read('text/plain', i));\n"
    "    if (text.length === 0) { ++textless; continue; }\n"
    "    out.push([text, str(read('application/x-copyq-user-copy-time', i)), str(read('text/html', i))]);\n"
    "}\n"
    "var others = [];\n"
    "for (var t = 1; t < tabs.length; ++t) {\n"
    "    tab(tabs[t]);\n"
    "    others.push([tabs[t], size()]);\n"
    "}\n"
    "JSON.stringify({items: out, textless: textless, otherTabs: others})");

bool CopyQSource::isInstalled(const ImportEnvironment& environment) const
{
    // The callback is tested first because calling an empty std::function throws.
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
    // The whole file name must match: "/usr/bin/copyq" counts, "/usr/bin/copyq-helper" does not.
    return std::any_of(running.begin(), running.end(),
                       [](const QString& path) { return QFileInfo(path).fileName() == u"copyq"; });
}

QString CopyQSource::run(const QString& program, const QStringList& arguments, int limitMs, int graceMs)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    // A program that reads its input meets the end at once instead of waiting for it.
    process.setStandardInputFile(QProcess::nullDevice());
    process.start();
    if (!process.waitForStarted())
        throw ImportFailure::refused(QStringLiteral("CopyQ could not be run: %1").arg(process.errorString()));
    // QProcess reads both channels as they arrive, so a CopyQ that writes a pipe's worth of
    // warnings before its answer is never stuck waiting for us.
    if (!process.waitForFinished(limitMs)) {
        // With the defaults, a program that ignores the polite request is killed about 12 s after
        // it started. The last wait has no limit, so the process has ended before its QProcess is
        // destroyed.
        process.terminate();
        if (!process.waitForFinished(graceMs)) {
            process.kill();
            process.waitForFinished(-1);
        }
        throw ImportFailure::refused(QStringLiteral("CopyQ did not answer."));
    }
    const QByteArray output = process.readAllStandardOutput();
    // Output that cannot be decoded is passed on as an empty string; a crash or a non-zero exit
    // code goes on to the error text below.
    if (process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
        return importing::utf8(output).value_or(QString());
    const QString said = text::trimmed(importing::utf8(process.readAllStandardError()).value_or(QString()));
    if (said.isEmpty())
        throw ImportFailure::refused(QStringLiteral("CopyQ did not answer."));
    throw ImportFailure::refused(QStringLiteral("CopyQ said: %1").arg(said));
}

std::optional<QDateTime> CopyQSource::date(const QString& stamp, const QTimeZone& zone)
{
    // The pattern fixes where each part stands, so the cuts at 10 and 11 fall around the space. It
    // does not check the calendar: "2024-02-30 10:00:00" matches and is turned down by the QDate
    // check.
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
    // With a zone two hours ahead of UTC, "2024-05-01 14:30:00" becomes 12:30 UTC.
    return local.toUTC();
}

namespace {

/// A tab's name as CopyQ shows it: "&" marks the access key, "&&" is an ampersand.
QString shownTabName(const QString& name)
{
    QString shown;
    for (qsizetype i = 0; i < name.size(); ++i) {
        // Skips the mark and appends what follows unexamined: "&File" gives "File" and "R&&D"
        // gives "R&D". A lone "&" at the end is kept.
        if (name[i] == u'&' && i + 1 < name.size())
            ++i;
        shown.append(name[i]);
    }
    return shown;
}

} // namespace

ImportReading CopyQSource::readAnswer(const QString& output, const ImportEnvironment& environment)
{
    struct Kept {
        QString text, stamp, html;
    };
    // Collected first and made into entries later, because the made-up times need the final count.
    std::vector<Kept> kept;
    importing::SeenTexts seen;
    ImportReading reading;
    try {
        const json::Value answer = json::parse(output.toUtf8());
        const json::Object& object = json::asObject(answer);
        // Held in a local so that the array outlives the loop over it.
        const json::Value items = json::required<json::Value>(object, "items");
        for (const json::Value& item : json::asArray(items)) {
            QStringList parts;
            for (const json::Value& part : json::asArray(item)) {
                if (!part.is_string())
                    throw JsonError("not a text");
                parts.append(json::toQString(part.get_string()));
            }
            // Of equal texts the first one, with the lowest index, wins; later ones are dropped
            // without being counted as skipped.
            if (parts.isEmpty() || parts.front().isEmpty() || !seen.insert(parts.front()))
                continue;
            // value() gives an empty string past the end, so an item with only a text is accepted,
            // without time or HTML.
            kept.push_back({parts.front(), parts.value(1), parts.value(2)});
        }
        // A missing count reads as 0, and a negative one is raised to 0.
        reading.skipped = std::max<std::int64_t>(0, json::value<std::int64_t>(object, "textless", 0));
        const json::Value others = json::value(object, "otherTabs", json::Value(json::Array()));
        for (const json::Value& other : json::asArray(others)) {
            const json::Array& pair = json::asArray(other);
            if (pair.size() != 2)
                throw JsonError("not a tab");
            const QString name = json::decode<QString>(pair[0]);
            const std::int64_t size = json::decode<std::int64_t>(pair[1]);
            // Empty tabs lose nothing and go unmentioned.
            if (size >= 1)
                reading.leftOut.append(QStringLiteral("%1 item%2 in the tab %3")
                                           .arg(QLocale().toString(qint64(size)), size == 1 ? QString() : QStringLiteral("s"),
                                                text::curlyQuoted(shownTabName(name))));
        }
    } catch (const std::exception&) {
        // One malformed item or tab fails the whole answer, even when the items before it were
        // read well.
        throw ImportFailure::unreadable(QStringLiteral("CopyQ"));
    }
    const auto madeUp = importing::orderedTimes(qsizetype(kept.size()), environment.now());
    for (std::size_t i = 0; i < kept.size(); ++i) {
        // An item whose stamp is missing or does not read takes the made-up time at its own
        // position, so both lists must keep the same indexes.
        Entry entry = importing::entry(kept[i].text, date(kept[i].stamp, environment.timeZone).value_or(madeUp[i]),
                                       std::nullopt);
        // The HTML CopyQ kept beside the text comes along, as a copy's formatting would.
        if (!kept[i].html.isEmpty())
            entry.current().formatting = Formatting::make({{QStringLiteral("public.html"), kept[i].html.toUtf8()}});
        reading.entries.push_back(std::move(entry));
    }
    return reading;
}

std::vector<Entry> CopyQSource::read(const ImportEnvironment& environment) const { return reading(environment).entries; }

ImportReading CopyQSource::reading(const ImportEnvironment& environment) const
{
    const auto program = executable(environment);
    // A missing program and a CopyQ that is not running are told apart here, before anything is
    // started.
    if (!program)
        throw ImportFailure::notFound(name());
    if (!isRunning(environment))
        throw ImportFailure::notRunning(name());
    return readAnswer(run(*program, {QStringLiteral("eval"), QStringLiteral("--"), historyScript}), environment);
}

ImportSurvey CopyQSource::survey(const ImportEnvironment& environment) const
{
    // Surveying costs a full reading, with the same waits and the same failures.
    return importing::surveyInOrder(reading(environment));
}

} // namespace qb
