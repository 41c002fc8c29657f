/*
 * Times, from sample to sample, how long one background holder has kept keys hidden.
 */
#include "hotkey/SecureInput.h"

namespace qb {

SecureInputWatch::Verdict SecureInputWatch::sample(bool isOn, const std::optional<QString>& holderName,
                                                   bool holderIsFrontmost, const QDateTime& now)
{
    if (!isOn || holderIsFrontmost) {
        since.reset();
        holder.reset();
        return {};
    }
    // The first sample starts at 0 ms, so it never reports by itself.
    if (!since || holderName != holder) {
        since = now;
        holder = holderName;
    }
    if (since->msecsTo(now) >= 45'000)
        return {true, holderName};
    return {};
}

} // namespace qb
