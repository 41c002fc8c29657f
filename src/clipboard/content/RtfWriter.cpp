#include "clipboard/content/RtfWriter.h"

namespace qb {

namespace {

void appendEscaped(QByteArray& out, const QString& text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'\\' || u == u'{' || u == u'}') {
            out += '\\';
            out += char(u);
        } else if (u == u'\n') {
            out += "\\line ";
        } else if (u == u'\t') {
            out += "\\tab ";
        } else if (u < 0x20) {
            continue;
        } else if (u < 0x80) {
            out += char(u);
        } else {
            // Signed 16-bit, as the format wants, with "?" as the one fallback character of \uc1.
            out += "\\u" + QByteArray::number(int(int16_t(u))) + '?';
        }
    }
}

void appendRun(QByteArray& out, const RichText::Run& run)
{
    const RichText::Style& style = run.style;
    const bool styled = style.bold || style.italic || style.underline || style.strikeout;
    if (styled) {
        out += '{';
        if (style.bold)
            out += "\\b";
        if (style.italic)
            out += "\\i";
        if (style.underline)
            out += "\\ul";
        if (style.strikeout)
            out += "\\strike";
        out += ' ';
    }
    appendEscaped(out, run.text);
    if (styled)
        out += '}';
}

} // namespace

QByteArray RtfWriter::write(const RichText& document)
{
    QByteArray out = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1{\\fonttbl{\\f0\\fnil Helvetica;}}\n\\pard\\f0 ";
    bool first = true;
    for (const RichText::Paragraph& paragraph : document.paragraphs) {
        if (!first)
            out += "\\par\n";
        first = false;
        const auto& runs = paragraph.runs;
        for (size_t i = 0; i < runs.size();) {
            const QString& link = runs[i].style.link;
            if (link.isEmpty()) {
                appendRun(out, runs[i++]);
                continue;
            }
            // A quotation mark would end the field's argument early; in a URL it is written %22 anyway.
            // A backslash is the argument's own escape, so it is doubled there before RTF
            // doubles it again: C:\dir is written C:\\\\dir.
            QString target = link;
            target.replace(u'"', QLatin1String("%22"));
            target.replace(u'\\', QLatin1String("\\\\"));
            out += "{\\field{\\*\\fldinst{HYPERLINK \"";
            appendEscaped(out, target);
            out += "\"}}{\\fldrslt ";
            for (; i < runs.size() && runs[i].style.link == link; ++i)
                appendRun(out, runs[i]);
            out += "}}";
        }
    }
    out += "}\n";
    return out;
}

} // namespace qb
