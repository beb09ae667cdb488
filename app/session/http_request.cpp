#include "app/session/http_request.h"

#include "engine/json_decode.h"

#include <QCoreApplication>
#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

namespace app {

std::optional<Json> HttpResponse::json() const
{
    Json parsed = jsondecode::decodeOrDiscarded(std::string_view(body.constData(), size_t(body.size())));
    if (parsed.is_discarded())
        return std::nullopt;
    return parsed;
}

static QNetworkAccessManager &network()
{
    // Owned by the application object, so it goes before the event loop's objects do.
    static QPointer<QNetworkAccessManager> manager;
    if (!manager)
        manager = new QNetworkAccessManager(QCoreApplication::instance());
    return *manager;
}

namespace {

int requestsInFlight = 0;

// Counts a request while its coroutine waits, however the wait ends.
struct InFlight {
    InFlight() { ++requestsInFlight; }
    ~InFlight() { --requestsInFlight; }
    InFlight(const InFlight &) = delete;
    InFlight &operator=(const InFlight &) = delete;
};

} // namespace

int httpRequestsInFlight()
{
    return requestsInFlight;
}

QCoro::Task<HttpResponse> sendHttpRequest(HttpRequest request)
{
    const InFlight counted;
    QNetworkRequest networkRequest(request.url);
    for (const auto &[name, value] : request.headers)
        networkRequest.setRawHeader(name, value);

    QNetworkReply *reply = network().sendCustomRequest(networkRequest, request.method, request.body);
    // A transfer timeout only measures silence; a slow trickle must not outlive the whole-request limit.
    bool timedOut = false;
    QTimer timer;
    if (request.timeout.count() > 0) {
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, reply, [reply, &timedOut] {
            timedOut = true;
            reply->abort();
        });
        timer.start(request.timeout);
    }
    co_await qCoro(reply).waitForFinished();
    timer.stop();
    reply->deleteLater();

    if (timedOut)
        throw HttpException(HttpException::Kind::Timeout,
                            "TimeoutException: no answer within " + std::to_string(request.timeout.count()) + " ms");
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        throw HttpException(HttpException::Kind::Network, "SocketException: " + reply->errorString().toStdString());

    HttpResponse response;
    response.statusCode = status.toInt();
    // What the reply holds, read at its size: readAll() grows its buffer by doubling, which for a 35 MB
    // catalogue held twice that for a moment.
    response.body = reply->read(reply->bytesAvailable());
    response.body += reply->readAll();
    for (const auto &[name, value] : reply->rawHeaderPairs())
        response.headers.append({name, value});
    co_return response;
}

QByteArray HttpResponse::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return QByteArray();
}

} // namespace app
