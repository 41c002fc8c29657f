/*
 * Converts a release manifest between JSON and a list of files in memory, and answers lookups on
 * that list. read is where the rules are enforced: it refuses paths, digests, sizes and modes that
 * do not fit, and ReleaseArchive::unpack builds on that when it joins listed paths to a folder.
 * write does not repeat the checks.
 */
#include "update/ReleaseManifest.h"

#include "util/Json.h"

#include <set>

namespace qb {

namespace {

// A SHA-256 digest is 32 bytes, hence 64 digits. Upper case is refused because unpack compares the
// text with Qt's lower-case hex.
bool isLowerHex(const QString& text)
{
    return text.size() == 64 && std::all_of(text.begin(), text.end(), [](QChar c) {
               return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f');
           });
}

} // namespace

// "bin/app" passes; "/bin", "a//b", "a/", "./a" and "a/../b" do not, since a doubled or trailing
// slash leaves an empty step. A zero character is refused because it would cut the path short in C
// file calls.
bool ReleaseManifest::isPlainPath(const QString& path)
{
    if (path.isEmpty() || path.startsWith(u'/') || path.contains(QChar(0)) || path.contains(u'\\'))
        return false;
    for (const QString& step : path.split(u'/'))
        if (step.isEmpty() || step == u"." || step == u"..")
            return false;
    return true;
}

std::optional<ReleaseManifest> ReleaseManifest::read(const QByteArray& bytes, QString* error)
{
    const auto fail = [error](const QString& reason) -> std::optional<ReleaseManifest> {
        if (error)
            *error = reason;
        return std::nullopt;
    };
    QString parseError;
    const std::optional<json::Value> document = json::tryParse(bytes, &parseError);
    if (!document)
        return fail(parseError);
    if (!document->is_object())
        return fail(QStringLiteral("the manifest is not an object"));
    ReleaseManifest manifest;
    // Holds every listed path, first to find repeats and then, once the list is complete, to find
    // clashes: with "lib" and "lib/a" listed, the part "lib" of the second path is found here.
    std::set<QString> seen;
    // The json helpers report a missing or mistyped field by throwing JsonError; it is caught here
    // and becomes an ordinary failure with its reason.
    try {
        const json::Object& top = document->as_object();
        manifest.application = json::required<QString>(top, "identifier");
        manifest.version = json::required<QString>(top, "version");
        const json::Value list = json::required<json::Value>(top, "files");
        for (const json::Value& item : json::asArray(list)) {
            const json::Object& object = json::asObject(item);
            File file;
            file.path = json::required<QString>(object, "path");
            file.sha256 = json::required<QString>(object, "sha256");
            file.size = json::required<std::int64_t>(object, "size");
            const QString mode = json::required<QString>(object, "mode");
            bool octal = false;
            // The mode is octal text: "0755" becomes 493, while "0789" leaves octal false and is
            // refused below.
            file.mode = mode.toInt(&octal, 8);
            // The manifest and its signature cannot list themselves, since unpack writes those two
            // on its own.
            if (!isPlainPath(file.path) || file.path == fileName || file.path == signatureName)
                return fail(QStringLiteral("\"%1\" is not a path inside the release").arg(file.path));
            if (!seen.insert(file.path).second)
                return fail(QStringLiteral("\"%1\" is listed twice").arg(file.path));
            if (!isLowerHex(file.sha256) || file.size < 0 || !octal || file.mode < 0 || file.mode > 0777)
                return fail(QStringLiteral("\"%1\" has no usable digest, size or mode").arg(file.path));
            manifest.files.push_back(std::move(file));
        }
    } catch (const JsonError& failure) {
        return fail(QString::fromStdString(failure.what()));
    }
    // A file and a folder of the same name cannot both be in one tree.
    for (const File& file : manifest.files)
        for (qsizetype slash = file.path.indexOf(u'/'); slash >= 0; slash = file.path.indexOf(u'/', slash + 1))
            if (seen.count(file.path.left(slash)))
                return fail(QStringLiteral("\"%1\" is listed as a file and as a folder").arg(file.path.left(slash)));
    return manifest;
}

QByteArray ReleaseManifest::write() const
{
    json::Array list;
    for (const File& file : files) {
        json::Object object;
        json::put(object, "path", file.path);
        json::put(object, "sha256", file.sha256);
        json::put(object, "size", std::int64_t(file.size));
        // Pads to four digits: 420 is "644" in octal and is written as "0644", which read turns
        // back into 420.
        json::put(object, "mode", QString::number(file.mode, 8).rightJustified(4, u'0'));
        list.push_back(std::move(object));
    }
    json::Object top;
    json::put(top, "identifier", application);
    json::put(top, "version", version);
    top[json::key("files")] = std::move(list);
    return json::writePretty(top);
}

// The pointer leads into files, so it is good only while that list is left unchanged.
const ReleaseManifest::File* ReleaseManifest::find(const QString& path) const
{
    for (const File& file : files)
        if (file.path == path)
            return &file;
    return nullptr;
}

bool ReleaseManifest::holds(const QString& path) const
{
    // The added slash keeps "lib" from matching "library/x". The path of a listed file itself also
    // counts as held.
    const QString folder = path + u'/';
    return std::any_of(files.begin(), files.end(),
                       [&](const File& file) { return file.path == path || file.path.startsWith(folder); });
}

} // namespace qb
