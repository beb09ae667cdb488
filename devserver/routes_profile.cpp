#include "devserver/routes_auth.h"

namespace devserver {

static RouteRegistrar registrar([](DevServer &server) {
    server.route(QStringLiteral("GET"), QStringLiteral("/profile"), [&server](Request &request) {
        const Json account = authorizedAccount(server, request);
        if (account.is_null())
            return Reply::error(401, "Unauthorized");
        const Json &brand = server.store()["brand"];
        const bool onboarded = brand.value("onboarding_completed", false);
        Json profile = Json::object();
        for (const char *key : {"id", "email", "full_name", "phone", "role", "brand_id"})
            profile[key] = account.value(key, Json());
        profile["avatar_url"] = account.value("avatar_url", Json());
        profile["onboarding_completed"] = onboarded;
        profile["current_brand"] = Json{{"id", brand.value("id", Json())},
                                        {"name", brand.value("name", Json())},
                                        {"onboarding_completed", onboarded}};
        return Reply::json(Json{{"success", true}, {"profile", profile}});
    });
});

} // namespace devserver
