// Hostile receipts never freeze or crash the till: a document over a limit is refused with a Thai reason
// before it is drawn (before its lines are made, when the map itself is over a limit) and sends nothing,
// the next receipt prints, and a long legal receipt is drawn off the UI thread. The times these take are
// bench_receipt_print's.
#include "app/core/preferences_store.h"
#include "app/printing/printer_service.h"
#include "app/printing/windows_printer_service.h"
#include "tests/data/db_test_support.h"
#include "tests/printing/print_test_env.h"
#include "tests/printing/printer_doubles.h"
#include "tests/support/test_main.h"

#include <QGuiApplication>
#include <QMutex>
#include <QScopeGuard>
#include <QThread>
#include <QtTest>

#include <atomic>

using app::PrinterService;

namespace {

using printing_test::kBrand;

Json withItems(Json receipt, int count)
{
    Json items = Json::array();
    for (int i = 0; i < count; ++i)
        items.push_back({{"product_name", "ข้าวผัดกุ้ง " + std::to_string(i + 1)}, {"qty", 1 + i % 3}, {"price", 55}});
    receipt["items"] = std::move(items);
    return receipt;
}

// What the print core did, as PrinterService::_watchWork tells it; drawing runs on a worker.
struct WorkSeen {
    std::atomic<int> lineLists{0};
    std::atomic<int> drawings{0};
    QMutex mutex;
    QList<QThread *> drawingThreads;

    void watch()
    {
        PrinterService::_watchWork = [this](PrinterService::PrintWork work) {
            if (work == PrinterService::PrintWork::lineList) {
                ++lineLists;
                return;
            }
            ++drawings;
            const QMutexLocker lock(&mutex);
            drawingThreads << QThread::currentThread();
        };
    }
};

} // namespace

class TestPrintLimits : public QObject {
    Q_OBJECT

    printing_test::Environment env;
    std::unique_ptr<dbtest::DatabaseFolder> db;
    std::unique_ptr<printing_test::LoopbackPrinter> printer;

    bool print(const Json &receipt) { return testing::await(PrinterService::printReceipt(receipt, kBrand)); }

private slots:
    void init()
    {
        env.reset();
        db = std::make_unique<dbtest::DatabaseFolder>();
        printer = std::make_unique<printing_test::LoopbackPrinter>();
        PrinterService::networkPort = printer->port();
        app::PreferencesStore::instance().setString(QStringLiteral("printer_ip_b1"), QStringLiteral("127.0.0.1"));
        app::WindowsPrinterService::setBackend(std::make_shared<printing_test::ScriptedSpooler>());
    }
    void cleanup()
    {
        PrinterService::_watchWork = nullptr;
        printer.reset();
        db.reset();
    }
    void cleanupTestCase() { app::WindowsPrinterService::setBackend(nullptr); }

