// Not a test of its own: tst_await_limit runs it as a child process and reads what it told.
#include "tests/support/test_main.h"
#include "tests/support/test_support.h"
#include "tests/support/wait_until.h"

#include "app/core/wait_list.h"

#include <QtTest>

namespace {

QCoro::Task<int> afterWaiting(app::WaitList *list)
{
    app::WaitList::Wait wait = list->wait();
    co_await wait;
    co_return 7;
}

} // namespace

class AwaitLimitProbe : public QObject {
    Q_OBJECT
private slots:
    void endsInTime()
    {
        app::WaitList list;
        QTimer::singleShot(10, [&list] { list.resumeAll(); });
        QCOMPARE(testing::await(afterWaiting(&list)), 7);
    }
    // Nobody sets the flag: the wait fails this function and tells its caller to go no further.
    void aWaitThatRunsOut()
    {
        const bool flag = false;
        if (!testing::waitUntil([&flag] { return flag; }, "the flag nobody sets"))
            return;
        qWarning("went on past a wait that ran out");
    }
    // Nobody resumes the list.
    void neverEnds()
    {
        app::WaitList list;
        testing::await(afterWaiting(&list));
    }
};

PLATTERA_TEST_GUILESS_MAIN(AwaitLimitProbe)
#include "await_limit_probe.moc"
