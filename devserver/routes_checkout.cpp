// The table checkout after a paid table sale, and the paid notification to the store's other devices.
#include "devserver/route_json.h"
#include "devserver/table_closing.h"

namespace devserver {

namespace {

using routejson::member;
using routejson::text;

// Gathers the body into one PaidTable, which goes first to the ownership check and then to the
// closing.
Reply checkout(DevServer &server, Request &request)
{
    const Json body = request.json();
    if (!body.is_object())
        return Reply::error(400, "a JSON object is required");
    const Json &orderIds = member(body, "order_ids");
    const Json &usedTokens = member(body, "used_tokens");
    // The token list may be null, but any other type is refused instead of being taken as empty.
    if (!orderIds.is_array() || (!usedTokens.is_null() && !usedTokens.is_array()))
        return Reply::error(400, "order_ids must be a list");
    tableclosing::PaidTable paid;
    for (const Json &id : orderIds)
        paid.orderIds.push_back(text(id));
    paid.tableId = text(member(body, "table_id"));
    paid.tableLabel = text(member(body, "table_label"));
    // Without a list, the tokens stay as PaidTable initialises them.
    if (usedTokens.is_array())
        paid.usedTokens = usedTokens;
    paid.paidAt = member(body, "now_iso");
    // Only this store's open orders at the table are closed; another store's order is refused whole.
    if (!tableclosing::belongsTo(server, request.caller.storeId, paid))
        return Reply::error(403, "Forbidden");
    // Reached only once belongsTo has accepted the whole set, so a refused checkout closes
    // nothing. The count in the reply comes from what close reports, not from the ids sent.
    const tableclosing::Closed closed = tableclosing::close(server, request.caller.storeId, paid);
    return Reply::ok(Json{{"paid_orders", closed.orders.size()}, {"next_tokens", closed.nextTokens}});
}

// Appends the message to a list in the store and contacts no device, so the ok means that it was
// recorded.
Reply sendNotification(DevServer &server, Request &request)
{
    const Json &account = request.caller.account;
    const Json body = request.json();
    // Both must be strings before the store comparison below, so a number or null ends in 400, not
    // 403.
    if (!body.is_object() || !member(body, "brandId").is_string() || !member(body, "message").is_string())
        return Reply::error(400, "brandId and message are required");
    // A device notifies its own store only.
    if (text(member(body, "brandId")) != text(member(account, "brand_id")))
        return Reply::error(403, "Forbidden");
    // Indexing creates the entry as null on first use; it is made an array before the push.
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
