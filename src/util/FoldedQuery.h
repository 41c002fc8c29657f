#pragma once

#include <QString>
#include <QStringMatcher>
#include <QStringView>

#include <array>

namespace qb {

/// A query of `text::containsIgnoringCaseAndDiacritics`, folded once for the many texts it is
/// looked for in. A text of plain ASCII is its own folded form but for letter case, so it is
/// compared as it is, ignoring ASCII case; only other texts are folded. Immutable once made;
/// share it between threads freely.
class FoldedQuery {
public:
    explicit FoldedQuery(QStringView query);

    [[nodiscard]] bool isEmpty() const { return m_folded.isEmpty(); }
    /// Whether the text holds the query: the answer of `containsIgnoringCaseAndDiacritics`.
    [[nodiscard]] bool isIn(QStringView text) const;
    /// The same for a text kept in the form it is compared in: folded by `foldedForSearch`, or
    /// as it is when `ascii` (plain ASCII).
    [[nodiscard]] bool isInFolded(QStringView searched, bool ascii) const;

    [[nodiscard]] static bool isPlainAscii(QStringView text);

private:
    QString m_folded;
    bool m_ascii = true;
    QStringMatcher m_exact;
    /// For a plain ASCII query: how far a scan of a plain ASCII text moves on past each
    /// letter-case-folded character found under the query's last character.
    std::array<quint8, 128> m_shift{};
};

} // namespace qb
