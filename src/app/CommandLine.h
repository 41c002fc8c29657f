#pragma once

#include "util/Json.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

namespace qb {

/// The process's command line: two maintenance options that print JSON and end the process,
/// or else the application. Only the first argument after the program path is examined.
class CommandLine {
public:
    /// Print the shipped standard library of actions.
    struct DumpStandardLibrary {
        friend bool operator==(const DumpStandardLibrary&, const DumpStandardLibrary&) = default;
    };
    /// Check a release-notes file and print its releases.
    struct DumpReleaseNotes {
        /// The path exactly as typed; absent when none followed the option.
        std::optional<QString> path;
        friend bool operator==(const DumpReleaseNotes&, const DumpReleaseNotes&) = default;
    };
    /// Anything else starts the application.
    struct StartApplication {
        /// The files the desktop asked to open with the program: every argument that does not
        /// start with "-", in order.
        QStringList paths = {};
        friend bool operator==(const StartApplication&, const StartApplication&) = default;
    };
    /// A first argument that reads as an option but is none the program or its toolkit takes.
    struct UnknownOption {
        QString option;
        friend bool operator==(const UnknownOption&, const UnknownOption&) = default;
    };
    using Request = std::variant<StartApplication, DumpStandardLibrary, DumpReleaseNotes, UnknownOption>;

    /// What a maintenance option writes and the status the process ends with.
    struct Outcome {
        QByteArray standardOutput;
        QByteArray standardError;
        int status = 0;
        friend bool operator==(const Outcome&, const Outcome&) = default;
    };

    /// Reads `arguments` as the process got them, the program path first. Options are
    /// compared exactly and count only in first place. A first argument that starts with "-"
    /// is refused unless it is one of the two options or one the toolkit reads itself (a
    /// session manager restarts the program with "-session NAME").
    [[nodiscard]] static Request parse(const QStringList& arguments);

    /// One line naming the option and the options there are, status 2.
    [[nodiscard]] static Outcome refuse(const UnknownOption& unknown);

    /// The standard library as pretty JSON, keys in the records' own order, status 0.
    [[nodiscard]] static Outcome dumpStandardLibrary();
    [[nodiscard]] static Outcome dumpReleaseNotes(const std::optional<QString>& path);

    /// `document` as pretty JSON with no line feed after it, status 0; when it cannot be
    /// encoded, one line on standard error, `failurePrefix` followed by the reason, status 1.
    [[nodiscard]] static Outcome dumpJson(const json::Value& document, const QString& failurePrefix);
};

} // namespace qb
