#include "devserver/route_json.h"
#include "devserver/store_data.h"
#include "devserver/table_closing.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace devserver {

namespace {

using routejson::member;
using routejson::text;

// Every store a queued sale or cancellation names, wherever it names one: top level, order, payment,
// sync payload, lines. Empty and null values name none.
std::vector<std::string> storesNamed(const Json &payload)
{
    std::vector<const Json *> values;
    for (const char *key : {"brandId", "brand_id"}) {
        values.push_back(&member(payload, key));
        for (const char *part : {"newOrderData", "paiOrderData", "syncPayload"})
            values.push_back(&member(member(payload, part), key));
    }
    const Json &lines = member(payload, "itemsToSave");
    if (lines.is_array())
        for (const Json &line : lines)
            for (const char *key : {"brandId", "brand_id"})
                values.push_back(&member(line, key));
    std::vector<std::string> stores;
    for (const Json *value : values) {
        const std::string store = text(*value);
        if (!store.empty())
            stores.push_back(store);
    }
    return stores;
}

// What makes two uploads the same upload: the kind of change and the order it is about. A terminal
// that lost the answer posts the same row again; the second time is answered as the first was.
std::string idempotencyKey(const Json &payload)
{
    const std::string action = text(member(payload, "action"));
    if (action == "cancel_order")
        return "cancel_order:" + text(member(payload, "orderId"));
    if (!action.empty())
        return std::string(); // other actions are not deduplicated
    std::string id = text(member(member(payload, "newOrderData"), "id"));
    if (id.empty())
        id = text(member(member(payload, "paiOrderData"), "order_id"));
    return id.empty() ? std::string() : "payment:" + id;
}

Reply rejection(int status, const char *code, const char *message)
{
    return Reply::json(Json{{"success", false}, {"error", Json{{"code", code}, {"message", message}}}}, status);
}

// The open orders a cancellation names: `orderId` and every `orderIds` entry.
std::vector<std::string> cancelledOrderIds(const Json &payload)
{
    std::vector<std::string> ids;
    auto add = [&ids](const Json &value) {
        const std::string id = text(value);
        if (!id.empty() && std::find(ids.begin(), ids.end(), id) == ids.end())
            ids.push_back(id);
    };
    add(member(payload, "orderId"));
    const Json &list = member(payload, "orderIds");
    if (list.is_array())
        for (const Json &id : list)
            add(id);
    return ids;
}

// The table a paid table sale settles: its orders (`source_order_ids`, else the sale's own order), the
// table and the tokens the orders were placed with, from the sale's upload payload; none for other uploads.
std::optional<tableclosing::PaidTable> paidTableOf(const Json &payload)
{
    const Json &sale = member(payload, "syncPayload");
    if (!text(member(payload, "action")).empty() || text(member(sale, "type")) != "tables")
        return std::nullopt;
    tableclosing::PaidTable paid;
    const Json &sources = member(sale, "source_order_ids");
    if (sources.is_array())
        for (const Json &id : sources)
            if (!text(id).empty())
                paid.orderIds.push_back(text(id));
    const Json &order = member(payload, "newOrderData");
    if (paid.orderIds.empty() && !text(member(order, "id")).empty())
        paid.orderIds.push_back(text(member(order, "id")));
    paid.tableId = text(member(sale, "table_id"));
    paid.tableLabel = text(member(sale, "table_label"));
    if (member(sale, "used_tokens").is_array())
        paid.usedTokens = member(sale, "used_tokens");
    paid.paidAt = member(order, "created_at");
    return paid;
}

// One item of the store's open order cancelled; who cancelled is the token's user.
Reply cancelOrderItem(DevServer &server, const Json &payload, const Json &account)
{
    const std::string itemId = text(member(payload, "itemId"));
    const std::string orderId = text(member(payload, "orderId"));
    if (itemId.empty() || orderId.empty())
        return rejection(400, "INVALID_PAYLOAD", "itemId and orderId are required");
    Json &open = server.store()["unpaid_orders"];
    if (open.is_array())
        for (Json &order : open) {
            if (text(member(order, "id")) != orderId)
                continue;
            if (text(member(order, "brand_id")) != text(member(account, "brand_id")))
                return rejection(403, "FORBIDDEN_BRAND", "The order belongs to another store");
            Json &items = order["order_items"];
            if (items.is_array())
                for (Json &item : items) {
                    if (text(member(item, "id")) != itemId)
                        continue;
                    item["status"] = "cancelled";
                    item["cancelled_by"] = member(account, "id");
                    item["cancelled_at"] = member(payload, "cancelledAt");
                    double total = 0;
                    for (const Json &line : items)
                        if (text(member(line, "status")) != "cancelled")
                            total += member(line, "price").is_number() && member(line, "quantity").is_number()
                                         ? line["price"].get<double>() * line["quantity"].get<double>()
                                         : 0;
                    order["total_price"] = total;
                    return Reply::ok(Json{{"itemId", itemId}, {"orderId", orderId}});
                }
            return rejection(404, "ITEM_NOT_FOUND", "No such item in the order");
        }
    return rejection(404, "ORDER_NOT_FOUND", "No such open order");
}

} // namespace

