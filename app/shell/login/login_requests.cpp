/*
 * Sends the login page's requests as coroutines and turns each reply into a JSON object or an
 * exception. Both calls build an HttpRequest with the shared header and time-out helpers, suspend
 * until the answer arrives, then judge status and body. The time-out is one static value read
 * while a request is built, so a change reaches later requests, not one already sent.
 */
#include "app/shell/login/login_requests.h"

#include "app/shell/login/login_errors.h"
#include "app/session/http_request.h"
#include "app/core/json_text.h"
#include "app/session/api_service.h"
#include "engine/json_decode.h"
#include "engine/json_decode.h"

#include <stdexcept>

namespace app::LoginRequests {

namespace {

Json decodeObject(const QByteArray &body)
{
    Json decoded;
    try {
        decoded = jsondecode::decode(std::string_view(body.constData(), size_t(body.size())));
    } catch (const jsondecode::DecodeError &error) {
        throw std::runtime_error(std::string("FormatException: ") + error.what());
    }
    // Arrays, strings, numbers and null become an empty object, so callers can look keys up by
    // name without checking the type.
    return decoded.is_object() ? decoded : Json::object();
}

HttpHeaders bearer(const QString &accessToken)
{
    HttpHeaders headers;
    if (!accessToken.isEmpty())
        headers.append({QByteArrayLiteral("Authorization"), "Bearer " + accessToken.toUtf8()});
    return headers;
}

std::chrono::milliseconds &limit()
{
    static std::chrono::milliseconds value = ApiService::kPostTimeout;
    return value;
}

} // namespace

void setTimeoutForTesting(std::chrono::milliseconds timeout)
{
    limit() = timeout.count() > 0 ? timeout : std::chrono::milliseconds(ApiService::kPostTimeout);
}

QCoro::Task<Json> _postJson(QString url, Json body, QString accessToken)
{
    HttpRequest request;
    request.method = "POST";
    request.url = QUrl(url);
    request.headers.append({QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json")});
    request.headers.append(bearer(accessToken));
    request.body = QByteArray::fromStdString(body.dump());
    request.timeout = limit();
    const HttpResponse response = co_await sendHttpRequest(std::move(request));
    // Decoding comes before the status check because a failed reply carries its `error` text in
    // the body; a 500 with a non-JSON body therefore ends in the decoding error, not in
    // LoginFailure.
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
    request.timeout = limit();
    const HttpResponse response = co_await sendHttpRequest(std::move(request));
    // Tested before isSuccess(), which would otherwise turn a new user's 404 into a failure; the
    // body is not decoded here.
    if (response.statusCode == 404)
        co_return Json::object();
    if (!response.isSuccess())
        throw LoginFailure(QStringLiteral("ตรวจสอบข้อมูลบัญชีไม่สำเร็จ"));
    const Json body = decodeObject(response.body);
    const Json profile = body.value("profile", Json());
    co_return profile.is_object() ? profile : Json::object();
}

} // namespace app::LoginRequests
