/*
 * Checks the loading scene in two ways: as functions of a progress running from 0 to 1, and as a
 * live widget. The blink and dot tests call static functions, so they need neither a window nor a
 * clock. The widget tests build the scene with true for the form that has text labels, or false
 * for the compact one, and read its labels, animation and size choice back. One further test draws
 * the splash's label class beside a plain QLabel and compares the two pictures pixel by pixel.
 */
#include "app/kit/kelvaro_loading.h"
#include "app/kit/line_label.h"
#include "tests/support/test_main.h"

#include <QImage>
#include <QLabel>
#include <QVariantAnimation>
#include <QtTest>

using app::KelvaroLoading;

class TestKelvaroLoading : public QObject {
    Q_OBJECT
private slots:
    // The rows sit close to the edges of the two blinks, whose ends count as closed: 0.38 gives
    // true and 0.381 false, 0.84 gives true and 0.85 false.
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

    // Each later dot runs 0.18 of a cycle behind the one before it. Dot 0 is faintest at 0.0 and
    // brightest at 0.5, so dot 1 is faintest at 0.18 and brightest at 0.68, and dot 2 is faintest
    // at 0.36.
    void dotsPulseOneAfterAnother()
    {
        QCOMPARE(KelvaroLoading::dotOpacity(0, 0.0), 0.35);
        QCOMPARE(KelvaroLoading::dotOpacity(0, 0.5), 1.0);
        QCOMPARE(KelvaroLoading::dotOpacity(1, 0.18), 0.35);
        QCOMPARE(KelvaroLoading::dotOpacity(2, 0.36), 0.35);
        QCOMPARE(KelvaroLoading::dotOpacity(1, 0.68), 1.0);
        // The sweep also meets moments before a dot's own start, such as dot 2 at 0.1, where 0.1 -
        // 0.36 is negative; the opacity must stay in range there too. The 1e-9 margin absorbs
        // floating-point rounding at both bounds.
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
        // For a Qt animation, -1 means that it repeats until it is stopped.
        QCOMPARE(loop->loopCount(), -1);
        const double first = loading.progress();
        // The animation advances on timer events, so the check has to keep the event loop running;
        // a plain QVERIFY would give it no chance to move.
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

    // The splash's labels draw a line without a text layout; a Latin text (no word-break dictionary on
    // either side) must come out exactly as QLabel draws it, and a text that must wrap is QLabel's.
    void lineLabelMatchesQLabel_data()
    {
        QTest::addColumn<QString>("styleSheet");
        QTest::addColumn<bool>("wrap");
        QTest::addColumn<int>("align");
        QTest::addColumn<int>("width");
        QTest::newRow("centred") << QString() << false << int(Qt::AlignCenter) << 300;
        // The padding adds 32 px to the width and 10 px to the height, so this row also compares
        // how the style sheet's box is measured.
        QTest::newRow("pill") << QStringLiteral("color: white; background: #2e7d32; border-radius: 12px; padding: 5px 16px;")
                              << false << int(Qt::AlignCenter) << 320;
        QTest::newRow("wrapping, fits") << QString() << true << int(Qt::AlignCenter) << 400;
        QTest::newRow("left") << QString() << false << int(Qt::AlignLeft | Qt::AlignVCenter) << 300;
        QTest::newRow("wrapping, too narrow") << QString() << true << int(Qt::AlignCenter) << 90;
    }

    void lineLabelMatchesQLabel()
    {
        QFETCH(QString, styleSheet);
        QFETCH(bool, wrap);
        QFETCH(int, align);
        QFETCH(int, width);
        const QString text = QStringLiteral("Preparing the store - POS Plattera");
        QLabel reference(text);
        // Measured first with another text and font: what it keeps must follow the changes.
        app::LineLabel line(QStringLiteral("Kelvaro"));
        QVERIFY(line.sizeHint().isValid());
        line.setText(text);
        // Both labels take the same settings in the same order through the QLabel interface. The
        // cast is needed because the elements of the braced list must share one pointer type.
        for (QLabel *label : {&reference, static_cast<QLabel *>(&line)}) {
            label->setStyleSheet(styleSheet);
            label->setWordWrap(wrap);
            label->setAlignment(Qt::Alignment(align));
            QFont font = label->font();
            font.setPixelSize(15);
            label->setFont(font);
            // Applies the style sheet and font before the sizes are read; otherwise polishing
            // could wait until the label is first shown.
            label->ensurePolished();
        }
        if (!wrap)
            QCOMPARE(line.sizeHint(), reference.sizeHint());
        QCOMPARE(line.heightForWidth(width), reference.heightForWidth(width));
        // Wrapped text gets exactly the height it needs at this width. A single line gets 10 px
        // more than its hint, so a difference in vertical alignment would move the text and show
        // in the pixels.
        const int height = wrap ? reference.heightForWidth(width) : reference.sizeHint().height() + 10;
        auto render = [&](QLabel &label) {
            label.resize(width, height);
            QImage image(label.size(), QImage::Format_ARGB32_Premultiplied);
            // A new QImage starts with undefined pixels. The same fill in both pictures limits the
            // comparison to what the labels paint.
            image.fill(Qt::magenta);
            label.render(&image);
            return image;
        };
        QCOMPARE(render(line), render(reference));
    }

    void compactShowsNoTextAtAll()
    {
        KelvaroLoading compact(false, QStringLiteral("กำลังโหลด"));
        compact.show();
        // findChildren returns hidden children too, so the compact form may not even hold an
        // invisible label. The message is still kept and can be read back.
        QVERIFY(compact.findChildren<QLabel *>().isEmpty());
        QCOMPARE(compact.message(), QStringLiteral("กำลังโหลด"));
    }

    // The switch lies at a height of 560: 559 uses the small sizes and 560 does not. Both heights
    // are tried on the same widget, so the choice has to follow a resize and cannot be fixed at
    // construction.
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

PLATTERA_TEST_MAIN(TestKelvaroLoading)
#include "tst_kelvaro_loading.moc"
