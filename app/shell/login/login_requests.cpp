#include "app/shell/login/login_requests.h"

#include "app/shell/login/login_errors.h"
#include "app/session/http_request.h"
#include "app/core/json_text.h"

#include <stdexcept>

namespace app::LoginRequests {

namespace {

Json decodeObject(const QByteArray &body)
{
    Json decoded;
    try {
        decoded = Json::parse(body.constData(), body.constData() + body.size());
    } catch (const Json::parse_error &error) {
        throw std::runtime_error(std::string("FormatException: ") + error.what());
    }
    return decoded.is_object() ? decoded : Json::object();
}

HttpHeaders bearer(const QString &accessToken)
{
    HttpHeaders headers;
    if (!accessToken.isEmpty())
        headers.append({QByteArrayLiteral("Authorization"), "Bearer " + accessToken.toUtf8()});
    return headers;
}

} // namespace

QCoro::Task<Json> _postJson(QString url, Json body, QString accessToken)
{
    HttpRequest request;
    request.method = "POST";
    request.url = QUrl(url);
    request.headers.append({QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json")});
    request.headers.append(bearer(accessToken));
    request.body = QByteArray::fromStdString(body.dump());
    const HttpResponse response = co_await sendHttpRequest(std::move(request));
    Json reply = decodeObject(response.body);
    if (response.isSuccess())
        co_return reply;
    const Json error = reply.value("error", Json());
    throw LoginFailure(error.is_null() ? QStringLiteral("เชื่อมต่อระบบไม่สำเร็จ") : jsonText(error));
}

QCoro::Task<Json> fetchProfile(QString url, QString accessToken)
{
    HttpRequest request;
    request.url = QUrl(url);
    request.headers = bearer(accessToken);
    const HttpResponse response = co_await sendHttpRequest(std::move(request));
    if (response.statusCode == 404)
        co_return Json::object();
    if (!response.isSuccess())
        throw LoginFailure(QStringLiteral("ตรวจสอบข้อมูลบัญชีไม่สำเร็จ"));
    const Json body = decodeObject(response.body);
    const Json profile = body.value("profile", Json());
    co_return profile.is_object() ? profile : Json::object();
}

} // namespace app::LoginRequests