// POST /pos/sync keeps what it accepts under "synced" in the data of the token's store: `sales` (every
// accepted payload, in order) and `keys` (the idempotency keys seen, "<store>/<key>"). An accepted table sale
// also closes the table's orders (table_closing.h). Tests script other answers with DevServer::script().
static RouteRegistrar syncRoutes([](DevServer &server) {
    server.route(QStringLiteral("POST"), QStringLiteral("/pos/sync"), Access::member, [&server](Request &request) {
        const Json &account = request.caller.account;
        const Json payload = request.json();
        if (!payload.is_object())
            return rejection(400, "INVALID_PAYLOAD", "The body must be a JSON object");
        // The store is the token's: the body must name it, and only it.
        const std::string store = request.caller.storeId;
        const std::vector<std::string> named = storesNamed(payload);
        if (named.empty())
            return rejection(400, "MISSING_BRAND", "The sale names no store");
        for (const std::string &other : named)
            if (other != store)
                return rejection(403, "FORBIDDEN_BRAND", "The sale belongs to another store");

        const std::string action = text(member(payload, "action"));
        if (action == "cancel_order_item")
            return cancelOrderItem(server, payload, account);
        std::vector<std::string> cancelled;
        if (action == "cancel_order") {
            cancelled = cancelledOrderIds(payload);
            const Json &open = server.store()["unpaid_orders"];
            if (open.is_array())
                for (const Json &order : open)
                    if (std::find(cancelled.begin(), cancelled.end(), text(member(order, "id"))) != cancelled.end() &&
                        text(member(order, "brand_id")) != store)
                        return rejection(403, "FORBIDDEN_BRAND", "The order belongs to another store");
        }

        const std::optional<tableclosing::PaidTable> table = paidTableOf(payload);
        if (table && !tableclosing::belongsTo(server, store, *table))
            return rejection(403, "FORBIDDEN_BRAND", "The order belongs to another store");

        // Each store has its own orders: the same order id from two stores is two sales.
        std::string key = idempotencyKey(payload);
        if (!key.empty())
            key = store + "/" + key;
        if (!key.empty() && member(member(stores::dataOf(server, store), "synced"), "keys").contains(key))
            return Reply::ok(Json{{"key", key}, {"duplicate", true}});
        Json recorded = payload;
        if (action == "cancel_order") {
            // The cancelling user is the token's, whatever the terminal wrote.
            recorded["cancelledBy"] = member(account, "id");
            for (const char *list : {"cancelled_orders", "unpaid_orders"})
                if (!server.store()[list].is_array())
                    server.store()[list] = Json::array();
            Json &closed = server.store()["cancelled_orders"];
            Json &open = server.store()["unpaid_orders"];
            for (auto it = open.begin(); it != open.end();) {
                if (std::find(cancelled.begin(), cancelled.end(), text(member(*it, "id"))) == cancelled.end()) {
                    ++it;
                    continue;
                }
                Json order = *it;
                order["status"] = "cancelled";
                order["cancelled_by"] = member(account, "id");
                order["cancelled_at"] = member(payload, "cancelledAt");
                closed.push_back(std::move(order));
                it = open.erase(it);
            }
        }
        // A table's sale closes its orders as the table's checkout does. The checkout is sent once, when the
        // sale is made; the sale stays queued on the till until it is accepted, so an ended session or a
        // till off the network still closes the table once it is back. A duplicate closed them the first time.
        if (table)
            tableclosing::close(server, store, *table);
        // Taken last: nothing is added to the document while this is held.
        Json &synced = stores::dataOf(server, store)["synced"];
        if (!synced.is_object())
            synced = Json{{"sales", Json::array()}, {"keys", Json::object()}};
        synced["sales"].push_back(std::move(recorded));
        if (!key.empty())
            synced["keys"][key] = true;
        return Reply::ok(Json{{"key", key}, {"duplicate", false}});
    });

    // POST /update-fcm records the device tokens under "fcm_tokens", by user.
    server.route(QStringLiteral("POST"), QStringLiteral("/update-fcm"), Access::account, [&server](Request &request) {
        const Json &account = request.caller.account;
        const Json body = request.json();
        const std::string token = text(member(body, "fcm_token"));
        if (token.empty())
            return Reply::error(400, "fcm_token is required");
        Json &tokens = server.store()["fcm_tokens"];
        if (!tokens.is_object())
            tokens = Json::object();
        tokens[account.value("id", std::string())] =
            Json{{"fcm_token", token}, {"platform", member(body, "platform")}, {"device_label", member(body, "device_label")}};
        return Reply::ok();
    });
});

} // namespace devserver
