#include "devserver/routes_auth.h"

#include <QUuid>

namespace devserver {

namespace {

// The owner-and-shop step: the signed-in user names themself, then gets a store of their own.
Json *signedInAccount(DevServer &server, const Request &request, const Json &body)
{
    const Json account = authorizedAccount(server, request);
    if (account.is_null() || !body.is_object() || body.value("userId", Json()) != account.value("id", Json()))
        return nullptr;
    for (Json &stored : server.store()["accounts"])
        if (stored.value("id", Json()) == account.value("id", Json()))
            return &stored;
    return nullptr;
}

std::string text(const Json &body, const char *key)
{
    const Json value = body.value(key, Json());
    return value.is_string() ? QString::fromStdString(value.get<std::string>()).trimmed().toStdString() : std::string();
}

} // namespace

static RouteRegistrar registrar([](DevServer &server) {
    server.route(QStringLiteral("POST"), QStringLiteral("/setup/profile"), [&server](Request &request) {
        const Json body = request.json();
        Json *account = signedInAccount(server, request, body);
        if (!account)
            return Reply::error(401, "Unauthorized");
        if (text(body, "fullName").empty())
            return Reply::error(400, "fullName is required");
        (*account)["full_name"] = text(body, "fullName");
        (*account)["phone"] = text(body, "phone");
        (*account)["avatar_url"] = text(body, "avatarUrl");
        return Reply::json(Json{{"success", true}});
    });

    server.route(QStringLiteral("POST"), QStringLiteral("/setup/brand"), [&server](Request &request) {
        const Json body = request.json();
        Json *account = signedInAccount(server, request, body);
        if (!account)
            return Reply::error(401, "Unauthorized");
        if (text(body, "shopName").empty())
            return Reply::error(400, "shopName is required");
        const std::string brandId = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
        Json &brands = server.store()["brands"];
        if (!brands.is_object())
            brands = Json::object();
        brands[brandId] = Json{{"id", brandId},
                               {"name", text(body, "shopName")},
                               {"phone", text(body, "shopPhone")},
                               {"owner_id", account->value("id", Json())},
                               {"onboarding_completed", false}};
        (*account)["brand_id"] = brandId;
        return Reply::json(Json{{"success", true}, {"brandId", brandId}});
    });
});

} // namespace devserver
