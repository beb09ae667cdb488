/*
 * Saves sales through PaymentRepository into a local SQLite database and reads the tables back
 * with plain queries. The cases check that order, lines, payment record and sync queue row are
 * stored together or not at all, and that the queue keeps the records as they were given. Each
 * case creates its DatabaseFolder before touching the database, then builds a sale with makeSale()
 * and usually passes it to save(). The last case has another process do the saving and be killed,
 * then reads the result here.
 */
#include "app/data/database_helper.h"
#include "app/data/payment_repository.h"
#include "tests/data/db_test_support.h"
#include "tests/support/test_support.h"
#include "tests/support/test_main.h"

#include <QtTest>

using app::DatabaseHelper;
using app::PaymentRepository;
using namespace dbtest;

// Lets a Sale travel through a QTest data column and QFETCH. The macro has to stand at global
// scope, outside any namespace.
Q_DECLARE_METATYPE(Sale)

namespace {

// Takes the sale by value, so moving its four parts out leaves the caller's copy intact for
// comparison. It waits for the task to end while the repository is still alive, and a failure
// reaches the caller as an exception.
void save(Sale sale)
{
    PaymentRepository repository(DatabaseHelper::instance());
    testing::await(repository.savePaymentToLocal(std::move(sale.items), std::move(sale.order),
                                                 std::move(sale.payment), std::move(sale.sync)));
}

} // namespace

class TestPaymentRepository : public QObject {
    Q_OBJECT

private slots:
    void storesTheSaleWithItsQueueRow()
    {
        DatabaseFolder folder;
        // Paying a walk-in draft: its order row and one of its lines already exist.
        query("INSERT INTO orders (id, brand_id, status) VALUES ('o1', 'brand-1', 'pending')");
        // This id equals that of the sale's first line, so the sale must overwrite the row. The
        // row "kept" has an id the sale does not use and must survive, giving three rows in the
        // end.
        query("INSERT INTO order_items (id, order_id, product_name) VALUES ('o1-item-0', 'o1', 'draft line')");
        query("INSERT INTO order_items (id, order_id, product_name) VALUES ('kept', 'o1', 'other line')");

        Sale sale = makeSale("o1", 2);
        // The first line keeps its toppings as an array, while this one already holds encoded
        // text. The array must be encoded for the column, but the text stored as it is, not
        // encoded a second time.
        sale.items[1]["toppings_snapshot"] = "[{\"id\":\"t9\"}]";
        sale.items[1]["promotion_snapshot"] = {{"id", "d1"}, {"type", "percent"}, {"value", 10}};
        const Sale given = sale;
        LogCapture log;
        save(sale);

        const SqlRows orders = query("SELECT status, total_price FROM orders");
        // A single row with status "paid" shows that the pending draft was replaced, not joined by
        // a second order.
        QCOMPARE(orders, (SqlRows{Json{{"status", "paid"}, {"total_price", 145.0}}}));
        const SqlRows items =
            query("SELECT id, product_name, toppings_snapshot, promotion_snapshot FROM order_items ORDER BY id");
        QCOMPARE(items.size(), std::size_t(3));
        QCOMPARE(items[0]["id"], Json("kept"));
        QCOMPARE(items[1]["product_name"], Json("ชาไทย"));
        QCOMPARE(items[1]["toppings_snapshot"], Json(given.items[0]["toppings_snapshot"].dump()));
        QVERIFY(items[1]["promotion_snapshot"].is_null());
        QCOMPARE(items[2]["toppings_snapshot"], Json("[{\"id\":\"t9\"}]"));
        QCOMPARE(items[2]["promotion_snapshot"], Json(given.items[1]["promotion_snapshot"].dump()));
        QCOMPARE(query("SELECT payment_method, vat_mode FROM pai_orders"),
                 (SqlRows{Json{{"payment_method", "CASH"}, {"vat_mode", "included"}}}));

        const SqlRows queue = query("SELECT type, payload, status FROM sync_queue");
        QCOMPARE(queue.size(), std::size_t(1));
        QCOMPARE(queue[0]["type"], Json("PAYMENT"));
        QCOMPARE(queue[0]["status"], Json("pending"));
        // The queue carries the four records as they were given, snapshots unconverted.
        const Json payload = Json::parse(queue[0]["payload"].get<std::string>());
        QCOMPARE(payload, (Json{{"newOrderData", given.order},
                                {"itemsToSave", given.items},
                                {"paiOrderData", given.payment},
                                {"syncPayload", given.sync}}));
        // Only the table columns hold encoded snapshots. In the queue the array stays an array and
        // the string stays a string.
        QVERIFY(payload["itemsToSave"][0]["toppings_snapshot"].is_array());
        QVERIFY(payload["itemsToSave"][1]["toppings_snapshot"].is_string());
        QCOMPARE(log.lines(QStringLiteral("[SQLITE]")),
                 QStringList{QStringLiteral("✅ [SQLITE] บันทึกข้อมูลการชำระเงินออฟไลน์ลงเครื่องเสร็จสมบูรณ์!")});
    }

