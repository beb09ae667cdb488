// The heap is trimmed only once the till is at rest: real input keeps putting it off, requests made meanwhile
// make one trim, and the trim runs off the UI thread.
#include "app/core/idle_memory_trim.h"
#include "app/core/manual_scheduler.h"
#include "tests/support/test_main.h"

#include <QAtomicInt>
#include <QLineEdit>
#include <QThread>
#include <QThreadPool>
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

    // Real clicks and keys on a widget each put the trim off by the whole quiet time; nothing but input
    // re-arms it here, so a trim that ignored input would run 3 s after the request.
    void inputPutsTheTrimOffAndItRunsOnceOffTheUiThread()
    {
        IdleMemoryTrim &trim = IdleMemoryTrim::instance();
        QLineEdit field;
        field.show();
        QVERIFY(QTest::qWaitForWindowExposed(&field));
        trim.request();
        trim.request(); // two requests, one trim
        _clock->advance(IdleMemoryTrim::kQuietMs - 100);
        QTest::mouseClick(&field, Qt::LeftButton); // the cashier is at work
        _clock->advance(IdleMemoryTrim::kQuietMs - 100);
        QTest::keyClick(&field, Qt::Key_A);
        _clock->advance(IdleMemoryTrim::kQuietMs - 1);
        QVERIFY(trim.pending());
        QCOMPARE(_trims.loadRelaxed(), 0);

        _clock->advance(1); // 3 s after the last key
        QVERIFY(!trim.pending());
        QTRY_COMPARE(_trims.loadRelaxed(), 1);
        QVERIFY(_trimThread.loadRelaxed() != QThread::currentThread());

        // Nothing more is armed: input after the trim starts none.
        QTest::keyClick(&field, Qt::Key_B);
        _clock->advance(IdleMemoryTrim::kQuietMs * 2);
        QThreadPool::globalInstance()->waitForDone();
        QCOMPARE(_trims.loadRelaxed(), 1);
    }
};

PLATTERA_TEST_MAIN(TestIdleMemoryTrim)
#include "tst_idle_memory_trim.moc"
