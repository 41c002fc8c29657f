#include "util/Fuzzy.h"

#include "util/Text.h"
#include "util/Utf16Scan.h"

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <memory>

namespace qb::fuzzy {

namespace {

// Character classes, judged on the text's own characters.
constexpr uint8_t Letter = 1;
constexpr uint8_t Number = 2;
constexpr uint8_t Lower = 4;
constexpr uint8_t Upper = 8;
constexpr uint8_t SameCase = 16; // equals its own lower-case form

constexpr std::array<uint8_t, 128> asciiClasses = [] {
    std::array<uint8_t, 128> table{};
    for (int c = 0; c < 128; ++c) {
        if (c >= 'a' && c <= 'z')
            table[c] = Letter | Lower;
        else if (c >= 'A' && c <= 'Z')
            table[c] = Letter | Upper;
        else if (c >= '0' && c <= '9')
            table[c] = Number;
        if (!(c >= 'A' && c <= 'Z'))
            table[c] |= SameCase;
    }
    return table;
}();

inline bool wordStartBetween(uint8_t previous, uint8_t current)
{
    if (!(previous & (Letter | Number)))
        return true;
    if ((previous & Lower) && (current & Upper))
        return true;
    return bool(previous & Letter) != bool(current & Letter);
}

/// The classes of a character of one scalar (its case point aside).
uint8_t scalarClasses(char32_t c)
{
    if (c < 0x80)
        return asciiClasses[c] & ~SameCase;
    uint8_t classes = 0;
    if (u_hasBinaryProperty(UChar32(c), UCHAR_ALPHABETIC))
        classes |= Letter;
    if (text::isNumberCodePoint(c))
        classes |= Number;
    if (u_hasBinaryProperty(UChar32(c), UCHAR_LOWERCASE))
        classes |= Lower;
    if (u_hasBinaryProperty(UChar32(c), UCHAR_UPPERCASE))
        classes |= Upper;
    return classes;
}

/// A text in which every code unit is one character and only ASCII can match the query (see
/// `isOneUnitPerCharacter`), so the matcher reads the UTF-16 buffer in place.
struct UnitText {
    const char16_t* units;
    int size;
    const FuzzyQuery* query;

    int slot(int i) const { return units[i] < 0x80 ? query->asciiSlot(units[i]) : -1; }
    bool wordStart(int i) const
    {
        return i == 0 || wordStartBetween(classesAt(i - 1), classesAt(i));
    }
    bool sameCase(int i) const { return units[i] < 0x80 && (asciiClasses[units[i]] & SameCase); }

private:
    uint8_t classesAt(int i) const { return units[i] < 0x80 ? asciiClasses[units[i]] : scalarClasses(units[i]); }
};

/// Any other text, cut into characters beforehand: the slot and classes of each.
struct CharacterTable {
    const int16_t* slots;
    const uint8_t* classes;
    int size;

