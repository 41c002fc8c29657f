/*
 * Measures, cuts, trims, compares and folds UTF-16 text by Unicode rules, mostly through ICU.
 * Lengths and offsets are in UTF-16 units, while a "character" is a grapheme cluster, which may
 * span several units. The counting and cutting functions share one walk over cluster boundaries,
 * driven by an iterator that each thread keeps for itself. Comparison goes through composed form
 * and search through a folded form, and both skip or fall back rather than fail when ICU reports
 * an error.
 */
#include "util/Text.h"
#include "util/TextFolding.h"

#include "util/Utf16Scan.h"

#include <unicode/brkiter.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <memory>

namespace qb::text {

namespace {

// The result borrows the view's buffer, so it must not outlive the text. The first argument tells
// ICU that the buffer need not end in a null.
icu::UnicodeString toIcu(QStringView text)
{
    // Read-only alias: no copy of the UTF-16 buffer.
    return icu::UnicodeString(false, reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()));
}

// Copies the units, so the string stays valid after the ICU one is gone.
QString fromIcu(const icu::UnicodeString& s)
{
    return QString(reinterpret_cast<const QChar*>(s.getBuffer()), s.length());
}

const icu::Normalizer2* nfc()
{
    // Set up once, on first use; ICU owns the instance, so it is never deleted here.
    static const icu::Normalizer2* instance = [] {
        UErrorCode status = U_ZERO_ERROR;
        return icu::Normalizer2::getNFCInstance(status);
    }();
    return instance;
}

/// Grapheme boundaries; a break iterator per thread, since they are not thread-safe.
icu::BreakIterator* characterIterator()
{
    thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        return std::unique_ptr<icu::BreakIterator>(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    }();
    return iterator.get();
}

// Calls f(start, end) for each cluster in order, with end exclusive, until f answers false. The
// iterator is shared by the whole thread, so f must not start another walk: that would replace the
// text under this one.
template <class F> void forEachCharacter(QStringView text, F&& f)
{
    if (text.isEmpty())
        return;
    icu::BreakIterator* it = characterIterator();
    UErrorCode status = U_ZERO_ERROR;
    UText* ut = utext_openUChars(nullptr, reinterpret_cast<const UChar*>(text.utf16()), text.size(), &status);
    it->setText(ut, status);
    int32_t start = it->first();
    for (int32_t end = it->next(); end != icu::BreakIterator::DONE; start = end, end = it->next())
        if (!f(start, end))
            break;
    utext_close(ut);
}

// The index must lie inside the text. A surrogate pair such as D83D DE00 gives U+1F600; a
// surrogate without its partner comes back as its own value.
char32_t codePointAt(QStringView text, qsizetype i)
{
    const QChar c = text[i];
    if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
        return QChar::surrogateToUcs4(c, text[i + 1]);
    return c.unicode();
}

} // namespace

namespace {

/// Whether composing changes nothing. Code units below U+0300 never compose with anything, so
/// most texts answer without a look at the normalisation data.
bool isCanonical(QStringView text)
{
    if (scan::findAtOrAbove(reinterpret_cast<const char16_t*>(text.utf16()), 0, text.size(), 0x300) < 0)
        return true;
    UErrorCode status = U_ZERO_ERROR;
    // An ICU error counts as not canonical, which sends the text on to composed().
    return nfc()->isNormalized(toIcu(text), status) && U_SUCCESS(status);
}

QString composed(QStringView text)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString normalized = nfc()->normalize(toIcu(text), status);
    // When composing fails the text is returned unchanged, so callers always get something usable.
    return U_SUCCESS(status) ? fromIcu(normalized) : text.toString();
}

} // namespace

QString canonical(QStringView text)
{
    return isCanonical(text) ? text.toString() : composed(text);
}

// Text that is already canonical is returned as the same implicitly shared string, without copying
// its units.
QString canonical(const QString& text)
{
    return isCanonical(text) ? text : composed(text);
}

// Identical units settle it cheaply; otherwise both sides are composed, so U+00E9 equals "e"
// followed by U+0301.
bool canonicallyEqual(QStringView a, QStringView b)
{
    if (a == b)
        return true;
    return canonical(a) == canonical(b);
}

