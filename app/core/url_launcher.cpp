/*
 * Asks the launcher channel whether it can open an address and sends the launch only after a yes,
 * with the same query both times.
 */
#include "app/core/url_launcher.h"

#include "engine/method_channel.h"
#include "plugins/channel_names.h"

#include <QUrl>

namespace app::UrlLauncher {

QCoro::Task<bool> openUrl(QString url)
{
    const engine::MethodChannel launcher(QString::fromLatin1(plugins::channels::kUrlLauncher));
    Json query = Json::object();
    query["url"] = QUrl(url).toString().toStdString();
    const Json can = co_await launcher.invokeMethod(QStringLiteral("canLaunch"), query);
    // Only a JSON true counts; null or another value ends here.
    if (can != Json(true))
        co_return false;
    const Json launched = co_await launcher.invokeMethod(QStringLiteral("launch"), std::move(query));
    co_return launched == Json(true);
}

} // namespace app::UrlLauncher