    int slot(int i) const { return slots[i]; }
    bool wordStart(int i) const { return i == 0 || wordStartBetween(classes[i - 1], classes[i]); }
    bool sameCase(int i) const { return classes[i] & SameCase; }
};

/// Buffers reused by every call on a thread, so that scoring a text read in place allocates
/// nothing but its answer.
struct Scratch {
    std::vector<int> rowPosition, rowValue, bestValue, bestPosition, rowCeiling;
    std::vector<int16_t> links;
    std::vector<int16_t> slots;
    std::vector<uint8_t> classes;
    std::unique_ptr<icu::BreakIterator> characters;
};

Scratch& scratch()
{
    thread_local Scratch instance;
    return instance;
}

template <class T> void growTo(std::vector<T>& buffer, size_t size)
{
    if (buffer.size() < size)
        buffer.resize(size);
}

/// What matching a query character at position `i` earns, before runs and the start penalty.
int characterScore(int i, bool wordStart, bool sameCase)
{
    return (i == 0 ? 16 : wordStart ? 10 : 4) + (sameCase ? 1 : 0);
}

template <class Text> int characterScore(const Text& text, int i)
{
    return characterScore(i, text.wordStart(i), text.sameCase(i));
}

/// The score of the contiguous run of `length` characters at `start`, before the start penalty.
template <class Text> int runScore(const Text& text, int start, int length)
{
    int score = 8 * (length - 1);
    for (int k = start; k < start + length; ++k)
        score += characterScore(text, k);
    return score;
}

int startPenalty(int position) { return std::min(position, 20); }

Match runMatch(int score, int start, int length)
{
    Match m{score - startPenalty(start), {}};
    m.positions.reserve(size_t(length));
    for (int k = start; k < start + length; ++k)
        m.positions.push_back(k);
    return m;
}

/// The first index at or after `from` where the word's characters stand contiguously, or -1.
template <class Text> int firstIndex(const std::vector<int>& word, const Text& text, int from)
{
    const int length = int(word.size());
    if (length == 0)
        return -1;
    const int first = word.front();
    for (int k = from; k + length <= text.size; ++k) {
        if (text.slot(k) != first)
            continue;
        int x = 1;
        while (x < length && text.slot(k + x) == word[size_t(x)])
            ++x;
        if (x == length)
            return k;
    }
    return -1;
}

/// Whether the word's characters from its third on stand right after the pair at `k`.
bool restFollows(const std::vector<int>& word, const UnitText& text, qsizetype k)
{
    for (size_t x = 2; x < word.size(); ++x)
        if (text.slot(int(k + qsizetype(x))) != word[x])
            return false;
    return true;
}

int firstIndex(const std::vector<int>& word, const UnitText& text, int from)
{
    const int length = int(word.size());
    if (length == 0)
        return -1;
    const scan::Folded first{text.query->asciiOf(word.front())};
    if (length == 1)
        return int(scan::find(text.units, from, text.size, first));
    const scan::Folded second{text.query->asciiOf(word[1])};
    for (qsizetype k = from; k + length <= text.size; ++k) {
        k = scan::findPair(text.units, k, text.size - length + 2, first, second);
        if (k < 0 || restFollows(word, text, k))
            return int(k);
    }
    return -1;
}

/// The last index where the word's characters stand contiguously and end by `end`, or -1.
int lastIndex(const std::vector<int>& word, const UnitText& text, int end)
{
    const int length = int(word.size());
    if (length == 0)
        return -1;
    const scan::Folded first{text.query->asciiOf(word.front())};
    if (length == 1)
        return int(scan::findLast(text.units, 0, end, first));
    const scan::Folded second{text.query->asciiOf(word[1])};
    for (qsizetype pairEnd = end - length + 2; pairEnd >= 2;) {
        const qsizetype k = scan::findPairLast(text.units, 0, pairEnd, first, second);
        if (k < 0 || restFollows(word, text, k))
            return int(k);
        pairEnd = k + 1;
    }
    return -1;
}

/// Calls `visit(i, slot)` for the positions from `from` up to `end` that can hold a query
/// character of the spread placement, from the end of the text towards its head, until `visit`
/// answers false. Answers whether every position was visited.
template <class Text, class Visit>
bool forEachCandidate(const FuzzyQuery& query, const Text& text, Visit&& visit, int from, int end)
{
    for (int i = end - 1; i >= from; --i) {
        const int slot = text.slot(i);
        if (slot < 0)
            continue;
        // Off a word start a placement's character counts only right after the one before it.
        if (i > 0 && !text.wordStart(i) && !query.mayFollow(text.slot(i - 1), slot))
            continue;
        if (!visit(i, slot))
            return false;
    }
    return true;
}

template <class Text, class Visit> bool forEachCandidate(const FuzzyQuery& query, const Text& text, Visit&& visit)
{
    return forEachCandidate(query, text, visit, 0, text.size);
}

#if defined(__SSE2__)
/// What a block of sixteen positions holds: per distinct query character the positions holding
/// it, and the letters among them.
template <int Count> struct SiftedBlock {
    __m128i here[Count];
    __m128i any;
    __m128i letter;
    __m128i lower;
};

/// The blocks of `forEachCandidate` below, for a query of `Count` distinct characters, so that
/// the comparisons unroll and stay in registers.
template <int Count, class Visit>
bool forEachSiftedCandidate(const FuzzyQuery& query, const UnitText& text, Visit& visit, int blocks)
{
    const std::vector<int>& distinct = query.distinctSlots();
    __m128i wanted[Count];
    unsigned before[Count] = {}; // per character, the characters standing right before it in the query
    for (int d = 0; d < Count; ++d)
        wanted[d] = _mm_set1_epi8(char(query.asciiOf(distinct[size_t(d)])));
    for (const auto& [a, b] : query.adjacentPairs())
        before[b] |= 1u << a;

    const __m128i atSign = _mm_set1_epi8('A' - 1), openBracket = _mm_set1_epi8('Z' + 1);
    const __m128i backquote = _mm_set1_epi8('a' - 1), openBrace = _mm_set1_epi8('z' + 1);
    const __m128i caseBit = _mm_set1_epi8(0x20);
    auto sift = [&](int block) {
        SiftedBlock<Count> sifted;
        const char16_t* at = text.units + block * 16;
        // Units outside ASCII saturate to 0xFF or stay at 0x80 and above, negative as signed
        // bytes: never a query character, never a letter.
        const __m128i x = _mm_packus_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)),
                                           _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 8)));
        const __m128i upper = _mm_and_si128(_mm_cmpgt_epi8(x, atSign), _mm_cmplt_epi8(x, openBracket));
        const __m128i lowered = _mm_or_si128(x, _mm_and_si128(upper, caseBit));
        sifted.letter = _mm_and_si128(_mm_cmpgt_epi8(lowered, backquote), _mm_cmplt_epi8(lowered, openBrace));
        sifted.lower = _mm_andnot_si128(upper, sifted.letter);
        sifted.any = _mm_setzero_si128();
        for (int d = 0; d < Count; ++d) {
            sifted.here[d] = _mm_cmpeq_epi8(lowered, wanted[d]);
            sifted.any = _mm_or_si128(sifted.any, sifted.here[d]);
        }
        return sifted;
    };
    // Each position looks at the one before it, which for the first of a block lies in the block
    // before: the walk sifts that one ahead. The head of the text has nothing before it.
    auto shiftedIn = [](__m128i current, __m128i previous) {
        return _mm_or_si128(_mm_slli_si128(current, 1), _mm_srli_si128(previous, 15));
    };
    SiftedBlock<Count> current = sift(blocks - 1);
    for (int block = blocks - 1; block >= 0; --block) {
        SiftedBlock<Count> previous{};
        if (block > 0)
            previous = sift(block - 1);
        if (_mm_movemask_epi8(current.any)) {
            __m128i continues = _mm_setzero_si128();
            for (int b = 0; b < Count; ++b) {
                if (!before[b])
                    continue;
                __m128i beforeB = _mm_setzero_si128();
                for (int a = 0; a < Count; ++a)
                    if (before[b] & (1u << a))
                        beforeB = _mm_or_si128(beforeB, current.here[a]);
                __m128i previousB = _mm_setzero_si128();
                for (int a = 0; a < Count; ++a)
                    if (before[b] & (1u << a))
                        previousB = _mm_or_si128(previousB, previous.here[a]);
                continues = _mm_or_si128(continues, _mm_and_si128(shiftedIn(beforeB, previousB), current.here[b]));
            }
            const __m128i letterBefore = shiftedIn(current.letter, previous.letter);
            const __m128i inWord = _mm_andnot_si128(continues, _mm_and_si128(letterBefore, current.lower));
            for (unsigned mask = unsigned(_mm_movemask_epi8(_mm_andnot_si128(inWord, current.any))); mask;) {
                const int bit = 31 - __builtin_clz(mask);
                mask &= ~(1u << bit);
                if (!visit(block * 16 + bit, text.slot(block * 16 + bit)))
                    return false;
            }
        }
        current = previous;
    }
    return true;
}
#endif

