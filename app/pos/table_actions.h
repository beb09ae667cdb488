#pragma once

#include "app/session/http_request.h"
#include "engine/json.h"

#include <QString>
#include <QStringList>

#include <optional>

// What the sales screen asks of the back end for a table order: cancelling one item ("/pos/sync",
// action "cancel_order_item") and merging or moving the order to another table ("/pos/table-action").
namespace app::pos {

// Body of the item cancellation; `orderId` is the item's `order_id`, else the group's `id`.
Json cancelOrderItemBody(const QString &itemId, const QString &orderId, const QString &brandId,
                         const QString &cancelledAt);
// `items` with every map whose `id` is `itemId` marked cancelled by `cancelledBy` at `cancelledAt`.
Json markItemCancelled(const Json &items, const QString &itemId, const QString &cancelledBy,
                       const QString &cancelledAt);

// The failure of a reply, or none when it is done. A status outside [lowest, highest] fails with
// "Exception: " and the body (`errorField`: the body's `error` when it has one). A reply in range whose
// envelope says `success` false fails too, with its `error`, else the body.
std::optional<QString> replyFailure(const HttpResponse &response, int lowest, int highest, bool errorField);

// The tables a table group may go to: "merge", the other tables with open orders; "move", the free ones.
Json tableActionCandidates(const QString &action, const Json &tables, const Json &groups,
                           const QString &selectedTableId);
Json tableActionBody(const QString &action, const QStringList &sourceOrderIds, const Json &targetTableId);
// The first group of `groups` at the table, or null.
Json groupAtTable(const Json &groups, const Json &tableId);

} // namespace app::pos
