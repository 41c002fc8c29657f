/*
 * Copies an SQLite database and its journal companions into a newly made private folder, then runs
 * queries on that copy through the SQLite C API. The constructor does the copying and opening;
 * query then steps a statement and hands each result row to a callback as a Row, whose getters
 * turn column values into optionals. The connection and the folder path are the state that close
 * releases, from the destructor or earlier. Once closed, query throws and hasTable answers false.
 */
#include "import/SQLiteDatabase.h"

#include "import/RegularFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QUuid>

#include <sqlite3.h>
#include <sys/stat.h>

namespace qb {

SQLiteDatabase::Failure SQLiteDatabase::Failure::unreadable(const QString& source)
{
    return Failure(QStringLiteral("Could not read %1.").arg(QFileInfo(source).fileName()));
}

SQLiteDatabase::SQLiteDatabase(const QString& source, const QString& temporaryFolder)
{
    // The temporary folder is shared with every other user: the scratch folder is made with
    // owner-only access in one step, and one that is already there is never used.
    const QString name = QStringLiteral("import-") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    const QString scratch = QDir(temporaryFolder).filePath(name);
    if (::mkdir(QFile::encodeName(scratch).constData(), 0700) != 0)
        throw ImportError(QStringLiteral("Could not make a scratch folder for the import: %1.")
                              .arg(QString::fromLocal8Bit(strerror(errno))));
    // Set only once mkdir has succeeded, so close never removes a folder that this object did not
    // make.
    m_scratch = scratch;

    // Only regular files are copied: a FIFO or a device at the path would never end the copy.
    const QString copy = QDir(scratch).filePath(QFileInfo(source).fileName());
    if (!importing::copyRegularFile(source, copy)) {
        // A constructor that throws gets no destructor call, so the scratch folder has to be
        // removed here, before the throw.
        close();
        throw Failure::unreadable(source);
    }
    // The companions keep the copy's name plus their suffix, which is how SQLite finds them. One
    // that is absent or cannot be copied is passed over.
    for (const char* suffix : {"-wal", "-shm", "-journal"})
        (void)importing::copyRegularFile(source + QLatin1String(suffix), copy + QLatin1String(suffix));

    sqlite3* handle = nullptr;
    // Without SQLITE_OPEN_CREATE a missing copy is an error, not a new empty database; write
    // access lets SQLite replay the copied journals.
    const int result = sqlite3_open_v2(QFile::encodeName(copy).constData(), &handle, SQLITE_OPEN_READWRITE, nullptr);
    if (result == SQLITE_OK && handle) {
        m_handle = handle;
        return;
    }
    // The message belongs to the handle, so it is copied out before sqlite3_close. SQLite can hand
    // back a handle even when opening fails, and that one must be closed too; closing null does
    // nothing.
    const QString message = handle ? QString::fromUtf8(sqlite3_errmsg(handle)) : QStringLiteral("could not be opened");
    sqlite3_close(handle);
    close();
    throw Failure(QStringLiteral("%1 %2.").arg(QFileInfo(source).fileName(), message));
}

SQLiteDatabase::~SQLiteDatabase() { close(); }

void SQLiteDatabase::close()
{
    // The connection goes before the files beneath it. Both members are reset, which is what makes
    // a second call do nothing.
    if (m_handle) {
        sqlite3_close(m_handle);
        m_handle = nullptr;
    }
    if (!m_scratch.isEmpty()) {
        QDir(m_scratch).removeRecursively();
        m_scratch.clear();
    }
}

bool SQLiteDatabase::hasTable(const char* name)
{
    bool found = false;
    try {
        query(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type='table' AND name='%1' LIMIT 1")
                  .arg(QLatin1String(name)),
              [&](const Row&) { found = true; });
    } catch (const Failure&) {
        return false;
    }
    return found;
}

void SQLiteDatabase::query(const QString& sql, const std::function<void(const Row&)>& each)
{
    if (!m_handle)
        throw Failure(QStringLiteral("The database is closed."));
    sqlite3_stmt* statement = nullptr;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(m_handle, text.constData(), -1, &statement, nullptr) != SQLITE_OK || !statement) {
        sqlite3_finalize(statement);
        throw Failure(QString::fromUtf8(sqlite3_errmsg(m_handle)));
    }
    // Finalizes on each way out, including an exception from the handler; sqlite3_close refuses a
    // connection that still has open statements.
    const auto finalize = qScopeGuard([&] { sqlite3_finalize(statement); });
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(statement)) == SQLITE_ROW)
        each(Row(statement));
    if (step != SQLITE_DONE)
        throw Failure(QString::fromUtf8(sqlite3_errmsg(m_handle)));
}

std::optional<QString> SQLiteDatabase::Row::text(int column) const
{
    // This call comes before sqlite3_column_bytes because it may convert the value to UTF-8, and
    // the length must be that of the converted text.
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, column));
    if (!bytes)
        return std::nullopt;
    // Text ends at its first NUL, as the text of a C string does.
    return QString::fromUtf8(bytes, qsizetype(qstrnlen(bytes, uint(sqlite3_column_bytes(m_statement, column)))));
}

std::optional<std::int64_t> SQLiteDatabase::Row::integer(int column) const
{
    // SQLite reads NULL as 0 here, so the type is checked first to keep the two apart.
    if (sqlite3_column_type(m_statement, column) == SQLITE_NULL)
        return std::nullopt;
    return sqlite3_column_int64(m_statement, column);
}

std::optional<double> SQLiteDatabase::Row::real(int column) const
{
    if (sqlite3_column_type(m_statement, column) == SQLITE_NULL)
        return std::nullopt;
    return sqlite3_column_double(m_statement, column);
}

std::optional<QByteArray> SQLiteDatabase::Row::bytes(int column) const
{
    if (sqlite3_column_type(m_statement, column) == SQLITE_NULL)
        return std::nullopt;
    // SQLite gives a null pointer for a blob of zero length, so an empty blob reads as nothing,
    // just as NULL does.
    const void* blob = sqlite3_column_blob(m_statement, column);
    if (!blob)
        return std::nullopt;
    return QByteArray(static_cast<const char*>(blob), sqlite3_column_bytes(m_statement, column));
}

} // namespace qb
