#include "app/session/api_service.h"

#include "app/session/session_loss.h"
#include "app/session/storage_service.h"

#include <QHash>
#include <QUrl>

namespace app {

// Configuration: the production back end, used when neither the build nor the environment names one.
static const QString kDefaultBaseUrl = QStringLiteral("https://api.plattera.app/api");

QString refusalMessage()
{
    return QStringLiteral("ไม่มีสิทธิ์ใช้งานส่วนนี้ (เฉพาะเจ้าของร้าน)");
}

QString refusalMessage(const Json &replyBody)
{
    static const QHash<QString, QString> byCode{
        {QStringLiteral("OWNER_ONLY"), refusalMessage()},
        {QStringLiteral("NO_STORE"), QStringLiteral("บัญชีนี้ยังไม่มีร้านค้า กรุณาสร้างร้านหรือรับคำเชิญเข้าร้านก่อน")},
        {QStringLiteral("FORBIDDEN_BRAND"), QStringLiteral("รายการนี้เป็นของร้านค้าอื่น")},
        {QStringLiteral("FORBIDDEN"), QStringLiteral("ไม่มีสิทธิ์ทำรายการนี้")},
    };
    const ApiReply reply = ApiReply::fromJson(replyBody);
    const QString code = reply.code().trimmed().toUpper();
    if (const auto known = byCode.constFind(code); known != byCode.constEnd())
        return *known;
    // A reason the back end gave without a known code is its own word; without any, the refusal is
    // not guessed to be about the owner.
    for (const Json &said : {reply.error.is_object() ? reply.error.value("message", Json()) : reply.error, reply.message})
        if (said.is_string() && !QString::fromStdString(said.get<std::string>()).trimmed().isEmpty())
            return QStringLiteral("ไม่มีสิทธิ์ใช้งานส่วนนี้: ") + QString::fromStdString(said.get<std::string>()).trimmed();
    return QStringLiteral("ไม่มีสิทธิ์ใช้งานส่วนนี้");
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

HttpHeaders ApiService::headersWith(const QString &token)
{
    return {{QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json")},
            {QByteArrayLiteral("Authorization"), "Bearer " + token.toUtf8()}};
}

namespace {

bool hasText(const std::optional<QString> &token)
{
    return token && !token->isEmpty();
}

// The back end's answer that the signed-in account belongs to no store.
bool isOutOfStore(const HttpResponse &response)
{
    return response.statusCode == 403 && ApiReply::fromResponse(response).code() == QLatin1String("NO_STORE");
}

// What the back end answers a call without a token, answered here: the call never went out.
HttpResponse refusedUnsent()
{
    HttpResponse response;
    response.statusCode = 401;
    response.body = QByteArray::fromStdString(Json{{"success", false}, {"error", SessionLoss::kMessage.toStdString()}}.dump());
    return response;
}

} // namespace

QCoro::Task<HttpResponse> ApiService::sendAuthorised(QByteArray method, QString url, QByteArray body,
                                                     std::chrono::milliseconds timeout, HttpHeaders extra)
{
    // Never without a token: none now, one refresh (a saved login may give one), else nothing goes out.
    std::optional<QString> token = co_await StorageService::getToken();
    bool refreshed = false;
    if (!hasText(token)) {
        token = co_await StorageService::forceRefreshToken();
        refreshed = true;
    }
    if (!hasText(token))
        co_return refusedUnsent();
    HttpRequest request;
    request.method = method;
    request.url = QUrl(url);
    request.headers = headersWith(*token);
    request.headers.append(extra);
    request.body = body;
    request.timeout = timeout;
    HttpResponse response = co_await sendHttpRequest(request);
    // An account still setting its store up has none yet: that refusal ends nothing.
    if (isOutOfStore(response) && !(co_await StorageService::getBrandId()).isEmpty()) {
        // The account was taken out of its store (removed from the staff): its session reaches the store no
        // more, as one ended elsewhere. Said once; the sales kept here wait for a sign-in to that store.
        co_await StorageService::endLostSession(SessionLoss::Reason::leftStore);
        co_return response;
    }
    if (response.statusCode == 401 && !refreshed) {
        // The token was refused: once more with a token refreshed now, and that answer stands. A refresh that
        // gives none (or the refused token again) leaves the refusal as it was.
        const std::optional<QString> fresh = co_await StorageService::forceRefreshToken();
        if (hasText(fresh) && fresh != token) {
            request.headers = headersWith(*fresh);
            request.headers.append(extra);
            response = co_await sendHttpRequest(std::move(request));
        }
    }
    if (response.statusCode == 401)
        SessionLoss::instance().report();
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
