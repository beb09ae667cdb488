#include "app/session/api_service.h"

#include "app/session/storage_service.h"

#include <QUrl>

namespace app {

// Configuration: the production back end, used when neither the build nor the environment names one.
static const QString kDefaultBaseUrl = QStringLiteral("https://api.plattera.app/api");

QString refusalMessage()
{
    return QStringLiteral("ไม่มีสิทธิ์ใช้งานส่วนนี้ (เฉพาะเจ้าของร้าน)");
}

ApiReply ApiReply::fromJson(const Json &json)
{
    ApiReply reply;
    if (!json.is_object())
        return reply;
    reply.body = json;
    reply.success = json.value("success", Json()) == Json(true);
    reply.data = json.value("data", Json());
    reply.error = json.value("error", Json());
    reply.message = json.value("message", Json());
    return reply;
}

ApiReply ApiReply::fromResponse(const HttpResponse &response)
{
    const std::optional<Json> json = response.json();
    return json ? fromJson(*json) : ApiReply();
}

QString ApiReply::code() const
{
    Json value = error.is_object() ? error.value("code", Json()) : Json();
    if (value.is_null())
        value = body.value("code", Json());
    if (value.is_null())
        return QString();
    return QString::fromStdString(value.is_string() ? value.get<std::string>() : value.dump());
}

QString ApiService::resolveBaseUrl(const QString &setting)
{
    QString url = setting.trimmed();
    if (url.endsWith(QLatin1Char('/')))
        url.chop(1);
    return url.isEmpty() ? kDefaultBaseUrl : url;
}

QString ApiService::baseUrl()
{
    const QString override = qEnvironmentVariable("PLATTERA_API_BASE_URL");
    return resolveBaseUrl(override.trimmed().isEmpty() ? QStringLiteral(PLATTERA_API_BASE_URL) : override);
}

QString ApiService::recipes(const QString &productId)
{
    return baseUrl() + QStringLiteral("/recipes?product_id=") + QString::fromLatin1(QUrl::toPercentEncoding(productId));
}

QCoro::Task<HttpHeaders> ApiService::_getHeaders(bool forceRefresh)
{
    std::optional<QString> token;
    if (forceRefresh)
        token = co_await StorageService::forceRefreshToken();
    else
        token = co_await StorageService::getToken();
    HttpHeaders headers;
    headers.append({QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json")});
    if (token && !token->isEmpty())
        headers.append({QByteArrayLiteral("Authorization"), "Bearer " + token->toUtf8()});
    co_return headers;
}

QCoro::Task<HttpResponse> ApiService::sendAuthorised(QByteArray method, QString url, QByteArray body,
                                                     std::chrono::milliseconds timeout, HttpHeaders extra)
{
    HttpRequest request;
    request.method = method;
    request.url = QUrl(url);
    request.headers = co_await _getHeaders();
    request.headers.append(extra);
    request.body = body;
    request.timeout = timeout;
    HttpResponse response = co_await sendHttpRequest(request);
    if (response.statusCode != 401)
        co_return response;

    // The token was refused: once more with a token refreshed now, and that answer stands.
    request.headers = co_await _getHeaders(true);
    request.headers.append(extra);
    response = co_await sendHttpRequest(std::move(request));
    co_return response;
}

QCoro::Task<HttpResponse> ApiService::postAuth(QString url, Json body, std::chrono::milliseconds timeout)
{
    return sendAuthorised(QByteArrayLiteral("POST"), std::move(url), QByteArray::fromStdString(body.dump()), timeout);
}

QCoro::Task<HttpResponse> ApiService::getAuth(QString url, HttpHeaders extra)
{
    return sendAuthorised(QByteArrayLiteral("GET"), std::move(url), QByteArray(), kGetTimeout, std::move(extra));
}

} // namespace app