bool canonicallyEqual(const QStringList& a, const QStringList& b)
{
    // With both ends given, lists of different lengths compare unequal instead of being read past
    // the shorter one.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const QString& x, const QString& y) { return canonicallyEqual(x, y); });
}

// For "a\r\nb" the short way takes 4 units less 1 pair and gives 3, the same as the full walk.
qsizetype characterCount(QStringView text)
{
    // Below U+0300 every code unit is a character of its own, but for a CR before an LF: most
    // texts, a pasted log of many megabytes among them, are counted without the break rules.
    if (scan::findAtOrAbove(reinterpret_cast<const char16_t*>(text.utf16()), 0, text.size(), 0x300) < 0)
        return text.size() - text.count(u"\r\n");
    qsizetype count = 0;
    forEachCharacter(text, [&](int32_t, int32_t) {
        ++count;
        return true;
    });
    return count;
}

QStringList characters(QStringView text)
{
    QStringList out;
    forEachCharacter(text, [&](int32_t start, int32_t end) {
        out.append(text.mid(start, end - start).toString());
        return true;
    });
    return out;
}

QString prefixCharacters(QStringView text, qsizetype count)
{
    if (count <= 0)
        return {};
    qsizetype seen = 0;
    // Stays at the full length when the text has fewer characters than asked for, so the whole
    // text is returned.
    qsizetype cut = text.size();
    forEachCharacter(text, [&](int32_t, int32_t end) {
        if (++seen == count) {
            cut = end;
            return false;
        }
        return true;
    });
    return text.left(cut).toString();
}

Prefix prefixWithin(QStringView text, qsizetype characters, qsizetype units)
{
    Prefix prefix;
    // Where a character ends depends on no more than the code point after it, so the walk is
    // given that much beyond the bound and never scans a long cluster to its end.
    forEachCharacter(text.left(std::min(text.size(), units + 2)), [&](int32_t, int32_t end) {
        // A cluster cut short by the shortened view ends past the bound and is refused here. With
        // "abcd", 3 characters and 2 units, "a" and "b" fit, then "c" ends at 3 and stops the
        // walk.
        if (prefix.characters == characters || end > units)
            return false;
        prefix.units = end;
        ++prefix.characters;
        return true;
    });
    // Compared with the full text, not the shortened view the walk was given.
    prefix.whole = prefix.units == text.size();
    return prefix;
}

// Clusters are found from the front, so the whole text is walked however small the count. Of 5
// characters with a count of 3, the first 2 are skipped.
QString suffixCharacters(QStringView text, qsizetype count)
{
    if (count <= 0)
        return {};
    QStringList all = characters(text);
    if (all.size() <= count)
        return text.toString();
    return all.mid(all.size() - count).join(QString());
}

QString firstCharacter(QStringView text) { return prefixCharacters(text, 1); }

