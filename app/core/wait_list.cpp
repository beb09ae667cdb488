#include "app/core/wait_list.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace app {

void WaitList::resumeAll()
{
    // Moved out first: a resumed coroutine may wait on this list again, or end the owner of the list.
    const std::deque<std::coroutine_handle<>> waiting = std::move(_waiting);
    _waiting.clear();
    for (const std::coroutine_handle<> waiter : waiting)
        waiter.resume();
}

bool WaitList::resumeNextLater()
{
    if (_waiting.empty())
        return false;
    const std::coroutine_handle<> next = _waiting.front();
    _waiting.pop_front();
    QMetaObject::invokeMethod(QCoreApplication::instance(), [next] { next.resume(); }, Qt::QueuedConnection);
    return true;
}

} // namespace app
