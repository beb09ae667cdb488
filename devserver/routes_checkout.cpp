// The table checkout after a paid table sale, and the paid notification to the store's other devices.
#include "devserver/route_json.h"
#include "devserver/store_data.h"

#include <QRandomGenerator>

#include <algorithm>
#include <string>

namespace devserver {

namespace {

using routejson::member;
using routejson::text;

// A table token is an ordering credential: drawn from the system's generator.
std::string newTableToken()
{
    static const char alphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    std::string token;
    for (int i = 0; i < 6; ++i)
        token += alphabet[QRandomGenerator::system()->bounded(int(sizeof(alphabet) - 1))];
    return token;
}

Reply checkout(DevServer &server, Request &request)
{
    const std::string &brandId = request.caller.storeId;
    const Json body = request.json();
    if (!body.is_object())
        return Reply::error(400, "a JSON object is required");
    const Json &orderIds = member(body, "order_ids");
    const Json &usedTokens = member(body, "used_tokens");
    if (!orderIds.is_array() || (!usedTokens.is_null() && !usedTokens.is_array()))
        return Reply::error(400, "order_ids must be a list");

    // Every list is made before any is held: adding a key to the document moves its members.
    for (const char *list : {"unpaid_orders", "paid_table_orders", "used_table_tokens"})
        if (!server.store()[list].is_array())
            server.store()[list] = Json::array();
    stores::listOf(server, brandId, "tables");
    Json &open = server.store()["unpaid_orders"];
    Json &tables = stores::listOf(server, brandId, "tables");
    Json &closed = server.store()["paid_table_orders"];
    Json &spent = server.store()["used_table_tokens"];

    // Only this store's open orders are closed; another store's order is refused whole.
    for (const Json &id : orderIds)
        for (const Json &order : open)
            if (text(member(order, "id")) == text(id) && text(member(order, "brand_id")) != brandId)
                return Reply::error(403, "Forbidden");
    const std::string tableId = text(member(body, "table_id"));
    for (const Json &table : tables)
        if (text(member(table, "id")) == tableId && !text(member(table, "brand_id")).empty() &&
            text(member(table, "brand_id")) != brandId)
            return Reply::error(403, "Forbidden");
    Json paid = Json::array();
    for (auto it = open.begin(); it != open.end();) {
        const bool listed = std::any_of(orderIds.begin(), orderIds.end(),
                                        [&](const Json &id) { return text(id) == text(member(*it, "id")); });
        if (listed) {
            Json order = *it;
            order["status"] = "paid";
            order["paid_at"] = member(body, "now_iso");
            paid.push_back(std::move(order));
            it = open.erase(it);
        } else {
            ++it;
        }
    }
    for (const Json &order : paid)
        closed.push_back(order);

    // The table's used tokens are spent; when none is left it gets a fresh one.
    Json nextTokens = Json::array();
    if (!tableId.empty()) {
        for (Json &table : tables) {
            if (text(member(table, "id")) != tableId)
                continue;
            Json kept = Json::array();
            const Json &tokens = member(table, "access_tokens");
            if (tokens.is_array())
                for (const Json &token : tokens) {
                    const bool used = usedTokens.is_array() &&
                                      std::find(usedTokens.begin(), usedTokens.end(), token) != usedTokens.end();
                    if (!used)
                        kept.push_back(token);
                }
            if (kept.empty())
                kept.push_back(newTableToken());
            table["access_tokens"] = kept;
            table["access_token"] = kept.front();
            table["status"] = "available";
            nextTokens = kept;
        }
    }
    if (usedTokens.is_array())
        for (const Json &token : usedTokens)
            spent.push_back(token);
    return Reply::ok(Json{{"paid_orders", paid.size()}, {"next_tokens", nextTokens}});
}

Reply sendNotification(DevServer &server, Request &request)
{
    const Json &account = request.caller.account;
    const Json body = request.json();
    if (!body.is_object() || !member(body, "brandId").is_string() || !member(body, "message").is_string())
        return Reply::error(400, "brandId and message are required");
    // A device notifies its own store only.
    if (text(member(body, "brandId")) != text(member(account, "brand_id")))
        return Reply::error(403, "Forbidden");
    Json &sent = server.store()["notifications"];
    if (!sent.is_array())
        sent = Json::array();
    sent.push_back(body);
    return Reply::ok();
}

} // namespace

static RouteRegistrar checkoutRoutes([](DevServer &server) {
    server.route(QStringLiteral("POST"), QStringLiteral("/pos/checkout"), Access::member,
                 [&server](Request &request) { return checkout(server, request); });
    server.route(QStringLiteral("POST"), QStringLiteral("/send-notification"), Access::member,
                 [&server](Request &request) { return sendNotification(server, request); });
});

} // namespace devserver
