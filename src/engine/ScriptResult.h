#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace qb {

/// How a finished script ended and what it printed.
struct ScriptResult {
    /// The exit status, or the number of the signal that ended the script.
    int32_t exitCode = 0;
    /// Everything written to standard output, byte for byte.
    QByteArray standardOutputData;
    /// Everything written to standard error, as UTF-8 (invalid sequences as U+FFFD), untrimmed.
    QString standardError;

    /// Standard output as UTF-8 (invalid sequences as U+FFFD), untrimmed.
    [[nodiscard]] QString standardOutput() const { return QString::fromUtf8(standardOutputData); }

    bool operator==(const ScriptResult&) const = default;
};

} // namespace qb
