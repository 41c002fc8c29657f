/*
 * Turns a typed query into lookup tables that a matcher can consult for each character of a text.
 * The constructor lower-cases the query, numbers its distinct characters through `slotFor`, and
 * records the whole query and its words as lists of those numbers. The tables indexed by slot are
 * filled after that, because their size depends on the final number of slots. The const lookups
 * then translate text characters into the same numbers, with -1 for a character the query lacks.
 */
#include "util/FuzzyQuery.h"

#include "util/Text.h"

#include <algorithm>

namespace qb {

namespace {

bool isAsciiCharacter(const QString& character)
{
    return character.size() == 1 && character.at(0).unicode() < 0x80;
}

/// Cuts at white space, runs of it counting as one separator, no empty words.
std::vector<QStringView> splitAtWhiteSpace(QStringView text)
{
    std::vector<QStringView> words;
    // -1 means no word is open, so a further separator in a run adds no empty word.
    qsizetype start = -1;
    for (qsizetype i = 0; i < text.size();) {
        char32_t c = text[i].unicode();
        qsizetype width = 1;
        // A surrogate pair is tested as one code point and stepped over whole; an unpaired
        // surrogate counts as a single unit.
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            width = 2;
        }
        if (text::isWhitespaceOrNewline(c)) {
            if (start >= 0)
                words.push_back(text.mid(start, i - start));
            start = -1;
        } else if (start < 0) {
            start = i;
        }
        i += width;
    }
    if (start >= 0)
        words.push_back(text.mid(start));
    return words;
}

} // namespace

FuzzyQuery::FuzzyQuery(QStringView query)
{
    // The header's initialiser leaves zeros, and 0 is a valid slot, so absent characters need -1.
    m_asciiSlot.fill(-1);
    const QString lowered = text::lowercased(query);

    // Each character gets its slot; the ASCII ones also go into the quick rejection's filter.
    auto addCharacters = [&](QStringView part, std::vector<int>& slots, std::vector<char16_t>& filter, bool& ascii) {
        for (const QString& character : text::characters(part)) {
            const QString key = text::canonical(character);
            slots.push_back(slotFor(key));
            if (isAsciiCharacter(key))
                filter.push_back(key.at(0).unicode());
            else
                ascii = false;
        }
    };
    addCharacters(lowered, m_sequence, m_sequenceFilter, m_sequenceIsAscii);
    for (QStringView word : splitAtWhiteSpace(lowered)) {
        std::vector<int> slots;
        addCharacters(word, slots, m_wordsFilter, m_wordsAreAscii);
        m_words.push_back(std::move(slots));
    }

    // Sized by all slots, not just those in the sequence; a slot that only a word uses keeps an
    // empty list and mask 0.
    m_indexesOfSlot.resize(m_slotText.size());
    m_indexMaskOfSlot.assign(m_slotText.size(), 0);
    for (size_t j = 0; j < m_sequence.size(); ++j) {
        m_indexesOfSlot[size_t(m_sequence[j])].push_back(int(j));
        // Shifting a 64-bit value by 64 or more is undefined, so longer queries keep zero masks,
        // and `mayFollow` answers true for them. For "abca", slot 0 gets bits 0 and 3, mask 9.
        if (m_sequence.size() <= 64)
            m_indexMaskOfSlot[size_t(m_sequence[j])] |= uint64_t(1) << j;
    }

    std::vector<int> distinctIndex;
    for (size_t j = 0; j < m_sequence.size(); ++j) {
        const auto found = std::find(m_distinctSlots.begin(), m_distinctSlots.end(), m_sequence[j]);
        distinctIndex.push_back(int(found - m_distinctSlots.begin()));
        if (found == m_distinctSlots.end())
            m_distinctSlots.push_back(m_sequence[j]);
        if (j > 0) {
            // Pairs hold positions in `m_distinctSlots`, each pair once: "abab" gives (0,1) and
            // (1,0).
            const std::pair<int, int> pair{distinctIndex[j - 1], distinctIndex[j]};
            if (std::find(m_adjacentPairs.begin(), m_adjacentPairs.end(), pair) == m_adjacentPairs.end())
                m_adjacentPairs.push_back(pair);
        }
    }

    m_asciiOfSlot.assign(m_slotText.size(), 0);
    for (size_t slot = 0; slot < m_slotText.size(); ++slot) {
        if (!isAsciiCharacter(m_slotText[slot])) {
            m_hasNonAsciiSlot = true;
            continue;
        }
        const char16_t lower = m_slotText[slot].at(0).unicode();
        m_asciiSlot[lower] = int16_t(slot);
        m_asciiOfSlot[slot] = lower;
        // Upper-case letters share the slot, so raw text needs no lower-casing first: 'a' (0x61)
        // also fills 'A' (0x41).
        if (lower >= u'a' && lower <= u'z')
            m_asciiSlot[lower - 0x20] = int16_t(slot);
    }
}

int FuzzyQuery::slotFor(const QString& character)
{
    for (size_t slot = 0; slot < m_slotText.size(); ++slot)
        if (m_slotText[slot] == character)
            return int(slot);
    m_slotText.push_back(character);
    return int(m_slotText.size() - 1);
}

int FuzzyQuery::slotOf(QStringView loweredCharacter) const
{
    if (loweredCharacter.size() == 1 && loweredCharacter[0].unicode() < 0x80)
        return m_asciiSlot[loweredCharacter[0].unicode()];
    // Skips the string comparisons when no slot could equal a character outside ASCII.
    if (!m_hasNonAsciiSlot)
        return -1;
    for (size_t slot = 0; slot < m_slotText.size(); ++slot)
        if (m_slotText[slot] == loweredCharacter)
            return int(slot);
    return -1;
}

int FuzzyQuery::specialSlot(char16_t unit) const
{
    const char16_t lower = asciiLowercaseOfSpecial(unit);
    // 0 means no special form; indexing with it would return the slot of the NUL character.
    return lower ? m_asciiSlot[lower] : -1;
}

char16_t FuzzyQuery::asciiLowercaseOfSpecial(char16_t unit)
{
    // Canonical singletons: KELVIN SIGN, GREEK QUESTION MARK, GREEK VARIA.
    switch (unit) {
    case 0x212A: return u'k';
    case 0x037E: return u';';
    case 0x1FEF: return u'`';
    default: return 0;
    }
}

} // namespace qb