/// In a text of one code unit per character most positions cannot change the spread placement,
/// so they are sifted sixteen at a time first. A placement's character counts only at a word
/// start, or right after the query character before it (where it continues a run); a lower-case
/// letter after a letter is no word start. What passes is judged exactly, so letting too much
/// through costs time only. Blocks are sifted from the end as the walk reaches them, so that a
/// walk that stops early leaves the head of the text unread.
template <class Visit> bool forEachCandidate(const FuzzyQuery& query, const UnitText& text, Visit&& visit)
{
#if defined(__SSE2__)
    const int blocks = text.size / 16;
    // What is left at the end, one by one; then the blocks.
    if (query.sequence().size() > 64 || blocks == 0)
        return forEachCandidate<UnitText>(query, text, visit, 0, text.size);
    if (!forEachCandidate<UnitText>(query, text, visit, blocks * 16, text.size))
        return false;
    switch (query.distinctSlots().size()) {
    case 1: return forEachSiftedCandidate<1>(query, text, visit, blocks);
    case 2: return forEachSiftedCandidate<2>(query, text, visit, blocks);
    case 3: return forEachSiftedCandidate<3>(query, text, visit, blocks);
    case 4: return forEachSiftedCandidate<4>(query, text, visit, blocks);
    case 5: return forEachSiftedCandidate<5>(query, text, visit, blocks);
    case 6: return forEachSiftedCandidate<6>(query, text, visit, blocks);
    case 7: return forEachSiftedCandidate<7>(query, text, visit, blocks);
    case 8: return forEachSiftedCandidate<8>(query, text, visit, blocks);
    default: return forEachCandidate<UnitText>(query, text, visit, 0, blocks * 16);
    }
#else
    return forEachCandidate<UnitText>(query, text, visit, 0, text.size);
#endif
}

