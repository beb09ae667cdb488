/*
 * Offers the blocking SqlExecutor calls as coroutines. Each operation packs its arguments into a
 * job, passes the job to run() and returns what the executor gave back. Arguments are taken by
 * value and moved into the job, so it never depends on the caller's variables while the caller is
 * suspended. close() differs: it hands its job straight to the shared SqliteWorker and also
 * updates the worker's table of connections.
 */
#include "app/data/database.h"

namespace app {

// Each job is bound to a local before it is awaited: GCC 12 mishandles temporaries inside co_await.

Database::Database(QString path, std::shared_ptr<SqlExecutor> executor)
    : _path(std::move(path)), _executor(std::move(executor))
{
}

QCoro::Task<> Database::execute(std::string sql, SqlArgs args)
{
    auto job = [sql = std::move(sql), args = std::move(args)](SqlExecutor &db) { db.execute(sql, args); };
    co_await run(std::move(job));
}

QCoro::Task<SqlRows> Database::rawQuery(std::string sql, SqlArgs args)
{
    auto job = [sql = std::move(sql), args = std::move(args)](SqlExecutor &db) { return db.rawQuery(sql, args); };
    co_return co_await run(std::move(job));
}

QCoro::Task<SqlRows> Database::query(std::string table, std::string where, SqlArgs whereArgs, std::string orderBy,
                                     int limit)
{
    auto job = [table = std::move(table), where = std::move(where), whereArgs = std::move(whereArgs),
                orderBy = std::move(orderBy), limit](SqlExecutor &db) {
        return db.query(table, where, whereArgs, orderBy, limit);
    };
    co_return co_await run(std::move(job));
}

QCoro::Task<qint64> Database::insert(std::string table, Json values, ConflictAlgorithm conflict)
{
    auto job = [table = std::move(table), values = std::move(values), conflict](SqlExecutor &db) {
        return db.insert(table, values, conflict);
    };
    co_return co_await run(std::move(job));
}

QCoro::Task<int> Database::rawUpdate(std::string sql, SqlArgs args)
{
    auto job = [sql = std::move(sql), args = std::move(args)](SqlExecutor &db) { return db.rawUpdate(sql, args); };
    co_return co_await run(std::move(job));
}

QCoro::Task<int> Database::rawDelete(std::string sql, SqlArgs args)
{
    // Takes the same path as rawUpdate(), so the result is the count the executor reports for that
    // statement.
    co_return co_await rawUpdate(std::move(sql), std::move(args));
}

QCoro::Task<int> Database::deleteRows(std::string table, std::string where, SqlArgs whereArgs)
{
    auto job = [table = std::move(table), where = std::move(where), whereArgs = std::move(whereArgs)](
                   SqlExecutor &db) { return db.deleteRows(table, where, whereArgs); };
    co_return co_await run(std::move(job));
}

QCoro::Task<int> Database::getVersion()
{
    auto job = [](SqlExecutor &db) { return db.version(); };
    co_return co_await run(std::move(job));
}

QCoro::Task<> Database::close()
{
    // The job holds its own reference to the executor and a copy of the path, so it does not touch
    // this Database while it runs.
    std::function<void()> job = [executor = _executor, path = _path]() {
        executor->close();
        auto &kept = SqliteWorker::instance().connections();
        // The entry is erased only if it still holds this very executor. If the path has since
        // been given another connection, that one stays in the table.
        if (auto it = kept.find(path); it != kept.end() && &it->second->executor() == executor.get())
            kept.erase(it);
    };
    co_await SqliteWorker::instance().run<void>(std::move(job));
}

} // namespace app
