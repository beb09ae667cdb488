/*
 * Runs a print job under a shared busy overlay and stops waiting for it after a limit. _acquire
 * counts a user and shows the overlay; the release it returns counts that user off, and the last
 * one removes the overlay. runPrint starts the job through runJob, which stores the outcome in a
 * PrintResult, then waits for that result or the timer. The user count and the overlay pointer are
 * plain globals without a lock.
 */
#include "app/printing/print_loading_overlay.h"

#include "app/core/scheduler.h"
#include "app/kit/app_overlay.h"
#include "app/printing/print_busy_overlay.h"

#include <QCoroSignal>
#include <QDebug>

namespace app {

namespace {

int g_users = 0;
QPointer<PrintBusyOverlay> g_entry;

void show(QWidget *context)
{
    // A second user joins the overlay already up, which stays where the first caller's context put
    // it.
    if (g_entry)
        return;
    AppOverlay *overlay = context ? AppOverlay::of(context) : AppOverlay::root();
    if (!overlay)
        return; // the job still runs; only the cover is missing
    auto *entry = new PrintBusyOverlay(PrintLoadingOverlay::kMessage);
    overlay->insert(entry);
    entry->setFocus(Qt::OtherFocusReason);
    g_entry = entry;
}

void releaseOne()
{
    if (--g_users > 0)
        return;
    g_users = 0;
    if (g_entry)
        g_entry->remove();
    g_entry = nullptr;
}

QCoro::Task<> runJob(PrintJob job, PrintResult result)
{
    bool printed = false;
    try {
        printed = co_await job();
    } catch (const std::exception &error) {
        qDebug().noquote() << "[Printer] print job failed:" << error.what();
    } catch (...) {
        qDebug().noquote() << "[Printer] print job failed";
    }
    result.complete(printed);
}

// Wakes a waiting coroutine when the result arrives or the wait is over, whichever is first.
class WaitRace : public QObject {
    Q_OBJECT
signals:
    void over();
};

} // namespace

std::shared_ptr<void> releaseOverlayAfter(int ms, std::function<void()> release)
{
    return Scheduler::current().schedule(ms, false, std::move(release));
}

std::function<void()> PrintLoadingOverlay::_acquire(QWidget *context)
{
    ++g_users;
    show(context);
    // Copies of the returned function share this flag, so a timer and a caller can both hold one
    // and the user is still counted off once.
    auto released = std::make_shared<bool>(false);
    return [released] {
        if (*released)
            return;
        *released = true;
        releaseOne();
    };
}

int PrintLoadingOverlay::userCount()
{
    return g_users;
}

bool PrintLoadingOverlay::isShown()
{
    return !g_entry.isNull();
}

QCoro::Task<PrintAttempt> PrintLoadingOverlay::runPrint(PrintJob job, QWidget *context)
{
    const std::function<void()> release = _acquire(context);
    const PrintResult future;
    runJob(std::move(job), future); // keeps running past the wait

    // For a job that ended without suspending, onFinished would emit over before anything awaited
    // it, and the wait would last until the timer.
    if (!future.isFinished()) {
        WaitRace race;
        std::unique_ptr<ScheduledCall> limit =
            Scheduler::current().schedule(kWaitMs, false, [&race] { emit race.over(); });
        // With the race as context, a result that comes after the limit finds it gone and leaves
        // it alone.
        future.onFinished(&race, [&race](bool) { emit race.over(); });
        co_await qCoro(&race, &WaitRace::over);
    }
    release();
    if (future.isFinished())
        co_return PrintAttempt::completed(future.value(), future);
    co_return PrintAttempt::pending(future);
}

} // namespace app

#include "print_loading_overlay.moc"
