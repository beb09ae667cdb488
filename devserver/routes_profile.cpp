#include "devserver/routes_account.h"
#include "devserver/routes_auth.h"

namespace devserver {

static RouteRegistrar profileRoutes([](DevServer &server) {
    server.route(QStringLiteral("GET"), QStringLiteral("/profile"), [&server](Request &request) {
        const Json account = authorizedAccount(server, request);
        if (account.is_null())
            return Reply::error(401, "Unauthorized");
        // A new account has no profile until the owner-and-shop step has made its store.
        const Json brandId = account.value("brand_id", Json());
        if (!brandId.is_string() || brandId.get<std::string>().empty())
            return Reply::error(404, "Profile not found");
        const std::string id = brandId.get<std::string>();
        const Json &store = server.store();
        const auto created = store.find("brands");
        const Json &brand = created != store.end() && created->is_object() && created->contains(id)
                                ? created->at(id)
                                : store.at("brand");
        const bool onboarded = brand.value("onboarding_completed", false);
        Json profile = Json::object();
        for (const char *key : {"id", "email", "full_name", "phone", "role", "brand_id"})
            profile[key] = account.value(key, Json());
        profile["avatar_url"] = account.value("avatar_url", Json());
        profile["onboarding_completed"] = onboarded;
        profile["current_brand"] = Json{{"id", brand.value("id", Json())},
                                        {"name", brand.value("name", Json())},
                                        {"onboarding_completed", onboarded}};
        addMemberships(server, account, profile);
        return Reply::json(Json{{"success", true}, {"profile", profile}});
    });
});

} // namespace devserver
