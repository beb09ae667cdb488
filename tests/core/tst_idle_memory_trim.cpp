// The heap is trimmed only once the till is at rest: input keeps putting it off, requests made meanwhile
// make one trim, and the trim runs off the UI thread.
#include "app/core/idle_memory_trim.h"
#include "app/core/manual_scheduler.h"
#include "tests/support/test_main.h"

#include <QAtomicInt>
#include <QThread>
#include <QtTest>

using app::IdleMemoryTrim;

class TestIdleMemoryTrim : public QObject {
    Q_OBJECT
    std::unique_ptr<app::ManualScheduler> _clock;
    QAtomicInt _trims;
    QAtomicPointer<QThread> _trimThread;

private slots:
    void init()
    {
        _clock = std::make_unique<app::ManualScheduler>();
        app::Scheduler::setCurrent(_clock.get());
        _trims = 0;
        IdleMemoryTrim::instance().setTrimFunction([this] {
            _trimThread = QThread::currentThread();
            ++_trims;
        });
    }
    void cleanup()
    {
        IdleMemoryTrim::instance().setTrimFunction({});
        app::Scheduler::setCurrent(nullptr);
        _clock.reset();
    }

    void inputPutsTheTrimOffAndItRunsOnceOffTheUiThread()
    {
        IdleMemoryTrim &trim = IdleMemoryTrim::instance();
        QObject screen;
        trim.request();
        _clock->advance(IdleMemoryTrim::kQuietMs - 100);
        QEvent press(QEvent::MouseButtonPress);
        QCoreApplication::sendEvent(&screen, &press); // the cashier is at work
        trim.request();
        _clock->advance(IdleMemoryTrim::kQuietMs - 100);
        QVERIFY(trim.pending());
        QCOMPARE(_trims.loadRelaxed(), 0);

        _clock->advance(200);
        QVERIFY(!trim.pending());
        QTRY_COMPARE(_trims.loadRelaxed(), 1);
        QVERIFY(_trimThread.loadRelaxed() != QThread::currentThread());

        // Nothing more is armed: input after the trim starts none.
        QCoreApplication::sendEvent(&screen, &press);
        _clock->advance(IdleMemoryTrim::kQuietMs * 2);
        QTest::qWait(50);
        QCOMPARE(_trims.loadRelaxed(), 1);
    }
};

PLATTERA_TEST_GUILESS_MAIN(TestIdleMemoryTrim)
#include "tst_idle_memory_trim.moc"
