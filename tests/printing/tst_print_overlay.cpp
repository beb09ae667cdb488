// Printing under the busy overlay: the 6-second wait, the job that goes on behind it, and one overlay for
// overlapping prints. Time runs on a manual clock.
#include "app/core/manual_scheduler.h"
#include "app/printing/print_busy_overlay.h"
#include "app/printing/print_loading_overlay.h"
#include "tests/support/test_support.h"
#include "tests/support/test_main.h"

#include <QtTest>

using app::PrintAttempt;
using app::PrintLoadingOverlay;

namespace {

// A job that ends after `ms` on the current scheduler with `result`, or throws.
app::PrintJob timedJob(int ms, bool result, bool throws = false)
{
    // The captures live in the lambda object, not in the coroutine's frame, and are read again
    // after the sleep. Whoever runs the job must keep the PrintJob alive until the task ends.
    return [ms, result, throws]() -> QCoro::Task<bool> {
        co_await app::Scheduler::current().sleep(ms);
        if (throws)
            throw std::runtime_error("printer exploded");
        co_return result;
    };
}

// Looks through all descendants of the window, so a second overlay would be counted even if it
// were hidden or covered.
int overlaysOn(QWidget &window)
{
    return int(window.findChildren<app::PrintBusyOverlay *>().size());
}

} // namespace

class TestPrintOverlay : public QObject {
    Q_OBJECT

    app::ManualScheduler clock;
    std::unique_ptr<QWidget> window;

    // Starts runPrint and keeps its outcome in `out` when it arrives.
    QCoro::Task<> startPrint(app::PrintJob job, std::optional<PrintAttempt> &out)
    {
        // `out` stays empty until runPrint returns, which is how the tests tell "still waiting"
        // from "answered". It is held by reference and must outlive the task.
        out = co_await PrintLoadingOverlay::runPrint(std::move(job), window.get());
    }

    // Moves the clock, then runs the posted events, so that results delivered through the event
    // loop have arrived before the next check.
    void advance(int ms)
    {
        clock.advance(ms);
        QCoreApplication::processEvents();
    }

private slots:
    void init()
    {
        // The clock must be current before a job or overlay asks for a sleep; otherwise the wait
        // would not follow advance().
        app::Scheduler::setCurrent(&clock);
        window = std::make_unique<QWidget>();
        window->resize(800, 600);
        window->show();
    }
    void cleanup()
    {
        // The window goes while the manual clock is still the current scheduler, so nothing in it
        // is torn down against another one.
        window.reset();
        app::Scheduler::setCurrent(nullptr);
    }

    void quickJobCompletes()
    {
        std::optional<PrintAttempt> attempt;
        auto running = startPrint(timedJob(2000, true), attempt);
        // No time has passed yet: the overlay must be up by the time startPrint first suspends.
        QCOMPARE(overlaysOn(*window), 1);
        QVERIFY(!attempt);
        advance(2000);
        QVERIFY(attempt);
        QVERIFY(attempt->isCompleted);
        QVERIFY(attempt->success);
        QVERIFY(!PrintLoadingOverlay::isShown());
        QCOMPARE(PrintLoadingOverlay::userCount(), 0);
    }

    void longJobGoesOnBehindTheWait()
    {
        std::optional<PrintAttempt> attempt;
        auto running = startPrint(timedJob(10000, true), attempt);
        // Stops one millisecond short of the limit, so the next step of 1 pins the change to
        // exactly 6000.
        advance(5999);
        QVERIFY(!attempt);
        advance(1);
        QVERIFY(attempt);
        QVERIFY(!attempt->isCompleted);
        QVERIFY(!attempt->success);
        QVERIFY(!PrintLoadingOverlay::isShown());
        QVERIFY(!attempt->future.isFinished());
        // 6000 + 4000 reaches the job's own end at 10000. The attempt was handed out as not
        // completed, yet its future still brings the true result.
        advance(4000);
        QVERIFY(attempt->future.isFinished());
        QVERIFY(attempt->future.value());
    }

    void throwingJobIsAFailedPrint()
    {
        std::optional<PrintAttempt> attempt;
        auto running = startPrint(timedJob(100, true, true), attempt);
        advance(100);
        QVERIFY(attempt);
        QVERIFY(attempt->isCompleted);
        QVERIFY(!attempt->success);
        QVERIFY(attempt->future.isFinished());
        // The exception has become a plain false in the future; had it been stored there, value()
        // would throw it again here.
        QVERIFY(!attempt->future.value());

        // Thrown before its first wait, too.
        std::optional<PrintAttempt> early;
        // This lambda has no co_await or co_return, so it is an ordinary function that throws when
        // called, before any task exists. The call itself must be guarded, not just the awaiting,
        // and the outcome is there without advancing the clock.
        auto now = startPrint([]() -> QCoro::Task<bool> { throw std::runtime_error("no"); }, early);
        QVERIFY(early && early->isCompleted && !early->success);
    }

    void overlappingPrintsShareOneOverlay()
    {
        std::optional<PrintAttempt> first, second;
        auto a = startPrint(timedJob(3000, true), first);
        advance(1000);
        // The second job starts at 1000 and ends at 4000, while the first ends at 3000. Between
        // those times one user remains and the overlay has to stay.
        auto b = startPrint(timedJob(3000, false), second);
        QCOMPARE(overlaysOn(*window), 1);
        QCOMPARE(PrintLoadingOverlay::userCount(), 2);
        advance(2000);
        QVERIFY(first && first->success);
        QVERIFY(PrintLoadingOverlay::isShown()); // the second still holds it
        QCOMPARE(overlaysOn(*window), 1);
        advance(1000);
        QVERIFY(second && second->isCompleted && !second->success);
        QVERIFY(!PrintLoadingOverlay::isShown());
    }

    void runGivesTheJobsOwnResultAfterTheOverlayWent()
    {
        std::optional<int> value;
        std::function<QCoro::Task<int>()> job = []() -> QCoro::Task<int> {
            co_await app::Scheduler::current().sleep(10000);
            co_return 42;
        };
        // The lambda is named because its task reads the captured references after suspending; a
        // temporary would be gone by then.
        auto wait = [&]() -> QCoro::Task<> { value = co_await PrintLoadingOverlay::run(job, window.get()); };
        auto waiting = wait();
        QVERIFY(PrintLoadingOverlay::isShown());
        advance(6000);
        QVERIFY(!PrintLoadingOverlay::isShown());
        QVERIFY(!value);
        advance(4000);
        QCOMPARE(value, 42);
        QCOMPARE(PrintLoadingOverlay::userCount(), 0);
    }

    void overlayBlocksTheScreenBeneath()
    {
        std::optional<PrintAttempt> attempt;
        auto running = startPrint(timedJob(1000, true), attempt);
        auto *overlay = window->findChild<app::PrintBusyOverlay *>();
        QVERIFY(overlay);
        QCOMPARE(overlay->geometry(), window->rect());
        // childAt gives the topmost visible child at that point, so a click there would reach the
        // overlay and nothing under it.
        QCOMPARE(window->childAt(QPoint(5, 5)), static_cast<QWidget *>(overlay));
        // Lets the job finish, so that its hold on the shared overlay does not run into the next
        // test.
        advance(1000);
    }
};

PLATTERA_TEST_MAIN(TestPrintOverlay)
#include "tst_print_overlay.moc"
