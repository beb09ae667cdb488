#pragma once

#include "engine/json.h"

#include <QCoro/QCoroTask>

namespace app {

class DatabaseHelper;

// Stores a paid sale on the terminal, network or not: the order, its lines, its payment record and the
// "PAYMENT" row of sync_queue that carries the whole sale for upload, in one transaction, so the sale is
// either stored whole with its queue row or not at all.
class PaymentRepository {
public:
    explicit PaymentRepository(DatabaseHelper &database) : _database(database) {}

    // itemsToSave: list of OrderItemRow; newOrderData: OrderRow; paiOrderData: PaymentRecord; syncPayload:
    // PaymentSyncPayload. Completes once the transaction is committed and its orders are in the record of
    // paid orders (ClosedOrders); fails with the database's or the JSON encoder's error, and then nothing of
    // the sale is stored.
    QCoro::Task<> savePaymentToLocal(Json itemsToSave, Json newOrderData, Json paiOrderData, Json syncPayload);

    // The JSON text stored in sync_queue.payload for a sale: the four records unchanged, in this order.
    static std::string queuePayload(const Json &itemsToSave, const Json &newOrderData, const Json &paiOrderData,
                                    const Json &syncPayload);

private:
    DatabaseHelper &_database;
};

} // namespace app
