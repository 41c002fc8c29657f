#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace qb {

/// "shell-history.json": the commands run from the overlay's search bar, most recent first.
class ShellHistory {
public:
    /// Recording a command keeps at most this many.
    static constexpr qsizetype maxCommands = 100;

    /// The string elements of the array, in order, as many as there are. Nothing when the
    /// bytes are not JSON or not an array.
    [[nodiscard]] static std::optional<QStringList> decode(const QByteArray& bytes);
    /// Pretty-printed, as the configuration file.
    [[nodiscard]] static QByteArray encode(const QStringList& commands);

    /// The commands with `command`, trimmed of spaces and tabs (not of line breaks), at the
    /// front, its earlier occurrences gone and the oldest beyond `maxCommands` dropped.
    /// Nothing for a command of only spaces and tabs: it is not recorded.
    [[nodiscard]] static std::optional<QStringList> recording(QStringList commands, const QString& command);
};

} // namespace qb
