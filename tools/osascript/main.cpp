// osascript for the shipped scripts: only "-l JavaScript -e PROGRAM [-e MORE…] ARGS…".
// The program is evaluated, its run(argv) is called with the remaining arguments, and the
// result is printed followed by a line feed.

#include <QCoreApplication>
#include <QFile>
#include <QJSEngine>
#include <QJSValue>
#include <QObject>
#include <QStringList>

#include <boost/json/stream_parser.hpp>

#include <cstdio>

namespace {

/// Finds where a JSON text goes wrong, so that a failed JSON.parse can say where.
class JsonProbe : public QObject {
    Q_OBJECT
public:
    Q_INVOKABLE QString where(const QString& text, const QString& fallback) const
    {
        const QByteArray bytes = text.toUtf8();
        boost::json::stream_parser parser;
        boost::system::error_code error;
        const size_t consumed = parser.write_some(bytes.constData(), size_t(bytes.size()), error);
        QString reason;
        size_t offset = consumed;
        if (error) {
            reason = QString::fromStdString(error.message());
        } else {
            parser.finish(error);
            if (!error)
                return fallback;
            reason = QStringLiteral("unexpected end of the text");
            offset = size_t(bytes.size());
        }
        const QByteArray before = bytes.left(qsizetype(offset));
        const qsizetype line = before.count('\n') + 1;
        const qsizetype column = QString::fromUtf8(before.mid(before.lastIndexOf('\n') + 1)).size() + 1;
        return QStringLiteral("JSON Parse error: %1 at line %2, column %3").arg(reason).arg(line).arg(column);
    }
};

int fail(const QString& message)
{
    std::fputs(qPrintable(QStringLiteral("osascript: ") + message + QLatin1Char('\n')), stderr);
    return 1;
}

QString describe(const QJSValue& error)
{
    QString text = error.toString();
    if (error.hasProperty(QStringLiteral("lineNumber")))
        text += QStringLiteral(" (line %1)").arg(error.property(QStringLiteral("lineNumber")).toInt());
    return text;
}

/// The command line, or with "--arguments-on-stdin" the arguments read from standard input,
/// each ended by a NUL: how the script runner passes texts too long for a command line.
QList<QByteArray> commandLine(int argc, char** argv)
{
    QList<QByteArray> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QByteArray(argv[i]));
    if (arguments.size() != 1 || arguments.front() != "--arguments-on-stdin")
        return arguments;
    QFile input;
    if (!input.open(stdin, QIODevice::ReadOnly))
        return {};
    QByteArray all = input.readAll();
    if (all.endsWith('\0'))
        all.chop(1);
    return all.split('\0');
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);

    const QList<QByteArray> arguments = commandLine(argc, argv);
    QStringList lines;
    QString language;
    qsizetype i = 0;
    for (; i < arguments.size(); ++i) {
        const QByteArray& option = arguments[i];
        if ((option == "-l" || option == "-e") && i + 1 < arguments.size()) {
            (option == "-l" ? language : lines.emplace_back()) = QString::fromUtf8(arguments[++i]);
        } else if (option == "--") {
            ++i;
            break;
        } else if (option.startsWith('-') && option.size() > 1 && lines.isEmpty()) {
            return fail(QStringLiteral("unsupported option %1").arg(QString::fromUtf8(option)));
        } else {
            break;
        }
    }
    if (language != QLatin1String("JavaScript") || lines.isEmpty())
        return fail(QStringLiteral("only “-l JavaScript -e PROGRAM [ARGUMENTS…]” is supported here"));

    QJSEngine engine;
    engine.installExtensions(QJSEngine::AllExtensions);
    JsonProbe probe;
    engine.globalObject().setProperty(QStringLiteral("__quillbarrowJson"), engine.newQObject(&probe));
    engine.evaluate(QStringLiteral(
        "(function () { var parse = JSON.parse; var probe = __quillbarrowJson;"
        " JSON.parse = function (text, reviver) { try { return parse(text, reviver); } catch (e) {"
        " if (e instanceof SyntaxError) throw new SyntaxError(probe.where(String(text), e.message)); throw e; } };"
        " delete globalThis.__quillbarrowJson; })()"));

    const QJSValue loaded = engine.evaluate(lines.join(QLatin1Char('\n')), QStringLiteral("program"));
    if (loaded.isError())
        return fail(QStringLiteral("execution error: ") + describe(loaded));
    QJSValue run = engine.globalObject().property(QStringLiteral("run"));
    QJSValue result = loaded;
    if (run.isCallable()) {
        QJSValue argvArray = engine.newArray(uint(arguments.size() - i));
        for (qsizetype k = i; k < arguments.size(); ++k)
            argvArray.setProperty(uint(k - i), QString::fromUtf8(arguments[k]));
        result = run.call({argvArray});
        if (result.isError())
            return fail(QStringLiteral("execution error: ") + result.toString());
    }
    if (result.isUndefined())
        return 0;
    QString text;
    if (result.isObject() && !result.isCallable()) {
        const QJSValue stringify = engine.evaluate(QStringLiteral("(function (v) { return JSON.stringify(v); })"));
        text = stringify.call({result}).toString();
    } else {
        text = result.toString();
    }
    const QByteArray bytes = text.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}

#include "main.moc"
