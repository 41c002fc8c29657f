#pragma once

#include <QString>
#include <QUrl>

#include <compare>

namespace qb {

/// What the whole update subsystem shares: where the feed lives, the running version, and the
/// one order of version texts.
class UpdateChecker {
public:
    /// "https://", the feed host this build was configured with, and "/appcast.json".
    [[nodiscard]] static const QUrl& feedURL();
    /// The running version, as the build was configured; "0.0.0" when it has none.
    [[nodiscard]] static QString currentVersion();
    /// Orders two dotted version texts part by part as numbers, missing parts counting as 0:
    /// `greater` when `a` is the newer. Only a part's number characters are read, and a part
    /// that is not then a plain decimal that fits 64 bits counts as 0.
    [[nodiscard]] static std::strong_ordering compare(const QString& a, const QString& b);
};

} // namespace qb
