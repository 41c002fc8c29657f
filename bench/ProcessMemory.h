#pragma once
// What the benchmarks read of the process's own memory, from /proc/self.
#include <QByteArray>
#include <QFile>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace qbbench {

/// A field of /proc/self/status ("VmRSS", "VmHWM"), in MiB.
inline double statusMiB(const QByteArray& field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').front().toDouble() / 1024;
    return 0;
}

/// Starts the peak afresh from what is resident now.
inline void resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

/// Hands the heap's free pages back, so that what stays resident is what is held.
inline void settle()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace qbbench