/// Tells when the walk towards the head may stop: once the best placement so far (before the start
/// penalty) scores as much as any placement further on can, since an equal score further on does
/// not displace it. Known only for a text read in place; any other is walked whole.
class Ceiling {
public:
    Ceiling(const FuzzyQuery&, const CharacterTable&, int, int*) {}

    /// `rowCeiling` has room for one value per query character.
    Ceiling(const FuzzyQuery& query, const UnitText& text, int firstRun, int* rowCeiling)
        : query_(&query), text_(&text), firstRun_(firstRun), rowCeiling_(rowCeiling)
    {
        // Past the head a character earns at most 11 (a word start already in lower case), and
        // one that continues a run 8 more. A run steps onto a word start only where it crosses
        // between letter, number and other characters, or over a camel hump (see `humpFree`).
        // Short of a whole run of the query, at least one character must jump instead.
        const std::vector<int>& sequence = query.sequence();
        const int n = int(sequence.size());
        int leastLoss = 0;
        rowCeiling[n - 1] = 11;
        for (int k = n - 1; k > 0; --k) {
            const uint8_t previous = classesOf(sequence[size_t(k - 1)]), next = classesOf(sequence[size_t(k)]);
            const int continued = wordStartBetween(previous, next) ? 10 + 1 + 8 : 4 + 1 + 8;
            rowCeiling[k - 1] = rowCeiling[k] + continued;
            leastLoss = k == n - 1 ? continued - 11 : std::min(leastLoss, continued - 11);
            if (previous & next & Letter)
                lastLetterPair_ = std::max(lastLetterPair_, k);
        }
        whole_ = rowCeiling[0];
        broken_ = whole_ - leastLoss;
        if (firstRun < 0)
            whole_ = broken_;
    }

    /// Whether no placement of the query from its character `j` on (past the first), further
    /// towards the head, can score more than `best`.
    bool rowReached(int j, int best)
    {
        // Only the runs from `j` on matter, and only those between letters can meet a hump.
        return rowCeiling_ && best >= rowCeiling_[j] && (j >= lastLetterPair_ || humpFree());
    }

    /// The last whole run of the query past the head that scores the most any placement can, when
    /// nothing beats it: that run is the spread placement. Else -1. Looked for only when the first
    /// run is such a run, so that the search from the end cannot come back empty; a single
    /// character is the walk's own case.
    int lastPerfectRun()
    {
        const int n = int(query_ ? query_->sequence().size() : 0);
        if (n < 2 || firstRun_ <= 0 || !isPerfectRun(firstRun_))
            return -1;
        const std::vector<int>& sequence = query_->sequence();
        for (int k = lastIndex(sequence, *text_, text_->size); k >= firstRun_; k = lastIndex(sequence, *text_, k + n - 1))
            if (isPerfectRun(k))
                return reached(whole_) ? k : -1;
        return -1;
    }

    /// Whether no placement further towards the head can score more than `best`.
    bool reached(int best)
    {
        if (best < broken_)
            return false;
        if (best < whole_ && best < bestWholeRun())
            return false;
        // A placement at the head earns 16 for its first character.
        return text_->slot(0) != query_->sequence().front() && humpFree();
    }

private:
    uint8_t classesOf(int slot) const { return asciiClasses[query_->asciiOf(slot)]; }

    bool isPerfectRun(int k) const
    {
        return text_->wordStart(k) && runScore(*text_, k, int(query_->sequence().size())) == whole_;
    }

    /// The best whole run of the query past the head, scored as it stands.
    int bestWholeRun()
    {
        if (!wholeRunKnown_) {
            wholeRunKnown_ = true;
            const int n = int(query_->sequence().size());
            for (int k = firstRun_; k >= 0; k = firstIndex(query_->sequence(), *text_, k + 1))
                if (k > 0 && text_->wordStart(k))
                    bestWholeRun_ = std::max(bestWholeRun_, runScore(*text_, k, n));
        }
        return bestWholeRun_;
    }

    /// Whether no run of the query steps over a camel hump of the text.
    bool humpFree()
    {
        if (humpFree_ < 0) {
            humpFree_ = 1;
            for (qsizetype i = lastLetterPair_ ? scan::findCaseHump(text_->units, 0, text_->size) : -1; i >= 0;
                 i = scan::findCaseHump(text_->units, i + 1, text_->size)) {
                const int previous = text_->slot(int(i)), next = text_->slot(int(i) + 1);
                if (previous >= 0 && next >= 0 && query_->mayFollow(previous, next)) {
                    humpFree_ = 0;
                    break;
                }
            }
        }
        return humpFree_;
    }

