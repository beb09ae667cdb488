#include "app/kit/kelvaro_loading.h"

#include <QLabel>
#include <QVariantAnimation>
#include <QtTest>

using app::KelvaroLoading;

class TestKelvaroLoading : public QObject {
    Q_OBJECT
private slots:
    void blinks_data()
    {
        QTest::addColumn<double>("progress");
        QTest::addColumn<bool>("closed");
        QTest::newRow("start") << 0.0 << false;
        QTest::newRow("just before the first") << 0.319 << false;
        QTest::newRow("first opens") << 0.32 << true;
        QTest::newRow("first ends") << 0.38 << true;
        QTest::newRow("after the first") << 0.381 << false;
        QTest::newRow("second") << 0.8 << true;
        QTest::newRow("second ends") << 0.84 << true;
        QTest::newRow("after the second") << 0.85 << false;
    }

    void blinks()
    {
        QFETCH(double, progress);
        QFETCH(bool, closed);
        QCOMPARE(KelvaroLoading::eyesClosed(progress), closed);
    }

    void dotsPulseOneAfterAnother()
    {
        QCOMPARE(KelvaroLoading::dotOpacity(0, 0.0), 0.35);
        QCOMPARE(KelvaroLoading::dotOpacity(0, 0.5), 1.0);
        QCOMPARE(KelvaroLoading::dotOpacity(1, 0.18), 0.35);
        QCOMPARE(KelvaroLoading::dotOpacity(2, 0.36), 0.35);
        QCOMPARE(KelvaroLoading::dotOpacity(1, 0.68), 1.0);
        for (int i = 0; i < 3; ++i)
            for (double t = 0; t <= 1.0; t += 0.01) {
                const double opacity = KelvaroLoading::dotOpacity(i, t);
                QVERIFY(opacity >= 0.35 - 1e-9 && opacity <= 1.0 + 1e-9);
            }
    }

    void oneLoopOf2800MsDrivesTheScene()
    {
        KelvaroLoading loading(false);
        loading.show();
        auto *loop = loading.findChild<QVariantAnimation *>();
        QVERIFY(loop);
        QCOMPARE(loop->duration(), KelvaroLoading::kCycleMs);
        QCOMPARE(loop->loopCount(), -1);
        const double first = loading.progress();
        QTRY_VERIFY(loading.progress() != first);
    }

    void fullScreenShowsTheMessageOrTheDefault()
    {
        KelvaroLoading empty(true);
        empty.resize(800, 700);
        auto *message = empty.findChild<QLabel *>(QStringLiteral("KelvaroLoadingMessage"));
        QCOMPARE(message->text(), QStringLiteral("กำลังเตรียมระบบ POS..."));
        QCOMPARE(empty.findChild<QLabel *>(QStringLiteral("KelvaroLoadingTitle"))->text(), QStringLiteral("POS Plattera"));
        QCOMPARE(empty.findChild<QLabel *>(QStringLiteral("KelvaroLoadingTagline"))->text(),
                 QStringLiteral("ระบบจัดการร้านค้าอัจฉริยะ • POS Plattera"));

        KelvaroLoading given(true, QStringLiteral("กำลังโหลดข้อมูลร้านค้า..."));
        QCOMPARE(given.findChild<QLabel *>(QStringLiteral("KelvaroLoadingMessage"))->text(),
                 QStringLiteral("กำลังโหลดข้อมูลร้านค้า..."));
    }

    void compactShowsNoTextAtAll()
    {
        KelvaroLoading compact(false, QStringLiteral("กำลังโหลด"));
        compact.show();
        QVERIFY(compact.findChildren<QLabel *>().isEmpty());
        QCOMPARE(compact.message(), QStringLiteral("กำลังโหลด"));
    }

    void smallHeightsUseSmallerSizes()
    {
        KelvaroLoading loading(true);
        loading.resize(900, 559);
        loading.show();
        QVERIFY(loading.usesSmallSizes());
        loading.resize(900, 560);
        QVERIFY(!loading.usesSmallSizes());
    }
};

QTEST_MAIN(TestKelvaroLoading)
#include "tst_kelvaro_loading.moc"
