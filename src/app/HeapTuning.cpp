/*
 * Weighs the kernel mode, library version, history size and present tunables, and if they fit,
 * replaces the process with a new run of itself through execv. A marker variable carries the old
 * tunables across; finding it, the second run restores them and goes on, which keeps the restart
 * from looping. Memory is lost at execv, so call this before there is state to keep.
 */
#include "app/HeapTuning.h"

#include <QFileInfo>

#include <gnu/libc-version.h>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace qb::heap {

namespace {

const QByteArray hugePagesTunable = QByteArrayLiteral("glibc.malloc.hugetlb");
/// Set only on the run started again: what GLIBC_TUNABLES was before.
constexpr const char* tunablesBefore = "QUILLBARROW_GLIBC_TUNABLES_BEFORE";

// A part that is missing or no plain number gives false: "2.36" and "3.0" pass, "2.34" and "2" do
// not.
bool knowsHugePagesTunable(const QByteArray& version)
{
    const QList<QByteArray> parts = version.split('.');
    bool majorRead = false;
    bool minorRead = false;
    const int major = parts.value(0).toInt(&majorRead);
    const int minor = parts.value(1).toInt(&minorRead);
    return majorRead && minorRead && (major > 2 || (major == 2 && minor >= 35));
}

// An unreadable file gives an empty result, which later counts as a mode that does not fit.
QByteArray firstLineOf(const char* path)
{
    std::FILE* file = std::fopen(path, "re");
    if (!file)
        return {};
    char line[256] = {};
    const bool read = std::fgets(line, sizeof line, file) != nullptr;
    std::fclose(file);
    return read ? QByteArray(line).trimmed() : QByteArray();
}

void putBack(const char* tunables)
{
    if (tunables && *tunables)
        ::setenv("GLIBC_TUNABLES", tunables, 1);
    else
        ::unsetenv("GLIBC_TUNABLES");
}

} // namespace

std::optional<QByteArray> tunablesToStartAgainWith(const Circumstances& circumstances)
{
    // The brackets mark the mode in force, so "[always] madvise never" fails here. A history of
    // exactly the limit passes.
    if (circumstances.historyBytes < largeHistoryBytes || !circumstances.hugePageMode.contains("[madvise]")
        || !knowsHugePagesTunable(circumstances.libcVersion) || circumstances.tunables.contains(hugePagesTunable))
        return std::nullopt;
    const QByteArray ours = hugePagesTunable + "=1";
    // With "a=1" set before, the result is "glibc.malloc.hugetlb=1:a=1".
    return circumstances.tunables.isEmpty() ? ours : ours + ':' + circumstances.tunables;
}

void startAgainOnHugePagesWhenWorthIt(char** argv, const QString& historyFile)
{
    // Presence counts, not content: the marker is empty when no tunables were set.
    if (const char* before = std::getenv(tunablesBefore)) {
        // The pointer leads into the environment, so it is used before the marker is removed.
        putBack(before);
        ::unsetenv(tunablesBefore);
        return;
    }
    const Circumstances circumstances{.tunables = qgetenv("GLIBC_TUNABLES"),
                                      .hugePageMode = firstLineOf("/sys/kernel/mm/transparent_hugepage/enabled"),
                                      .libcVersion = QByteArray(gnu_get_libc_version()),
                                      .historyBytes = QFileInfo(historyFile).size()};
    const std::optional<QByteArray> tunables = tunablesToStartAgainWith(circumstances);
    if (!tunables)
        return;
    ::setenv(tunablesBefore, circumstances.tunables.constData(), 1);
    ::setenv("GLIBC_TUNABLES", tunables->constData(), 1);
    ::execv("/proc/self/exe", argv);
    // Not started again: carry on as started, with nothing changed.
    putBack(circumstances.tunables.constData());
    ::unsetenv(tunablesBefore);
}

} // namespace qb::heap