    const FuzzyQuery* query_ = nullptr;
    const UnitText* text_ = nullptr;
    int firstRun_ = -1;
    int* rowCeiling_ = nullptr;
    int broken_ = std::numeric_limits<int>::max(); // the most a placement with a jump can score
    int whole_ = std::numeric_limits<int>::max();  // the most any placement can score
    int lastLetterPair_ = 0; // the last query index that follows a letter with a letter, or 0
    bool wholeRunKnown_ = false;
    int bestWholeRun_ = std::numeric_limits<int>::min();
    int humpFree_ = -1;
};

/// The first contiguous run of the query's `n` characters (at `firstRun`, or -1 for none) unless
/// the spread placement scores more.
template <class Text> std::optional<Match> answer(const Text& text, int firstRun, int n, std::optional<Match> spread)
{
    if (firstRun >= 0) {
        const int run = runScore(text, firstRun, n);
        if (!spread || spread->score <= run - startPenalty(firstRun))
            return runMatch(run, firstRun, n);
    }
    return spread;
}

/// The best contiguous run (the first one) and the best spread placement of the query.
///
/// The spread placement is found in one pass from the end of the text towards its head. At each
/// position the pass keeps, per query character j, the value of placing it there with the rest
/// after it, and the best such value at a word start from there on. Rows are updated in ascending
/// j so that row j reads row j + 1 as it stood one position further on.
template <class Text> std::optional<Match> matchSequence(const FuzzyQuery& query, const Text& text)
{
    const int n = int(query.sequence().size());
    const int m = text.size;
    if (m == 0)
        return std::nullopt;

    Scratch& s = scratch();
    growTo(s.rowPosition, size_t(n));
    growTo(s.rowValue, size_t(n));
    growTo(s.bestValue, size_t(n));
    growTo(s.bestPosition, size_t(n));
    growTo(s.links, size_t(m) * size_t(n));
    int* rowPosition = s.rowPosition.data();
    int* rowValue = s.rowValue.data();
    int* bestValue = s.bestValue.data();
    int* bestPosition = s.bestPosition.data();
    int16_t* links = s.links.data();
    std::fill_n(rowPosition, n, -2);
    std::fill_n(bestPosition, n, -1);

    // The first contiguous run is a candidate of its own, and tells whether there is any.
    const int firstRun = firstIndex(query.sequence(), text, 0);
    growTo(s.rowCeiling, size_t(n));
    Ceiling ceiling(query, text, firstRun, s.rowCeiling.data());
    if (const int perfect = ceiling.lastPerfectRun(); perfect >= 0)
        return answer(text, firstRun, n, runMatch(runScore(text, perfect, n), perfect, n));
    // Rows whose best can no longer change: their placements still count as continuations of
    // the query character before, and only there.
    uint64_t settled = 0;

    auto place = [&](int i, int j, bool wordStart, int score) {
        // The first query character counts only where it can open the placement.
        if (j == 0 && !wordStart)
            return;
        if ((settled >> j) & 1) {
            const int before = i > 0 ? text.slot(i - 1) : -1;
            if (before < 0 || !((query.indexMaskOf(before) >> (j - 1)) & 1))
                return;
        }
        int value = score;
        int link = -1;
        if (j < n - 1) {
            const bool contiguous = rowPosition[j + 1] == i + 1;
            const int runValue = contiguous ? rowValue[j + 1] + 8 : std::numeric_limits<int>::min();
            const int jumpValue = bestPosition[j + 1] >= 0 ? bestValue[j + 1] : std::numeric_limits<int>::min();
            if (!contiguous && jumpValue == std::numeric_limits<int>::min())
                return;
            // Ties keep the run.
            const bool jump = jumpValue > runValue;
            value += jump ? jumpValue : runValue;
            link = jump ? bestPosition[j + 1] : i + 1;
        }
        rowPosition[j] = i;
        rowValue[j] = value;
        links[size_t(i) * size_t(n) + size_t(j)] = int16_t(link);
        // Scanning backwards, an equal value later in the text stays the best.
        const bool better = wordStart && (bestPosition[j] < 0 || value > bestValue[j]);
        bestValue[j] = better ? value : bestValue[j];
        bestPosition[j] = better ? i : bestPosition[j];
        if (better && j > 0 && n <= 64 && ceiling.rowReached(j, value))
            settled |= uint64_t(1) << j;
    };
    forEachCandidate(query, text, [&](int i, int slot) {
        const bool wordStart = text.wordStart(i);
        const int score = characterScore(i, wordStart, text.sameCase(i));
        if (const uint64_t indexes = query.indexMaskOf(slot)) {
            for (uint64_t bits = indexes; bits; bits &= bits - 1)
                place(i, __builtin_ctzll(bits), wordStart, score);
        } else {
            for (const int j : query.indexesOf(slot))
                place(i, j, wordStart, score);
        }
        return bestPosition[0] != i || !ceiling.reached(bestValue[0]);
    });

    std::optional<Match> spread;
    if (bestPosition[0] >= 0) {
        const int start = bestPosition[0];
        spread = Match{bestValue[0] - startPenalty(start), {}};
        spread->positions.reserve(size_t(n));
        for (int j = 0, p = start; j < n; ++j) {
            spread->positions.push_back(p);
            p = links[size_t(p) * size_t(n) + size_t(j)];
        }
    }
    return answer(text, firstRun, n, std::move(spread));
}

