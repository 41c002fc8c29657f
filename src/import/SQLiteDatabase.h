#pragma once

#include "import/ImportSource.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

struct sqlite3;
struct sqlite3_stmt;

namespace qb {

/// A private copy of another application's SQLite database, which that application may hold
/// open and be writing: the file and its journal companions are copied into a scratch folder
/// of our own, the copy is queried, and the folder goes again. The original is never opened.
class SQLiteDatabase {
public:
    class Failure : public ImportError {
    public:
        using ImportError::ImportError;
        [[nodiscard]] static Failure unreadable(const QString& source);
    };

    /// The current row of a query, valid only inside the handler it is given to.
    class Row {
    public:
        explicit Row(sqlite3_stmt* statement) : m_statement(statement) {}
        [[nodiscard]] std::optional<QString> text(int column) const;
        [[nodiscard]] std::optional<std::int64_t> integer(int column) const;
        [[nodiscard]] std::optional<double> real(int column) const;
        [[nodiscard]] std::optional<QByteArray> bytes(int column) const;

    private:
        sqlite3_stmt* m_statement;
    };

    /// Copies the database at `source` into a new scratch folder under `temporaryFolder` and
    /// opens the copy. Throws Failure, or ImportError when the scratch folder cannot be made.
    SQLiteDatabase(const QString& source, const QString& temporaryFolder);
    ~SQLiteDatabase();
    SQLiteDatabase(const SQLiteDatabase&) = delete;
    SQLiteDatabase& operator=(const SQLiteDatabase&) = delete;

    /// Whether the copy has a table of exactly that name; false on any failure. Only fixed
    /// names of our own are passed.
    [[nodiscard]] bool hasTable(const char* name);
    /// Runs a statement of our own, handing each row to `each`. Throws Failure.
    void query(const QString& sql, const std::function<void(const Row&)>& each);
    /// Closes the copy and removes the scratch folder; harmless twice.
    void close();

private:
    sqlite3* m_handle = nullptr;
    QString m_scratch;
};

} // namespace qb
