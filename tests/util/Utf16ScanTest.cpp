/*
 * Checks the fast UTF-16 searches against one slow loop that can be verified by reading it. Random
 * buffers of 1 to 40 units are cut into every possible window, and for each the loop works out the
 * first and last match, the pairs, the case hump and the first high unit. Results are indexes from
 * the start of the buffer, not of the window, and -1 means nothing was found.
 */
#include "util/Utf16Scan.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

#include <vector>

using namespace qb;

namespace {

// Clearing bit 0x20 turns "a" (0x61) into "A" (0x41). This is done for letters only, because a
// dash (0x2D) would otherwise match 0x0D too.
bool same(char16_t unit, scan::Folded f) { return unit == f.lower || (scan::isAsciiLetter(f.lower) && unit == (f.lower & ~0x20)); }

} // namespace

// The vector loops take eight units at a time; every window of a random buffer is held to a plain
// loop so that the ends of the windows and of the blocks meet every alignment.
TEST(Utf16Scan, AgreesWithPlainLoopsOnEveryWindow)
{
    // Units from 0x8000 up turn negative if taken as signed 16-bit numbers, which would upset a
    // search by size. 0x8061 also shares its low byte with "a".
    const char16_t alphabet[] = {u'a', u'A', u'b', u'B', u' ', u'-', u'1', 0x00E9, 0x212A, 0xFFFF, 0x8061};
    // The fixed seed makes a failing round repeat exactly.
    QRandomGenerator random(16);
    const scan::Folded a{u'a'}, b{u'b'}, dash{u'-'};
    for (int round = 0; round < 20; ++round) {
        std::vector<char16_t> units(size_t(1 + random.bounded(40)));
        for (char16_t& u : units)
            u = alphabet[random.bounded(int(std::size(alphabet)))];
        const qsizetype size = qsizetype(units.size());
        for (qsizetype from = 0; from <= size; ++from) {
            // The end starts at from, so empty windows are tried as well and must find nothing.
            for (qsizetype end = from; end <= size; ++end) {
                for (const auto& [first, second] : {std::pair(a, b), std::pair(b, dash), std::pair(dash, a)}) {
                    qsizetype found = -1, last = -1, pair = -1, lastPair = -1, hump = -1, high = -1;
                    for (qsizetype i = from; i < end; ++i) {
                        const bool one = same(units[size_t(i)], first);
                        // Both units of a pair must lie inside the window; a pair that straddles
                        // its end is no match, even though the next unit exists in the buffer.
                        const bool two = i + 1 < end && one && same(units[size_t(i) + 1], second);
                        const bool camel = i + 1 < end && units[size_t(i)] >= u'a' && units[size_t(i)] <= u'z'
                                           && units[size_t(i) + 1] >= u'A' && units[size_t(i) + 1] <= u'Z';
                        // A first match is kept once it is set, while a last match is overwritten
                        // by each later one.
                        found = found < 0 && one ? i : found;
                        last = one ? i : last;
                        pair = pair < 0 && two ? i : pair;
                        lastPair = two ? i : lastPair;
                        hump = hump < 0 && camel ? i : hump;
                        high = high < 0 && units[size_t(i)] >= 0x00E9 ? i : high;
                    }
                    const char16_t* data = units.data();
                    ASSERT_EQ(scan::find(data, from, end, first), found) << round << ' ' << from << ' ' << end;
                    ASSERT_EQ(scan::findLast(data, from, end, first), last) << round << ' ' << from << ' ' << end;
                    ASSERT_EQ(scan::findPair(data, from, end, first, second), pair) << round << ' ' << from << ' ' << end;
                    ASSERT_EQ(scan::findPairLast(data, from, end, first, second), lastPair)
                        << round << ' ' << from << ' ' << end;
                    ASSERT_EQ(scan::findCaseHump(data, from, end), hump) << round << ' ' << from << ' ' << end;
                    ASSERT_EQ(scan::findAtOrAbove(data, from, end, 0x00E9), high) << round << ' ' << from << ' ' << end;
                }
            }
        }
    }
}
