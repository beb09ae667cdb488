// Printed QR codes: table-QR slips (size, picture, job, pauses between slips) and the PromptPay payment
// request, read back from the bytes the printer gets.
#include "app/core/preferences_store.h"
#include "app/core/scheduler.h"
#include "app/pos/payment_records.h"
#include "app/printing/printer_service.h"
#include "tests/data/db_test_support.h"
#include "tests/printing/escpos_picture.h"
#include "tests/printing/print_test_env.h"
#include "tests/printing/printer_doubles.h"
#include "tests/support/test_main.h"

#include <QtTest>

using app::PreferencesStore;
using app::PrinterService;

namespace {

using printing_test::kBrand;
// The tests expect this text back from the printed code. The list test appends a letter to it, so
// that each slip carries its own link.
const QString kLink = QStringLiteral("https://order.plattera.test/s/store-1?table=tok-1");

// The system's timers, with every requested wait written down.
class RecordingScheduler : public app::Scheduler {
public:
    // One entry per request, in the order the timers were asked for, whatever asked for them. A
    // test clears the list to look at a later call by itself.
    QList<int> waits;
    qint64 nowMs() const override { return app::Scheduler::system().nowMs(); }
    // The wait is noted before the real timer is started with the same length, so printing runs at
    // its true pace and the test reads the waits afterwards.
    std::unique_ptr<app::ScheduledCall> schedule(int ms, bool repeating, std::function<void()> fn) override
    {
        waits << ms;
        return app::Scheduler::system().schedule(ms, repeating, std::move(fn));
    }
};

// Rows and columns of the black dots inside a band of rows.
QRect blackBox(const QImage &picture, int top, int bottom)
{
    // Starts as a null rectangle, and a null rectangle united with a dot gives that dot. A band
    // without black dots therefore returns width 0 and fails the size check.
    QRect box;
    // The bottom row is exclusive: a top of 78 and a bottom of 278 read 200 rows. The band must
    // lie inside the picture.
    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (qGray(picture.pixel(x, y)) < 128)
                box |= QRect(x, y, 1, 1);
    return box;
}

} // namespace

// Builds table-QR slips and PromptPay requests and reads them back as pictures, decoded codes or
// raw job bytes. Tests of the drawing call PrinterService directly. Tests of printing first call
// useLoopbackPrinter, which points the static port and the settings of kBrand at a local listener,
// and then wait for its jobs. The port and the current scheduler are shared by the whole process,
// so cleanup puts them back after each test.
class TestTableQrPrint : public QObject {
    Q_OBJECT
    printing_test::Environment _env;
    // Replaced before each test function and each data row, and dropped after it.
    std::unique_ptr<dbtest::DatabaseFolder> _db;
    // Null until a test calls useLoopbackPrinter.
    std::unique_ptr<printing_test::LoopbackPrinter> _printer;

    // Must run before the print call. The settings are stored under keys ending in kBrand, so a
    // job printed for another brand would not use them.
    void useLoopbackPrinter(int feedLines, const QString &paper = QStringLiteral("58mm"))
    {
        _printer = std::make_unique<printing_test::LoopbackPrinter>();
        // The port is known once the listener exists, so the printer is made first.
        PrinterService::networkPort = _printer->port();
        PreferencesStore::instance().setString(QStringLiteral("printer_ip_") + kBrand, QStringLiteral("127.0.0.1"));
        PreferencesStore::instance().setInt(QStringLiteral("printer_feed_lines_") + kBrand, feedLines);
        PreferencesStore::instance().setString(QStringLiteral("printer_paper_size_") + kBrand, paper);
    }

private slots:
    void init()
    {
        _env.reset();
        _db = std::make_unique<dbtest::DatabaseFolder>();
    }
    void cleanup()
    {
        // The recording scheduler is a local of its test and is gone by now, so the pointer to it
        // must be cleared. It is done here because a failed check leaves the test early.
        app::Scheduler::setCurrent(nullptr);
        PrinterService::networkPort = 9100;
        _printer.reset();
        _db.reset();
    }