template <class Text> std::optional<Match> matchWords(const FuzzyQuery& query, const Text& text)
{
    Match result;
    int total = 0;
    int from = 0;
    for (const std::vector<int>& word : query.words()) {
        const int length = int(word.size());
        const int k = firstIndex(word, text, from);
        if (k < 0)
            return std::nullopt;
        // Each word's own start penalty is left out; the whole match pays once, below.
        total += runScore(text, k, length);
        for (int x = k; x < k + length; ++x)
            result.positions.push_back(x);
        from = k + length;
    }
    result.score = total - startPenalty(result.positions.front());
    return result;
}

/// Whether the text holds code units that lower-case to the filter's characters in order: a text
/// that fails cannot match, since each matching ASCII character is one such code unit.
bool mayHold(const std::vector<char16_t>& filter, QStringView text)
{
    static const std::array<char16_t, 128> specials = [] {
        std::array<char16_t, 128> table{};
        for (const char16_t unit : {char16_t(0x212A), char16_t(0x037E), char16_t(0x1FEF)})
            table[FuzzyQuery::asciiLowercaseOfSpecial(unit)] = unit;
        return table;
    }();
    const char16_t* units = reinterpret_cast<const char16_t*>(text.utf16());
    qsizetype from = 0;
    for (const char16_t c : filter) {
        from = scan::find(units, from, text.size(), scan::Folded{c, specials[c]});
        if (from < 0)
            return false;
        ++from;
    }
    return true;
}

/// Whether each of the first `count` of `size` code units is a character on its own, and none
/// outside ASCII lower-cases to an ASCII character: no CR LF pair, no surrogate, nothing that
/// joins the character before or after it (combining marks, joiners, Hangul syllable parts).
bool isOneUnitPerCharacter(const char16_t* units, qsizetype count, qsizetype size)
{
    for (qsizetype i = scan::findNonAsciiOr(units, 0, count, u'\r'); i >= 0;
         i = scan::findNonAsciiOr(units, i + 1, count, u'\r')) {
        const char16_t u = units[i];
        if (u == u'\r') {
            if (i + 1 < size && units[i + 1] == u'\n')
                return false;
            continue;
        }
        if (QChar::isSurrogate(u) || FuzzyQuery::asciiLowercaseOfSpecial(u))
            return false;
        const int breakClass = u_getIntPropertyValue(UChar32(u), UCHAR_GRAPHEME_CLUSTER_BREAK);
        if (breakClass != U_GCB_OTHER && breakClass != U_GCB_CONTROL)
            return false;
    }
    return true;
}

char32_t firstScalar(QStringView character)
{
    if (character.size() >= 2 && character[0].isHighSurrogate() && character[1].isLowSurrogate())
        return QChar::surrogateToUcs4(character[0], character[1]);
    return character[0].unicode();
}

