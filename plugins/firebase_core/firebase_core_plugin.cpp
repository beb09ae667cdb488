/*
 * Keeps a table of app options in memory and answers two calls from it: one lists the apps, the
 * other adds one or returns the one already there. The table starts empty in each run, and nothing
 * here contacts a server.
 */
#include "plugins/firebase_core/firebase_core_plugin.h"

#include "plugins/channel_names.h"

#include <map>

// A stand-in for the Firebase desktop kit: it keeps the named apps created from their options,
// and refuses a second default app with other credentials the way the kit does.
namespace {

// Keyed by app name and built on first use; both methods work on this one table.
std::map<std::string, Json> &apps()
{
    static std::map<std::string, Json> created;
    return created;
}

Json appRecord(const std::string &name, const Json &options)
{
    return Json{{"name", name}, {"options", options}, {"pluginConstants", Json::object()}};
}

// Checks the options before the name is looked up, so even a repeated call must carry all three
// required values. An empty string counts as missing.
Json initializeApp(const Json &arguments)
{
    const std::string name = arguments.value("appName", std::string("[DEFAULT]"));
    const Json options = arguments.value("options", Json::object());
    if (!options.is_object() || options.value("apiKey", std::string()).empty() ||
        options.value("appId", std::string()).empty() || options.value("projectId", std::string()).empty())
        throw engine::PlatformException("invalid-options", "apiKey, appId and projectId are required");
    const auto existing = apps().find(name);
    // Repeating a call is harmless: with the same apiKey and storageBucket it gets the options
    // stored first, not the ones just passed. A difference in either is refused, whatever the
    // app's name.
    if (existing != apps().end()) {
        const Json &old = existing->second;
        if (old.value("apiKey", std::string()) != options.value("apiKey", std::string()) ||
            old.value("storageBucket", std::string()) != options.value("storageBucket", std::string()))
            throw engine::PlatformException("duplicate-app", "A Firebase App named \"" + name + "\" already exists");
        return appRecord(name, old);
    }
    apps()[name] = options;
    return appRecord(name, options);
}

} // namespace

void FirebaseCorePluginRegisterWithRegistrar(engine::PluginRegistrar *registrar)
{
    const QString channel = QString::fromLatin1(plugins::channels::kFirebaseCore);
    registrar->messenger().setMethodHandler(channel, [channel](const engine::MethodCall &call) -> QCoro::Task<Json> {
        if (call.method == QLatin1String("Firebase#initializeCore")) {
            // Before the first app is created this answers an empty list.
            Json list = Json::array();
            for (const auto &[name, options] : apps())
                list.push_back(appRecord(name, options));
            co_return list;
        }
        if (call.method == QLatin1String("Firebase#initializeApp"))
            co_return initializeApp(call.arguments);
        engine::throwNotImplemented(channel, call.method);
    });
}