    void slipSizesAndCode_data()
    {
        QTest::addColumn<bool>("is80mm");
        QTest::addColumn<QString>("table");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("qrTop");
        QTest::addColumn<int>("qrSide");
        QTest::newRow("58 mm, table") << false << "A1" << 372 << 370 << 42 + 24 + 12 << 200;
        // A table name of spaces counts as no table: the slip is 30 dots shorter than in the row
        // above and the code starts 24 dots higher.
        QTest::newRow("58 mm, blank table") << false << "  " << 372 << 340 << 42 + 12 << 200;
        QTest::newRow("80 mm, table") << true << "โต๊ะ 5" << 558 << 440 << 48 + 28 + 12 << 260;
        QTest::newRow("80 mm, no table") << true << "" << 558 << 410 << 48 + 12 << 260;
    }
    void slipSizesAndCode()
    {
        QFETCH(bool, is80mm);
        QFETCH(QString, table);
        QFETCH(int, width);
        QFETCH(int, qrSide);
        QFETCH(int, qrTop);
        // The store name is left empty, so the expected sizes hold for a slip without a name.
        const QImage slip = PrinterService::_buildQrImage(kLink, QString(), is80mm, table);
        QCOMPARE(slip.width(), width);
        // QTEST reads the expected value from the data column itself, which is why height is not
        // fetched above.
        QTEST(slip.height(), "height");
        // The code: a square of the given side, centred, between the two separators.
        const QRect code = blackBox(slip, qrTop, qrTop + qrSide);
        // A QR code has finder patterns in three corners, so its black dots reach the full side
        // both ways. A code drawn too low loses rows at the band's end and measures short.
        QVERIFY2(qAbs(code.width() - qrSide) <= 1 && qAbs(code.height() - qrSide) <= 1,
                 qPrintable(QStringLiteral("code %1x%2").arg(code.width()).arg(code.height())));
        // QRect::right() is the last column inside the box, hence the 1. On 58 mm a code of 200 in
        // 372 leaves 86 dots on each side.
        QVERIFY(qAbs(code.left() - (width - code.right() - 1)) <= 1);
        QCOMPARE(printing_test::decodeQr(slip), QStringList{kLink});
    }

    // The slip's store name wraps like a ticket's: the table line and the code move down below it.
    void aLongStoreNameLeavesTheSlipsTableClear()
    {
        for (const bool is80mm : {false, true}) {
            // The helper calls this with store names and tables of its choice. The ticket layout
            // tests hand it a function of the same shape.
            const auto render = [is80mm](const QString &store, const QString &table) {
                return PrinterService::_buildQrImage(kLink, store, is80mm, table);
            };
            // An empty answer means no clash, and any other text is the failure message.
            const QString clash = printing_test::tableLineClash(render, printing_test::longStoreName());
            QVERIFY2(clash.isEmpty(), qPrintable((is80mm ? QStringLiteral("80 mm: ") : QStringLiteral("58 mm: ")) + clash));
            QCOMPARE(printing_test::decodeQr(render(printing_test::longStoreName(), QStringLiteral("5"))), QStringList{kLink});
        }
    }

    // A name that wraps makes the slip longer by its further lines: the caption under the code prints under
    // a long name as under a short one, on the slip.
    void aWrappedStoreNameLengthensTheSlip()
    {
        for (const bool is80mm : {false, true}) {
            const QString paper = is80mm ? QStringLiteral("80 mm: ") : QStringLiteral("58 mm: ");
            // Both slips differ in the store name alone, so a difference in height comes from the
            // name's further lines.
            const QImage shortName = PrinterService::_buildQrImage(kLink, QStringLiteral("ร้านข้าว"), is80mm, QStringLiteral("5"));
            const QImage longName = PrinterService::_buildQrImage(kLink, printing_test::longStoreName(), is80mm, QStringLiteral("5"));
            QVERIFY2(longName.height() > shortName.height(), qPrintable(paper + QString::number(longName.height())));
            // The code's lower separator and the caption below it.
            const int end = 90;
            const int black = printing_test::blackDotsAtTheEnd(shortName, end);
            const int differing = printing_test::differingEndDots(longName, shortName, end);
            // Fewer than a quarter of the black dots may differ: with 400 black dots, 99 pass and
            // 100 fail.
            QVERIFY2(black > 0 && differing * 4 < black,
                     qPrintable(paper + QStringLiteral("%1 of the last %2 rows' dots differ (%3 black)").arg(differing).arg(end).arg(black)));
        }
    }

    void jobEndsWithFeedAndCut()
    {
        // No feed at all, and a feed of several lines.
        for (const int feed : {0, 3}) {
            const QByteArray job = PrinterService::_generateTableQrReceipt(QStringLiteral("ร้าน"), feed, false, kLink, QString());
            // The job ends with the feed's newlines and then GS V 0, the ESC/POS full cut. The
            // length 3 is given because these are raw bytes.
            QVERIFY(job.endsWith(QByteArray(feed, '\n') + QByteArray("\x1D\x56\x30", 3)));
            // endsWith would also accept extra newlines, so one more than asked for must not
            // match. Together the two checks fix the exact number.
            QVERIFY(!job.endsWith(QByteArray(feed + 1, '\n') + QByteArray("\x1D\x56\x30", 3)));
            QCOMPARE(printing_test::pictureOfJob(job).width(), 372);
        }
    }

