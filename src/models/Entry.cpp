/*
 * Reads and changes an entry through its front version, the newest one. Changes either rewrite
 * that version in place or push another on top through addVersion, which caps the list; in
 * setValue and edit, a source on the front version decides for the push. Whatever calls current()
 * needs a non-empty list, which fromJson ensures for stored entries. Older flat records are turned
 * into versions on reading, and toJson writes the versioned form only.
 */
#include "models/Entry.h"

#include "models/EntryPreview.h"

#include "util/Text.h"

#include <QUrl>

#include <algorithm>

namespace qb {

namespace {

/// Whether the version holds a list of exactly these items.
bool holdsList(const EntryVersion& version, const QStringList& items)
{
    // A version without a list matches nothing, not even empty `items`.
    return version.list && text::canonicallyEqual(version.list->elements, items);
}

} // namespace

bool Entry::isSecretName(QStringView name)
{
    // A lone "!" is one character and stays an ordinary name, while "!a" is a secret.
    return text::firstCharacter(name) == QLatin1StringView("!") && text::characterCount(name) >= 2;
}

EntryKind Entry::kind() const
{
    // The image wins when a version has both an image and files; a list counts as text.
    if (current().image)
        return EntryKind::image;
    if (current().files)
        return EntryKind::files;
    return EntryKind::text;
}

QString Entry::preview() const
{
    // Tested before anything else, so no part of a secret's content gets into the line.
    if (isSecret())
        return secretBullets;
    const EntryVersion& version = current();
    if (version.image)
        return version.image->label();
    if (version.files)
        return version.files->label();
    if (version.list)
        return version.list->label();
    // The blanks trimmed from the front do not use up the room; the cut never splits a pair.
    const QStringView value(version.value);
    qsizetype start = 0;
    while (start < value.size()) {
        const char32_t c = text::firstCodePoint(value.mid(start));
        if (c != U'\t' && !text::isHorizontalWhitespace(c))
            break;
        // `start` counts code units, and a code point above 0xFFFF takes two of them.
        start += c > 0xFFFF ? 2 : 1;
    }
    // With 3 leading blanks in a text of 5000 units, the slice runs from unit 3 up to, not
    // including, unit 1027.
    qsizetype end = std::min(value.size(), start + previewUnits);
    // A low surrogate just past the cut means its high half is the last unit inside, so stepping
    // back one leaves out the whole character.
    if (end < value.size() && value[end].isLowSurrogate())
        --end;
    QString line = value.mid(start, end - start).toString();
    // The replacements run on the slice, not the whole text, so their cost stays bounded; they can
    // make the line longer than `previewUnits`.
    line.replace(QLatin1Char('\n'), QStringLiteral("\u23CE "));
    line.replace(QLatin1Char('\t'), QStringLiteral("  "));
    line = text::trimmedSpaces(line);
    // An empty value gets the placeholder too, not only one made of blanks.
    return line.isEmpty() ? QStringLiteral("(whitespace)") : line;
}

std::optional<SourceApp> Entry::app() const
{
    // setValue and edit push versions without an app, so an older version may have to answer.
    for (const EntryVersion& version : versions)
        if (version.app)
            return version.app;
    return std::nullopt;
}

QString Entry::token() const
{
    if (name.isEmpty())
        return {};
    // A secret keeps its mark here: "!key" gives "$!key".
    return (current().list ? QStringLiteral("@") : QStringLiteral("$")) + name;
}

QString Entry::undoLabel() const
{
    if (isVariable())
        return token();
    return QStringLiteral("\u201C") + text::prefixCharacters(preview(), 24) + QStringLiteral("\u201D");
}

QString Entry::secretName() const
{
    return isSecret() ? name.mid(1) : name;
}

void Entry::addVersion(EntryVersion version)
{
    versions.insert(versions.begin(), std::move(version));
    // With 20 versions held, the insertion makes 21 and the resize drops the last, which is the
    // oldest.
    if (versions.size() > qsizetype(maxVersions))
        versions.resize(qsizetype(maxVersions));
}

void Entry::setValue(const QString& text, const QDateTime& now)
{
    // Returning here also keeps the date, formatting and files as they were.
    if (isSecret() || text::canonicallyEqual(text, current().value))
        return;
    // What a source produced stays underneath, available to restore. The version pushed here has
    // no source, so the next edit rewrites it in place.
    if (current().source) {
        addVersion(EntryVersion{.value = text, .date = now});
        return;
    }
    EntryVersion& version = current();
    version.value = text;
    version.date = now;
    // Formatting and files belong to the replaced text and would contradict the new one.
    version.formatting.reset();
    version.files.reset();
    // A list stays a list, rebuilt from the new text so that its elements and `value` do not drift
    // apart.
    if (version.list)
        version.list = ListValue::lines(text);
}

void Entry::edit(const QStringList& items, const QDateTime& now)
{
    // Compares elements rather than joined text: one item holding "a", a line feed and "b" joins
    // to the same value as the two items "a" and "b".
    if (holdsList(current(), items))
        return;
    const QString joined = items.join(QLatin1Char('\n'));
    if (current().source) {
        addVersion(EntryVersion{.value = joined, .date = now, .list = ListValue{items}});
        return;
    }
    EntryVersion& version = current();
    version.list = ListValue{items};
    version.value = joined;
    version.date = now;
    version.formatting.reset();
    version.files.reset();
}

void Entry::restore(const EntryVersion& chosen, const QDateTime& now)
{
    // A sealed version has no text to compare, so it goes on top again without the equality test
    // below.
    if (chosen.sealed) {
        updateToSealed(*chosen.sealed, chosen.source, now);
        return;
    }
    EntryVersion& version = current();
    // When `chosen` has no list, equal text is enough, even if the current version is a list that
    // joins to that text.
    const bool equal = text::canonicallyEqual(chosen.value, version.value)
        && (!chosen.list || holdsList(version, chosen.list->elements));
    if (!equal) {
        // The new version is complete before the insertion shifts anything, so `chosen` may refer
        // into this entry's own list. The id is left to its default, giving the copy a fresh one.
        addVersion(EntryVersion{.value = chosen.value,
                                .date = now,
                                .source = chosen.source,
                                .formatting = chosen.formatting,
                                .files = chosen.files,
                                .list = chosen.list,
                                .app = chosen.app});
        return;
    }
    version.confirm(now, chosen.formatting, chosen.files, chosen.app);
}

void Entry::touch(const QDateTime& at, const std::optional<SourceApp>& app)
{
    current().date = at;
    if (app)
        current().app = app;
}

void Entry::updateToSealed(const SealedValue& sealed, const std::optional<QString>& source, const QDateTime& at)
{
    // `value` stays empty: the content is held in `sealed` alone.
    addVersion(EntryVersion{.date = at, .source = source, .sealed = sealed});
}

bool Entry::isLink(const QString& text)
{
    // The length test comes first so that a pasted novel is never handed to the URL parser, nor
    // converted whole: every code unit is at least one byte of UTF-8.
    if (text.isEmpty() || text.size() > 2048 || text.toUtf8().size() > 2048)
        return false;
    const QString trimmed = text::trimmed(text);
    if (trimmed.isEmpty())
        return false;
    // Blanks at the ends are already gone, so one found here lies inside: "see example.com" is not
    // a link.
    for (char32_t codePoint : trimmed.toUcs4())
        if (text::isWhitespaceOrNewline(codePoint))
            return false;
    const QUrl url(trimmed, QUrl::TolerantMode);
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme.isEmpty()) {
        const QString lower = trimmed.toLower();
        return lower.startsWith(QLatin1StringView("www.")) && lower.mid(4).contains(QLatin1Char('.'));
    }
    // Must precede the host test, which a file URL naming a server would pass.
    if (scheme == QLatin1StringView("file"))
        return false;
    if (!url.host().isEmpty())
        return true;
    // "tel:123" has no host but passes with the path "123"; a bare "tel:" fails.
    return hostlessLinkSchemes.contains(scheme) && !url.path().isEmpty();
}

