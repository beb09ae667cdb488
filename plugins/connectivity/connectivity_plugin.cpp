/*
 * Answers what kind of network the machine is on, once on request and again to subscribers when
 * reachability changes. Both paths take the operating system's hint from hintedKinds(); only a
 * "check" call that names a probe address goes on to test it with a request. The answer is a JSON
 * list with one word in it, such as ["wifi"] or ["none"].
 */
#include "plugins/connectivity/connectivity_plugin.h"

#include "engine/event_channel.h"
#include "plugins/channel_names.h"

#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkInformation>
#include <QNetworkReply>
#include <QTimer>

// The operating system's view of the network is only a hint (it says "online" whenever a route exists),
// so a caller may name an address to probe: any HTTP answer from it means the back end is reachable.
namespace {

// Upper bound on how long a "check" with a probe address can wait for the network, in
// milliseconds.
constexpr int kProbeTimeoutMs = 3000;

// The back end is loaded once, on first use. When none loads, this returns null for the rest of
// the run, and callers must test for it.
QNetworkInformation *information()
{
    static const bool loaded = QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability);
    return loaded ? QNetworkInformation::instance() : nullptr;
}

// Without a back end the answer is "other", not "none": a missing hint must not read as offline,
// since check() skips the probe on "none".
Json hintedKinds()
{
    QNetworkInformation *info = information();
    if (!info)
        return Json::array({"other"});
    const auto reachability = info->reachability();
    if (reachability == QNetworkInformation::Reachability::Disconnected)
        return Json::array({"none"});
    switch (info->transportMedium()) {
    case QNetworkInformation::TransportMedium::Ethernet:
        return Json::array({"ethernet"});
    case QNetworkInformation::TransportMedium::WiFi:
        return Json::array({"wifi"});
    case QNetworkInformation::TransportMedium::Cellular:
        return Json::array({"mobile"});
    case QNetworkInformation::TransportMedium::Bluetooth:
        return Json::array({"bluetooth"});
    default:
        return Json::array({"other"});
    }
}

// Sends a HEAD request, so no body is fetched. A 404 or a 500 still counts as reachable, because
// only the presence of a status code is tested.
QCoro::Task<bool> probe(QUrl url)
{
    static QNetworkAccessManager *manager = new QNetworkAccessManager;
    QNetworkRequest request(url);
    QNetworkReply *reply = manager->head(request);
    // The reply is the timer's context, so the timer does nothing once the reply is deleted. An
    // abort finishes the reply, which resumes the wait below.
    QTimer::singleShot(kProbeTimeoutMs, reply, &QNetworkReply::abort);
    co_await reply;
    const bool answered = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
    reply->deleteLater();
    co_return answered;
}

// A failed probe overrides the hint: ["wifi"] becomes ["none"]. An address that is missing,
// invalid or not http(s) is ignored, and the hint stands.
QCoro::Task<Json> check(Json arguments)
{
    Json kinds = hintedKinds();
    const std::string probeUrl = arguments.is_object() ? arguments.value("probe_url", std::string()) : std::string();
    if (kinds.front() == "none" || probeUrl.empty())
        co_return kinds;
    const QUrl url(QString::fromStdString(probeUrl));
    if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")))
        co_return kinds;
    if (!co_await probe(url))
        co_return Json::array({"none"});
    co_return kinds;
}

// Shared by the stream handler and the reachability slot. Sinks that stopped listening are dropped
// at the next subscription or change, not at the moment they stop.
struct Listeners {
    std::vector<std::shared_ptr<engine::EventSink>> sinks;
    QMetaObject::Connection connection;
};

} // namespace

void ConnectivityPluginRegisterWithRegistrar(engine::PluginRegistrar *registrar)
{
    const QString channel = QString::fromLatin1(plugins::channels::kConnectivity);
    registrar->messenger().setMethodHandler(channel, [channel](const engine::MethodCall &call) -> QCoro::Task<Json> {
        if (call.method == QLatin1String("check"))
            co_return co_await check(call.arguments);
        engine::throwNotImplemented(channel, call.method);
    });

    auto listeners = std::make_shared<Listeners>();
    engine::EventChannel(QString::fromLatin1(plugins::channels::kConnectivityStatus))
        .setStreamHandler({[listeners](const Json &, std::shared_ptr<engine::EventSink> sink) {
                               std::erase_if(listeners->sinks, [](const auto &s) { return !s->isActive(); });
                               listeners->sinks.push_back(std::move(sink));
                               QNetworkInformation *info = information();
                               // One connection serves all sinks, so it is made by the first
                               // subscriber that finds a back end; a second one would send each
                               // change twice.
                               if (!info || listeners->connection)
                                   return;
                               listeners->connection = QObject::connect(
                                   info, &QNetworkInformation::reachabilityChanged, [listeners] {
                                       const Json kinds = hintedKinds();
                                       std::erase_if(listeners->sinks, [](const auto &s) { return !s->isActive(); });
                                       for (const auto &s : listeners->sinks)
                                           s->success(kinds);
                                   });
                           },
                           {}});
}
