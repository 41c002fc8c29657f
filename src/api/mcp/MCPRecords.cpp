/*
 * Turns stored entries, versions, images and variables into the flat records that MCP tools answer
 * with, and those records into JSON. The work runs in two steps: a static of() copies what it
 * needs out of the stored model and clips the long texts, then toJSON() writes the copy without
 * going back to the model. Long texts share one clipping type, which cuts by user-perceived
 * characters and remembers whether it cut. Optional parts that are absent leave their key out of
 * the JSON altogether, so a reader has to test for the key and not for null.
 */
#include "api/mcp/MCPRecords.h"

#include "util/Json.h"
#include "util/Text.h"

#include <algorithm>

namespace qb {

namespace {

// An absent text adds no key at all; a text that is present but empty is still written as an empty
// string.
void putOptional(JSONValue::Object& object, const QString& key, const std::optional<QString>& text)
{
    if (text)
        object.emplace(key, *text);
}

QString written(const QDateTime& at) { return json::writeDate(at); }

} // namespace

MCPClipped::MCPClipped(const QString& whole, std::int64_t limit)
{
    // A text of no more code units than the limit has no more characters either; a longer one is
    // told apart character by character only up to the limit.
    if (whole.size() <= limit) {
        text = whole;
        return;
    }
    // QString::size() counts UTF-16 units, while the limit counts characters. Three letters that
    // each carry a combining accent make 6 units, so with a limit of 3 they get past the quick
    // test above and have to be measured here.
    text = text::prefixCharacters(whole, qsizetype(std::max<std::int64_t>(limit, 0)));
    const QStringView rest = QStringView(whole).sliced(text.size());
    // Nothing left over means that the units exceeded the limit but the characters did not, so the
    // text is whole and stays unmarked.
    if (rest.isEmpty()) {
        text = whole;
        return;
    }
    // Only the remainder still needs counting: with a limit of 800 and a text of 1,000 characters,
    // 800 are kept, 200 are counted in the rest, and the length becomes 1,000.
    truncated = true;
    // The cut falls between two characters, so the rest counts as it does within the whole.
    length = limit + text::characterCount(rest);
}

void MCPClipped::put(JSONValue::Object& object, const QString& textKey, const QString& truncatedKey,
                     const std::optional<QString>& lengthKey) const
{
    object.emplace(textKey, text);
    if (truncated)
        object.emplace(truncatedKey, *truncated);
    // Both are needed: a length exists only after a cut, and a caller that passes no key drops it
    // on purpose, as the image record does.
    if (length && lengthKey)
        object.emplace(*lengthKey, *length);
}

MCPImage MCPImage::of(const StoredImage& image, std::int64_t limit)
{
    MCPImage out{image.type, image.file, image.pixelWidth, image.pixelHeight, std::nullopt};
    // An empty recognised text counts as none, so no "text" key is written for it.
    if (image.text && !image.text->isEmpty())
        out.text = MCPClipped(*image.text, limit);
    return out;
}

JSONValue MCPImage::toJSON() const
{
    JSONValue::Object object{{QStringLiteral("type"), type},
                             {QStringLiteral("file"), file},
                             {QStringLiteral("pixelWidth"), pixelWidth},
                             {QStringLiteral("pixelHeight"), pixelHeight}};
    // The full length of a cut image text is not given.
    if (text)
        text->put(object, QStringLiteral("text"), QStringLiteral("textTruncated"), std::nullopt);
    return object;
}

MCPVersion MCPVersion::of(const EntryVersion& version, std::int64_t limit)
{
    // The bullets take the value's place before clipping, so neither the text, the cut mark nor
    // the length is derived from a sealed value.
    return {MCPClipped(version.sealed ? secretBullets : version.value, limit), version.date, version.source};
}

JSONValue MCPVersion::toJSON() const
{
    JSONValue::Object object{{QStringLiteral("date"), written(date)}};
    value.put(object, QStringLiteral("value"), QStringLiteral("truncated"), QStringLiteral("length"));
    putOptional(object, QStringLiteral("source"), source);
    return object;
}

MCPEntry MCPEntry::of(const Entry& entry, std::int64_t limit, std::int64_t earlierValues)
{
    const EntryVersion& current = entry.current();
    MCPEntry out{.id = json::writeUuid(entry.id),
                 .kind = json::rawValue(entry.kind()),
                 .value = MCPClipped(current.value, limit),
                 .date = current.date,
                 .source = current.source};
    if (const auto app = entry.app())
        out.app = app->name;
    out.pinned = entry.isPinned();
    // Counts all stored versions, the current one included, and not just those listed below. With
    // a single version the field stays unset.
    if (entry.versions.size() >= 2)
        out.versionCount = entry.versions.size();
    // List elements and file paths are copied in full; the limit applies to the value, the image
    // text and the earlier versions.
    if (current.list)
        out.list = current.list->elements;
    if (current.files)
        out.files = current.files->paths;
    if (current.image)
        out.image = MCPImage::of(*current.image, limit);
    // Index 0 is skipped because only earlier values belong here. With 8 versions and
    // earlierValues 5, indexes 1 to 5 are copied; with earlierValues 0 the loop adds nothing.
    for (qsizetype i = 1; i < entry.versions.size() && i <= earlierValues; ++i)
        out.versions.push_back(MCPVersion::of(entry.versions[i], limit));
    return out;
}

JSONValue MCPEntry::toJSON() const
{
    JSONValue::Object object{{QStringLiteral("id"), id},
                             {QStringLiteral("kind"), kind},
                             {QStringLiteral("date"), written(date)},
                             {QStringLiteral("pinned"), pinned}};
    value.put(object, QStringLiteral("value"), QStringLiteral("truncated"), QStringLiteral("length"));
    putOptional(object, QStringLiteral("source"), source);
    putOptional(object, QStringLiteral("app"), app);
    if (versionCount)
        object.emplace(QStringLiteral("versionCount"), *versionCount);
    if (list)
        object.emplace(QStringLiteral("list"), JSONValue::strings(*list));
    if (files)
        object.emplace(QStringLiteral("files"), JSONValue::strings(*files));
    if (image)
        object.emplace(QStringLiteral("image"), image->toJSON());
    if (!versions.empty()) {
        // This local array hides the written() function for the rest of the block, so a date
        // cannot be formatted in here by that name.
        JSONValue::Array written;
        for (const MCPVersion& version : versions)
            written.push_back(version.toJSON());
        object.emplace(QStringLiteral("versions"), std::move(written));
    }
    return object;
}

MCPVariable MCPVariable::of(const Entry& variable, std::int64_t limit)
{
    const EntryVersion& current = variable.current();
    // isList depends on a list being present, not on its having elements, so an empty list still
    // reports true.
    MCPVariable out{variable.name,          variable.token(), MCPClipped(current.value, limit),
                    current.list.has_value(), std::nullopt,   current.date,
                    current.source};
    if (current.list)
        out.list = current.list->elements;
    return out;
}

JSONValue MCPVariable::toJSON() const
{
    JSONValue::Object object{{QStringLiteral("name"), name},
                             {QStringLiteral("token"), token},
                             {QStringLiteral("isList"), isList},
                             {QStringLiteral("date"), written(date)}};
    value.put(object, QStringLiteral("value"), QStringLiteral("truncated"), QStringLiteral("length"));
    if (list)
        object.emplace(QStringLiteral("list"), JSONValue::strings(*list));
    putOptional(object, QStringLiteral("source"), source);
    return object;
}

JSONValue MCPResult::toJSON() const
{
    JSONValue::Object object{{QStringLiteral("ok"), ok}, {QStringLiteral("message"), message}};
    if (entry)
        object.emplace(QStringLiteral("entry"), entry->toJSON());
    return object;
}

} // namespace qb