    void listPrintsOneSlipPerTokenWithPauses()
    {
        useLoopbackPrinter(3);
        RecordingScheduler scheduler;
        // Installed before printing starts, or the first waits would be missed.
        app::Scheduler::setCurrent(&scheduler);
        const QStringList links{kLink + "a", kLink + "b", kLink + "c"};
        QVERIFY(testing::await(PrinterService::printTableQrList(kBrand, QStringLiteral("ร้านทดสอบ"), links,
                                                                {"t1", "t2", "t3"}, QStringLiteral("A1"))));
        // The print call may finish before the listener has taken in the last bytes, so this check
        // is repeated while events are handled.
        QTRY_COMPARE(_printer->jobs.size(), 3);
        for (int i = 0; i < 3; ++i) {
            // The three newlines are the feed set above, followed by the cut.
            QVERIFY(_printer->jobs[i].endsWith(QByteArray("\n\n\n\x1D\x56\x30", 6)));
            QCOMPARE(printing_test::decodeQr(printing_test::pictureOfJob(_printer->jobs[i])), QStringList{links[i]});
        }
        // Each slip: the chain's hold after a printed job, then the list's pause, the last one included.
        QList<int> pauses;
        // The list also holds timers of other lengths, so the pauses are picked out by their
        // value.
        for (const int ms : scheduler.waits)
            if (ms == PrinterService::kTableQrPauseMs)
                pauses << ms;
        QCOMPARE(pauses.size(), 3);

        // Without this the pauses of the three slips would still be there for the next check.
        scheduler.waits.clear();
        QVERIFY(testing::await(PrinterService::printTableQrList(kBrand, QString(), {kLink}, {QString()}, QString())));
        QVERIFY(!scheduler.waits.contains(PrinterService::kTableQrPauseMs));
        // An empty list counts as a success.
        QVERIFY(testing::await(PrinterService::printTableQrList(kBrand, QString(), {}, {}, QString())));
    }

    void noPrinterPrintsNothing()
    {
        // No printer address is stored in this test, and the call must report failure.
        QVERIFY(!testing::await(PrinterService::printTableQrList(kBrand, QString(), {kLink, kLink}, {"a", "b"}, QString())));
    }

    void paymentRequestQrDecodesToPayloadAndAmountPerPerson()
    {
        useLoopbackPrinter(0);
        // A bill of 300 split between three: each person is asked for 100.
        const double amount = app::pos::promptPayRequestAmount(300, 3);
        QCOMPARE(amount, 100.0);
        const Json bill = {{"brand_name", "ร้านทดสอบ"},
                           {"items", Json::array({{{"product_name", "ข้าวผัด"}, {"quantity", 3}, {"total_price", 300}}})},
                           {"total_amount", 300},
                           {"payment_method", "PROMPTPAY"}};
        // The number is given with dashes and the expected payload is built from bare digits, so
        // the match shows that the dashes do not reach the code.
        QVERIFY(testing::await(PrinterService::printPromptPayReceipt(bill, kBrand, QStringLiteral("081-234-5678"), amount)));
        QTRY_COMPARE(_printer->jobs.size(), 1);
        const QString expected = PrinterService::_generatePromptPayQrData(QStringLiteral("0812345678"), 100);
        // Field 54 of the payload is the amount: 06 is the length of "100.00". This pins the
        // amount apart from the generator that also made the expected text.
        QVERIFY(expected.contains(QStringLiteral("5406100.00")));
        QCOMPARE(printing_test::decodeQr(printing_test::pictureOfJob(_printer->jobs[0])), QStringList{expected});

        // The printed lines ask for the amount per person.
        Json marked = bill;
        // The lines are built from a copy of the bill that carries the amount per person, 100, in
        // place of the total of 300.
        marked["receipt_type"] = "payment_request";
        marked["payable_amount"] = amount;
        marked["total_amount"] = amount;
        const QString lines = PrinterService::describeLines(
            PrinterService::_buildOrderLines(marked, kBrand, 1, std::nullopt, 0, false, false, false));
        QVERIFY2(lines.contains(QStringLiteral("ยอดที่ต้องชำระ | 100.00")), qPrintable(lines));
        // The printer is still reachable here, so the failure comes from the number 12345, which
        // is no PromptPay id.
        QVERIFY(!testing::await(PrinterService::printPromptPayReceipt(bill, kBrand, QStringLiteral("12345"), amount)));
    }
};

PLATTERA_TEST_MAIN(TestTableQrPrint)
#include "tst_table_qr_print.moc"