// Wider than the decimal digits: a fraction such as U+00BD has a numeric type too.
bool isNumberCodePoint(char32_t codePoint)
{
    return u_getIntPropertyValue(UChar32(codePoint), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

// The Alphabetic property also covers letter-like numbers, so the Roman numeral U+2163 is both a
// letter and a number here.
bool isLetterCodePoint(char32_t codePoint) { return u_hasBinaryProperty(UChar32(codePoint), UCHAR_ALPHABETIC); }

// Empty text gives 0, the same answer as text that begins with U+0000.
char32_t firstCodePoint(QStringView text) { return text.isEmpty() ? 0 : codePointAt(text, 0); }

bool isAllNumbers(QStringView text)
{
    if (text.isEmpty())
        return false;
    bool all = true;
    forEachCharacter(text, [&](int32_t start, int32_t) {
        // Only the code point that opens each cluster is tested, so a digit carrying a combining
        // mark still counts as a number.
        if (!isNumberCodePoint(codePointAt(text, start)))
            all = false;
        return all;
    });
    return all;
}

bool isWhitespaceOrNewline(char32_t codePoint) { return u_isUWhiteSpace(UChar32(codePoint)); }

bool isHorizontalWhitespace(char32_t codePoint)
{
    // Tab is a control character, outside the space separator category, so it needs its own test.
    return codePoint == U'\t' || u_charType(UChar32(codePoint)) == U_SPACE_SEPARATOR;
}

bool isNewline(char32_t c)
{
    return c == 0x0A || c == 0x0B || c == 0x0C || c == 0x0D || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// Drops code points that satisfy pred from the chosen ends. If everything goes at the front, start
// meets end, the second loop does not run and the result is empty.
template <class Pred> static QString trimBy(QStringView text, Pred pred, bool front, bool back)
{
    qsizetype start = 0, end = text.size();
    while (front && start < end) {
        const char32_t c = codePointAt(text, start);
        if (!pred(c))
            break;
        // Code points above U+FFFF take two units; stepping by one would land inside the pair.
        start += c > 0xFFFF ? 2 : 1;
    }
    while (back && end > start) {
        qsizetype i = end - 1;
        // Moves back to the first half of a pair so that pred sees the whole code point, but never
        // before start.
        if (text[i].isLowSurrogate() && i > start && text[i - 1].isHighSurrogate())
            --i;
        if (!pred(codePointAt(text, i)))
            break;
        end = i;
    }
    return text.mid(start, end - start).toString();
}

QString trimmed(QStringView text) { return trimBy(text, isWhitespaceOrNewline, true, true); }
QString trimmedSpaces(QStringView text) { return trimBy(text, isHorizontalWhitespace, true, true); }
// Leading newlines stay, and a space stops the trimming: "a \n\n" becomes "a ".
QString trimmedTrailingNewlines(QStringView text) { return trimBy(text, isNewline, false, true); }

QString curlyQuoted(QStringView text) { return u'\u201C' + text.toString() + u'\u201D'; }

QString joinedWithAnd(const QStringList& names)
{
    // An empty list gives an empty string and a single name stands alone. Three names give "a, b
    // and c".
    if (names.size() <= 1)
        return names.value(0);
    return names.first(names.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ") + names.last();
}

QString lowercased(QStringView text)
{
    icu::UnicodeString s(reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()));
    // The root locale keeps the result independent of the user's language, as with the Turkish
    // dotless i.
    s.toLower(icu::Locale::getRoot());
    return fromIcu(s);
}

QString uppercased(QStringView text)
{
    icu::UnicodeString s(reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()));
    // The result can be longer than the input, since "ß" becomes "SS"; offsets into one do not
    // carry over to the other.
    s.toUpper(icu::Locale::getRoot());
    return fromIcu(s);
}

namespace {

const icu::Normalizer2* nfd()
{
    static const icu::Normalizer2* instance = [] {
        UErrorCode status = U_ZERO_ERROR;
        return icu::Normalizer2::getNFDInstance(status);
    }();
    return instance;
}

/// Case-folded, decomposed, and with the combining marks dropped when `stripMarks`; the
/// result is composed again so that what is left compares under canonical equivalence.
QString searchForm(QStringView text, bool stripMarks)
{
    icu::UnicodeString s(reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()));
    // Full case folding goes beyond lowercasing: "ß" becomes "ss", so "STRASSE" and "straße" meet.
    s.foldCase();
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString decomposed = nfd()->normalize(s, status);
    if (U_FAILURE(status))
        return fromIcu(s);
    if (stripMarks) {
        icu::UnicodeString kept;
        for (int32_t i = 0; i < decomposed.length();) {
            const UChar32 c = decomposed.char32At(i);
            // Decomposition has split "é" into "e" and U+0301, so dropping the mark leaves the
            // plain letter.
            if (u_charType(c) != U_NON_SPACING_MARK)
                kept.append(c);
            i += U16_LENGTH(c);
        }
        decomposed = kept;
    }
    status = U_ZERO_ERROR;
    const icu::UnicodeString composed = nfc()->normalize(decomposed, status);
    return fromIcu(U_FAILURE(status) ? decomposed : composed);
}

} // namespace

// Marks still count: "é" is composed into one unit again, so "cafe" is not found in "café".
bool containsIgnoringCase(QStringView text, QStringView part)
{
    return searchForm(text, false).contains(searchForm(part, false));
}

bool containsIgnoringCaseAndDiacritics(QStringView text, QStringView part)
{
    return searchForm(text, true).contains(searchForm(part, true));
}

// The form containsIgnoringCaseAndDiacritics compares, so text folded once can be searched
// repeatedly, provided the part sought is folded too.
QString foldedForSearch(QStringView text) { return searchForm(text, true); }

} // namespace qb::text