Entry Entry::fromJson(const json::Value& value)
{
    const json::Object& object = json::asObject(value);
    const json::Value* versions = json::find(object, "versions");
    // Identifier and versions come from the file: making fresh ones first costs a random
    // number and a clock reading per entry of a long history.
    Entry entry{.id = {}, .name = {}, .pinnedAt = {}, .versions = {}};
    if (versions && !versions->is_null()) {
        entry.versions = json::decode<QList<EntryVersion>>(*versions);
        const std::optional<QUuid> id = json::ifPresent<QUuid>(object, "id");
        entry.id = id ? *id : QUuid::createUuid();
        entry.name = json::ifPresent<QString>(object, "name").value_or(QString());
        // current() reads the front element, so an empty array is given a blank version.
        if (entry.versions.empty())
            entry.versions.push_back(EntryVersion{});
        entry.pinnedAt = json::optional<QDateTime>(object, "pinnedAt");
        return entry;
    }

    using Keys = LegacyKeys;
    const auto id = json::ifPresent<QUuid>(object, Keys::id);
    const auto name = json::ifPresent<QString>(object, Keys::name);
    const auto text = json::ifPresent<QString>(object, Keys::text);
    const auto legacyValue = json::ifPresent<QString>(object, Keys::value);
    const auto date = json::ifPresent<QDateTime>(object, Keys::date);
    const auto originalText = json::ifPresent<QString>(object, Keys::originalText);
    const auto appliedRuleName = json::ifPresent<QString>(object, Keys::appliedRuleName);

    const QDateTime when = date.value_or(QDateTime::currentDateTimeUtc());
    // The flat form becomes at most two versions, newest first: text "B", original "A" and rule
    // "R" give "B" with source "R", then "A" without a source. Both share one date, as the form
    // has only one.
    entry.versions = {EntryVersion{.value = text.value_or(legacyValue.value_or(QString())),
                                   .date = when,
                                   .source = appliedRuleName}};
    if (originalText)
        entry.versions.push_back(EntryVersion{.value = *originalText, .date = when});
    entry.id = id ? *id : QUuid::createUuid();
    entry.name = name.value_or(QString());
    return entry;
}

json::Value Entry::toJson() const
{
    json::Object object;
    json::put(object, "id", id);
    json::put(object, "name", name);
    json::putOptional(object, "pinnedAt", pinnedAt);
    json::put(object, "versions", versions);
    return object;
}

const Entry* named(const std::vector<Entry>& entries, QStringView name)
{
    // History entries have empty names, so an empty `name` finds the first of them. The pointer
    // refers into the vector and lasts only until its elements move.
    const auto found = std::find_if(entries.begin(), entries.end(),
                                    [&](const Entry& entry) { return text::canonicallyEqual(entry.name, name); });
    return found == entries.end() ? nullptr : &*found;
}

Entry* named(std::vector<Entry>& entries, QStringView name)
{
    // std::as_const selects the const overload; without it this function would call itself
    // forever. Removing const is allowed because `entries` itself is not const.
    return const_cast<Entry*>(named(std::as_const(entries), name));
}

} // namespace qb
