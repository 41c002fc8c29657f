#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace qb {

/// A fuzzy query prepared once for scoring many texts: lower-cased, cut into user-perceived
/// characters (each in canonical form) and into white-space separated words.
///
/// Every distinct character gets a small number, its slot, so that a text is compared with the
/// query by slot rather than by string; texts made of ASCII find their slot by table lookup.
class FuzzyQuery {
public:
    explicit FuzzyQuery(QStringView query);

    /// The query's characters, by slot, in order (what `fuzzy::match` looks for).
    [[nodiscard]] const std::vector<int>& sequence() const { return m_sequence; }
    /// The query's words, each a list of slots (what `fuzzy::matchContent` looks for).
    [[nodiscard]] const std::vector<std::vector<int>>& words() const { return m_words; }
    /// For a slot, the indexes in `sequence()` that hold it, ascending.
    [[nodiscard]] const std::vector<int>& indexesOf(int slot) const { return m_indexesOfSlot[size_t(slot)]; }
    /// The same as a bit set (bit j for index j), for queries of at most 64 characters; else 0.
    [[nodiscard]] uint64_t indexMaskOf(int slot) const { return m_indexMaskOfSlot[size_t(slot)]; }

    /// Whether some query character of slot `next` directly follows one of slot `previous`
    /// (always true for queries longer than 64 characters).
    [[nodiscard]] bool mayFollow(int previous, int next) const
    {
        if (previous < 0)
            return false;
        const uint64_t after = indexMaskOf(next);
        return m_sequence.size() > 64 || (after & (indexMaskOf(previous) << 1)) != 0;
    }

    /// The slot of the lower-cased form of an ASCII code unit of a text, or -1.
    [[nodiscard]] int asciiSlot(char16_t unit) const { return m_asciiSlot[unit]; }
    /// The character of a slot when it is a single ASCII code unit (lower case), else 0.
    [[nodiscard]] char16_t asciiOf(int slot) const { return m_asciiOfSlot[size_t(slot)]; }
    /// The slot of a text character's lower-cased canonical form, or -1.
    [[nodiscard]] int slotOf(QStringView loweredCharacter) const;
    /// The slot of a single code unit outside ASCII that lower-cases to an ASCII character
    /// (the Kelvin sign and its kin), or -1.
    [[nodiscard]] int specialSlot(char16_t unit) const;

    /// Whether every character of `sequence()` / of `words()` is a single ASCII code unit, so that
    /// the query can only ever match an ASCII text at ASCII characters.
    [[nodiscard]] bool sequenceIsAscii() const { return m_sequenceIsAscii; }
    [[nodiscard]] bool wordsAreAscii() const { return m_wordsAreAscii; }
    /// The distinct slots of `sequence()` in order of first appearance, and the pairs of indexes
    /// into that list whose slots stand side by side somewhere in the sequence.
    [[nodiscard]] const std::vector<int>& distinctSlots() const { return m_distinctSlots; }
    [[nodiscard]] const std::vector<std::pair<int, int>>& adjacentPairs() const { return m_adjacentPairs; }

    /// Whether some slot holds a character outside ASCII.
    [[nodiscard]] bool hasNonAsciiSlot() const { return m_hasNonAsciiSlot; }

    /// The ASCII characters of `sequence()` / of all words, in order: a text that matches holds
    /// code units that lower-case to them, in this order.
    [[nodiscard]] const std::vector<char16_t>& sequenceFilter() const { return m_sequenceFilter; }
    [[nodiscard]] const std::vector<char16_t>& wordsFilter() const { return m_wordsFilter; }

    /// Code units outside ASCII whose character lower-cases, in canonical form, to one ASCII
    /// character: answers that character, or 0.
    [[nodiscard]] static char16_t asciiLowercaseOfSpecial(char16_t unit);

private:
    int slotFor(const QString& character);

    std::vector<QString> m_slotText;
    std::vector<int> m_sequence;
    std::vector<std::vector<int>> m_words;
    std::vector<std::vector<int>> m_indexesOfSlot;
    std::vector<uint64_t> m_indexMaskOfSlot;
    std::vector<int> m_distinctSlots;
    std::vector<std::pair<int, int>> m_adjacentPairs;
    std::array<int16_t, 128> m_asciiSlot{};
    std::vector<char16_t> m_asciiOfSlot;
    std::vector<char16_t> m_sequenceFilter;
    std::vector<char16_t> m_wordsFilter;
    bool m_sequenceIsAscii = true;
    bool m_wordsAreAscii = true;
    bool m_hasNonAsciiSlot = false;
};

} // namespace qb
