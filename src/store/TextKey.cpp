/*
 * Compares texts by canonical form while reading as little as possible: strings with one address
 * and length count as equal, and answers already worked out are kept beside the strings they
 * concern. `judge` fills that list and `knows` and `sameAs` consult it, so judging first spares
 * later comparisons the reading.
 */
#include "store/TextKey.h"

#include "util/Text.h"

#include <QHashFunctions>

#include <atomic>
#include <optional>

namespace qb {

namespace {

std::atomic<TextKey::MadeWatch> madeWatch{nullptr};

bool sameBuffer(const QString& a, const QString& b)
{
    // The length matters too, since strings of different lengths can begin at one address.
    return a.constData() == b.constData() && a.size() == b.size();
}

/// Whether the canonical text equals the key's, when that is known without reading either.
std::optional<bool> verdict(const QString& canonical, const std::vector<std::pair<QString, bool>>& judged,
                            const QString& canonicalText)
{
    if (sameBuffer(canonical, canonicalText))
        return true;
    for (const auto& [other, equal] : judged)
        if (sameBuffer(other, canonicalText))
            return equal;
    return std::nullopt;
}

} // namespace

TextKey::TextKey(const QString& value)
    : m_value(value), m_canonical(text::canonical(value)), m_hash(qHash(QStringView(m_canonical), QHashSeed::globalSeed()))
{
    if (const MadeWatch watch = madeWatch.load(std::memory_order_relaxed))
        watch(m_value);
}

void TextKey::setMadeWatch(MadeWatch watch)
{
    madeWatch.store(watch, std::memory_order_relaxed);
}

bool TextKey::isOf(const QString& text) const
{
    return sameBuffer(m_value, text);
}

bool TextKey::knows(const QString& canonicalText) const
{
    return verdict(m_canonical, m_judged, canonicalText).has_value();
}

bool TextKey::sameAs(const QString& canonicalText) const
{
    return verdict(m_canonical, m_judged, canonicalText).value_or(m_canonical == canonicalText);
}

void TextKey::judge(const std::vector<QString>& canonicalTexts)
{
    for (const QString& other : canonicalTexts) {
        if (knows(other))
            continue;
        const bool equal = m_canonical == other;
        m_judged.emplace_back(other, equal);
        // Only the first equal text lends its buffer; later equal ones just get a verdict. The
        // hash stays valid after the swap because the characters are the same.
        if (!equal || m_lent)
            continue;
        // One buffer for both from now on: this key's own is freed once nothing else holds it.
        if (sameBuffer(m_value, m_canonical))
            m_value = other;
        m_canonical = other;
        m_lent = true;
    }
}

TextKey TextKey::filed() const
{
    // `m_lent` starts out false again here, so judging the filed key later may swap its buffer
    // once more.
    TextKey key;
    key.m_value = m_value;
    key.m_canonical = m_canonical;
    key.m_hash = m_hash;
    return key;
}

} // namespace qb
