#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace qb::heap {

/// What decides whether the program starts again with its heap on huge pages.
struct Circumstances {
    /// GLIBC_TUNABLES as the program was started with it (empty when unset).
    QByteArray tunables;
    /// The kernel's transparent huge page mode, as /sys/kernel/mm/transparent_hugepage/enabled
    /// reads ("always [madvise] never").
    QByteArray hugePageMode;
    /// The C library's version ("2.36").
    QByteArray libcVersion;
    /// The size of the history file the start-up will read.
    qint64 historyBytes = 0;
};

/// A history this large starts faster on huge pages by far more than starting again costs.
inline constexpr qint64 largeHistoryBytes = 16 * 1024 * 1024;

/// The GLIBC_TUNABLES to start again with, or nothing to start as it is.
///
/// Loading a long history touches a fresh page for every few entries, and each first touch of a
/// page costs a fault: 4 KiB pages made up about a third of loading 100,000 entries. The C library
/// backs its heap with 2 MiB pages when asked through its tunables, which it reads only as the
/// program starts. Worth it only where the kernel gives huge pages to those who ask (the
/// "madvise" mode; "always" gives them anyway), the library knows the tunable (2.35 on), the
/// history is long, and the user set none of their own for it.
[[nodiscard]] std::optional<QByteArray> tunablesToStartAgainWith(const Circumstances& circumstances);

/// Starts the program again in place (same process, same arguments) with the heap on huge pages
/// when that is worth it, and returns only when it is not or it could not. On the run started
/// again, puts GLIBC_TUNABLES back as it was, so that nothing the program runs inherits it.
void startAgainOnHugePagesWhenWorthIt(char** argv, const QString& historyFile);

} // namespace qb::heap
