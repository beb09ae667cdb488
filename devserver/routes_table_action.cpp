// POST "/pos/table-action": a table's open orders merged into another table's, or moved to a free table.
#include "devserver/route_json.h"
#include "devserver/store_data.h"

#include <algorithm>
#include <string>

namespace devserver {

namespace {

using routejson::member;
using routejson::text;

// A table of the store by id; a table without a store id belongs to the store whose list holds it.
const Json *tableOf(DevServer &server, const std::string &tableId, bool *foreign, const std::string &brandId)
{
    *foreign = false;
    // Only the caller's own list is searched, so an id found nowhere in it gives null with
    // `foreign` false, which becomes a 404. A record in this list naming another store sets
    // `foreign` and becomes a 403.
    const Json &tables = stores::listOf(server, brandId, "tables");
    for (const Json &table : tables) {
        if (text(member(table, "id")) != tableId)
            continue;
        const std::string owner = text(member(table, "brand_id"));
        if (!owner.empty() && owner != brandId) {
            *foreign = true;
            return nullptr;
        }
        return &table;
    }
    return nullptr;
}

// Both actions rewrite the orders' table fields in the same way. They differ only in whether the
// target must hold open orders already: merge needs some, move needs none.
Reply tableAction(DevServer &server, Request &request)
{
    const std::string &brandId = request.caller.storeId;
    const Json body = request.json();
    if (!body.is_object())
        return Reply::error(400, "a JSON object is required");
    const std::string action = text(member(body, "action"));
    if (action != "merge" && action != "move")
        return Reply::error(400, "action must be merge or move");
    const Json &sources = member(body, "source_order_ids");
    if (!sources.is_array() || sources.empty())
        return Reply::error(400, "source_order_ids must be a non-empty list");
    const std::string targetId = text(member(body, "target_table_id"));
    bool foreign = false;
    const Json *target = tableOf(server, targetId, &foreign, brandId);
    if (foreign)
        return Reply::error(403, "Forbidden");
    if (!target)
        return Reply::error(404, "Table not found");

    // Open orders of all stores share this list, so each order found must be checked against
    // brandId.
    Json &open = server.store()["unpaid_orders"];
    if (!open.is_array())
        open = Json::array();
    // Orders are collected first and changed only after every check has passed: if the third id is
    // refused, the first two stay where they were. The pointers hold because nothing is added to
    // or removed from `open` meanwhile.
    std::vector<Json *> moving;
    for (const Json &id : sources) {
        auto found = std::find_if(open.begin(), open.end(), [&](const Json &order) {
            return text(member(order, "id")) == text(id);
        });
        if (found == open.end())
            return Reply::error(404, "Order not found");
        if (text(member(*found, "brand_id")) != brandId)
            return Reply::error(403, "Forbidden");
        if (text(member(*found, "table_id")) == targetId)
            return Reply::error(409, "The order is already at that table");
        moving.push_back(&*found);
    }
    // None of the orders being moved is at the target, as the loop above refused those, so this
    // counts only orders that were there before.
    const bool occupied = std::any_of(open.begin(), open.end(), [&](const Json &order) {
        return text(member(order, "brand_id")) == brandId && text(member(order, "table_id")) == targetId;
    });
    if (action == "move" && occupied)
        return Reply::error(409, "ปลายทางมีออเดอร์อยู่แล้ว");
    if (action == "merge" && !occupied)
        return Reply::error(409, "โต๊ะปลายทางไม่มีออเดอร์ให้รวม");

    const Json &tokens = member(*target, "access_tokens");
    for (Json *order : moving) {
        (*order)["table_id"] = member(*target, "id");
        (*order)["table_label"] = member(*target, "label").is_null() ? member(*target, "name") : member(*target, "label");
        // Orders take the target's first token in place of the one they were placed with. If the
        // target has no tokens, they keep their old one.
        if (tokens.is_array() && !tokens.empty())
            (*order)["table_access_token"] = tokens.front();
    }
    return Reply::ok(Json{{"action", action}, {"target_table_id", targetId}, {"moved", sources}});
}

} // namespace

static RouteRegistrar tableActionRoutes([](DevServer &server) {
    server.route(QStringLiteral("POST"), QStringLiteral("/pos/table-action"), Access::member,
                 [&server](Request &request) { return tableAction(server, request); });
});

} // namespace devserver
