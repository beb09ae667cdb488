/*
 * Runs a channel call against a time limit and returns whichever ends first: the reply, the call's
 * exception, or nullopt on timeout. Both sides report to a shared CallRace, whose first settle
 * wins; a later reply or error is discarded.
 */
#include "app/core/channel_call.h"

#include "app/core/scheduler.h"

#include <QCoroSignal>
#include <QObject>

#include <exception>
#include <memory>

namespace app {

namespace {

class CallRace : public QObject {
    Q_OBJECT
public:
    bool settled = false;
    bool timedOut = false;
    Json reply;
    std::exception_ptr error;
    std::unique_ptr<ScheduledCall> limit;

    void settle(bool byLimit)
    {
        if (settled)
            return;
        settled = true;
        timedOut = byLimit;
        emit done();
    }

signals:
    void done();
};

QCoro::Task<> runCall(std::shared_ptr<CallRace> race, engine::MethodChannel channel, QString method, Json arguments)
{
    try {
        Json reply = co_await channel.invokeMethod(method, arguments);
        if (!race->settled)
            race->reply = std::move(reply);
    } catch (...) {
        if (!race->settled)
            race->error = std::current_exception();
    }
    race->settle(false);
}

} // namespace

QCoro::Task<std::optional<Json>> invokeWithin(engine::MethodChannel channel, QString method, Json arguments,
                                              int limitMs)
{
    auto race = std::make_shared<CallRace>();
    // The race owns this scheduled call, so the callback holds it weakly; a shared pointer here
    // could keep both alive in a cycle.
    race->limit = Scheduler::current().schedule(limitMs, false, [weak = std::weak_ptr<CallRace>(race)] {
        if (const auto alive = weak.lock())
            alive->settle(true);
    });
    runCall(race, std::move(channel), std::move(method), std::move(arguments)); // ends on its own
    // The call may have finished already, with done emitted before anyone listened; waiting then
    // would never end.
    if (!race->settled)
        co_await qCoro(race.get(), &CallRace::done);
    race->limit.reset();
    if (race->error)
        std::rethrow_exception(race->error);
    if (race->timedOut)
        co_return std::nullopt;
    co_return race->reply;
}

} // namespace app

#include "channel_call.moc"
