/*
 * Opens addresses in the desktop's default program, or tells whether it would try to. Both methods
 * go through launchable(), so they agree on which schemes are accepted.
 */
#include "plugins/url_launcher/url_launcher_plugin.h"

#include "plugins/channel_names.h"

#include <QDesktopServices>
#include <QUrl>

namespace {

// An address without a scheme is refused, as is an empty one.
bool launchable(const QUrl &url)
{
    static const QStringList schemes{"http", "https", "mailto", "tel", "file", "line"};
    return url.isValid() && schemes.contains(url.scheme().toLower());
}

} // namespace

void UrlLauncherPluginRegisterWithRegistrar(engine::PluginRegistrar *registrar)
{
    const QString channel = QString::fromLatin1(plugins::channels::kUrlLauncher);
    registrar->messenger().setMethodHandler(channel, [channel](const engine::MethodCall &call) -> QCoro::Task<Json> {
        const QUrl url(QString::fromStdString(call.arguments.value("url", std::string())));
        if (call.method == QLatin1String("canLaunch"))
            co_return launchable(url);
        // The check comes first, so a refused address never reaches the desktop and answers false
        // instead of an error.
        if (call.method == QLatin1String("launch"))
            co_return launchable(url) && QDesktopServices::openUrl(url);
        engine::throwNotImplemented(channel, call.method);
    });
}
