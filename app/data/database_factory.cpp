#include "app/data/database_factory.h"

#include "app/data/sql_exception.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

namespace app {

namespace {

std::shared_ptr<Database> openOnWorker(const QString &key, const OpenDatabaseOptions &options)
{
    auto &kept = SqliteWorker::instance().connections();
    if (auto it = kept.find(key); it != kept.end())
        return it->second;

    const QString folder = QFileInfo(key).absolutePath();
    if (!QDir().mkpath(folder))
        throw SqlException(SQLITE_CANTOPEN, "cannot create the database folder " + folder.toStdString());
    sqlite3 *raw = nullptr;
    const int rc = sqlite3_open_v2(QFile::encodeName(key).constData(), &raw,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        // A failed open usually still yields a handle, which holds the message and must be closed;
        // it is null when SQLite could not allocate one.
        const std::string message = raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc);
        sqlite3_close_v2(raw);
        throw SqlException(rc, "cannot open " + key.toStdString() + ": " + message);
    }
    auto executor = std::make_shared<SqlExecutor>(raw, key);
    try {
        sqlite3_busy_timeout(raw, 5000);
        const SqlRows mode = executor->rawQuery("PRAGMA journal_mode=WAL");
        if (mode.empty() || mode.front().begin()->get<std::string>() != "wal")
            qWarning().noquote() << "[SQLITE] write-ahead log unavailable for" << key;
        executor->execute("PRAGMA synchronous=FULL");

        const int stored = executor->version();
        if (stored < options.version) {
            auto migrate = [&](SqlExecutor &db) {
                // With version 16 wanted, a stored 0 calls onCreate(db, 16) and a stored 14 calls
                // onUpgrade(db, 14, 16).
                if (stored == 0) {
                    if (options.onCreate)
                        options.onCreate(db, options.version);
                } else if (options.onUpgrade) {
                    options.onUpgrade(db, stored, options.version);
                }
                // Written in the migration's own transaction: if a callback throws, the old number
                // stays and the next open migrates again.
                db.setVersion(options.version);
            };
            runInTransaction(*executor, migrate);
        } else if (stored > options.version) {
            qWarning().noquote() << "[SQLITE]" << key << "has schema version" << stored << "newer than"
                                 << options.version << "- opened as it is";
        }
    } catch (...) {
        executor->close();
        throw;
    }
    auto database = std::make_shared<Database>(key, std::move(executor));
    kept.emplace(key, database);
    return database;
}

} // namespace

QString databaseKey(const QString &path)
{
    // Makes "data/../a.db" and "a.db" one key; symbolic links are not resolved.
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

void forgetConnection(const QString &path)
{
    auto &kept = SqliteWorker::instance().connections();
    if (auto it = kept.find(databaseKey(path)); it != kept.end()) {
        it->second->executor().close();
        kept.erase(it);
    }
}

QCoro::Task<std::shared_ptr<Database>> openDatabase(QString path, OpenDatabaseOptions options)
{
    std::function<std::shared_ptr<Database>()> job = [key = databaseKey(path), options = std::move(options)]() {
        return openOnWorker(key, options);
    };
    co_return co_await SqliteWorker::instance().run<std::shared_ptr<Database>>(std::move(job));
}

QCoro::Task<> deleteDatabase(QString path)
{
    std::function<void()> job = [key = databaseKey(path)]() {
        // Must come first, or a later open would be handed the connection to the removed file.
        forgetConnection(key);
        for (const char *suffix : {"", "-wal", "-shm", "-journal"}) {
            const QString file = key + QLatin1String(suffix);
            if (QFileInfo::exists(file) && !QFile::remove(file))
                throw SqlException(SQLITE_IOERR_DELETE, "cannot delete " + file.toStdString());
        }
    };
    co_await SqliteWorker::instance().run<void>(std::move(job));
}

} // namespace app
