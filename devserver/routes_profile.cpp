#include "devserver/routes_account.h"
#include "devserver/store_data.h"

namespace devserver {

static RouteRegistrar profileRoutes([](DevServer &server) {
    server.route(QStringLiteral("GET"), QStringLiteral("/profile"), Access::account, [&server](Request &request) {
        const Json &account = request.caller.account;
        // A new account has no profile until the owner-and-shop step has made its store.
        const Json brandId = account.value("brand_id", Json());
        if (!brandId.is_string() || brandId.get<std::string>().empty())
            return Reply::error(404, "Profile not found");
        const std::string id = brandId.get<std::string>();
        // Only the account's own store: one never made shows as an id without a name.
        const Json *record = stores::brandOf(server, id);
        const Json brand = record ? *record : Json{{"id", id}, {"name", nullptr}};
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
