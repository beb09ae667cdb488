#pragma once

#include "app/core/scheduler.h"

#include <map>
#include <memory>

namespace app {

// A scheduler whose clock moves only when told: advance() runs every call that falls due, in time
// order, each at its own moment. For tests and tools that replay timed behaviour.
class ManualScheduler final : public Scheduler {
public:
    ManualScheduler();
    ~ManualScheduler() override;

    qint64 nowMs() const override { return _now; }
    std::unique_ptr<ScheduledCall> schedule(int ms, bool repeating, std::function<void()> fn) override;

    void advance(qint64 ms);
    // Calls still waiting (repeating ones included).
    int pendingCount() const { return int(_state->entries.size()); }

private:
    struct Entry {
        qint64 due;
        qint64 interval;
        bool repeating;
        std::function<void()> fn;
    };
    struct State {
        std::map<quint64, Entry> entries;
        quint64 nextId = 1;
    };
    std::shared_ptr<State> _state;
    qint64 _now = 0;
};

} // namespace app
