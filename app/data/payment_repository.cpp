/*
 * Writes a paid sale to the local database and then reports its order ids to the process-wide
 * record. The needed columns are ensured first, then one transaction writes the order, its lines,
 * the payment and the upload row. Only after the commit is the record told, so a sale that failed
 * to store is never marked as paid.
 */
#include "app/data/payment_repository.h"

#include "app/data/database_helper.h"
#include "app/data/closed_orders.h"

#include <QDebug>

#include <stdexcept>

namespace app {

namespace {

// order_items keeps its snapshots as JSON text; one that already is text is stored as it is.
Json storedItem(Json item)
{
    // A nested value such as ["egg"] becomes the text "[\"egg\"]". Encoding a value that is
    // already text would add a second layer of quotes, so text and null are left alone.
    for (const char *key : {"promotion_snapshot", "toppings_snapshot"}) {
        auto it = item.find(key);
        if (it != item.end() && !it->is_null() && !it->is_string())
            *it = it->dump();
    }
    return item;
}

} // namespace

std::string PaymentRepository::queuePayload(const Json &itemsToSave, const Json &newOrderData,
                                            const Json &paiOrderData, const Json &syncPayload)
{
    Json payload = Json::object();
    payload["newOrderData"] = newOrderData;
    payload["itemsToSave"] = itemsToSave;
    payload["paiOrderData"] = paiOrderData;
    payload["syncPayload"] = syncPayload;
    return payload.dump();
}

QCoro::Task<> PaymentRepository::savePaymentToLocal(Json itemsToSave, Json newOrderData, Json paiOrderData,
                                                    Json syncPayload)
{
    if (!itemsToSave.is_array())
        throw std::invalid_argument("itemsToSave must be a list");
    std::shared_ptr<Database> db = co_await _database.database();

    // SQLite rejects an insert that names a column the table lacks, so older tables are extended
    // before the sale is written.
    co_await _database.ensureOrderTokenColumns();
    co_await _database.ensurePaiOrderVatColumns();
    co_await _database.ensureProductOptionsColumn();
    co_await _database.ensureOrderItemToppingsColumn();
    // Taken before the records are moved into the lambda below, which leaves them unusable here.
    const QStringList paid = ClosedOrders::orderIdsOfSale(newOrderData, paiOrderData, syncPayload);

    auto writeSale = [items = std::move(itemsToSave), order = std::move(newOrderData),
                      payment = std::move(paiOrderData), sync = std::move(syncPayload)](SqlExecutor &executor) {
        executor.insert("orders", order, ConflictAlgorithm::Replace);
        for (const Json &item : items)
            executor.insert("order_items", storedItem(item), ConflictAlgorithm::Replace);
        executor.insert("pai_orders", payment, ConflictAlgorithm::Replace);
        Json queueRow = Json::object();
        queueRow["type"] = "PAYMENT";
        // The queue gets the items as they were passed in, with snapshots still nested, not the
        // text form stored in order_items. An encoding error thrown here fails the transaction.
        queueRow["payload"] = queuePayload(items, order, payment, sync);
        queueRow["status"] = "pending";
        executor.insert("sync_queue", queueRow);
    };
    co_await db->transaction(std::move(writeSale));
    // Told here, where every sale is stored, whether or not a screen is there to hear it.
    ClosedOrders::instance().record(db, paid);
    qDebug().noquote() << "✅ [SQLITE] บันทึกข้อมูลการชำระเงินออฟไลน์ลงเครื่องเสร็จสมบูรณ์!";
}

} // namespace app
