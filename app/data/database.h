#pragma once

#include "app/data/sql_executor.h"
#include "app/data/sqlite_worker.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <type_traits>

namespace app {

// An open database as the UI thread sees it: every call runs on the database worker and is awaited.
// Calls are served in the order they are made; a transaction or a run() holds the connection for its
// whole callback, so nothing of another caller lands in between.
class Database {
public:
    Database(QString path, std::shared_ptr<SqlExecutor> executor);

    const QString &path() const { return _path; }

    QCoro::Task<> execute(std::string sql, SqlArgs args = {});
    QCoro::Task<SqlRows> rawQuery(std::string sql, SqlArgs args = {});
    QCoro::Task<SqlRows> query(std::string table, std::string where = {}, SqlArgs whereArgs = {},
                               std::string orderBy = {}, int limit = -1);
    QCoro::Task<qint64> insert(std::string table, Json values, ConflictAlgorithm conflict = ConflictAlgorithm::None);
    QCoro::Task<int> rawUpdate(std::string sql, SqlArgs args = {});
    QCoro::Task<int> rawDelete(std::string sql, SqlArgs args = {});
    QCoro::Task<int> deleteRows(std::string table, std::string where = {}, SqlArgs whereArgs = {});
    QCoro::Task<int> getVersion();

    // fn(SqlExecutor &) runs on the worker, whole, outside any transaction.
    template <typename F>
    auto run(F fn) -> QCoro::Task<std::invoke_result_t<F &, SqlExecutor &>>;

    // fn(SqlExecutor &) runs on the worker inside one transaction: committed when it returns, rolled back
    // entirely when it throws (the exception then reaches the awaiting caller).
    template <typename F>
    auto transaction(F fn) -> QCoro::Task<std::invoke_result_t<F &, SqlExecutor &>>;

    // Closes the connection; later calls on this object fail. The access layer forgets the path.
    QCoro::Task<> close();

    // Worker thread only.
    SqlExecutor &executor() { return *_executor; }

private:
    QString _path;
    std::shared_ptr<SqlExecutor> _executor;
};

template <typename F>
auto Database::run(F fn) -> QCoro::Task<std::invoke_result_t<F &, SqlExecutor &>>
{
    using R = std::invoke_result_t<F &, SqlExecutor &>;
    std::function<R()> job = [executor = _executor, fn = std::move(fn)]() mutable -> R {
        executor->checkOpen();
        return fn(*executor);
    };
    if constexpr (std::is_void_v<R>)
        co_await SqliteWorker::instance().run<void>(std::move(job));
    else
        co_return co_await SqliteWorker::instance().run<R>(std::move(job));
}

template <typename F>
auto Database::transaction(F fn) -> QCoro::Task<std::invoke_result_t<F &, SqlExecutor &>>
{
    using R = std::invoke_result_t<F &, SqlExecutor &>;
    std::function<R()> job = [executor = _executor, fn = std::move(fn)]() mutable -> R {
        executor->checkOpen();
        return runInTransaction(*executor, fn);
    };
    if constexpr (std::is_void_v<R>)
        co_await SqliteWorker::instance().run<void>(std::move(job));
    else
        co_return co_await SqliteWorker::instance().run<R>(std::move(job));
}

} // namespace app
