#include "app/inventory/inventory_http.h"

#include "app/core/json_lookup.h"
#include "app/core/json_text.h"
#include "app/inventory/inventory_error.h"
#include "app/session/api_service.h"
#include "app/session/http_request.h"
#include "app/session/session_loss.h"
#include "app/session/storage_service.h"
#include "engine/json_decode.h"

#include <QUrl>

namespace app {

QString removeExceptionPrefix(QString text)
{
    return text.remove(QStringLiteral("Exception: "));
}

RefusalError::RefusalError(const QString &message) : InventoryError(message) {}

QString loadFailureText(const std::exception &error, const QString &otherwise)
{
    const auto *refusal = dynamic_cast<const RefusalError *>(&error);
    return refusal ? refusal->message() : otherwise;
}

QString inventoryErrorMessage(const std::exception &error)
{
    return removeExceptionPrefix(QString::fromUtf8(error.what()));
}

QString inventoryErrorTextForm(const std::exception &error)
{
    return QStringLiteral("Exception: ") + QString::fromUtf8(error.what());
}

bool InventoryReply::accepted() const
{
    const Json &success = jsonMember(body, "success");
    return status == 200 && success.is_boolean() && success.get<bool>();
}

QString InventoryReply::errorOr(const QString &fallback) const
{
    const Json &error = jsonMember(body, "error");
    return error.is_null() ? fallback : jsonText(error);
}

QCoro::Task<std::optional<QString>> inventoryToken()
{
    std::optional<QString> token = co_await StorageService::getToken();
    if (!token || token->isEmpty())
        co_return std::nullopt;
    co_return token;
}

namespace {

// A token refreshed after a 401, when there is one other than the refused token.
QCoro::Task<std::optional<QString>> refreshedToken(QString refused)
{
    try {
        const std::optional<QString> token = co_await StorageService::forceRefreshToken();
        if (token && !token->isEmpty() && *token != refused)
            co_return token;
    } catch (const std::exception &) {
    }
    co_return std::nullopt;
}

} // namespace

QCoro::Task<InventoryReply> sendInventoryRequest(QByteArray method, QString url, QString token,
                                                 std::optional<Json> body)
{
    HttpRequest request;
    request.method = method;
    request.url = QUrl(url);
    request.headers = {{QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json")},
                       {QByteArrayLiteral("Authorization"), "Bearer " + token.toUtf8()}};
    if (body)
        request.body = QByteArray::fromStdString(body->dump());
    // A counter must never wait for ever: every call has the client's usual limit.
    request.timeout = body ? ApiService::kPostTimeout : ApiService::kGetTimeout;
    HttpResponse response;
    try {
        response = co_await sendHttpRequest(request);
        // A refused token is tried once more after a refresh (the screen may hold one that has expired).
        if (response.statusCode == 401) {
            if (const std::optional<QString> fresh = co_await refreshedToken(token)) {
                request.headers[1].second = "Bearer " + fresh->toUtf8();
                response = co_await sendHttpRequest(std::move(request));
            }
        }
    } catch (const HttpException &error) {
        throw InventoryError(error.isTimeout() ? QStringLiteral("เซิร์ฟเวอร์ไม่ตอบกลับ กรุณาลองใหม่อีกครั้ง")
                                               : QStringLiteral("เชื่อมต่อเซิร์ฟเวอร์ไม่ได้ กรุณาตรวจสอบอินเทอร์เน็ต"));
    }
    if (response.statusCode == 401) {
        SessionLoss::instance().report();
        throw InventoryError(SessionLoss::kMessage);
    }
    const Json decoded = jsondecode::decodeOrDiscarded(response.body.toStdString());
    // A refusal reads as the back end gave it on every management screen, whatever each would say of a
    // failure.
    if (response.statusCode == 403)
        throw RefusalError(refusalMessage(decoded.is_discarded() ? Json() : decoded));
    InventoryReply reply;
    reply.status = response.statusCode;
    // A refusal without a readable body still fails with the caller's own text.
    if ((decoded.is_discarded() || !decoded.is_object()) && response.statusCode != 200)
        co_return reply;
    if (decoded.is_discarded() || !decoded.is_object())
        throw InventoryError(QStringLiteral("ข้อมูลตอบกลับจากเซิร์ฟเวอร์ไม่ถูกต้อง (HTTP %1)").arg(response.statusCode));
    reply.body = decoded;
    co_return reply;
}

} // namespace app
