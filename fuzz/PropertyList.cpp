// Feeds arbitrary bytes to the property-list reader (XML and binary) and walks what it reads as
// the Mac managers' readers do, then hands the same bytes as files to those readers: Flycut's
// clippings, Alfred's settings and an application bundle's Info.plist. No crash, no lookup of
// the wrong kind answers anything, and what Flycut gives holds no empty and no repeated text.
#include "FuzzSupport.h"
#include "import/MacSources.h"
#include "import/PropertyList.h"
#include "util/Text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>

namespace {

void walk(const qb::PropertyList::Node& node, int depth)
{
    if (!node || depth > 8)
        return;
    (void)node.string();
    (void)node.integer();
    if (node.isArray()) {
        qb::fuzz::require(!node["key"]);
        for (std::uint32_t i = 0; i < node.size() && i < 64; ++i)
            walk(node.at(i), depth + 1);
        qb::fuzz::require(!node.at(node.size()));
    }
    if (node.isDictionary())
        for (const char* key : {"store", "jcList", "Contents", "AppBundleURL", "AppLocalizedName", "persistFor",
                                "syncfolder", "CFBundleIdentifier"})
            walk(node[key], depth + 1);
}

void put(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    qb::fuzz::require(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static QTemporaryDir* const root = new QTemporaryDir;
    static const qb::ImportEnvironment environment = [] {
        qb::ImportEnvironment made;
        made.home = root->filePath(QStringLiteral("home"));
        made.temporaryFolder = root->filePath(QStringLiteral("tmp"));
        made.now = [] { return QDateTime(QDate(2026, 1, 1), QTime(12, 0), QTimeZone::utc()); };
        made.timeZone = QTimeZone::utc();
        return made;
    }();

    const QByteArray bytes = qb::fuzz::bytes(data, size);
    if (const auto list = qb::PropertyList::dictionary(bytes)) {
        qb::fuzz::require(list.value().root().isDictionary());
        walk(list.value().root(), 0);
    }

    const QString flycut = qb::FlycutSource::candidatePaths(environment).back();
    put(flycut, bytes);
    put(qb::AlfredSource::preferencesPath(environment), bytes);
    static const QString bundle = root->filePath(QStringLiteral("Odd.app"));
    put(bundle + QStringLiteral("/Contents/Info.plist"), bytes);
    try {
        QSet<QString> seen;
        for (const qb::Entry& entry : qb::FlycutSource().read(environment)) {
            qb::fuzz::require(!entry.value().isEmpty());
            const QString key = qb::text::canonical(entry.value());
            qb::fuzz::require(!seen.contains(key));
            seen.insert(key);
        }
    } catch (const qb::ImportError& error) {
        qb::fuzz::require(!error.description().isEmpty());
    }
    (void)qb::AlfredSource::retention(environment);
    if (const auto identifier = qb::importing::bundleIdentifier(bundle))
        qb::fuzz::require(!identifier->isEmpty());
    return 0;
}
