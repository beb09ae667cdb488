#pragma once

#include "app/printing/print_result.h"

#include <QCoro/QCoroTask>
#include <QPointer>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace app {

// How a print under the busy overlay went: finished within the wait (with its result), or still running,
// with `future` giving its result later. `future` never fails: a job that throws gives false.
struct PrintAttempt {
    bool isCompleted = false;
    bool success = false;
    PrintResult future;

    static PrintAttempt completed(bool success, PrintResult future) { return {true, success, std::move(future)}; }
    static PrintAttempt pending(PrintResult future) { return {false, false, std::move(future)}; }
};

using PrintJob = std::function<QCoro::Task<bool>()>;

// Calls `release` after `ms` on the current scheduler unless the returned handle is dropped first.
std::shared_ptr<void> releaseOverlayAfter(int ms, std::function<void()> release);

// Screens print through runPrint: a busy overlay covers the window while the job runs, at most 6 s; a job
// still running then goes on in the background. Overlapping calls share one overlay, which goes when the
// last of them lets go. Static members only; UI thread.
class PrintLoadingOverlay {
public:
    static constexpr int kWaitMs = 6000;
    static inline const QString kMessage = QStringLiteral("กำลังเตรียม POS Plattera");

    // Never throws; returns at most about 6 s after the call. The job is started at once.
    static QCoro::Task<PrintAttempt> runPrint(PrintJob job, QWidget *context);

    // For jobs with a result of their own: the overlay stays at most 6 s, the caller waits for the job and
    // gets its value or its exception (after the overlay was let go).
    template <typename T>
    static QCoro::Task<T> run(std::function<QCoro::Task<T>()> job, QWidget *context);

    // Users of the overlay right now, and whether it is shown.
    static int userCount();
    static bool isShown();

    // Shows the overlay unless it is; counts one user. The returned release is for that one user and
    // works once; calling it again does nothing.
    static std::function<void()> _acquire(QWidget *context);
};

template <typename T>
QCoro::Task<T> PrintLoadingOverlay::run(std::function<QCoro::Task<T>()> job, QWidget *context)
{
    std::function<void()> release = _acquire(context);
    std::shared_ptr<void> timer = releaseOverlayAfter(kWaitMs, release);
    std::exception_ptr error;
    std::optional<T> value;
    try {
        value.emplace(co_await job());
    } catch (...) {
        error = std::current_exception();
    }
    timer.reset();
    release();
    if (error)
        std::rethrow_exception(error);
    co_return std::move(*value);
}

} // namespace app
