#pragma once

#include <coroutine>
#include <deque>

namespace app {

// Coroutines suspended until another one says they may go on, resumed in the order they came: the callers
// of a shared run waiting for its end, or the callers of a channel waiting for their turn.
//
//     if (!run->done) {
//         WaitList::Wait wait = run->waiters.wait(); // a local: GCC 12 mishandles temporaries in co_await
//         co_await wait;
//     }
//
// A waiter must not be destroyed while it waits (a QCoro task runs to its end once started).
class WaitList {
public:
    class Wait {
    public:
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> waiter) { _list->_waiting.push_back(waiter); }
        void await_resume() const noexcept {}

    private:
        friend class WaitList;
        explicit Wait(WaitList *list) : _list(list) {}
        WaitList *_list;
    };

    WaitList() = default;
    WaitList(const WaitList &) = delete;
    WaitList &operator=(const WaitList &) = delete;

    Wait wait() { return Wait(this); }
    bool empty() const { return _waiting.empty(); }

    // Resumes every coroutine waiting now, here and in order; one that waits again while they run waits
    // for the next call.
    void resumeAll();
    // Resumes the first waiting coroutine from the event loop, not inside the caller's frame; false when
    // nobody waits.
    bool resumeNextLater();

private:
    std::deque<std::coroutine_handle<>> _waiting;
};

} // namespace app
