// An await whose coroutine never ends fails its test function with a message, and the program ends
// instead of hanging until ctest kills it; a wait for a widget that runs out fails its function too.
#include "tests/support/test_main.h"

#include <QProcess>
#include <QtTest>

class TestAwaitLimit : public QObject {
    Q_OBJECT
private slots:
    void hungAwaitFailsItsFunction()
    {
        QProcess probe;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("PLATTERA_TEST_AWAIT_S"), QStringLiteral("0.5"));
        probe.setProcessEnvironment(environment);
        probe.setProcessChannelMode(QProcess::MergedChannels);
        probe.start(QCoreApplication::applicationFilePath(), {QStringLiteral("await_limit_probe")});
        QVERIFY(probe.waitForStarted());
        // Far beyond the limit the probe is given; it only bounds this test if the limit does not hold.
        const bool ended = probe.waitForFinished(60000);
        const QString told = QString::fromUtf8(probe.readAll());
        if (!ended)
            probe.kill();
        QVERIFY2(ended, qPrintable(told));
        QCOMPARE(probe.exitStatus(), QProcess::NormalExit);
        QVERIFY2(probe.exitCode() != 0, qPrintable(told));
        QVERIFY2(told.contains(QStringLiteral("PASS   : AwaitLimitProbe::endsInTime()")), qPrintable(told));
        QVERIFY2(told.contains(QStringLiteral("FAIL!  : AwaitLimitProbe::neverEnds() the awaited coroutine did not "
                                              "end within 500 ms")),
                 qPrintable(told));
        QVERIFY2(told.contains(QStringLiteral("await_limit_probe.cpp")), qPrintable(told));
        QVERIFY2(told.contains(QStringLiteral("FAIL!  : AwaitLimitProbe::aWaitThatRunsOut() waited for the flag "
                                              "nobody sets, in vain for 500 ms")),
                 qPrintable(told));
        QVERIFY2(!told.contains(QStringLiteral("went on past")), qPrintable(told));
    }
};

PLATTERA_TEST_GUILESS_MAIN(TestAwaitLimit)
#include "tst_await_limit.moc"
