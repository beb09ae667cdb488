#include "app/data/sqlite_worker.h"

#include "app/data/database.h"

namespace app {

SqliteWorker &SqliteWorker::instance()
{
    static SqliteWorker worker;
    return worker;
}

SqliteWorker::SqliteWorker()
{
    setObjectName(QStringLiteral("sqlite-worker"));
    start();
}

SqliteWorker::~SqliteWorker()
{
    {
        std::lock_guard lock(_mutex);
        _stopping = true;
    }
    _wake.notify_one();
    wait();
}

void SqliteWorker::post(std::function<void()> job)
{
    {
        std::lock_guard lock(_mutex);
        _jobs.push_back(std::move(job));
    }
    _wake.notify_one();
}

void SqliteWorker::run()
{
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(_mutex);
            _wake.wait(lock, [this] { return !_jobs.empty() || _stopping; });
            // Jobs posted before the stop still run: a sale queued at exit is written, not dropped.
            if (_jobs.empty())
                break;
            job = std::move(_jobs.front());
            _jobs.pop_front();
        }
        job();
    }
    // Connections are closed on the thread that used them.
    for (auto &[path, database] : _connections)
        database->executor().close();
    _connections.clear();
}

} // namespace app
