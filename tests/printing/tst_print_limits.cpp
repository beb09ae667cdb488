// Hostile receipts never freeze or crash the till: a document over a limit fails at once with a Thai
// reason and sends nothing, the next receipt prints, and a long legal receipt is drawn off the UI thread.
#include "app/core/preferences_store.h"
#include "app/printing/printer_service.h"
#include "app/printing/windows_printer_service.h"
#include "tests/data/db_test_support.h"
#include "tests/printing/print_test_env.h"
#include "tests/printing/printer_doubles.h"
#include "tests/support/test_main.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScopeGuard>
#include <QThread>
#include <QTimer>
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
        printer.reset();
        db.reset();
    }
    void cleanupTestCase() { app::WindowsPrinterService::setBackend(nullptr); }

    // Inputs that once hung or crashed the pipeline, made here rather than stored.
    void oversizedDocumentsFailAtOnce_data()
    {
        QTest::addColumn<QString>("field");
        QTest::newRow("1 MB item note") << "note";
        QTest::newRow("100,000-character product name") << "name";
        QTest::newRow("3,000 items") << "items";
        QTest::newRow("100,000-character store name") << "brand";
    }
    void oversizedDocumentsFailAtOnce()
    {
        QFETCH(QString, field);
        Json receipt = printing_test::fixture("receipt_cash.json");
        if (field == "note")
        {
            std::string note;
            while (note.size() < (1u << 20))
                note += "เผ็ดน้อย ";
            receipt["items"][1]["notes"] = note;
        }
        else if (field == "name")
            receipt["items"][0]["product_name"] = std::string(100000, 'A');
        else if (field == "items")
            receipt = withItems(receipt, 3000);
        else
            receipt["brand_name"] = std::string(100000, 'B');

        QElapsedTimer clock;
        clock.start();
        QVERIFY(!print(receipt));
        QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(!PrinterService::lastRefusal().isEmpty());
        QVERIFY(PrinterService::lastRefusal().contains(QStringLiteral("เกินกว่าที่เครื่องพิมพ์จะพิมพ์ได้")));
        QTest::qWait(50);
        QVERIFY(printer->jobs.isEmpty()); // nothing reached the printer

        // The chain goes on: the next normal receipt prints, and the refusal is gone.
        QVERIFY(print(printing_test::fixture("receipt_cash.json")));
        QTRY_COMPARE(printer->jobs.size(), 1);
        QVERIFY(PrinterService::lastRefusal().isEmpty());
    }

    // Numbers that are no plain numbers read as nothing instead of printing a huge figure.
    void hugeNumbersReadAsNothing()
    {
        Json receipt = printing_test::fixture("receipt_cash.json");
        receipt["vat_rate"] = std::string(10000, '9');
        receipt["created_at"] = std::string(10000, '2');
        receipt["received_amount"] = std::string(10000, '7');
        const auto lines = PrinterService::_buildOrderLines(receipt, QString(), 1, std::nullopt, 2, false, false, false);
        PrinterService::_checkPrintLimits(lines);
        const QString text = PrinterService::describeLines(lines);
        QVERIFY2(!text.contains(QStringLiteral("9999999")) && !text.contains(QStringLiteral("7777777")), qPrintable(text));
        QVERIFY(print(receipt));
        QTRY_COMPARE(printer->jobs.size(), 1);
    }

    // From the start-up's warm-up through the first receipt, a long but legal one, the UI thread keeps
    // answering. Run alone, this is the process's first print: the print faces are added here, by the
    // warm-up the app starts with, and never on the UI thread (adding faces makes Qt read the font
    // database again, which on a busy machine held the screen for over half a second).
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
        QElapsedTimer sinceTick;
        qint64 longestGap = 0;
        QTimer ticker;
        ticker.setInterval(5);
        connect(&ticker, &QTimer::timeout, this, [&] {
            longestGap = qMax(longestGap, sinceTick.restart());
        });
        bool printed = false;
        auto job = [&]() -> QCoro::Task<> { printed = co_await PrinterService::printReceipt(receipt, kBrand); };
        sinceTick.start();
        ticker.start();
        PrinterService::warmUpInBackground(); // as the start-up does for a store that prints
        QTRY_VERIFY_WITH_TIMEOUT(PrinterService::isWarmedUp(), 30000);
        auto running = job();
        QTRY_VERIFY_WITH_TIMEOUT(printed, 60000);
        ticker.stop();
        QTRY_COMPARE(printer->jobs.size(), 1);
        // Drawing this receipt takes seconds; on the UI thread it would hold the ticks that long. The line
        // list is all the UI thread does (tens of milliseconds); the bound leaves room for a busy machine.
        QCOMPARE(fontChangesOnUiThread.load(), 0);
        qInfo("longest UI-thread gap while warming up and printing 200 items: %lld ms", longestGap);
        QVERIFY2(longestGap <= 250, qPrintable(QStringLiteral("UI thread held %1 ms").arg(longestGap)));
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
