#include "app/core/scheduler.h"

#include <QElapsedTimer>
#include <QTimer>

namespace app {

namespace {

// The call may be cancelled from inside its own callback (a resumed coroutine ends and drops it), so the
// timer is stopped at once but deleted only when the event loop is back.
class TimerCall final : public ScheduledCall {
public:
    TimerCall(int ms, bool repeating, std::function<void()> fn) : _timer(new QTimer)
    {
        _timer->setSingleShot(!repeating);
        _timer->setInterval(qMax(0, ms));
        _connection = QObject::connect(_timer, &QTimer::timeout, [fn = std::move(fn)] { fn(); });
        _timer->start();
    }
    ~TimerCall() override
    {
        _timer->stop();
        QObject::disconnect(_connection);
        _timer->deleteLater();
    }

private:
    QTimer *_timer;
    QMetaObject::Connection _connection;
};

class SystemScheduler final : public Scheduler {
public:
    SystemScheduler() { _clock.start(); }
    qint64 nowMs() const override { return _clock.elapsed(); }
    std::unique_ptr<ScheduledCall> schedule(int ms, bool repeating, std::function<void()> fn) override
    {
        return std::make_unique<TimerCall>(ms, repeating, std::move(fn));
    }

private:
    QElapsedTimer _clock;
};

Scheduler *&installed()
{
    static Scheduler *scheduler = nullptr;
    return scheduler;
}

// Suspends the awaiting coroutine until the scheduled call fires; the call dies with the frame, so a
// destroyed coroutine is never resumed.
struct SleepAwaiter {
    Scheduler &scheduler;
    int ms;
    std::unique_ptr<ScheduledCall> call;

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle)
    {
        call = scheduler.schedule(ms, false, [handle] { handle.resume(); });
    }
    void await_resume() noexcept {}
};

} // namespace

QCoro::Task<> Scheduler::sleep(int ms)
{
    co_await SleepAwaiter{*this, ms, nullptr};
}

Scheduler &Scheduler::system()
{
    static SystemScheduler scheduler;
    return scheduler;
}

Scheduler &Scheduler::current()
{
    return installed() ? *installed() : system();
}

void Scheduler::setCurrent(Scheduler *scheduler)
{
    installed() = scheduler;
}

} // namespace app
