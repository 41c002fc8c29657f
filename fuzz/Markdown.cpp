// Feeds arbitrary text to the Markdown block reader, the inline reader and the HTML writer: no
// crash, no hang, and no markup from the source in the HTML.
#include "FuzzSupport.h"
#include "util/Markdown.h"
#include "util/MarkdownInline.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString text = qb::fuzz::text(data, size);
    (void)qb::markdown::blocks(text);
    for (const qb::markdown::InlineRun& run : qb::markdown::inlineRuns(text))
        qb::fuzz::require(!run.text.isEmpty() || run.link.has_value());
    const QString html = qb::markdown::html(text);
    // Every tag the writer makes is one of its own; a "<script" can only come from the source.
    qb::fuzz::require(!html.contains(QLatin1String("<script"), Qt::CaseInsensitive));
    return 0;
}