    void aSaleWithoutItemsStillQueuesAnEmptyList()
    {
        DatabaseFolder folder;
        save(makeSale("o-empty", 0));
        QCOMPARE(localRowsOfOrder("o-empty"), 2);
        const Json payload = Json::parse(query("SELECT payload FROM sync_queue").front()["payload"].get<std::string>());
        // The list must be present and empty; a null or missing entry would not compare equal to
        // Json::array().
        QCOMPARE(payload["itemsToSave"], Json::array());
    }

    void aFailedStatementLeavesNoRowOfTheSale_data()
    {
        QTest::addColumn<Sale>("sale");
        Sale unknownKey = makeSale("o-bad", 1);
        unknownKey.payment["tip_amount"] = 20.0;
        // One line: the payment record is the third statement.
        QTest::newRow("payment record with a key pai_orders lacks") << unknownKey;
        // The order and the first line go in before this one fails, so rows already written have
        // to be undone. Unlike the snapshot columns, "note" gets no conversion from map to text.
        Sale unstorable = makeSale("o-bad", 2);
        unstorable.items[1]["note"] = {{"text", "no ice"}};
        QTest::newRow("second line holds a map where text belongs") << unstorable;
        Sale unencodable = makeSale("o-bad", 2);
        // These bytes are not valid UTF-8, which the JSON library refuses to write out, so the
        // sale fails on its queue payload although its other records are storable.
        unencodable.sync["table_label"] = std::string("\xff\xfe");
        QTest::newRow("queue payload the JSON encoder refuses") << unencodable;
    }

    void aFailedStatementLeavesNoRowOfTheSale()
    {
        QFETCH(Sale, sale);
        DatabaseFolder folder;
        QVERIFY_THROWS_EXCEPTION(std::exception, save(sale));
        QCOMPARE(localRowsOfOrder("o-bad"), 0);
        // The folder is new for each row, so the whole table can be counted: a failed sale must
        // not leave a job for syncing either.
        QCOMPARE(count("sync_queue"), 0);
    }

    void queueRowsFollowTheOrderOfTheSales()
    {
        DatabaseFolder folder;
        save(makeSale("first", 1));
        save(makeSale("second", 1));
        QStringList orderIds;
        // Reading by ascending id must return the sales in the order they were saved, one queue
        // row for each.
        for (const Json &row : query("SELECT payload FROM sync_queue ORDER BY id"))
            orderIds << QString::fromStdString(Json::parse(row["payload"].get<std::string>())["newOrderData"]["id"]);
        QCOMPARE(orderIds, (QStringList{QStringLiteral("first"), QStringLiteral("second")}));
    }

    void aSavedSaleSurvivesTheProcessBeingKilled()
    {
        DatabaseFolder folder;
        saveInAKilledTill(folder.path(), QStringLiteral("o-killed"));
        // A failed check inside the helper returns only from the helper, so the case has to stop
        // here itself.
        if (QTest::currentTestFailed())
            return;
        // The child never closed its connection: the sale lives in the write-ahead log it left behind.
        QVERIFY(QFileInfo::exists(folder.databaseFile() + QStringLiteral("-wal")));

        // Reading lets SQLite recover the committed sale from the log. The file check comes first
        // because opening and closing a connection here could merge the log into the database and
        // remove it.
        QCOMPARE(localRowsOfOrder("o-killed"), 5);
        QCOMPARE(count("sync_queue"), 1);
    }
};

PLATTERA_TEST_GUILESS_MAIN(TestPaymentRepository)
#include "tst_payment_repository.moc"
