/*
 * Runs timed calls against a clock that moves only inside advance. schedule files an entry under a
 * rising id and returns a handle whose destruction removes it. The entries sit in a shared State
 * that handles hold weakly, so a handle may outlive its scheduler.
 */
#include "app/core/manual_scheduler.h"

namespace app {

namespace {

class ManualCall final : public ScheduledCall {
public:
    using Cancel = std::function<void()>;
    explicit ManualCall(Cancel cancel) : _cancel(std::move(cancel)) {}
    ~ManualCall() override { _cancel(); }

private:
    Cancel _cancel;
};

} // namespace

ManualScheduler::ManualScheduler() : _state(std::make_shared<State>()) {}

ManualScheduler::~ManualScheduler() = default;

std::unique_ptr<ScheduledCall> ManualScheduler::schedule(int ms, bool repeating, std::function<void()> fn)
{
    const quint64 id = _state->nextId++;
    const qint64 interval = qMax(0, ms);
    // A repeating call of 0 ms would fire forever within one advance().
    _state->entries[id] = Entry{_now + interval, repeating ? qMax<qint64>(1, interval) : interval, repeating,
                                std::move(fn)};
    std::weak_ptr<State> state = _state;
    return std::make_unique<ManualCall>([state, id] {
        if (auto alive = state.lock())
            alive->entries.erase(id);
    });
}

// A call repeating each 100 ms, scheduled at 0, runs at 100 and 200 during advance(250); the clock
// then rests at 250 with the next run due at 300.
void ManualScheduler::advance(qint64 ms)
{
    const qint64 target = _now + qMax<qint64>(0, ms);
    for (;;) {
        // Earliest due call; ties go to the one scheduled first.
        auto next = _state->entries.end();
        // The map is walked in id order and the comparison is strict, so on a tie the lower id
        // stays chosen.
        for (auto it = _state->entries.begin(); it != _state->entries.end(); ++it)
            if (it->second.due <= target && (next == _state->entries.end() || it->second.due < next->second.due))
                next = it;
        if (next == _state->entries.end())
            break;
        _now = next->second.due;
        // The function is copied and its entry updated or erased before the call, because fn may
        // schedule more calls or destroy its own handle, which erases the entry.
        std::function<void()> fn = next->second.fn;
        if (next->second.repeating)
            next->second.due += next->second.interval;
        else
            _state->entries.erase(next);
        fn();
    }
    _now = target;
}

} // namespace app
