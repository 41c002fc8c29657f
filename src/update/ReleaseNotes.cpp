/*
 * Turns a changelog text into releases and checks that the list is sound. Parsing walks the text
 * line by line, opening a release at a version heading and gathering the lines below it until the
 * next one, then trims blank lines off both ends. The check relies on the order in which parsing
 * left the releases, so they must not be sorted before it.
 */
#include "update/ReleaseNotes.h"

#include "update/UpdateChecker.h"
#include "util/Text.h"

#include <set>

namespace qb::ReleaseNotes {

namespace {

const QString headingMark = QStringLiteral("## ");

bool isBlank(const QString& line) { return text::trimmedSpaces(line).isEmpty(); }

bool isNumbers(const QString& piece)
{
    if (piece.isEmpty())
        return false;
    for (const char32_t codePoint : piece.toUcs4())
        if (!text::isNumberCodePoint(codePoint))
            return false;
    return true;
}

// The version a line opens a release with, or nothing when it is not a version heading.
std::optional<QString> headingVersion(const QString& line)
{
    if (!line.startsWith(headingMark))
        return std::nullopt;
    QString version = text::trimmedSpaces(QStringView(line).mid(headingMark.size()));
    if (version.isEmpty())
        return std::nullopt;
    // An empty piece fails too, so "## 1..2" and "## Fixed" both stay in the open release's notes,
    // while "## 1.4.0" starts a new one.
    for (const QString& piece : version.split(u'.'))
        if (!isNumbers(piece))
            return std::nullopt;
    return version;
}

} // namespace

Release Release::fromJson(const json::Value& value)
{
    const json::Object& object = json::asObject(value);
    return {json::required<QString>(object, "version"), json::required<QString>(object, "notes")};
}

json::Value Release::toJson() const
{
    json::Object object;
    json::put(object, "version", version);
    json::put(object, "notes", notes);
    return object;
}

std::vector<Release> parse(const QString& text)
{
    std::vector<Release> releases;
    std::optional<Release> open;
    QStringList lines;
    // The lines are cleared here, or the next release would begin with this one's notes. Before
    // the first heading nothing is open and the call does nothing.
    const auto close = [&] {
        if (!open)
            return;
        open->notes = joined(lines);
        releases.push_back(std::move(*open));
        lines.clear();
    };
    for (const QString& line : text.split(u'\n')) {
        if (std::optional<QString> version = headingVersion(line)) {
            close();
            open = Release{std::move(*version), {}};
        } else if (open) {
            lines.append(line);
        }
    }
    close();
    return releases;
}

QStringList problems(const std::vector<Release>& releases)
{
    QStringList found;
    std::set<QString> seen;
    for (std::size_t i = 0; i < releases.size(); ++i) {
        const Release& release = releases[i];
        if (release.notes.isEmpty())
            found.append(release.version + QStringLiteral(" has a heading but no notes under it."));
        if (!seen.insert(release.version).second)
            found.append(release.version + QStringLiteral(" appears more than once."));
        // A release is held against the one above it, and equal counts as misplaced: 1.2.0 twice
        // in a row gives both this sentence and the one about duplicates.
        if (i > 0 && UpdateChecker::compare(releases[i - 1].version, release.version) != std::strong_ordering::greater)
            found.append(release.version + QStringLiteral(" is listed under ") + releases[i - 1].version +
                         QStringLiteral("; the newest release goes at the top."));
    }
    return found;
}

QString joined(const QStringList& lines)
{
    qsizetype first = 0, end = lines.size();
    while (first < end && isBlank(lines[first]))
        ++first;
    // `end > first` stops the scan when every line is blank, which leaves nothing to take and
    // gives empty notes.
    while (end > first && isBlank(lines[end - 1]))
        --end;
    return lines.mid(first, end - first).join(u'\n');
}

} // namespace qb::ReleaseNotes
