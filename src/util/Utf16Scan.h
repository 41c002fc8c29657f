#pragma once

#include <QtGlobal>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

/// Quick scans over UTF-16 code units for ASCII characters, eight units at a time where the
/// processor allows it.
namespace qb::scan {

[[nodiscard]] constexpr bool isAsciiLetter(char16_t c) { return (c | 0x20) >= u'a' && (c | 0x20) <= u'z'; }

/// A lower-case ASCII character looked for regardless of case, and optionally one more code unit
/// that stands for it (0 for none).
struct Folded {
    char16_t lower = 0;
    char16_t extra = 0;
};

[[nodiscard]] inline bool matches(char16_t unit, Folded f)
{
    return (isAsciiLetter(f.lower) ? char16_t(unit | 0x20) : unit) == f.lower || (f.extra && unit == f.extra);
}

/// The first index at or after `from` whose unit matches, or -1.
[[nodiscard]] inline qsizetype find(const char16_t* units, qsizetype from, qsizetype size, Folded f)
{
    qsizetype i = from;
#if defined(__SSE2__)
    const __m128i fold = _mm_set1_epi16(isAsciiLetter(f.lower) ? 0x20 : 0);
    const __m128i wanted = _mm_set1_epi16(short(f.lower));
    const __m128i extra = _mm_set1_epi16(short(f.extra ? f.extra : f.lower));
    for (; i + 8 <= size; i += 8) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i));
        const __m128i hit = _mm_or_si128(_mm_cmpeq_epi16(_mm_or_si128(x, fold), wanted), _mm_cmpeq_epi16(x, extra));
        if (const int mask = _mm_movemask_epi8(hit))
            return i + __builtin_ctz(unsigned(mask)) / 2;
    }
#endif
    for (; i < size; ++i)
        if (matches(units[i], f))
            return i;
    return -1;
}

/// The last index at or after `from` and before `end` whose unit matches, or -1.
[[nodiscard]] inline qsizetype findLast(const char16_t* units, qsizetype from, qsizetype end, Folded f)
{
    qsizetype i = end; // the units from here on are ruled out
#if defined(__SSE2__)
    const __m128i fold = _mm_set1_epi16(isAsciiLetter(f.lower) ? 0x20 : 0);
    const __m128i wanted = _mm_set1_epi16(short(f.lower));
    const __m128i extra = _mm_set1_epi16(short(f.extra ? f.extra : f.lower));
    for (; i - 8 >= from; i -= 8) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i - 8));
        const __m128i hit = _mm_or_si128(_mm_cmpeq_epi16(_mm_or_si128(x, fold), wanted), _mm_cmpeq_epi16(x, extra));
        if (const int mask = _mm_movemask_epi8(hit))
            return i - 8 + (31 - __builtin_clz(unsigned(mask))) / 2;
    }
#endif
    while (i > from)
        if (matches(units[--i], f))
            return i;
    return -1;
}

/// The first index at or after `from` of a unit outside ASCII or equal to `also`, or -1.
[[nodiscard]] inline qsizetype findNonAsciiOr(const char16_t* units, qsizetype from, qsizetype size, char16_t also)
{
    qsizetype i = from;
#if defined(__SSE2__)
    const __m128i high = _mm_set1_epi16(short(0xFF80));
    const __m128i other = _mm_set1_epi16(short(also));
    for (; i + 8 <= size; i += 8) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i));
        const __m128i hit = _mm_or_si128(_mm_cmpeq_epi16(x, other),
                                         _mm_xor_si128(_mm_cmpeq_epi16(_mm_and_si128(x, high), _mm_setzero_si128()),
                                                       _mm_set1_epi16(-1)));
        if (const int mask = _mm_movemask_epi8(hit))
            return i + __builtin_ctz(unsigned(mask)) / 2;
    }
#endif
    for (; i < size; ++i)
        if (units[i] >= 0x80 || units[i] == also)
            return i;
    return -1;
}

/// The first index at or after `from` of a unit at or above `limit` (which is above 0), or -1.
[[nodiscard]] inline qsizetype findAtOrAbove(const char16_t* units, qsizetype from, qsizetype size, char16_t limit)
{
    qsizetype i = from;
#if defined(__SSE2__)
    // Saturating subtraction leaves zero exactly for the units below the limit.
    const __m128i below = _mm_set1_epi16(short(limit - 1));
    for (; i + 8 <= size; i += 8) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i));
        const int low = _mm_movemask_epi8(_mm_cmpeq_epi16(_mm_subs_epu16(x, below), _mm_setzero_si128()));
        if (low != 0xFFFF)
            return i + __builtin_ctz(unsigned(~low & 0xFFFF)) / 2;
    }
#endif
    for (; i < size; ++i)
        if (units[i] >= limit)
            return i;
    return -1;
}

