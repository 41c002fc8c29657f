/*
 * Measures reading RTF and HTML into rich text, and turning Markdown into HTML. The readers'
 * ordinary input comes from the program's own writers, run once on a generated document before
 * timing starts, so writing is not counted. Further inputs nest groups or elements very deeply, to
 * show what depth alone costs.
 */
#include "clipboard/content/HtmlReader.h"
#include "clipboard/content/HtmlWriter.h"
#include "clipboard/content/RtfReader.h"
#include "clipboard/content/RtfWriter.h"
#include "util/Markdown.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>

using namespace qb;

namespace {

// Three runs a paragraph: plain with characters outside ASCII, bold, and linked. Breaks go between
// paragraphs, so 100 paragraphs have 99 breaks and no empty one at the start.
RichText sampleDocument(int paragraphs)
{
    RichText document;
    for (int i = 0; i < paragraphs; ++i) {
        if (i > 0)
            document.breakParagraph();
        document.append(QString::fromUtf8("Plain words, café and € "), {});
        document.append("bold words", {true, false, false, false, {}});
        document.append(" a link", {false, false, false, false, "https://example.com/page"});
    }
    return document;
}

void rtfRead(benchmark::State& state)
{
    const QByteArray rtf = RtfWriter::write(sampleDocument(int(state.range(0))));
    for (auto _ : state)
        benchmark::DoNotOptimize(RtfReader::read(rtf));
    state.SetBytesProcessed(state.iterations() * rtf.size());
}
BENCHMARK(rtfRead)->Arg(100)->Arg(4000);

void rtfDeepNesting(benchmark::State& state)
{
    // Balanced braces around a single letter: with 100000 the reader goes 100001 groups deep,
    // counting the outer one, for almost no text.
    const QByteArray rtf = "{\\rtf1 " + QByteArray(int(state.range(0)), '{') + "x" + QByteArray(int(state.range(0)), '}') + "}";
    for (auto _ : state)
        benchmark::DoNotOptimize(RtfReader::read(rtf));
}
BENCHMARK(rtfDeepNesting)->Arg(100000);

void htmlRead(benchmark::State& state)
{
    const QByteArray html = HtmlWriter::write(sampleDocument(int(state.range(0))));
    for (auto _ : state)
        benchmark::DoNotOptimize(HtmlReader::read(html));
    state.SetBytesProcessed(state.iterations() * html.size());
}
BENCHMARK(htmlRead)->Arg(100)->Arg(4000);

// Without the nesting limit Qt's import of this takes minutes.
void htmlDeepNesting(benchmark::State& state)
{
    const int n = int(state.range(0));
    const QByteArray html = QByteArray("<div>").repeated(n) + "x" + QByteArray("</div>").repeated(n);
    for (auto _ : state)
        benchmark::DoNotOptimize(HtmlReader::read(html));
}
BENCHMARK(htmlDeepNesting)->Arg(256)->Arg(100000)->Unit(benchmark::kMillisecond);

void markdownHtml(benchmark::State& state)
{
    // The sample ends with a closed code fence and a line break, so each repeat starts again with
    // a heading at the start of a line.
    const QString markdown = QStringLiteral("# Heading\n\nSome *emphasis*, **strong**, `code` and [a link](https://x.org).\n"
                                            "- one\n- two with ~~strike~~\n\n> quoted\n\n```\ncode\n```\n")
                                 .repeated(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(markdown::html(markdown));
    state.SetBytesProcessed(state.iterations() * markdown.size() * 2);
}
BENCHMARK(markdownHtml)->Arg(10)->Arg(1000);

} // namespace

int main(int argc, char** argv)
{
    // Must come before the application object, which picks its platform plugin as it is
    // constructed; offscreen lets the run do without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
