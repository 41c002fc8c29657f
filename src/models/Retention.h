#pragma once

#include "models/EntryKind.h"
#include "util/Json.h"

#include <QDateTime>
#include <QString>
#include <QTimeZone>

#include <optional>

namespace qb {

/// How long unpinned history of one kind is kept, shortest first.
enum class RetentionPeriod { day, week, month, quarter, forever };

/// The words that name a period in messages ("24 hours", "unlimited", …).
[[nodiscard]] QString phrase(RetentionPeriod period);

/// The moment before which values have outlived `period`, counted back from `from`;
/// nothing for `forever`. Days and weeks are fixed numbers of seconds; months are
/// calendar months in `zone`, keeping the time of day and clamping to the month's end.
[[nodiscard]] std::optional<QDateTime> cutoff(RetentionPeriod period, const QDateTime& from,
                                              const QTimeZone& zone);

/// The three retention choices, by the kind of an entry's current version.
struct Retention {
    RetentionPeriod text = RetentionPeriod::quarter;
    RetentionPeriod image = RetentionPeriod::week;
    RetentionPeriod files = RetentionPeriod::quarter;

    /// The period for an entry whose current version is of `kind`.
    [[nodiscard]] RetentionPeriod period(EntryKind kind) const;
    void setPeriod(EntryKind kind, RetentionPeriod period);

    /// Lenient key by key; throws JsonError only when `value` is not an object.
    [[nodiscard]] static Retention fromJson(const json::Value& value);
    [[nodiscard]] json::Value toJson() const;

    friend bool operator==(const Retention&, const Retention&) = default;
};

namespace json {
template <> struct EnumCases<RetentionPeriod> {
    static constexpr std::array<std::pair<RetentionPeriod, std::string_view>, 5> cases{{
        {RetentionPeriod::day, "day"},
        {RetentionPeriod::week, "week"},
        {RetentionPeriod::month, "month"},
        {RetentionPeriod::quarter, "quarter"},
        {RetentionPeriod::forever, "forever"},
    }};
};
} // namespace json

} // namespace qb