/// The first index at or after `from` where a unit matching `first` is followed by one matching
/// `second`, or -1; both lie before `size`.
[[nodiscard]] inline qsizetype findPair(const char16_t* units, qsizetype from, qsizetype size, Folded first, Folded second)
{
    qsizetype i = from;
#if defined(__SSE2__)
    const __m128i fold1 = _mm_set1_epi16(isAsciiLetter(first.lower) ? 0x20 : 0);
    const __m128i fold2 = _mm_set1_epi16(isAsciiLetter(second.lower) ? 0x20 : 0);
    const __m128i wanted1 = _mm_set1_epi16(short(first.lower));
    const __m128i wanted2 = _mm_set1_epi16(short(second.lower));
    for (; i + 9 <= size; i += 8) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i));
        const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i + 1));
        const __m128i hit = _mm_and_si128(_mm_cmpeq_epi16(_mm_or_si128(x, fold1), wanted1),
                                          _mm_cmpeq_epi16(_mm_or_si128(y, fold2), wanted2));
        if (const int mask = _mm_movemask_epi8(hit))
            return i + __builtin_ctz(unsigned(mask)) / 2;
    }
#endif
    for (; i + 1 < size; ++i)
        if (matches(units[i], first) && matches(units[i + 1], second))
            return i;
    return -1;
}

/// The last index at or after `from` where a unit matching `first` is followed by one matching
/// `second`, or -1; both lie before `end`.
[[nodiscard]] inline qsizetype findPairLast(const char16_t* units, qsizetype from, qsizetype end, Folded first, Folded second)
{
    qsizetype i = end - 1; // pairs starting from here on are ruled out
#if defined(__SSE2__)
    const __m128i fold1 = _mm_set1_epi16(isAsciiLetter(first.lower) ? 0x20 : 0);
    const __m128i fold2 = _mm_set1_epi16(isAsciiLetter(second.lower) ? 0x20 : 0);
    const __m128i wanted1 = _mm_set1_epi16(short(first.lower));
    const __m128i wanted2 = _mm_set1_epi16(short(second.lower));
    for (; i - 8 >= from; i -= 8) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i - 8));
        const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i - 7));
        const __m128i hit = _mm_and_si128(_mm_cmpeq_epi16(_mm_or_si128(x, fold1), wanted1),
                                          _mm_cmpeq_epi16(_mm_or_si128(y, fold2), wanted2));
        if (const int mask = _mm_movemask_epi8(hit))
            return i - 8 + (31 - __builtin_clz(unsigned(mask))) / 2;
    }
#endif
    while (i > from) {
        --i;
        if (matches(units[i], first) && matches(units[i + 1], second))
            return i;
    }
    return -1;
}

/// The first index at or after `from` of an ASCII lower-case letter followed by an ASCII
/// upper-case one (a camel hump), or -1; both lie before `size`.
[[nodiscard]] inline qsizetype findCaseHump(const char16_t* units, qsizetype from, qsizetype size)
{
    qsizetype i = from;
#if defined(__SSE2__)
    // Compared as signed, units from 0x8000 on are negative and fall outside both ranges.
    const __m128i beforeLower = _mm_set1_epi16(u'a' - 1), afterLower = _mm_set1_epi16(u'z' + 1);
    const __m128i beforeUpper = _mm_set1_epi16(u'A' - 1), afterUpper = _mm_set1_epi16(u'Z' + 1);
    for (; i + 9 <= size; i += 8) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i));
        const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i + 1));
        const __m128i lower = _mm_and_si128(_mm_cmpgt_epi16(x, beforeLower), _mm_cmplt_epi16(x, afterLower));
        const __m128i upper = _mm_and_si128(_mm_cmpgt_epi16(y, beforeUpper), _mm_cmplt_epi16(y, afterUpper));
        if (const int mask = _mm_movemask_epi8(_mm_and_si128(lower, upper)))
            return i + __builtin_ctz(unsigned(mask)) / 2;
    }
#endif
    for (; i + 1 < size; ++i)
        if (units[i] >= u'a' && units[i] <= u'z' && units[i + 1] >= u'A' && units[i + 1] <= u'Z')
            return i;
    return -1;
}

/// Whether the first `count` of `size` units are ASCII without a CR LF pair among them (a CR whose
/// LF lies just past them counts), so that each unit is one user-perceived character.
[[nodiscard]] inline bool isPlainAscii(const char16_t* units, qsizetype count, qsizetype size)
{
    qsizetype i = 0;
#if defined(__SSE2__)
    const __m128i high = _mm_set1_epi16(short(0xFF80));
    const __m128i cr = _mm_set1_epi16(u'\r');
    for (; i + 8 <= count; i += 8) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i));
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(x, high), _mm_setzero_si128())) != 0xFFFF)
            return false;
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(x, cr)))
            break; // look closer at this block
    }
#endif
    for (; i < count; ++i) {
        const char16_t u = units[i];
        if (u >= 0x80 || (u == u'\r' && i + 1 < size && units[i + 1] == u'\n'))
            return false;
    }
    return true;
}

} // namespace qb::scan
