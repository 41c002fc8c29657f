#pragma once

#include <QByteArray>

namespace qb {

/// Overwrites the bytes in place, so a secret does not outlive its use in freed memory, and
/// leaves them empty. A copy shared with another owner is only let go of: that owner wipes its own.
void wipe(QByteArray& bytes);

} // namespace qb