/// The classes of a character outside ASCII and, when it matches the query, its slot.
/// `lowered` is its lower-cased canonical form when known from the text as a whole.
void classify(const FuzzyQuery& query, QStringView character, const QString* lowered, int16_t& slot, uint8_t& classes)
{
    const char32_t first = firstScalar(character);
    const bool single = character.size() == (first > 0xFFFF ? 2 : 1);
    // Several scalars: letter and number by the first, case by the mappings below.
    classes = single ? scalarClasses(first) : scalarClasses(first) & (Letter | Number);

    const char16_t special = character.size() == 1 ? FuzzyQuery::asciiLowercaseOfSpecial(character[0].unicode()) : 0;
    // Strings are built only where they can change the answer: for several scalars (whose case
    // class needs the mappings) or where the character may match.
    if (single && !lowered && !special && !query.hasNonAsciiSlot()) {
        slot = -1;
        return;
    }
    const QString own = text::canonical(character);
    const QString lower = lowered ? *lowered : text::canonical(text::lowercased(character));
    if (!single) {
        const QString upper = text::canonical(text::uppercased(character));
        const bool hasCase = lower != own || upper != own;
        if (hasCase && lower == own)
            classes |= Lower;
        if (hasCase && upper == own)
            classes |= Upper;
    }
    slot = int16_t(query.slotOf(lower));
    if (own == lower)
        classes |= SameCase;
}

/// Finds where characters end, asking the break iterator only around characters outside ASCII.
class CharacterBreaks {
public:
    CharacterBreaks(const char16_t* units, qsizetype size) : m_units(units), m_size(size) {}
    CharacterBreaks(const CharacterBreaks&) = delete;
    CharacterBreaks& operator=(const CharacterBreaks&) = delete;
    ~CharacterBreaks()
    {
        if (m_text)
            utext_close(m_text);
    }

    /// The end of the character that begins at `k`.
    qsizetype end(qsizetype k)
    {
        const char16_t u = m_units[k];
        if (u < 0x80) {
            if (k + 1 == m_size)
                return k + 1;
            const char16_t next = m_units[k + 1];
            if (u == u'\r' && next == u'\n')
                return k + 2;
            // Nothing attaches to a control character, and one ASCII character never joins another.
            if (next < 0x80 || u < 0x20 || u == 0x7F)
                return k + 1;
        }
        Scratch& s = scratch();
        if (!m_text) {
            UErrorCode status = U_ZERO_ERROR;
            if (!s.characters)
                s.characters.reset(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
            m_text = utext_openUChars(nullptr, reinterpret_cast<const UChar*>(m_units), m_size, &status);
            s.characters->setText(m_text, status);
        }
        const int32_t end = s.characters->following(int32_t(k));
        return end == icu::BreakIterator::DONE ? m_size : end;
    }

private:
    const char16_t* m_units;
    qsizetype m_size;
    UText* m_text = nullptr;
};

/// Cuts the head of the text into at most `characterLimit` characters and classifies them; the
/// character boundaries come from `prepared` when it has them.
CharacterTable tabulate(const FuzzyQuery& query, QStringView text, const PreparedText* prepared = nullptr)
{
    Scratch& s = scratch();
    growTo(s.slots, size_t(characterLimit));
    growTo(s.classes, size_t(characterLimit));
    const char16_t* units = reinterpret_cast<const char16_t*>(text.utf16());
    const qsizetype size = text.size();

    CharacterBreaks breaks(units, size);
    auto nextBoundary = [&](qsizetype k) { return prepared ? prepared->characterEnd(k) : breaks.end(k); };

    std::vector<std::pair<qsizetype, qsizetype>> bounds;
    const bool sigma = query.hasNonAsciiSlot() && text.contains(QChar(0x03A3));
    int count = 0;
    qsizetype k = 0;
    for (; k < size && count < characterLimit; ++count) {
        const qsizetype end = nextBoundary(k);
        if (end - k == 1 && units[k] < 0x80) {
            s.classes[size_t(count)] = asciiClasses[units[k]];
            s.slots[size_t(count)] = int16_t(query.asciiSlot(units[k]));
        } else {
            classify(query, text.mid(k, end - k), nullptr, s.slots[size_t(count)], s.classes[size_t(count)]);
        }
        if (sigma)
            bounds.emplace_back(k, end);
        k = end;
    }

    // The final form of capital sigma depends on its neighbours, so such a text is lower-cased as
    // a whole, as long as that keeps its characters in step with the text's own.
    if (sigma) {
        const QStringList lowered = text::characters(text::lowercased(text.left(k)));
        if (lowered.size() == count) {
            for (int i = 0; i < count; ++i) {
                const QString key = text::canonical(lowered[i]);
                const auto [start, end] = bounds[size_t(i)];
                classify(query, text.mid(start, end - start), &key, s.slots[size_t(i)], s.classes[size_t(i)]);
            }
        }
    }
    return CharacterTable{s.slots.data(), s.classes.data(), count};
}

/// The road both matchers share: an empty query matches at once, a text that cannot hold the query
/// is turned away, and the rest is read in place when each code unit is a character, else cut
/// into characters first.
template <class Score>
std::optional<Match> scoreText(const FuzzyQuery& query, QStringView text, bool asWords, Score&& score)
{
    if (asWords ? query.words().empty() : query.sequence().empty())
        return Match{};
    if (!mayHold(asWords ? query.wordsFilter() : query.sequenceFilter(), text))
        return std::nullopt;
    const char16_t* units = reinterpret_cast<const char16_t*>(text.utf16());
    const qsizetype head = std::min<qsizetype>(text.size(), characterLimit);
    if (asWords ? query.wordsAreAscii() : query.sequenceIsAscii()) {
        if (isOneUnitPerCharacter(units, head, text.size()))
            return score(UnitText{units, int(head), &query});
    } else if (scan::isPlainAscii(units, head, text.size())) {
        // A character outside ASCII in the query has nothing to match here.
        return std::nullopt;
    }
    return score(tabulate(query, text));
}

/// The same road for a prepared text of the query's words, where what the text is like is known:
/// a text read in place needs no quick rejection, since finding the words reads it once anyway.
template <class Score> auto scorePrepared(const FuzzyQuery& query, const PreparedText& prepared, Score&& score)
    -> decltype(score(UnitText{}))
{
    const QString& text = prepared.text();
    const char16_t* units = reinterpret_cast<const char16_t*>(text.utf16());
    const qsizetype head = std::min<qsizetype>(text.size(), characterLimit);
    if (query.wordsAreAscii()) {
        if (prepared.isOneUnitPerCharacter())
            return score(UnitText{units, int(head), &query});
    } else if (prepared.isPlainAscii()) {
        return {};
    }
    if (!mayHold(query.wordsFilter(), text))
        return {};
    return score(tabulate(query, text, &prepared));
}

template <class Text> bool holdsWords(const FuzzyQuery& query, const Text& text)
{
    int from = 0;
    for (const std::vector<int>& word : query.words()) {
        const int k = firstIndex(word, text, from);
        if (k < 0)
            return false;
        from = k + int(word.size());
    }
    return true;
}

} // namespace

