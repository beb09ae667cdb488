#pragma once

#include "engine/json.h"

#include <QSet>
#include <QString>

#include <optional>

// Open orders of the store (`ServerOrder` with its `ServerOrderItem`s, as GET "/pos/init" lists them),
// how the screen spots new ones, and the kitchen tickets built for them.
namespace app::pos {

// Orders whose `status` is exactly "pending", "preparing" or "done", in reply order; each item that
// names a product gets the product's picture address and local picture when it has none.
Json openOrdersFromReply(const Json &unpaidOrders, const Json &products);

// Detection by polling: the first call records every listed id and announces none; later calls return
// the orders not seen before whose status is "pending" or "preparing" ("done" is only recorded).
Json detectNewOrders(const Json &openOrders, QSet<QString> &knownIds, bool &seeded);

// The three rules for ticket items: A (an order found after an event, the screen's own order),
// B (an order found by polling), C (the order data carried by an event).
enum class TicketItemRule { A, B, C };
Json kitchenTicketItems(const Json &items, TicketItemRule rule);

// A kitchen ticket of an open order; `brandName` is the store's name, else "ร้านของคุณ".
Json kitchenTicketForOrder(const Json &order, const QString &orderId, const Json &items, const QString &brandName);

// The event's order data as a map (a map, or the JSON text of one); none otherwise.
std::optional<Json> messageOrderData(const Json &event);
// The first of `order_id`, `orderId`, `id` of the event, else of its order data.
std::optional<QString> messageOrderId(const Json &event);
// A ticket from the event's own order data; none without a non-empty item list.
std::optional<Json> receiptDataFromMessageOrderData(const Json &event, const QString &brandName);

// The listed order with this id; else the newest listed order whose id was not known before.
std::optional<Json> findIncomingOrder(const Json &openOrders, const std::optional<QString> &orderId,
                                      const QSet<QString> &knownIds);
std::optional<Json> findOrderById(const Json &openOrders, const QString &orderId);

} // namespace app::pos
