#include "app/data/database_archive.h"

#include "app/core/safe_file_name.h"
#include "app/data/sql_exception.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <optional>

namespace app {

namespace {

// One integer of a one-row query, or nothing when the query fails.
std::optional<sqlite3_int64> scalar(sqlite3 *db, const char *sql)
{
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK) {
        sqlite3_finalize(statement);
        return std::nullopt;
    }
    std::optional<sqlite3_int64> value;
    if (sqlite3_step(statement) == SQLITE_ROW)
        value = sqlite3_column_int64(statement, 0);
    sqlite3_finalize(statement);
    return value;
}

// True when sync_queue has a row, and also when the file cannot be read to tell: only a file known to
// hold no queued sale may be destroyed.
bool mayHoldQueuedSales(sqlite3 *db)
{
    const auto hasTable =
        scalar(db, "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = 'sync_queue'");
    if (!hasTable)
        return true;
    if (*hasTable == 0)
        return false;
    const auto hasRows = scalar(db, "SELECT EXISTS (SELECT 1 FROM sync_queue)");
    return !hasRows || *hasRows != 0;
}

} // namespace

QString archiveUnsyncedDatabase(const QString &path, const QDateTime &now)
{
    if (!QFileInfo::exists(path))
        return {};

    bool keep = true;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(db, 5000);
        keep = mayHoldQueuedSales(db);
        // Fold the write-ahead log into the file, so the archive is one self-contained file.
        if (keep)
            sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
    }
    sqlite3_close_v2(db);
    if (!keep)
        return {};

    const QString archive = freeSiblingPath(path, QStringLiteral("unsynced"), now);
    if (!QFile::rename(path, archive))
        throw SqlException(SQLITE_IOERR, "cannot move " + path.toStdString() + " to " + archive.toStdString());
    // A log the checkpoint could not fold in still holds committed sales: it travels with the file.
    const QString wal = path + QStringLiteral("-wal");
    if (QFileInfo::exists(wal) && !QFile::rename(wal, archive + QStringLiteral("-wal")))
        throw SqlException(SQLITE_IOERR, "cannot move " + wal.toStdString());
    return archive;
}

} // namespace app
