#pragma once

#include <QFuture>
#include <QPromise>
#include <QString>
#include <QThread>

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <type_traits>

namespace app {

class Database;

// The one thread that talks to SQLite. Jobs run one after another, whole, in the order they were posted,
// so a transaction never interleaves with another caller's statements. Callers on the UI thread co_await
// the result; an exception thrown by a job reaches the awaiting coroutine.
class SqliteWorker : public QThread {
public:
    static SqliteWorker &instance();
    ~SqliteWorker() override;

    template <typename T>
    QFuture<T> submit(std::function<T()> job)
    {
        auto promise = std::make_shared<QPromise<T>>();
        QFuture<T> future = promise->future();
        promise->start();
        post([promise, job = std::move(job)]() {
            try {
                if constexpr (std::is_void_v<T>)
                    job();
                else
                    promise->addResult(job());
            } catch (...) {
                promise->setException(std::current_exception());
            }
            promise->finish();
        });
        return future;
    }

    template <typename T>
    QCoro::Task<T> run(std::function<T()> job)
    {
        QFuture<T> future = submit<T>(std::move(job));
        if constexpr (std::is_void_v<T>) {
            co_await future;
        } else {
            // The result is taken, not copied (awaiting the future itself copies it): it can be a whole
            // catalogue. Waiting on the void view rethrows what the job threw.
            co_await QFuture<void>(future);
            co_return future.takeResult();
        }
    }

    // The connections the access layer keeps, one per file path. Worker thread only.
    std::map<QString, std::shared_ptr<Database>> &connections() { return _connections; }

protected:
    void run() override;

private:
    SqliteWorker();
    void post(std::function<void()> job);

    std::mutex _mutex;
    std::condition_variable _wake;
    std::deque<std::function<void()>> _jobs;
    bool _stopping = false;
    std::map<QString, std::shared_ptr<Database>> _connections;
};

} // namespace app
