/*
 * Holds text as paragraphs of styled runs that grow only at the end, then flattens it to plain
 * text or repairs its surrogates in a pass over what was gathered.
 */
#include "clipboard/content/RichText.h"

#include <QStringList>

namespace qb {

QString RichText::Paragraph::text() const
{
    QString text;
    for (const Run& run : runs)
        text += run.text;
    return text;
}

void RichText::append(const QString& text, const Style& style)
{
    if (text.isEmpty())
        return;
    auto& runs = paragraphs.back().runs;
    // Joining equal styles also brings together a surrogate pair whose halves arrive in two calls.
    if (!runs.empty() && runs.back().style == style)
        runs.back().text += text;
    else
        runs.push_back({text, style});
}

void RichText::breakParagraph()
{
    paragraphs.emplace_back();
}

void RichText::replaceLoneSurrogates()
{
    for (Paragraph& paragraph : paragraphs)
        for (Run& run : paragraph.runs) {
            QString& text = run.text;
            for (qsizetype i = 0; i < text.size(); ++i) {
                // A valid pair is stepped over whole. The test looks within one run only, so
                // halves split between two runs are both replaced.
                if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
                    ++i;
                else if (text[i].isSurrogate())
                    text[i] = QChar::ReplacementCharacter;
            }
        }
}

QString RichText::plainText() const
{
    QStringList lines;
    lines.reserve(qsizetype(paragraphs.size()));
    for (const Paragraph& paragraph : paragraphs)
        lines << paragraph.text();
    return lines.join(u'\n');
}

} // namespace qb
