#pragma once

#include "util/Json.h"

#include <QString>
#include <QUuid>

#include <optional>
#include <vector>

namespace qb {

/// What an abbreviation's expansion is.
enum class AbbreviationKind {
    /// Text typed as written.
    text,
    /// Pipeline source whose result is typed.
    pipeline,
};

namespace json {
template <> struct EnumCases<AbbreviationKind> {
    static constexpr std::array<std::pair<AbbreviationKind, std::string_view>, 2> cases{{
        {AbbreviationKind::text, "text"},
        {AbbreviationKind::pipeline, "pipeline"},
    }};
};
} // namespace json

/// A short run of characters that, typed in any application, is replaced by its expansion.
struct Abbreviation {
    QUuid id = QUuid::createUuid();
    /// The characters that trigger it, compared exactly as stored.
    QString typed;
    AbbreviationKind kind = AbbreviationKind::text;
    QString expansion;
    bool enabled = true;

    friend bool operator==(const Abbreviation&, const Abbreviation&) = default;

    /// A pipeline needs more than white space; a text needs at least one character.
    [[nodiscard]] bool hasExpansion() const;
    /// Enabled, with something typed and an expansion: only these can fire.
    [[nodiscard]] bool isArmed() const;

    /// The armed abbreviations, in list order.
    [[nodiscard]] static std::vector<Abbreviation> armed(const std::vector<Abbreviation>& list);
    /// The most user-perceived characters of `typed` among the armed ones; 0 when none is armed.
    [[nodiscard]] static qsizetype longestTyped(const std::vector<Abbreviation>& list);
    /// The armed abbreviation that `typedText` ends with: the longest, the earlier of equals.
    [[nodiscard]] static std::optional<Abbreviation> match(const std::vector<Abbreviation>& list,
                                                           QStringView typedText);
    /// The first non-empty `typed` that occurs twice, enabled or not; nothing when all are unique.
    [[nodiscard]] static std::optional<QString> duplicateTyped(const std::vector<Abbreviation>& list);

    /// Reads each key leniently; throws JsonError only when the value is not an object.
    [[nodiscard]] static Abbreviation fromJson(const json::Value& value);
    [[nodiscard]] json::Value toJson() const;
};

} // namespace qb
