/*
 * Serves the kitchen's view of orders straight from the shared "unpaid_orders" list in the
 * server's store, with no copy of its own. One route lists a store's waiting orders; the others
 * find a record by id, check that it belongs to the caller's store, change its status in place and
 * stamp the time. Because the sales screen's routes read and append to the same list, a change
 * made here shows in their next reply. Orders are never removed here, only given another status.
 */
#include "devserver/sales_history.h"

#include <QDateTime>

namespace devserver {

namespace {

using history::member;
using history::text;

// The store's open order with this id, or none.
Json *findOrder(DevServer &server, const std::string &store, const std::string &orderId)
{
    // Indexing a missing key creates it as null, so a store with no orders yet fails the array
    // test below and gives no order.
    Json &orders = server.store()["unpaid_orders"];
    if (!orders.is_array() || orderId.empty())
        return nullptr;
    // An order of another store is passed over like an unknown id, so callers answer 404 for both.
    // The pointer returned points into the live list and holds only until that list is next
    // changed in length.
    for (Json &order : orders)
        if (text(member(order, "id")) == orderId && text(member(order, "brand_id")) == store)
            return &order;
    return nullptr;
}

void touch(Json &record)
{
    // Same UTC format with milliseconds as the created_at that POST /dev/orders writes, so the two
    // stamps compare as plain text.
    record["updated_at"] = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toStdString();
}

} // namespace

// The kitchen's calls on the store's open orders (the same list GET /pos/init gives as unpaid_orders, so
// an order placed through POST /dev/orders shows here). Any member of the store; the store is the token's.
//   GET /kitchen/orders                 orders "pending" and "preparing", oldest first
//   POST /kitchen/update-status         {orderId, status: "preparing" | "done"}
//   POST /kitchen/update-item-status    {itemId, status: "active" | "cancelled"}
//   POST /kitchen/cancel-order          {orderId}
static RouteRegistrar kitchenRoutes([](DevServer &server) {
    server.route(QStringLiteral("GET"), QStringLiteral("/kitchen/orders"), Access::member, [&server](Request &request) {
        const std::string &store = request.caller.storeId;
        Json open = Json::array();
        const Json &orders = member(server.store(), "unpaid_orders");
        // The conditional yields a temporary copy of the list, which the loop keeps alive. Nothing
        // is sorted: the order is that of the list, where new orders are appended.
        for (const Json &order : orders.is_array() ? orders : Json::array()) {
            const std::string status = text(member(order, "status"));
            if (text(member(order, "brand_id")) == store && (status == "pending" || status == "preparing"))
                open.push_back(order);
        }
        return Reply::ok(open);
    });

    server.route(QStringLiteral("POST"), QStringLiteral("/kitchen/update-status"), Access::member, [&server](Request &request) {
        const std::string &store = request.caller.storeId;
        const Json body = request.json();
        const std::string status = text(member(body, "status"));
        // Checked before the lookup, so a bad status gives 400 even when the order does not exist.
        if (status != "preparing" && status != "done")
            return Reply::error(400, "status must be preparing or done");
        Json *order = findOrder(server, store, text(member(body, "orderId")));
        if (!order)
            return Reply::error(404, "Order not found");
        (*order)["status"] = status;
        touch(*order);
        // A "done" order leaves the kitchen's list but stays in unpaid_orders, so GET /pos/init
        // still returns it.
        return Reply::ok(*order);
    });

    server.route(QStringLiteral("POST"), QStringLiteral("/kitchen/update-item-status"), Access::member, [&server](Request &request) {
        const std::string &store = request.caller.storeId;
        const Json body = request.json();
        const std::string status = text(member(body, "status"));
        const std::string itemId = text(member(body, "itemId"));
        if (status != "active" && status != "cancelled")
            return Reply::error(400, "status must be active or cancelled");
        Json &orders = server.store()["unpaid_orders"];
        if (!orders.is_array())
            return Reply::error(404, "Item not found");
        for (Json &order : orders) {
            // The array test must come before the inner loop, which indexes order_items for
            // writing and would add a null member to an order without one.
            if (text(member(order, "brand_id")) != store || !member(order, "order_items").is_array())
                continue;
            for (Json &item : order["order_items"]) {
                // An empty itemId must match nothing, or it could hit an item whose own id reads
                // as empty text.
                if (!itemId.empty() && text(member(item, "id")) == itemId) {
                    item["status"] = status;
                    // The stamp goes on the item alone; the order's updated_at keeps its value.
                    touch(item);
                    return Reply::ok(item);
                }
            }
        }
        return Reply::error(404, "Item not found");
    });

    server.route(QStringLiteral("POST"), QStringLiteral("/kitchen/cancel-order"), Access::member, [&server](Request &request) {
        const std::string &store = request.caller.storeId;
        Json *order = findOrder(server, store, text(member(request.json(), "orderId")));
        if (!order)
            return Reply::error(404, "Order not found");
        (*order)["status"] = "cancelled";
        touch(*order);
        return Reply::ok(*order);
    });
});

} // namespace devserver
