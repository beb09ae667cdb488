// The printed dots of known jobs, pinned as SHA-256 of their ESC/POS bytes: how a job is drawn may change
// (speed), what it prints may not. The jobs cover text rows and centred text, elided left text, the logo
// picture, the QR code, the tear mark, kitchen tickets and two-copy jobs on both paper widths.
#include "print_test_env.h"
#include "tests/support/test_main.h"

#include <QCryptographicHash>
#include <QtTest>

using app::PrinterService;
using printing_test::fixture;
using printing_test::json;

namespace {

// Builds in memory the receipt that the rows named "long" print. Every value is a literal, the
// creation time included, so the bytes cannot change with the day or the machine's data. Changing
// any printed text here changes both "long" hashes.
Json longReceipt()
{
    Json receipt = json(R"({
        "receipt_type": "sale", "payment_method": "CASH", "brand_name": "ร้านกาแฟบ้านสวน",
        "tax_id": "0105561234567", "address": "99/9 ถนนนิมมานเหมินท์ เชียงใหม่", "phone": "053-123456",
        "order_id": "6f1c2a9e-4b7d-4e21-9a3f-1d2c3b4a5f60", "table_label": "A3", "cashier_name": "สมศรี",
        "created_at": "2024-03-15T14:05:00", "total_discount": 20, "received_amount": 1000, "items": []})");
    // The loop below counts to 10, the number of names here, so the two must change together. The
    // last name is the longest and is there to overfill a row.
    const char *names[] = {"ลาเต้เย็น", "ชาไทย", "อเมริกาโน่", "ครัวซองต์เนยสด", "ข้าวผัดกะเพรา", "ต้มยำกุ้ง",
                           "ชาเขียวมัทฉะ", "Butter croissant", "เค้กช็อกโกแลต",
                           "น้ำมะนาวโซดาแบบพิเศษเพิ่มน้ำผึ้งแท้จากดอยและมะนาวแป้นสดจากสวน"};
    // The remainders spread the cases unevenly on purpose: quantities run 1, 2, 3 and start again,
    // prices climb from 45 to 90, toppings fall on items 0, 3, 6 and 9, notes on 1, 5 and 9. Item
    // 9 therefore has the long name, a topping and a note together.
    for (int i = 0; i < 10; ++i) {
        Json item = {{"product_name", names[i]}, {"quantity", 1 + i % 3}, {"price", 45 + 5 * i}};
        if (i % 3 == 0)
            item["toppings_snapshot"] = json(R"([{"name": "ไข่มุก", "qty": 1, "price": 10}])");
        if (i % 4 == 1)
            item["note"] = "[ความหวาน: หวานน้อย] ไม่ใส่น้ำแข็ง";
        receipt["items"].push_back(item);
    }
    return receipt;
}

} // namespace

class TestPrintJobBytes : public QObject {
    Q_OBJECT
    printing_test::Environment _env;

private slots:
    void init() { _env.reset(); }

    // Values are streamed in the order of the columns, and each column's name and type must match
    // its QFETCH in the test. "long" is a keyword for the receipt built above; other documents are
    // fixture file names.
    void jobsPrintTheSameDots_data()
    {
        QTest::addColumn<QString>("document");
        QTest::addColumn<QString>("brand");
        QTest::addColumn<int>("copies");
        QTest::addColumn<int>("feed");
        QTest::addColumn<QString>("paper");
        QTest::addColumn<QByteArray>("sha256");
        QTest::newRow("cash 58 with logo") << "receipt_cash.json" << "b1" << 1 << 2 << "58mm" << QByteArray("805120bfef735f7a5105a93a69097741260e4320de08b7909e3f767bb0325234");
        QTest::newRow("cash 80 two copies") << "receipt_cash.json" << "b1" << 2 << 3 << "80mm" << QByteArray("d698618451252d17e4cffe950b1548ea28931bcd67422543cadc7a998a43a3bd");
        QTest::newRow("kitchen 58") << "kitchen_ticket.json" << "" << 1 << 0 << "58mm" << QByteArray("765686ed0c386669023b2261ecc1d817aafd485750f2d3db81ddd9726c108765");
        QTest::newRow("qr 80") << "payment_request.json" << "" << 1 << 2 << "80mm" << QByteArray("8f4716f9698f2e01e445fb7714d844e29a90189d026105a00e06aeff421ca456");
        QTest::newRow("long 58") << "long" << "" << 1 << 2 << "58mm" << QByteArray("561420cc251d3c7b7b29f64dc3abbb594c063211754cc33c2e2f8c12b236c055");
        QTest::newRow("long 80") << "long" << "" << 1 << 2 << "80mm" << QByteArray("23f4fdf7b3105c337bdbbeb0f08156cd1d3778dbf900f47720a80875d8a4b203");
    }

    void jobsPrintTheSameDots()
    {
        QFETCH(QString, document);
        QFETCH(QString, brand);
        QFETCH(int, copies);
        QFETCH(int, feed);
        QFETCH(QString, paper);
        QFETCH(QByteArray, sha256);
        const Json map = document == QLatin1String("long") ? longReceipt() : fixture(document);
        // The kitchen flag comes from the document itself, so a fixture picks its own layout and
        // no column is needed for it.
        const QByteArray job = testing::await(PrinterService::generateOrderReceipt(
            map, brand, copies, feed, PrinterService::_isKitchenTicket(map), false, paper));
        // toHex gives lowercase digits, so the pinned hashes must be lowercase too. A mismatch
        // shows only that some byte differs, not which one.
        QCOMPARE(QCryptographicHash::hash(job, QCryptographicHash::Sha256).toHex(), sha256);
    }
};

PLATTERA_TEST_MAIN(TestPrintJobBytes)
#include "tst_print_job_bytes.moc"