    // Inputs that once hung or crashed the pipeline, made here rather than stored. Each is refused with a
    // Thai reason, by the print job and by the line list a tool draws from alone, and nothing is drawn: a
    // map over a limit is refused before a line is made of it (wrapping a huge text costs minutes); 3,000
    // legal items make their lines, whose height is then refused.
    void oversizedDocumentsFailAtOnce_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<bool>("linesMade");
        const QString tooLong = QStringLiteral("เกินกว่าที่เครื่องพิมพ์จะพิมพ์ได้");
        const QString malformed = QStringLiteral("ผิดรูปแบบ");
        QTest::newRow("1 MB item note") << "note" << tooLong << false;
        QTest::newRow("100,000-character product name") << "name" << tooLong << false;
        QTest::newRow("3,000 items") << "items" << tooLong << true;
        QTest::newRow("100,000-character store name") << "brand" << tooLong << false;
        QTest::newRow("list of 1,000 as a note") << "note list" << malformed << false;
        QTest::newRow("100,000-character payment method") << "payment" << tooLong << false;
        QTest::newRow("1,000,000-character tax id") << "tax id" << tooLong << false;
        QTest::newRow("10,000,000-character cancel reason") << "reason" << tooLong << false;
        QTest::newRow("map where the table belongs") << "table map" << malformed << false;
        QTest::newRow("list of 6,000 numbers in an unread field") << "long list" << tooLong << false;
        QTest::newRow("nested 40 deep") << "deep" << malformed << false;
    }
    void oversizedDocumentsFailAtOnce()
    {
        QFETCH(QString, field);
        QFETCH(QString, reason);
        QFETCH(bool, linesMade);
        Json receipt = printing_test::fixture("receipt_cash.json");
        if (field == "note") {
            std::string note;
            while (note.size() < (1u << 20))
                note += "เผ็ดน้อย ";
            receipt["items"][1]["notes"] = note;
        } else if (field == "name") {
            receipt["items"][0]["product_name"] = std::string(100000, 'A');
        } else if (field == "items") {
            receipt = withItems(receipt, 3000);
        } else if (field == "brand") {
            receipt["brand_name"] = std::string(100000, 'B');
        } else if (field == "note list") {
            receipt["items"][1]["notes"] = std::vector<int>(1000, 7);
        } else if (field == "payment") {
            receipt["payment_method"] = std::string(100000, 'P');
        } else if (field == "tax id") {
            receipt["tax_id"] = std::string(1000000, '1');
        } else if (field == "reason") {
            receipt["cancel_reason"] = std::string(10000000, 'R');
            receipt["is_cancelled"] = true;
        } else if (field == "table map") {
            receipt["table_label"] = Json{{"name", "A1"}, {"zone", "ในร้าน"}};
        } else if (field == "long list") {
            receipt["audit_trail"] = std::vector<int>(6000, 1);
        } else {
            Json deep = "ก";
            for (int i = 0; i < 40; ++i)
                deep = Json::array({deep});
            receipt["extra"] = deep;
        }

        WorkSeen seen;
        seen.watch();
        QVERIFY(!print(receipt));
        QVERIFY2(PrinterService::lastRefusal().contains(reason), qPrintable(PrinterService::lastRefusal()));
        QCOMPARE(seen.lineLists > 0, linesMade);
        QCOMPARE(seen.drawings.load(), 0);
        try {
            const auto lines = PrinterService::_buildOrderLines(receipt, kBrand, 1, std::nullopt, 2, false, false, false);
            PrinterService::_renderLines(lines, false);
            QFAIL("the line list was drawn");
        } catch (const PrinterService::PrintLimitError &error) {
            QVERIFY2(QString::fromUtf8(error.what()).contains(reason), error.what());
        }
        QCOMPARE(seen.lineLists > 0, linesMade);
        QCOMPARE(seen.drawings.load(), 0);

        // The chain goes on: the next normal receipt prints, and the refusal is gone. Only it reached the
        // printer: a refused job sent anyway would have gone first.
        QVERIFY(print(printing_test::fixture("receipt_cash.json")));
        QTRY_COMPARE(printer->jobs.size(), 1);
        QCOMPARE(printer->connections, 1);
        QVERIFY(PrinterService::lastRefusal().isEmpty());
    }

    // A picture that cannot be made says so in Thai too.
    void pictureFailureIsToldInThai()
    {
        try {
            PrinterService::_pictureToThermalImage(QImage(), PrinterService::paperDots58, 100);
            QFAIL("no picture was refused");
        } catch (const PrinterService::PrintLimitError &error) {
            QVERIFY2(QString::fromUtf8(error.what()).contains(QStringLiteral("ใบเสร็จ")), error.what());
        }
    }

    // The measure of the map leaves room for any real receipt: 800 items with options, toppings and promotions.
    void realReceiptsPassTheMeasure()
    {
        Json receipt = withItems(printing_test::fixture("receipt_cash.json"), 800);
        for (Json &item : receipt["items"]) {
            item["notes"] = "[ความหวาน: หวานน้อย|น้ำแข็ง: น้อย] ไม่ใส่ผัก แยกน้ำจิ้ม เผ็ดกลาง";
            item["toppings_snapshot"] = Json::array({{{"name", "ไข่มุก"}, {"qty", 1}, {"price", 10}},
                                                     {{"name", "วิปครีม"}, {"qty", 2}, {"price", 15}}});
            item["promotion_snapshot"] = {{"savedAmount", 5}, {"originalPrice", 60}};
        }
        receipt["cashier"] = {{"id", "u1"}, {"full_name", "สมชาย รักงาน"}};
        receipt["vat_snapshot"] = {{"vat_rate", 7}, {"vat_mode", "included"}};
        PrinterService::_checkReceiptData(receipt);
    }

    // Numbers that are no plain numbers read as nothing instead of printing a huge figure.
    void hugeNumbersReadAsNothing()
    {
        Json receipt = printing_test::fixture("receipt_cash.json");
        receipt["vat_rate"] = std::string(1500, '9');
        receipt["created_at"] = std::string(1500, '2');
        receipt["received_amount"] = std::string(1500, '7');
        const auto lines = PrinterService::_buildOrderLines(receipt, QString(), 1, std::nullopt, 2, false, false, false);
        PrinterService::_checkPrintLimits(lines, false);
        const QString text = PrinterService::describeLines(lines);
        QVERIFY2(!text.contains(QStringLiteral("9999999")) && !text.contains(QStringLiteral("7777777")), qPrintable(text));
        QVERIFY(print(receipt));
        QTRY_COMPARE(printer->jobs.size(), 1);
    }

    // From the start-up's warm-up through the first receipt, a long but legal one, the UI thread only makes
    // the line list: the picture (seconds of work for 200 items) is drawn on a worker. Run alone, this is
    // the process's first print: the print faces are added by the warm-up the app starts with, and never
    // on the UI thread (adding faces makes Qt read the font database again, which on a busy machine held
    // the screen for over half a second).
    void longReceiptDoesNotHoldTheUiThread()
    {
        const Json receipt = withItems(printing_test::fixture("receipt_cash.json"), 200);
        std::atomic<int> fontChangesOnUiThread{0};
        QThread *const uiThread = QThread::currentThread();
        const QMetaObject::Connection watch = connect(
            qApp, &QGuiApplication::fontDatabaseChanged, this,
            [&fontChangesOnUiThread, uiThread] {
                if (QThread::currentThread() == uiThread)
                    ++fontChangesOnUiThread;
            },
            Qt::DirectConnection);
        const auto unwatch = qScopeGuard([&watch] { disconnect(watch); });
        WorkSeen seen;
        seen.watch();
        PrinterService::warmUpInBackground(); // as the start-up does for a store that prints
        QTRY_VERIFY_WITH_TIMEOUT(PrinterService::isWarmedUp(), 30000);
        QVERIFY(print(receipt));
        QTRY_COMPARE(printer->jobs.size(), 1);
        QCOMPARE(fontChangesOnUiThread.load(), 0);
        QCOMPARE(seen.lineLists.load(), 1);
        // The receipt's picture and the warm-up's own: none on the UI thread.
        const QMutexLocker lock(&seen.mutex);
        QVERIFY(!seen.drawingThreads.isEmpty());
        QVERIFY(!seen.drawingThreads.contains(uiThread));
    }

    // The picture made on the worker is the one the print core always made.
    void dotsAreUnchangedOffTheUiThread()
    {
        const Json receipt = printing_test::fixture("receipt_cash.json");
        const QByteArray job =
            testing::await(PrinterService::generateOrderReceipt(receipt, QString(), 2, 2, false, false, "58mm"));
        QByteArray expected;
        bool centred = false;
        for (int copy = 1; copy <= 2; ++copy) {
            PrinterService::_appendBitImage(
                expected, PrinterService::_buildOrderImage(receipt, QString(), 2, copy, 2, false, false, false), centred);
            if (copy == 1)
                expected.append("\n\n\n");
        }
        expected.append("\x1dV\x00", 3);
        QCOMPARE(job, expected);
    }
};

PLATTERA_TEST_MAIN(TestPrintLimits)
#include "tst_print_limits.moc"
