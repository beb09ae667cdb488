/*
 * Two POST routes fill in the signed-in account and then give it a store, both writing straight
 * into the server's store. Each first passes through signedInAccount, which ties the request body
 * to the caller and finds the record to change. The brand route links the two records both ways:
 * the brand holds owner_id and the account holds brand_id.
 */
#include "devserver/routes_auth.h"
#include "devserver/route_json.h"


namespace devserver {

namespace {

using routejson::newId;
using routejson::trimmedText;

// The owner-and-shop step: the signed-in user names themself, then gets a store of their own.
Json *signedInAccount(DevServer &server, const Request &request, const Json &body)
{
    const Json &account = request.caller.account;
    // The object check must come first, because value() throws on any other JSON type.
    if (!body.is_object() || body.value("userId", Json()) != account.value("id", Json()))
        return nullptr;
    // The caller's account is read-only here, so the stored record is looked up by id. The
    // returned pointer reaches into the accounts array and must not be kept once entries are added
    // or removed.
    for (Json &stored : server.store()["accounts"])
        if (stored.value("id", Json()) == account.value("id", Json()))
            return &stored;
    return nullptr;
}

} // namespace

static RouteRegistrar setupRoutes([](DevServer &server) {
    server.route(QStringLiteral("POST"), QStringLiteral("/setup/profile"), Access::account, [&server](Request &request) {
        const Json body = request.json();
        Json *account = signedInAccount(server, request, body);
        if (!account)
            return Reply::error(401, "Unauthorized");
        // Checked before any write, so a refused request leaves the account unchanged. Phone and
        // avatar are overwritten each time, even when the body omits them.
        if (trimmedText(body, "fullName").empty())
            return Reply::error(400, "fullName is required");
        (*account)["full_name"] = trimmedText(body, "fullName");
        (*account)["phone"] = trimmedText(body, "phone");
        (*account)["avatar_url"] = trimmedText(body, "avatarUrl");
        return Reply::json(Json{{"success", true}});
    });

    server.route(QStringLiteral("POST"), QStringLiteral("/setup/brand"), Access::account, [&server](Request &request) {
        const Json body = request.json();
        Json *account = signedInAccount(server, request, body);
        if (!account)
            return Reply::error(401, "Unauthorized");
        if (trimmedText(body, "shopName").empty())
            return Reply::error(400, "shopName is required");
        const std::string brandId = newId();
        // Indexing a missing key yields null, which is turned into an object before use.
        Json &brands = server.store()["brands"];
        if (!brands.is_object())
            brands = Json::object();
        brands[brandId] = Json{{"id", brandId},
                               {"name", trimmedText(body, "shopName")},
                               {"phone", trimmedText(body, "shopPhone")},
                               {"owner_id", account->value("id", Json())},
                               {"onboarding_completed", false}};
        (*account)["brand_id"] = brandId;
        return Reply::json(Json{{"success", true}, {"brandId", brandId}});
    });
});

} // namespace devserver
