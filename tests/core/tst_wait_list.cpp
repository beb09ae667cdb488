#include "tests/support/test_main.h"

#include <QtTest>

#include "app/core/wait_list.h"

#include <QCoro/QCoroTask>

using app::WaitList;

namespace {

// Waits on `list` `times` times, writing `name` to `log` after each wait.
QCoro::Task<> waiter(WaitList *list, QStringList *log, QString name, int times)
{
    for (int i = 0; i < times; ++i) {
        WaitList::Wait wait = list->wait();
        co_await wait;
        *log << name;
    }
}

} // namespace

class TestWaitList : public QObject {
    Q_OBJECT
private slots:
    // Everybody waiting goes on, in the order they came; whoever waits again meanwhile waits for the next call.
    void resumeAllResumesInOrderOnce()
    {
        WaitList list;
        QStringList log;
        QCoro::Task<> a = waiter(&list, &log, QStringLiteral("a"), 2);
        QCoro::Task<> b = waiter(&list, &log, QStringLiteral("b"), 1);
        QCoro::Task<> c = waiter(&list, &log, QStringLiteral("c"), 1);
        QVERIFY(log.isEmpty());
        QVERIFY(!list.empty());

        list.resumeAll();
        QCOMPARE(log, (QStringList{"a", "b", "c"}));
        QVERIFY(!list.empty()); // "a" waits again
        list.resumeAll();
        QCOMPARE(log, (QStringList{"a", "b", "c", "a"}));
        QVERIFY(list.empty());
        list.resumeAll(); // nobody: nothing happens
        QCOMPARE(log.size(), 4);
    }

    // One at a time, from the event loop rather than inside the caller.
    void resumeNextLaterHandsOnOneTurn()
    {
        WaitList list;
        QStringList log;
        QVERIFY(!list.resumeNextLater());
        QCoro::Task<> a = waiter(&list, &log, QStringLiteral("a"), 1);
        QCoro::Task<> b = waiter(&list, &log, QStringLiteral("b"), 1);

        QVERIFY(list.resumeNextLater());
        QVERIFY(log.isEmpty());
        QTRY_COMPARE(log, QStringList{"a"});
        QVERIFY(!list.empty());

        QVERIFY(list.resumeNextLater());
        QTRY_COMPARE(log, (QStringList{"a", "b"}));
        QVERIFY(list.empty());
        QVERIFY(!list.resumeNextLater());
    }
};

PLATTERA_TEST_GUILESS_MAIN(TestWaitList)
#include "tst_wait_list.moc"
