#include "devserver/routes_auth.h"

namespace devserver {

namespace {

std::string text(const Json &value)
{
    if (value.is_string())
        return value.get<std::string>();
    return value.is_null() ? std::string() : value.dump();
}

const Json &member(const Json &object, const char *key)
{
    static const Json none;
    return object.is_object() && object.contains(key) ? object[key] : none;
}

// The store a queued sale or cancellation names, as the app's sync worker reads it.
std::string storeOf(const Json &payload)
{
    for (const Json *value : {&member(payload, "brandId"), &member(payload, "brand_id"),
                              &member(member(payload, "newOrderData"), "brand_id"),
                              &member(member(payload, "syncPayload"), "brand_id"),
                              &member(member(payload, "syncPayload"), "brandId"),
                              &member(member(payload, "paiOrderData"), "brand_id")})
        if (!value->is_null())
            return text(*value);
    return std::string();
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

} // namespace

// POST /pos/sync keeps what it accepts under "synced" in the store: `sales` (every accepted payload, in
// order) and `keys` (the idempotency keys seen). Tests script other answers with DevServer::script().
static RouteRegistrar registrar([](DevServer &server) {
    server.route(QStringLiteral("POST"), QStringLiteral("/pos/sync"), [&server](Request &request) {
        const Json account = authorizedAccount(server, request);
        if (account.is_null())
            return rejection(401, "UNAUTHORIZED", "Unauthorized");
        const Json payload = request.json();
        if (!payload.is_object())
            return rejection(400, "INVALID_PAYLOAD", "The body must be a JSON object");
        const std::string store = storeOf(payload);
        if (!store.empty() && store != account.value("brand_id", std::string()))
            return rejection(403, "FORBIDDEN_BRAND", "The sale belongs to another store");

        Json &synced = server.store()["synced"];
        if (!synced.is_object())
            synced = Json{{"sales", Json::array()}, {"keys", Json::object()}};
        const std::string key = idempotencyKey(payload);
        if (!key.empty() && synced["keys"].contains(key))
            return Reply::ok(Json{{"key", key}, {"duplicate", true}});
        synced["sales"].push_back(payload);
        if (!key.empty())
            synced["keys"][key] = true;
        return Reply::ok(Json{{"key", key}, {"duplicate", false}});
    });

    // POST /update-fcm records the device tokens under "fcm_tokens", by user.
    server.route(QStringLiteral("POST"), QStringLiteral("/update-fcm"), [&server](Request &request) {
        const Json account = authorizedAccount(server, request);
        if (account.is_null())
            return Reply::error(401, "Unauthorized");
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
