// osascript for the shipped scripts: only "-l JavaScript -e PROGRAM [-e MORE…] ARGS…".
// The program is evaluated, its run(argv) is called with the remaining arguments, and the
// result is printed followed by a line feed.

#include <QCoreApplication>
#include <QFile>
#include <QJSEngine>
#include <QJSValue>
#include <QObject>
#include <QStringList>

#include <boost/json/error.hpp>
#include <boost/json/stream_parser.hpp>

#include <charconv>
#include <cstdio>
#include <regex>
#include <string>

namespace {

/// Where a JSON text holds a number that a double cannot hold (1e400 overflows, 1e-400 is
/// not zero yet rounds to it): start and end offsets, in pairs.
QList<qsizetype> outOfRangeNumbers(const QString& text)
{
    QList<qsizetype> spans;
    const auto isDigit = [](QChar c) { return c >= u'0' && c <= u'9'; };
    const auto isNumberChar = [&](QChar c) {
        return isDigit(c) || c == u'-' || c == u'+' || c == u'.' || c == u'e' || c == u'E';
    };
    bool inString = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (inString) {
            if (c == u'\\')
                ++i;
            else if (c == u'"')
                inString = false;
            continue;
        }
        if (c == u'"') {
            inString = true;
            continue;
        }
        if (!isDigit(c) && c != u'-')
            continue;
        qsizetype end = i;
        while (end < text.size() && isNumberChar(text[end]))
            ++end;
        const std::string token = text.mid(i, end - i).toStdString();
        double value = 0;
        const auto [stop, error] = std::from_chars(token.data(), token.data() + token.size(), value);
        // Only a whole, well-formed token counts; anything else is left to the parser to refuse.
        static const std::regex form(R"(-?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?)");
        if (error == std::errc::result_out_of_range && std::regex_match(token, form))
            spans << i << end;
        i = end - 1;
    }
    return spans;
}

/// Finds where a JSON text goes wrong, so that a failed JSON.parse can say where, and the
/// numbers in it that JavaScript cannot hold.
class JsonProbe : public QObject {
    Q_OBJECT
public:
    Q_INVOKABLE QVariantList outOfRange(const QString& text) const
    {
        QVariantList spans;
        for (qsizetype offset : outOfRangeNumbers(text))
            spans.append(double(offset));
        return spans;
    }

    Q_INVOKABLE QString where(QString text, const QString& fallback) const
    {
        // Such numbers are valid JSON: zeros of the same width keep every offset. The engine
        // reads arrays and objects 1,024 deep, and so does the locating parser.
        const QList<qsizetype> spans = outOfRangeNumbers(text);
        for (qsizetype k = 0; k + 1 < spans.size(); k += 2)
            text.replace(spans[k], spans[k + 1] - spans[k], u'0' + QString(spans[k + 1] - spans[k] - 1, u' '));
        const QByteArray bytes = text.toUtf8();
        boost::json::parse_options options;
        options.max_depth = 1024;
        boost::json::stream_parser parser({}, options);
        boost::system::error_code error;
        const size_t consumed = parser.write_some(bytes.constData(), size_t(bytes.size()), error);
        QString reason;
        size_t offset = consumed;
        if (error == boost::json::error::too_deep) {
            reason = QStringLiteral("nested too deeply (more than 1024 levels)");
        } else if (error) {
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
    // JSON.parse says where a text goes wrong. The engine's own parser refuses a number too
    // large or too small for a double, which the language reads as Infinity or 0 (written back
    // as null and 0): each is handed to it as a marked string and turned into that number.
    engine.evaluate(QStringLiteral(R"js((function () {
  var parse = JSON.parse, probe = __quillbarrowJson;
  var mark = "\uFDD0" + Math.random().toString(36).slice(2) + ":";
  var written = [];
  function restore(value) {
    if (typeof value !== "string" || value.indexOf(mark) !== 0) return value;
    return Number(written[Number(value.slice(mark.length))]);
  }
  // The engine's own JSON.parse ignores a reviver: walk the result as the language does.
  function walk(holder, key, reviver) {
    var value = holder[key];
    if (value !== null && typeof value === "object") {
      var keys = Array.isArray(value) ? value.map(function (_, i) { return String(i); }) : Object.keys(value);
      keys.forEach(function (name) {
        var revived = walk(value, name, reviver);
        if (revived === undefined) delete value[name]; else value[name] = revived;
      });
    }
    value = restore(value);
    return typeof reviver === "function" ? reviver.call(holder, key, value) : value;
  }
  JSON.parse = function (text, reviver) {
    text = String(text);
    var spans = probe.outOfRange(text), source = text, at = 0;
    if (spans.length) {
      source = "";
      for (var k = 0; k < spans.length; k += 2) {
        source += text.slice(at, spans[k]) + '"' + mark + written.length + '"';
        written.push(text.slice(spans[k], spans[k + 1]));
        at = spans[k + 1];
      }
      source += text.slice(at);
    }
    var value;
    try { value = parse(source); } catch (e) {
      if (e instanceof SyntaxError) throw new SyntaxError(probe.where(text, e.message));
      throw e;
    }
    return spans.length || typeof reviver === "function" ? walk({ "": value }, "", reviver) : value;
  };
  delete globalThis.__quillbarrowJson;
})())js"));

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
