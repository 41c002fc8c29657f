/*
 * Checks when the program should start itself again with huge pages turned on for glibc's malloc,
 * and how the second run cleans up. The decision is a function of a Circumstances value alone, so
 * its cases need no real system settings. The clean-up works on this process's environment, which
 * is saved first and restored at the end.
 */
#include "app/HeapTuning.h"

#include <gtest/gtest.h>

using namespace qb::heap;

TEST(HeapTuning, StartsAgainOnlyForALongHistoryWhereHugePagesAreGivenOnRequest)
{
    // Meets every condition for starting again, with the history exactly at the limit; one byte
    // less is too short. The brackets mark the mode in force, as in the kernel's own setting.
    const Circumstances usual{.tunables = {},
                              .hugePageMode = "always [madvise] never",
                              .libcVersion = "2.36",
                              .historyBytes = largeHistoryBytes};
    struct Case {
        const char* what;
        Circumstances circumstances;
        std::optional<QByteArray> expected;
    };
    // Changes one thing in a copy of the usual circumstances, so the result of a case can be put
    // down to that change.
    const auto with = [&](auto change) {
        Circumstances changed = usual;
        change(changed);
        return changed;
    };
    // The new setting goes in front of the user's own, joined by a colon, unless theirs already
    // names hugetlb. Versions compare major number first: 2.34 is too old and 2.35 is enough,
    // while 3.0 passes although its minor number is lower.
    const Case cases[] = {
        {"a long history", usual, QByteArray("glibc.malloc.hugetlb=1")},
        {"the user's own tunables are kept",
         with([](Circumstances& c) { c.tunables = "glibc.malloc.tcache_count=0"; }),
         QByteArray("glibc.malloc.hugetlb=1:glibc.malloc.tcache_count=0")},
        {"the user chose about huge pages", with([](Circumstances& c) { c.tunables = "glibc.malloc.hugetlb=0"; }),
         std::nullopt},
        {"a short history", with([](Circumstances& c) { c.historyBytes = largeHistoryBytes - 1; }), std::nullopt},
        {"no history file", with([](Circumstances& c) { c.historyBytes = 0; }), std::nullopt},
        {"huge pages for everyone already", with([](Circumstances& c) { c.hugePageMode = "[always] madvise never"; }),
         std::nullopt},
        {"no huge pages", with([](Circumstances& c) { c.hugePageMode = "always madvise [never]"; }), std::nullopt},
        {"no huge page setting", with([](Circumstances& c) { c.hugePageMode = {}; }), std::nullopt},
        {"a C library before the tunable", with([](Circumstances& c) { c.libcVersion = "2.34"; }), std::nullopt},
        {"the first C library with it", with([](Circumstances& c) { c.libcVersion = "2.35"; }),
         QByteArray("glibc.malloc.hugetlb=1")},
        {"a later major version", with([](Circumstances& c) { c.libcVersion = "3.0"; }),
         QByteArray("glibc.malloc.hugetlb=1")},
        {"an unreadable version", with([](Circumstances& c) { c.libcVersion = "unknown"; }), std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tunablesToStartAgainWith(c.circumstances), c.expected) << c.what;
}

TEST(HeapTuning, TheRunStartedAgainPutsTheEnvironmentBackForWhatItRuns)
{
    const QByteArray saved = qgetenv("GLIBC_TUNABLES");
    // Kept apart from the value because qgetenv returns an empty array both for an unset variable
    // and for an empty one.
    const bool wasSet = qEnvironmentVariableIsSet("GLIBC_TUNABLES");
    // The empty value stands for a user who had no tunables; there the variable must be gone
    // afterwards, not left empty.
    for (const QByteArray& before : {QByteArray("glibc.malloc.tcache_count=7"), QByteArray()}) {
        // Marks this process as the run started again and carries the user's earlier value. It is
        // set even when that value is empty, and must be removed so that programs started later do
        // not inherit it.
        qputenv("QUILLBARROW_GLIBC_TUNABLES_BEFORE", before);
        qputenv("GLIBC_TUNABLES", before.isEmpty() ? "glibc.malloc.hugetlb=1" : before + ":glibc.malloc.hugetlb=1");
        // Returns at once on the run started again, whatever the history.
        startAgainOnHugePagesWhenWorthIt(nullptr, QStringLiteral("/nonexistent/history.json"));
        EXPECT_FALSE(qEnvironmentVariableIsSet("QUILLBARROW_GLIBC_TUNABLES_BEFORE"));
        EXPECT_EQ(qEnvironmentVariableIsSet("GLIBC_TUNABLES"), !before.isEmpty()) << before.toStdString();
        EXPECT_EQ(qgetenv("GLIBC_TUNABLES"), before);
    }
    // Puts back what the test run itself was started with, including having no variable at all.
    if (wasSet)
        qputenv("GLIBC_TUNABLES", saved);
    else
        qunsetenv("GLIBC_TUNABLES");
}
