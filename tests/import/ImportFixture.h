#pragma once

#include "import/ImportSource.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <plist/plist.h>
#include <sqlite3.h>

#include <functional>
#include <initializer_list>

namespace qbtest {

/// A home, a temporary folder and a clock of the test's own for the import sources.
class ImportTest : public ::testing::Test {
protected:
    QTemporaryDir root;
    QDateTime now{QDate(2026, 3, 10), QTime(12, 0), QTimeZone::utc()};
    QStringList running;
    std::map<QString, QString> desktopApps;
    qb::ImportEnvironment environment{
        .home = root.filePath("home"),
        .temporaryFolder = root.filePath("tmp"),
        .now = [this] { return now; },
        .timeZone = QTimeZone("Europe/Berlin"),
        .installedApplication = [this](const QString& id) -> std::optional<QString> {
            const auto found = desktopApps.find(id);
            return found == desktopApps.end() ? std::nullopt : std::optional(found->second);
        },
        .runningExecutables = [this] { return running; },
        .copyQCandidates = {}};

    void SetUp() override
    {
        QDir().mkpath(environment.home);
        QDir().mkpath(environment.temporaryFolder);
    }

    /// Nothing of an import's scratch copies is left behind.
    [[nodiscard]] bool scratchIsClean() const { return QDir(environment.temporaryFolder).isEmpty(); }

    /// A path under the test home, its folder made.
    QString homeFile(const QString& rest)
    {
        const QString path = environment.home + '/' + rest;
        QDir().mkpath(QFileInfo(path).path());
        return path;
    }

    /// Makes an SQLite database and runs the statements in it.
    static void database(const QString& path, std::initializer_list<const char*> statements)
    {
        QDir().mkpath(QFileInfo(path).path());
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
        for (const char* sql : statements) {
            char* error = nullptr;
            ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "") << " in " << sql;
        }
        sqlite3_close(db);
    }

    /// Writes a property list built by `build` as XML or binary.
    static void propertyList(const QString& path, plist_t root, bool binary = false)
    {
        char* bytes = nullptr;
        uint32_t length = 0;
        if (binary)
            plist_to_bin(root, &bytes, &length);
        else
            plist_to_xml(root, &bytes, &length);
        QDir().mkpath(QFileInfo(path).path());
        ASSERT_TRUE(writeFile(path, QByteArray(bytes, int(length))));
        free(bytes);
        plist_free(root);
    }
    static plist_t dictionary(std::initializer_list<std::pair<const char*, plist_t>> items)
    {
        plist_t dict = plist_new_dict();
        for (const auto& [key, value] : items)
            plist_dict_set_item(dict, key, value);
        return dict;
    }
    static plist_t array(std::initializer_list<plist_t> items)
    {
        plist_t list = plist_new_array();
        for (plist_t item : items)
            plist_array_append_item(list, item);
        return list;
    }

    /// A Mac application bundle copied over, with its Info.plist.
    QString bundle(const QString& name, const char* identifier)
    {
        const QString path = root.filePath("Apps/" + name + ".app");
        propertyList(path + "/Contents/Info.plist", dictionary({{"CFBundleIdentifier", plist_new_string(identifier)}}));
        return path;
    }

    static QStringList texts(const std::vector<qb::Entry>& entries)
    {
        QStringList out;
        for (const qb::Entry& entry : entries)
            out.append(entry.value());
        return out;
    }

    /// The description of what `run` throws, or "no failure".
    static QString failure(const std::function<void()>& run)
    {
        try {
            run();
        } catch (const qb::ImportError& error) {
            return error.description();
        }
        return QStringLiteral("no failure");
    }
};

} // namespace qbtest
