#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace qb {

/// Whether some application keeps the keys it is given from every watcher. No X11 client can
/// hide its keys from the server's record of them, so on this desktop it is always off.
namespace secureInput {

/// Whether it can ever be on here; where it cannot, nothing needs to look again.
inline constexpr bool canBeOn = false;
[[nodiscard]] inline bool isOn() { return false; }
/// The name of the application that holds it: none.
[[nodiscard]] inline std::optional<QString> holder() { return std::nullopt; }

} // namespace secureInput

/// Decides from repeated samples when hidden keys have gone on long enough to tell the user:
/// a holder in front is expected (the user types a password there); one in the background
/// for 45 s or more is reported.
struct SecureInputWatch {
    struct Verdict {
        /// True once the same background holder has kept it for 45 s or more.
        bool suppressed = false;
        /// That holder's name, when known.
        std::optional<QString> by;

        friend bool operator==(const Verdict&, const Verdict&) = default;
    };

    /// When the current stretch by a background holder was first sampled.
    std::optional<QDateTime> since;
    /// The holder's name then.
    std::optional<QString> holder;

    /// One sample; a change of holder (a name appearing or going counts) starts the stretch anew.
    Verdict sample(bool isOn, const std::optional<QString>& holderName, bool holderIsFrontmost, const QDateTime& now);
};

} // namespace qb
