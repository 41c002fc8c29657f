#pragma once

#include <QString>

#include <cstddef>
#include <utility>
#include <vector>

namespace qb {

/// What the history files a text under: the text, its canonical form (sharing the text's buffer
/// when it is canonical already, as nearly every text is) and that form's hash. Making one reads
/// the whole text, so a copy's key is made off the main thread; comparing with the canonical texts
/// it was judged against, or with one sharing its buffer, reads nothing. A key holds the buffers
/// it was made from and judged against, so none of them can be freed and its address reused.
class TextKey {
public:
    TextKey() = default;
    explicit TextKey(const QString& value);

    [[nodiscard]] const QString& value() const { return m_value; }
    [[nodiscard]] const QString& canonical() const { return m_canonical; }
    [[nodiscard]] std::size_t hash() const { return m_hash; }
    [[nodiscard]] bool isEmpty() const { return m_value.isEmpty(); }

    /// Whether the key was made from this very text (its buffer, not an equal one), so that it
    /// stands for the text without reading it.
    [[nodiscard]] bool isOf(const QString& text) const;
    /// Whether the canonical text is this key's; reads both texts only when neither shares a
    /// buffer with the other and it was not judged.
    [[nodiscard]] bool sameAs(const QString& canonicalText) const;
    /// Whether `sameAs` answers for the canonical text without reading it.
    [[nodiscard]] bool knows(const QString& canonicalText) const;
    /// Compares the key with each canonical text, reading them all, and keeps the verdicts. A text
    /// found equal lends the key its buffer, so that what is filed under it shares one buffer.
    void judge(const std::vector<QString>& canonicalTexts);
    /// The key without its verdicts, as it is filed.
    [[nodiscard]] TextKey filed() const;

    /// Called with the text of every key made from then on, on the thread that makes it (none:
    /// nothing is called): tests see by it where keys are made.
    using MadeWatch = void (*)(const QString& value);
    static void setMadeWatch(MadeWatch watch);

private:
    QString m_value;
    QString m_canonical;
    std::size_t m_hash = 0;
    /// Canonical texts compared with this one, and whether they were equal.
    std::vector<std::pair<QString, bool>> m_judged;
    /// Whether the canonical form is an equal text's buffer.
    bool m_lent = false;
};

} // namespace qb
