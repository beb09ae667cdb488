/*
 * Runs a heap trim on a pool thread after a quiet spell. request watches the application's events
 * and starts a timed call, input seen by eventFilter restarts it, and run stops watching and hands
 * the trim to the pool. A non-null _call means a trim is waiting.
 */
#include "app/core/idle_memory_trim.h"

#include "app/core/scheduler.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThreadPool>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace app {

namespace {

void trimHeap()
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

bool isInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
        return true;
    default:
        return false;
    }
}

} // namespace

IdleMemoryTrim &IdleMemoryTrim::instance()
{
    // Never deleted, so no destructor of this QObject runs during static teardown.
    static IdleMemoryTrim *trim = new IdleMemoryTrim;
    return *trim;
}

IdleMemoryTrim::IdleMemoryTrim() : _trim(trimHeap) {}

void IdleMemoryTrim::setTrimFunction(std::function<void()> trim)
{
    _trim = trim ? std::move(trim) : std::function<void()>(trimHeap);
}

void IdleMemoryTrim::request()
{
    // With a call already waiting the filter is in place, so a repeated request only restarts the
    // wait.
    if (!_call && QCoreApplication::instance())
        QCoreApplication::instance()->installEventFilter(this);
    arm();
}

void IdleMemoryTrim::arm()
{
    // Replacing _call destroys the earlier handle, which cancels its run; two requests one second
    // apart give a single trim, 3000 ms after the second.
    _call = Scheduler::current().schedule(kQuietMs, false, [this] { run(); });
}

bool IdleMemoryTrim::eventFilter(QObject *watched, QEvent *event)
{
    // One input event reaches the filter once per widget it passes through; a restart each time is cheap.
    if (_call && isInput(event->type()))
        arm();
    // The base filter returns false, so input is observed and still reaches its widget.
    return QObject::eventFilter(watched, event);
}

void IdleMemoryTrim::run()
{
    // Cleared first, so pending() turns false and the next request installs the filter again.
    _call.reset();
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
    QThreadPool::globalInstance()->start(_trim);
}

} // namespace app
