/*
 * Builds the rows and queue payloads of a cancelled order and stores them. The row and payload
 * functions only shape JSON; each coroutine in `cancellation` opens the database and runs one job
 * in a transaction that changes local rows and, when a whole order is cancelled, adds a sync_queue
 * row. Walk-in payloads carry the full order and its items, table payloads only ids. Coroutine
 * parameters are taken by value and copied into the jobs, so a suspended call does not depend on
 * the caller's objects.
 */
#include "app/pos/order_cancellation.h"

#include "app/core/json_lookup.h"
#include "app/core/json_text.h"
#include "app/data/closed_orders.h"
#include "app/data/database_helper.h"
#include "app/data/sync_manager.h"
#include "app/pos/cart_item.h"

namespace app::pos {

namespace {

Json text(const QString &value)
{
    return value.toStdString();
}

// A snapshot column: text as it is, any other value as its JSON text, missing as `empty`.
Json snapshotText(const Json &value, const char *empty)
{
    if (value.is_null())
        return empty;
    // A string goes through undumped, because dump() would add quotes and escape it a second time.
    if (value.is_string())
        return value;
    return value.dump();
}

// Cancellations are queued under the payment type, and the payload's `action` says what they are.
// The payload is stored as JSON text, not as a nested object.
Json queueRow(const Json &payload)
{
    Json row = Json::object();
    row["type"] = SyncManager::kPaymentType.toStdString();
    row["status"] = "pending";
    row["payload"] = payload.dump();
    return row;
}

} // namespace

Json optionalUser(const std::optional<QString> &userId)
{
    return userId ? text(*userId) : Json();
}

Json cancelledWalkInItemRow(const Json &entry, const QString &orderId, const QString &now, const Json &cancelledBy)
{
    // An entry that already has a stored row keeps that row's id, so the Replace insert in
    // `storeWalkInCancellation` can overwrite it instead of adding a second one. An entry without
    // an id gets a new one.
    const std::optional<QString> rowId = nonEmptyText(jsonMember(entry, "order_item_id"));
    const Json &product = jsonFirstPresent(entry, {"product_id", "id"});
    const Json &name = jsonFirstPresent(entry, {"product_name", "name"});
    const Json &quantity = jsonFirstPresent(entry, {"quantity", "qty"});
    const Json &price = jsonMember(entry, "price");
    // A line cancelled before keeps who cancelled it and when.
    const bool cancelledBefore = isCancelledItem(entry) && !jsonMember(entry, "cancelled_at").is_null();
    Json row = Json::object();
    row["id"] = text(rowId.value_or(newUuid()));
    row["order_id"] = text(orderId);
    row["product_id"] = product;
    row["product_name"] = name.is_null() ? Json("Unknown") : name;
    row["quantity"] = quantity.is_null() ? Json(1) : quantity;
    row["price"] = price.is_null() ? Json(0.0) : price;
    // Absent members are written as explicit nulls, so the row has the same keys whatever the
    // entry holds.
    for (const char *key : {"original_price", "discount", "variant", "note"})
        row[key] = jsonMember(entry, key);
    row["promotion_snapshot"] = snapshotText(jsonMember(entry, "promotion_snapshot"), "{}");
    row["toppings_snapshot"] = snapshotText(jsonMember(entry, "toppings_snapshot"), "[]");
    row["created_at"] = text(now);
    row["status"] = "cancelled";
    // User and time switch together, so one person's name is never paired with another
    // cancellation's time. An entry marked cancelled but lacking `cancelled_at` counts as
    // cancelled now and takes both values from this call.
    row["cancelled_by"] = cancelledBefore ? jsonMember(entry, "cancelled_by") : cancelledBy;
    row["cancelled_at"] = cancelledBefore ? jsonMember(entry, "cancelled_at") : text(now);
    return row;
}

// `createdAt` is separate from `now` because a sale may have begun well before it is cancelled;
// `storeWalkInCancellation` can still replace it with the draft's stored time.
Json cancelledWalkInOrderRow(const QString &orderId, const QString &brandId, double total, const QString &createdAt,
                             const QString &now, const Json &cancelledBy)
{
    Json row = Json::object();
    row["id"] = text(orderId);
    row["brand_id"] = text(brandId);
    row["table_label"] = "Walk-in";
    row["status"] = "cancelled";
    row["total_price"] = total;
    row["type"] = "pos";
    row["created_at"] = text(createdAt);
    row["updated_at"] = text(now);
    row["cancelled_by"] = cancelledBy;
    row["cancelled_at"] = text(now);
    return row;
}

Json walkInCancelPayload(const QString &orderId, const QString &brandId, const Json &cancelledBy, const QString &now,
                         const Json &orderRow, const Json &items)
{
    Json payload = Json::object();
    payload["action"] = "cancel_order";
    payload["orderId"] = text(orderId);
    payload["brandId"] = text(brandId);
    payload["cancelledBy"] = cancelledBy;
    payload["cancelledAt"] = text(now);
    payload["isNewOffline"] = true;
    payload["newOrderData"] = orderRow;
    payload["itemsToSave"] = items;
    return payload;
}

// `orderId` repeats the first entry of `orderIds`: for A and B it is A while the list holds both.
// With no orders it is null and the list is empty.
Json tableCancelPayload(const QStringList &orderIds, const QString &brandId, const QString &cancelledBy,
                        const QString &now)
{
    Json ids = Json::array();
    for (const QString &id : orderIds)
        ids.push_back(text(id));
    Json payload = Json::object();
    payload["action"] = "cancel_order";
    payload["orderId"] = orderIds.isEmpty() ? Json() : text(orderIds.first());
    payload["orderIds"] = std::move(ids);
    payload["brandId"] = text(brandId);
    payload["cancelledBy"] = text(cancelledBy);
    payload["cancelledAt"] = text(now);
    return payload;
}

namespace cancellation {

QCoro::Task<> storeWalkInCancellation(Json order, Json items, Json cancelledBy, QString now)
{
    auto db = co_await DatabaseHelper::instance().database();
    // Bound before it is awaited: GCC 12 destroys a closure built inside co_await twice.
    auto job = [order, items, cancelledBy, now](SqlExecutor &executor) mutable {
        const QString orderId = jsonText(order, "id");
        const QString brandId = jsonText(order, "brand_id");
        // The draft's row is replaced: it keeps the time the sale began.
        const SqlRows stored = executor.rawQuery("SELECT created_at FROM orders WHERE id = ? AND brand_id = ?",
                                                 {text(orderId), text(brandId)});
        // Done before both the insert and the payload, so the local row and the queued copy agree.
        // A draft stored at 10:00 and cancelled at 10:25 keeps 10:00 as `created_at`. An empty
        // stored time does not override the caller's.
        if (!stored.empty() && !jsonText(stored.front(), "created_at").isEmpty())
            order["created_at"] = stored.front()["created_at"];
        executor.insert("orders", order, ConflictAlgorithm::Replace);
        for (const Json &item : items)
            executor.insert("order_items", item, ConflictAlgorithm::Replace);
        executor.insert("sync_queue", queueRow(walkInCancelPayload(orderId, brandId, cancelledBy, now, order, items)));
    };
    co_await db->transaction(std::move(job));
}

QCoro::Task<> storeTableCancellation(QStringList orderIds, QString cancelledBy, QString now, Json payload)
{
    auto db = co_await DatabaseHelper::instance().database();
    auto job = [orderIds, cancelledBy, now, payload](SqlExecutor &executor) {
        // Without ids the placeholder list would be empty, so the update is skipped; the queue row
        // is still written.
        if (!orderIds.isEmpty()) {
            std::string sql =
                "UPDATE orders SET status = ?, cancelled_by = ?, cancelled_at = ?, updated_at = ? WHERE id IN (";
            SqlArgs args{Json("cancelled"), text(cancelledBy), text(now), text(now)};
            // Adds one placeholder and one argument per id: three ids give "IN (?, ?, ?)" after
            // the four SET values, so `args` must keep that order.
            for (int i = 0; i < orderIds.size(); ++i) {
                sql += i == 0 ? "?" : ", ?";
                args.push_back(text(orderIds[i]));
            }
            sql += ")";
            executor.rawUpdate(sql, args);
        }
        executor.insert("sync_queue", queueRow(payload));
    };
    // Awaited before the orders are recorded as closed: if the transaction throws, `record` is not
    // reached and the orders are not hidden while still open locally.
    co_await db->transaction(std::move(job));
    // Listed open by the back end until the cancellation reaches it: the till never offers them again.
    ClosedOrders::instance().record(db, orderIds);
}

QCoro::Task<> storeWalkInLineCancellation(WalkInLineCancellation change)
{
    auto db = co_await DatabaseHelper::instance().database();
    auto job = [change](SqlExecutor &executor) {
        const Json now = text(change.now);
        // The line is marked before the order's items are read further down, so the queued items
        // already show it as cancelled.
        if (change.rowId)
            executor.rawUpdate(
                "UPDATE order_items SET status = ?, cancelled_by = ?, cancelled_at = ?, updated_at = ? WHERE id = ?",
                {Json("cancelled"), change.cancelledBy, now, now, text(*change.rowId)});
        if (change.totalOrderId)
            executor.rawUpdate("UPDATE orders SET total_price = ?, updated_at = ? WHERE id = ? AND brand_id = ?",
                               {Json(change.newTotal), now, text(*change.totalOrderId), text(change.brandId)});
        // Ends the job here when the draft still has live lines: nothing is queued, and only the
        // local updates above are committed.
        if (!change.emptiedOrderId)
            return;
        const QString orderId = *change.emptiedOrderId;
        // Read before the UPDATE below, so this copy still holds the old status and total; the
        // same changes are made to it by hand further on.
        const SqlRows orders = executor.query("orders", "id = ? AND brand_id = ?", {text(orderId), text(change.brandId)},
                                              {}, 1);
        SqlRows stored = executor.query("order_items", "order_id = ?", {text(orderId)});
        Json items = Json::array();
        for (Json &item : stored) {
            // Keeps the queued items to the shape `cancelledWalkInItemRow` gives, which has no
            // `updated_at`.
            item.erase("updated_at");
            items.push_back(std::move(item));
        }
        executor.rawUpdate("UPDATE orders SET status = ?, total_price = ?, cancelled_by = ?, cancelled_at = ?, "
                           "updated_at = ? WHERE id = ? AND brand_id = ?",
                           {Json("cancelled"), Json(0.0), change.cancelledBy, now, now, text(orderId),
                            text(change.brandId)});
        Json order;
        // Patching the stored row keeps its other columns, such as `created_at`, in the payload.
        // These assignments must mirror the UPDATE above, or the queued order would differ from
        // the local one.
        if (!orders.empty()) {
            order = orders.front();
            order["status"] = "cancelled";
            order["total_price"] = 0.0;
            order["cancelled_by"] = change.cancelledBy;
            order["cancelled_at"] = now;
            order["updated_at"] = now;
        } else {
            // With no stored order the UPDATE matched nothing, so the payload gets a freshly built
            // row whose creation time is the cancellation time.
            order = cancelledWalkInOrderRow(orderId, change.brandId, 0.0, change.now, change.now, change.cancelledBy);
        }
        executor.insert("sync_queue",
                        queueRow(walkInCancelPayload(orderId, change.brandId, change.cancelledBy, change.now, order, items)));
    };
    co_await db->transaction(std::move(job));
}

} // namespace cancellation

} // namespace app::pos
