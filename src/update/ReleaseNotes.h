#pragma once

#include "util/Json.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace qb {

/// The release notes of a Markdown changelog: one "## VERSION" section per release, newest first.
namespace ReleaseNotes {

/// One release: its version as the heading gives it, and the section's Markdown body.
struct Release {
    QString version;
    QString notes;

    [[nodiscard]] static Release fromJson(const json::Value& value);
    /// "version" before "notes".
    [[nodiscard]] json::Value toJson() const;

    friend bool operator==(const Release&, const Release&) = default;
};

/// The releases of a changelog text, in file order. Text above the first version heading
/// belongs to no release; duplicates stay as they are.
[[nodiscard]] std::vector<Release> parse(const QString& text);
/// What is wrong with the releases, in order, as sentences; empty for a sound changelog.
[[nodiscard]] QStringList problems(const std::vector<Release>& releases);
/// A section's lines as its notes: blank lines at either end dropped, the rest as written.
[[nodiscard]] QString joined(const QStringList& lines);

} // namespace ReleaseNotes

} // namespace qb
