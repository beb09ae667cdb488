/*
 * Filters the store's unpaid orders, spots the ones not seen before, and shapes orders or event
 * payloads into kitchen ticket JSON. Orders pass first through openOrdersFromReply; the list it
 * returns is in the form that detectNewOrders takes when polling and findIncomingOrder takes after
 * an event. An event that carries its own order data can instead become a ticket directly, through
 * messageOrderData and receiptDataFromMessageOrderData. Nothing is remembered here between calls:
 * the known ids and the seeded flag belong to the caller, who must pass the same ones to each
 * poll. Input of the wrong JSON type gives an empty array or no value.
 */
#include "app/pos/server_order.h"

#include "app/core/json_lookup.h"
#include "app/core/json_number.h"
#include "app/core/json_text.h"
#include "app/pos/cart_item.h"
#include "app/pos/pos_pricing.h"
#include "engine/json_decode.h"

#include <QDateTime>
#include <QHash>

#include <algorithm>

namespace app::pos {

namespace {

const char *const kWalkIn = "Walk-in";

// Only null takes the fallback; an empty string is kept as it is.
Json textOr(const Json &value, const char *fallback)
{
    return value.is_null() ? Json(fallback) : value;
}

// Tries the form with milliseconds, then plain ISO. Text that neither can read becomes the start
// of 1970, so such an order ranks behind any order with a later time instead of leaving an invalid
// time to compare.
QDateTime createdAt(const Json &order)
{
    const QString text = jsonText(jsonMember(order, "created_at")).trimmed();
    QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!time.isValid())
        time = QDateTime::fromString(text, Qt::ISODate);
    if (!time.isValid())
        time = QDateTime(QDate(1970, 1, 1), QTime(0, 0));
    return time;
}

} // namespace

Json openOrdersFromReply(const Json &unpaidOrders, const Json &products)
{
    Json open = Json::array();
    if (!unpaidOrders.is_array())
        return open;
    // Products by id once, so a long order list does not scan the catalogue per item.
    QHash<QString, const Json *> byId;
    // The map holds pointers into `products`, so it must not outlive this call. Without a product
    // array the orders are still returned, just without added pictures.
    if (products.is_array()) {
        byId.reserve(qsizetype(products.size()));
        for (const Json &product : products) {
            const QString id = jsonText(jsonMember(product, "id"));
            // With duplicate ids the first product listed wins.
            if (!byId.contains(id))
                byId.insert(id, &product);
        }
    }
    for (const Json &order : unpaidOrders) {
        const Json &status = jsonMember(order, "status");
        // get_ref below needs a real string and throws on another type.
        if (!status.is_string())
            continue;
        const std::string &word = status.get_ref<const std::string &>();
        // Exact match, case included: "Pending" is dropped here.
        if (word != "pending" && word != "preparing" && word != "done")
            continue;
        Json copy = order;
        // Indexing a missing key creates it as null. The erase below removes that null again, so
        // an order without items does not gain an empty `order_items`.
        Json &items = copy["order_items"];
        if (items.is_array()) {
            for (Json &item : items) {
                if (!item.is_object() || !item.contains("product_id"))
                    continue;
                // Both ids are compared as text. An item whose product is not in the catalogue
                // stays in the order unchanged.
                const Json *product = byId.value(jsonText(item["product_id"]), nullptr);
                if (!product)
                    continue;
                // The test is for the key, not its value: an item that has `image_url` set to null
                // keeps the null.
                if (!item.contains("image_url"))
                    item["image_url"] = jsonFirstPresent(*product, {"image_url", "image_name"});
                if (!item.contains("local_image_path"))
                    item["local_image_path"] = jsonMember(*product, "local_image_path");
            }
        } else if (items.is_null()) {
            copy.erase("order_items");
        }
        open.push_back(std::move(copy));
    }
    return open;
}

Json detectNewOrders(const Json &openOrders, QSet<QString> &knownIds, bool &seeded)
{
    Json fresh = Json::array();
    // Returning before `seeded` is touched means a reply that is not a list does not use up the
    // seeding; the next proper list still does it.
    if (!openOrders.is_array())
        return fresh;
    // An empty list seeds too, so the first order to appear after it is announced. Example:
    // seeding with 1 and 2, then listing 1, 2, 3 (pending) and 4 (done), returns just 3 and leaves
    // all four ids known.
    if (!seeded) {
        for (const Json &order : openOrders) {
            const QString id = jsonText(jsonMember(order, "id")).trimmed();
            if (!id.isEmpty())
                knownIds.insert(id);
        }
        seeded = true;
        return fresh;
    }
    for (const Json &order : openOrders) {
        const QString id = jsonText(jsonMember(order, "id")).trimmed();
        // An order without an id cannot be remembered and would be announced again on each poll,
        // so it is skipped.
        if (id.isEmpty() || knownIds.contains(id))
            continue;
        // Recorded before the status is looked at: an order first seen as "done" stays silent even
        // if it later turns "pending", and an id listed twice is announced once.
        knownIds.insert(id);
        const QString status = jsonText(jsonMember(order, "status")).toLower();
        if (status == QLatin1String("pending") || status == QLatin1String("preparing"))
            fresh.push_back(order);
    }
    return fresh;
}