std::optional<Match> match(const FuzzyQuery& query, QStringView text)
{
    return scoreText(query, text, false, [&](const auto& characters) { return matchSequence(query, characters); });
}

std::optional<Match> matchContent(const FuzzyQuery& query, QStringView text)
{
    return scoreText(query, text, true, [&](const auto& characters) { return matchWords(query, characters); });
}

std::optional<Match> matchContent(const FuzzyQuery& query, const PreparedText& text)
{
    if (query.words().empty())
        return Match{};
    return scorePrepared(query, text, [&](const auto& characters) { return matchWords(query, characters); });
}

bool containsContent(const FuzzyQuery& query, const PreparedText& text)
{
    if (query.words().empty())
        return true;
    return scorePrepared(query, text, [&](const auto& characters) { return holdsWords(query, characters); });
}

std::optional<Match> match(QStringView query, QStringView text) { return match(FuzzyQuery(query), text); }

std::optional<Match> matchContent(QStringView query, QStringView text)
{
    return matchContent(FuzzyQuery(query), text);
}

PreparedText::PreparedText(QString text) : m_text(std::move(text))
{
    const char16_t* units = reinterpret_cast<const char16_t*>(m_text.utf16());
    const qsizetype size = m_text.size();
    const qsizetype head = std::min<qsizetype>(size, characterLimit);
    m_plainAscii = scan::isPlainAscii(units, head, size);
    m_oneUnitPerCharacter = m_plainAscii || fuzzy::isOneUnitPerCharacter(units, head, size);
    if (m_oneUnitPerCharacter)
        return;
    // The head ends after `characterLimit` characters, which may be more code units than that.
    CharacterBreaks breaks(units, size);
    std::vector<qsizetype> starts;
    qsizetype k = 0;
    for (int count = 0; k < size && count < characterLimit; ++count) {
        starts.push_back(k);
        k = breaks.end(k);
    }
    starts.push_back(k);
    m_starts.assign(size_t(k / 64 + 1), 0);
    for (const qsizetype start : starts)
        m_starts[size_t(start / 64)] |= uint64_t(1) << (start % 64);
}

qsizetype PreparedText::characterEnd(qsizetype unit) const
{
    if (m_starts.empty())
        return unit + 1;
    qsizetype word = unit / 64;
    // Shifted in two steps, so that the last unit of a word leaves none of its bits.
    uint64_t bits = m_starts[size_t(word)] & (~uint64_t(0) << (unit % 64) << 1);
    while (!bits)
        bits = m_starts[size_t(++word)];
    return word * 64 + __builtin_ctzll(bits);
}

} // namespace qb::fuzzy
