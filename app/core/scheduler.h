#pragma once

#include <QCoro/QCoroTask>
#include <QtGlobal>

#include <coroutine>
#include <functional>
#include <memory>

namespace app {

// A pending call of a Scheduler; destroying the handle cancels it.
class ScheduledCall {
public:
    virtual ~ScheduledCall() = default;
};

// The time source of the background services (sync, realtime, order alert). Tests install a
// ManualScheduler so that 30-second intervals and 5-second back-offs run in no real time.
class Scheduler {
public:
    virtual ~Scheduler() = default;

    // Milliseconds on this scheduler's own clock; only differences mean anything.
    virtual qint64 nowMs() const = 0;

    // Calls fn after ms, and again every ms when repeating, until the handle is destroyed.
    virtual std::unique_ptr<ScheduledCall> schedule(int ms, bool repeating, std::function<void()> fn) = 0;

    // co_await scheduler.sleep(ms) resumes the coroutine ms later on the same thread.
    QCoro::Task<> sleep(int ms);

    // The scheduler the services use: the event loop's timers unless a test installed another.
    static Scheduler &current();
    static void setCurrent(Scheduler *scheduler);
    static Scheduler &system();
};

} // namespace app
