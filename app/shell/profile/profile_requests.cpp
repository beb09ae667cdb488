/*
 * Turns profile actions into HTTP requests, and their replies into either a value or a
 * ProfileFailure whose text a toast can show. patch and upload follow one path: take headers from
 * authHeaders, send, decode the body, and throw if the outcome is a failure. getProfile stops
 * after sending, so its caller has to pass the response through replyObject and judge the status
 * itself. Nothing is kept between calls; the session token is read from storage again for each
 * request.
 */
#include "app/shell/profile/profile_requests.h"

#include "app/core/json_lookup.h"
#include "app/core/json_text.h"
#include "app/kit/crop/multipart_form.h"
#include "app/session/api_service.h"
#include "app/session/storage_service.h"
#include "engine/json_decode.h"

#include <QUrl>

namespace app {

QString failureText(const std::exception_ptr &failure)
{
    // ProfileFailure has to be caught before std::exception, its base: the first matching handler
    // wins, and the base one would go through what() instead of the stored QString.
    try {
        std::rethrow_exception(failure);
    } catch (const ProfileFailure &error) {
        return error.message();
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
        return QStringLiteral("ทำรายการไม่สำเร็จ");
    }
}

namespace ProfileRequests {

QCoro::Task<HttpHeaders> authHeaders(bool json)
{
    HttpHeaders headers;
    if (json)
        headers.append({QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json")});
    const std::optional<QString> token = co_await StorageService::getToken();
    if (token && !token->isEmpty())
        headers.append({QByteArrayLiteral("Authorization"), "Bearer " + token->toUtf8()});
    co_return headers;
}

QCoro::Task<HttpResponse> getProfile()
{
    HttpRequest request;
    request.url = QUrl(ApiService::profile());
    request.headers = co_await authHeaders(false);
    request.timeout = ApiService::kGetTimeout;
    co_return co_await sendHttpRequest(std::move(request));
}

Json replyObject(const HttpResponse &response)
{
    Json reply;
    try {
        // The view borrows the response's bytes with an explicit length, so the body is not copied
        // just to be decoded.
        reply = jsondecode::decode(std::string_view(response.body.constData(), size_t(response.body.size())));
    } catch (const std::exception &error) {
        throw ProfileFailure(QStringLiteral("FormatException: ") + QString::fromUtf8(error.what()));
    }
    if (!reply.is_object())
        throw ProfileFailure(QStringLiteral("รูปแบบข้อมูลจากเซิร์ฟเวอร์ไม่ถูกต้อง"));
    return reply;
}

bool succeeded(const HttpResponse &response, const Json &reply)
{
    // The flag has to be the boolean itself; a text "true" does not count.
    return response.statusCode < 300 && jsonMember(reply, "success") == Json(true);
}

QString errorText(const Json &reply, const QString &fallback)
{
    const Json &error = jsonMember(reply, "error");
    if (error.is_null())
        return fallback;
    // Both {"error":{"message":"x"}} and {"error":"x"} give x; an empty text in either form gives
    // the fallback.
    if (error.is_object()) {
        const QString message = jsonText(error, "message");
        return message.isEmpty() ? fallback : message;
    }
    const QString text = jsonText(error);
    return text.isEmpty() ? fallback : text;
}

QCoro::Task<Json> patch(Json body, QString fallback)
{
    HttpRequest request;
    request.method = "PATCH";
    request.url = QUrl(ApiService::profile());
    request.headers = co_await authHeaders(true);
    request.body = QByteArray::fromStdString(body.dump());
    request.timeout = ApiService::kPostTimeout;
    const HttpResponse response = co_await sendHttpRequest(std::move(request));
    Json reply = replyObject(response);
    if (!succeeded(response, reply))
        throw ProfileFailure(errorText(reply, fallback));
    co_return reply;
}

UploadOutcome readUploadReply(int status, const QByteArray &body)
{
    UploadOutcome outcome;
    const Json reply = jsondecode::decodeOrDiscarded(std::string_view(body.constData(), size_t(body.size())));
    const Json object = reply.is_object() ? reply : Json::object();
    const QString fallback = QStringLiteral("อัปโหลดรูปไม่สำเร็จ (%1)").arg(status);
    if (!reply.is_object()) {
        outcome.error = fallback;
        return outcome;
    }
    const bool success = jsonMember(object, "success") == Json(true);
    const bool hasUrl = !jsonMember(object, "url").is_null();
    // A non-null url stands in for the success flag: status 200 with {"url":"a"} passes, while 300
    // or above fails whatever the body holds.
    if (status >= 300 || (!success && !hasUrl)) {
        outcome.error = errorText(object, fallback);
        return outcome;
    }
    QString url = jsonText(jsonFirstPresent(object, {"url", "imageUrl"}));
    // The nested place is tried last, so {"success":true,"data":{"url":"a"}} also yields a.
    if (url.isEmpty())
        url = jsonText(jsonMember(jsonMember(object, "data"), "url"));
    if (url.isEmpty())
        outcome.error = QStringLiteral("เซิร์ฟเวอร์ไม่ส่ง URL รูปกลับมา");
    else
        outcome.url = url;
    return outcome;
}

QCoro::Task<QString> upload(QByteArray bytes, QString fileName, QString folder)
{
    MultipartForm form;
    form.addField(QStringLiteral("folder"), folder);
    form.addFile(QStringLiteral("file"), fileName, bytes);
    HttpRequest request;
    request.method = "POST";
    request.url = QUrl(ApiService::upload());
    // The JSON type is not asked for here, because the form brings its own Content-Type and the
    // request must not carry two.
    request.headers = co_await authHeaders(false);
    request.headers.append({QByteArrayLiteral("Content-Type"), form.contentType()});
    request.body = form.body();
    request.timeout = kUploadTimeout;
    const HttpResponse response = co_await sendHttpRequest(std::move(request));
    const UploadOutcome outcome = readUploadReply(response.statusCode, response.body);
    if (!outcome.error.isEmpty())
        throw ProfileFailure(outcome.error);
    co_return outcome.url;
}

} // namespace ProfileRequests

} // namespace app