Json kitchenTicketItems(const Json &items, TicketItemRule rule)
{
    Json out = Json::array();
    if (!items.is_array())
        return out;
    for (const Json &item : items) {
        if (!item.is_object())
            continue;
        // Rules A and B leave cancelled items off the ticket; C keeps them.
        if (rule != TicketItemRule::C && isCancelledItem(item))
            continue;
        Json entry = Json::object();
        const Json &name = rule == TicketItemRule::C ? jsonFirstPresent(item, {"product_name", "productName", "name"})
                                                     : jsonFirstPresent(item, {"product_name", "name"});
        entry["product_name"] = textOr(name, "ไม่ระบุสินค้า");
        // Only null is replaced: a missing quantity prints as 1 and a missing price as 0, while a
        // quantity of 0 sent by the server stays 0.
        const Json &quantity = jsonFirstPresent(item, {"quantity", "qty"});
        entry["quantity"] = quantity.is_null() ? Json(1) : quantity;
        entry["variant"] = jsonMember(item, "variant");
        entry["note"] = jsonMember(item, "note");
        const Json &price = jsonMember(item, "price");
        entry["price"] = price.is_null() ? Json(0) : price;
        // Rule A reads the snapshot alone; B and C also accept `toppings`.
        entry["toppings_snapshot"] = rule == TicketItemRule::A ? jsonMember(item, "toppings_snapshot")
                                                               : jsonFirstPresent(item, {"toppings_snapshot", "toppings"});
        out.push_back(std::move(entry));
    }
    return out;
}

// The caller passes the items already shaped, and so chooses the rule. The total comes from the
// whole order, not from `items`.
Json kitchenTicketForOrder(const Json &order, const QString &orderId, const Json &items, const QString &brandName)
{
    Json ticket = Json::object();
    ticket["brand_name"] = brandName.toStdString();
    ticket["table_label"] = textOr(jsonMember(order, "table_label"), kWalkIn);
    ticket["order_id"] = orderId.toStdString();
    ticket["items"] = items;
    ticket["total_amount"] = orderTotal(order);
    ticket["is_kitchen_ticket"] = true;
    return ticket;
}

std::optional<Json> messageOrderData(const Json &event)
{
    const Json &data = jsonFirstPresent(event, {"orderData", "order_data"});
    if (data.is_object())
        return data;
    // Blank text is turned away before decoding. Text that decodes to a list or a plain value is
    // refused below, as callers look members up by name.
    if (data.is_string() && !QString::fromStdString(data.get<std::string>()).trimmed().isEmpty()) {
        Json decoded = jsondecode::decodeOrDiscarded(data.get_ref<const std::string &>());
        if (decoded.is_object())
            return decoded;
    }
    return std::nullopt;
}

// The event's own three keys are tried before its order data is decoded, so an id on the event
// wins over one inside the data.
std::optional<QString> messageOrderId(const Json &event)
{
    for (const char *key : {"order_id", "orderId", "id"}) {
        if (std::optional<QString> id = nonEmptyText(jsonMember(event, key)))
            return id;
    }
    if (const std::optional<Json> data = messageOrderData(event)) {
        for (const char *key : {"order_id", "orderId", "id"}) {
            if (std::optional<QString> id = nonEmptyText(jsonMember(*data, key)))
                return id;
        }
    }
    return std::nullopt;
}

std::optional<Json> receiptDataFromMessageOrderData(const Json &event, const QString &brandName)
{
    const std::optional<Json> data = messageOrderData(event);
    if (!data)
        return std::nullopt;
    const Json &items = jsonFirstPresent(*data, {"items", "order_items"});
    if (!items.is_array() || items.empty())
        return std::nullopt;
    Json ticket = Json::object();
    ticket["brand_name"] = brandName.toStdString();
    Json label = jsonFirstPresent(*data, {"table_label", "tableLabel", "tableName"});
    if (label.is_null())
        label = jsonMember(event, "table_label");
    ticket["table_label"] = textOr(label, kWalkIn);
    // The data's id comes first, then the event's. With neither, the current time in milliseconds
    // stands in, so the ticket still has an order id.
    Json orderId = jsonFirstPresent(*data, {"order_id", "orderId"});
    if (orderId.is_null())
        orderId = jsonFirstPresent(event, {"order_id", "orderId"});
    if (orderId.is_null())
        orderId = QString::number(QDateTime::currentMSecsSinceEpoch()).toStdString();
    ticket["order_id"] = orderId;
    ticket["items"] = kitchenTicketItems(items, TicketItemRule::C);
    const Json &total = jsonFirstPresent(*data, {"total_amount", "totalPrice"});
    ticket["total_amount"] = total.is_null() ? Json(0) : total;
    ticket["is_kitchen_ticket"] = true;
    return ticket;
}

std::optional<Json> findOrderById(const Json &openOrders, const QString &orderId)
{
    if (!openOrders.is_array())
        return std::nullopt;
    for (const Json &order : openOrders) {
        // An order without an id gives an empty optional, which does not equal any `orderId`, not
        // even an empty one.
        if (nonEmptyText(jsonMember(order, "id")) == orderId)
            return order;
    }
    return std::nullopt;
}

std::optional<Json> findIncomingOrder(const Json &openOrders, const std::optional<QString> &orderId,
                                      const QSet<QString> &knownIds)
{
    // A match by id is returned even when the id is already known; `knownIds` limits only the
    // search for the newest.
    if (orderId) {
        if (std::optional<Json> found = findOrderById(openOrders, *orderId))
            return found;
    }
    if (!openOrders.is_array())
        return std::nullopt;
    // Points into `openOrders` and is copied on return. Example: unknown orders at 10:00, 10:05
    // and 10:05 give the second one. The chosen id is not added to `knownIds`; that is left to the
    // caller.
    const Json *newest = nullptr;
    QDateTime newestAt;
    for (const Json &order : openOrders) {
        const std::optional<QString> id = nonEmptyText(jsonMember(order, "id"));
        if (!id || knownIds.contains(*id))
            continue;
        const QDateTime at = createdAt(order);
        // Newest first; among equal times the first listed stays first.
        if (!newest || at > newestAt) {
            newest = &order;
            newestAt = at;
        }
    }
    return newest ? std::optional<Json>(*newest) : std::nullopt;
}

} // namespace app::pos
