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
    qsizetype start = -1;
    for (qsizetype i = 0; i < text.size();) {
        char32_t c = text[i].unicode();
        qsizetype width = 1;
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
    asciiSlot_.fill(-1);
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
    addCharacters(lowered, sequence_, sequenceFilter_, sequenceIsAscii_);
    for (QStringView word : splitAtWhiteSpace(lowered)) {
        std::vector<int> slots;
        addCharacters(word, slots, wordsFilter_, wordsAreAscii_);
        words_.push_back(std::move(slots));
    }

    indexesOfSlot_.resize(slotText_.size());
    indexMaskOfSlot_.assign(slotText_.size(), 0);
    for (size_t j = 0; j < sequence_.size(); ++j) {
        indexesOfSlot_[size_t(sequence_[j])].push_back(int(j));
        if (sequence_.size() <= 64)
            indexMaskOfSlot_[size_t(sequence_[j])] |= uint64_t(1) << j;
    }

    std::vector<int> distinctIndex;
    for (size_t j = 0; j < sequence_.size(); ++j) {
        const auto found = std::find(distinctSlots_.begin(), distinctSlots_.end(), sequence_[j]);
        distinctIndex.push_back(int(found - distinctSlots_.begin()));
        if (found == distinctSlots_.end())
            distinctSlots_.push_back(sequence_[j]);
        if (j > 0) {
            const std::pair<int, int> pair{distinctIndex[j - 1], distinctIndex[j]};
            if (std::find(adjacentPairs_.begin(), adjacentPairs_.end(), pair) == adjacentPairs_.end())
                adjacentPairs_.push_back(pair);
        }
    }

    asciiOfSlot_.assign(slotText_.size(), 0);
    for (size_t slot = 0; slot < slotText_.size(); ++slot) {
        if (!isAsciiCharacter(slotText_[slot])) {
            hasNonAsciiSlot_ = true;
            continue;
        }
        const char16_t lower = slotText_[slot].at(0).unicode();
        asciiSlot_[lower] = int16_t(slot);
        asciiOfSlot_[slot] = lower;
        if (lower >= u'a' && lower <= u'z')
            asciiSlot_[lower - 0x20] = int16_t(slot);
    }
}

int FuzzyQuery::slotFor(const QString& character)
{
    for (size_t slot = 0; slot < slotText_.size(); ++slot)
        if (slotText_[slot] == character)
            return int(slot);
    slotText_.push_back(character);
    return int(slotText_.size() - 1);
}

int FuzzyQuery::slotOf(QStringView loweredCharacter) const
{
    if (loweredCharacter.size() == 1 && loweredCharacter[0].unicode() < 0x80)
        return asciiSlot_[loweredCharacter[0].unicode()];
    if (!hasNonAsciiSlot_)
        return -1;
    for (size_t slot = 0; slot < slotText_.size(); ++slot)
        if (slotText_[slot] == loweredCharacter)
            return int(slot);
    return -1;
}

int FuzzyQuery::specialSlot(char16_t unit) const
{
    const char16_t lower = asciiLowercaseOfSpecial(unit);
    return lower ? asciiSlot_[lower] : -1;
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
