/*
 * Builds the request bodies for cancelling an item and for merging or moving a table's orders,
 * reads failures out of the replies, and works out which tables can be the target. The functions
 * keep no state and leave their input unchanged: each returns new JSON, text or nothing. Sending
 * the requests is left to the caller.
 */
#include "app/pos/table_actions.h"

#include "app/core/json_lookup.h"
#include "app/core/json_text.h"
#include "app/pos/cart_item.h"

#include <QSet>

namespace app::pos {

Json cancelOrderItemBody(const QString &itemId, const QString &orderId, const QString &brandId,
                         const QString &cancelledAt)
{
    Json body = Json::object();
    body["action"] = "cancel_order_item";
    body["itemId"] = itemId.toStdString();
    body["orderId"] = orderId.toStdString();
    body["brandId"] = brandId.toStdString();
    body["cancelledAt"] = cancelledAt.toStdString();
    return body;
}

// Works on copies, so the caller must store the returned list. Items that do not match keep their
// place, and the search does not stop at the first match. A value that is not an array comes back
// as it is.
Json markItemCancelled(const Json &items, const QString &itemId, const QString &cancelledBy,
                       const QString &cancelledAt)
{
    if (!items.is_array())
        return items;
    Json marked = Json::array();
    for (const Json &item : items) {
        if (item.is_object() && jsonText(item, "id") == itemId) {
            Json copy = item;
            copy["status"] = "cancelled";
            copy["cancelled_by"] = cancelledBy.toStdString();
            copy["cancelled_at"] = cancelledAt.toStdString();
            marked.push_back(std::move(copy));
        } else {
            marked.push_back(item);
        }
    }
    return marked;
}

std::optional<QString> replyFailure(const HttpResponse &response, int lowest, int highest, bool errorField)
{
    const std::optional<Json> reply = response.json();
    const QString body = QString::fromUtf8(response.body);
    // Picks the most specific text there is: the `message` inside an `error` object, else the
    // `error` itself, else the raw body. With a 200 to 299 range, status 500 and the body
    // {"error":{"message":"busy"}}, the result is "Exception: busy" when `errorField` is set, and
    // "Exception: " with the whole body when it is not.
    auto errorOrBody = [&] {
        const Json &error = reply ? jsonMember(*reply, "error") : Json();
        if (error.is_null())
            return body;
        const Json &message = jsonMember(error, "message");
        return error.is_object() && message.is_string() ? jsonText(message) : jsonText(error);
    };
    if (response.statusCode < lowest || response.statusCode > highest)
        return QStringLiteral("Exception: ") + (errorField ? errorOrBody() : body);
    // A reply in range can still say it did nothing.
    if (reply && jsonMember(*reply, "success") == Json(false))
        return QStringLiteral("Exception: ") + errorOrBody();
    return std::nullopt;
}

Json tableActionCandidates(const QString &action, const Json &tables, const Json &groups,
                           const QString &selectedTableId)
{
    // Table ids are held as text, so they are compared below by their written form.
    QSet<QString> occupied;
    if (groups.is_array())
        for (const Json &group : groups) {
            const Json &tableId = jsonMember(group, "table_id");
            if (!tableId.is_null())
                occupied.insert(jsonText(tableId));
        }
    // Any action other than "merge" is treated as a move.
    const bool merge = action == QLatin1String("merge");
    Json candidates = Json::array();
    if (!tables.is_array())
        return candidates;
    for (const Json &table : tables) {
        const Json &id = jsonMember(table, "id");
        if (id.is_null() || jsonText(id) == selectedTableId)
            continue;
        // One comparison serves both actions: merge wants occupied tables, move wants free ones.
        // With tables 1, 2 and 3, groups at 1 and 2, and table 1 selected, merge offers 2 and move
        // offers 3.
        if (occupied.contains(jsonText(id)) == merge)
            candidates.push_back(table);
    }
    return candidates;
}

// Order ids are sent as strings, while the target id keeps the JSON type it came with.
Json tableActionBody(const QString &action, const QStringList &sourceOrderIds, const Json &targetTableId)
{
    Json ids = Json::array();
    for (const QString &id : sourceOrderIds)
        ids.push_back(id.toStdString());
    Json body = Json::object();
    body["action"] = action.toStdString();
    body["source_order_ids"] = std::move(ids);
    body["target_table_id"] = targetTableId;
    return body;
}

// Groups without a table id are passed over before comparing, so a null `tableId` cannot pick one
// of them.
Json groupAtTable(const Json &groups, const Json &tableId)
{
    if (groups.is_array())
        for (const Json &group : groups)
            if (!jsonMember(group, "table_id").is_null() && sameId(jsonMember(group, "table_id"), tableId))
                return group;
    return Json();
}

} // namespace app::pos
