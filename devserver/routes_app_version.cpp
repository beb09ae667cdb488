#include "devserver/dev_server.h"

namespace devserver {

namespace {

// The settings "/app-version" answers with live in the store under "app_version", so tests and a
// running demo (devserver --demo) can switch the back end to maintenance or ask for an update:
//   curl -X POST 127.0.0.1:8787/dev/app-version -d '{"maintenance_mode": true}'
//   curl -X POST 127.0.0.1:8787/dev/app-version -d '{"windows_min_version": "2.1.0", "force_update": true}'
//   curl -X POST 127.0.0.1:8787/dev/app-version/reset
Json defaultSettings()
{
    Json settings = Json::object();
    settings["maintenance_mode"] = false;
    settings["maintenance_message"] = "";
    settings["force_update"] = false;
    settings["windows_min_version"] = "2.0.5";
    settings["latest_version"] = "2.0.5";
    settings["windows_update_url"] = "https://plattera.test/download/windows";
    settings["update_url"] = "";
    settings["modules"] = Json{{"marketplace", true}};
    return settings;
}

Json &settingsOf(DevServer &server)
{
    Json &settings = server.store()["app_version"];
    if (!settings.is_object())
        settings = defaultSettings();
    return settings;
}

} // namespace

static RouteRegistrar appVersionRoutes([](DevServer &server) {
    server.route(QStringLiteral("GET"), QStringLiteral("/app-version"), Access::anyone, [&server](Request &) {
        return Reply::json(Json{{"success", true}, {"settings", settingsOf(server)}});
    });
    server.route(QStringLiteral("POST"), QStringLiteral("/dev/app-version"), Access::developer,
                 [&server](Request &request) {
                     const Json changes = request.json();
                     if (!changes.is_object())
                         return Reply::error(400, "a JSON object of settings is required");
                     settingsOf(server).update(changes);
                     return Reply::json(Json{{"success", true}, {"settings", settingsOf(server)}});
                 });
    server.route(QStringLiteral("POST"), QStringLiteral("/dev/app-version/reset"), Access::developer,
                 [&server](Request &) {
                     server.store()["app_version"] = defaultSettings();
                     return Reply::json(Json{{"success", true}, {"settings", settingsOf(server)}});
                 });
});

} // namespace devserver
