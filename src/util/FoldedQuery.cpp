#include "util/FoldedQuery.h"

#include "util/TextFolding.h"

#include <algorithm>

namespace qb {

namespace {

char16_t asciiLower(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? char16_t(c + (u'a' - u'A')) : c;
}

/// Whether the plain ASCII text holds the folded plain ASCII query, ASCII letter case aside: a
/// Horspool scan, which steps past most characters without looking at them, where a general
/// caseless matcher folds every character through the Unicode tables.
bool containsAsciiCaseless(QStringView text, QStringView query, const std::array<quint8, 128>& shift)
{
    const qsizetype m = query.size();
    const qsizetype n = text.size();
    if (m > n)
        return false;
    const char16_t* t = text.utf16();
    const char16_t* q = query.utf16();
    const char16_t last = q[m - 1];
    for (qsizetype at = 0; at <= n - m;) {
        const char16_t c = asciiLower(t[at + m - 1]);
        if (c == last) {
            qsizetype k = m - 2;
            while (k >= 0 && asciiLower(t[at + k]) == q[k])
                --k;
            if (k < 0)
                return true;
        }
        at += c < 128 ? shift[c] : m;
    }
    return false;
}

} // namespace

bool FoldedQuery::isPlainAscii(QStringView text)
{
    for (const QChar c : text)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

FoldedQuery::FoldedQuery(QStringView query)
    : m_folded(text::foldedForSearch(query)), m_ascii(isPlainAscii(m_folded)), m_exact(m_folded, Qt::CaseSensitive)
{
    if (!m_ascii)
        return;
    // Folding leaves no capital in an ASCII query, but the scan must not rest on that.
    for (QChar& c : m_folded)
        c = QChar(asciiLower(c.unicode()));
    const qsizetype m = m_folded.size();
    const auto longest = quint8(std::min<qsizetype>(m, 255));
    m_shift.fill(longest);
    for (qsizetype k = 0; k + 1 < m; ++k)
        m_shift[m_folded[k].unicode()] = quint8(std::min<qsizetype>(m - 1 - k, 255));
}

bool FoldedQuery::isInFolded(QStringView searched, bool ascii) const
{
    if (m_folded.isEmpty())
        return true;
    // Lower-cased ASCII holds no character outside ASCII.
    if (ascii)
        return m_ascii && containsAsciiCaseless(searched, m_folded, m_shift);
    return m_exact.indexIn(searched) >= 0;
}

bool FoldedQuery::isIn(QStringView text) const
{
    if (isPlainAscii(text))
        return isInFolded(text, true);
    return isInFolded(text::foldedForSearch(text), false);
}

} // namespace qb
