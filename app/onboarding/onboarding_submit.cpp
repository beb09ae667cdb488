/*
 * Sends the finished wizard's choices to the back end and records the result on this terminal.
 * completeOnboarding settles the brand id, then the token, posts the body and stores the brand id
 * and the completed flag only after a success status. Each way out is a CompletionOutcome, so the
 * screen decides by kind and does not handle network errors itself. After a success the owner's
 * profile is cached by a separate coroutine whose failure does not alter the outcome.
 */
#include "app/onboarding/onboarding_submit.h"

#include "app/core/json_lookup.h"
#include "app/core/json_text.h"
#include "app/session/api_service.h"
#include "app/session/profile_cache_service.h"
#include "app/session/storage_service.h"

#include <QDebug>

namespace app::onboarding {

namespace {

CompletionOutcome failure(QString message)
{
    CompletionOutcome outcome;
    outcome.message = std::move(message);
    return outcome;
}

// The back end's own "error" text is shown if it is a non-empty string; otherwise the message
// carries the status code.
QString refusalText(const HttpResponse &response)
{
    const std::optional<Json> body = response.json();
    const Json &error = body ? jsonMember(*body, "error") : jsonMember(Json(), "error");
    if (error.is_string() && !error.get<std::string>().empty())
        return QStringLiteral("ตั้งค่าร้านค้าไม่สำเร็จ: ") + QString::fromStdString(error.get<std::string>());
    return QStringLiteral("ตั้งค่าร้านค้าไม่สำเร็จ (HTTP %1) กรุณาลองใหม่อีกครั้ง").arg(response.statusCode);
}

// A profile whose name and email are both blank counts as none, so it is fetched again.
bool namesSomeone(const std::optional<Json> &profile)
{
    return profile && (!jsonText(jsonMember(*profile, "full_name")).trimmed().isEmpty() ||
                       !jsonText(jsonMember(*profile, "email")).trimmed().isEmpty());
}

// The owner sells from the shop's first receipt, and the till names the cashier from the cached profile. A
// shop whose sign-up left none on this terminal (an earlier release, a restart into the wizard) gets the
// back end's now; a failure leaves the receipt's stand-in name and the set-up done.
QCoro::Task<> cacheOwnerProfile(QString brandId, QString token)
{
    try {
        const std::optional<Json> cached = co_await ProfileCacheService::load(brandId);
        if (namesSomeone(cached))
            co_return;
        HttpRequest request;
        request.url = QUrl(ApiService::profile());
        request.headers = {{"Authorization", "Bearer " + token.toUtf8()}};
        request.timeout = ApiService::kGetTimeout;
        const HttpResponse response = co_await sendHttpRequest(std::move(request));
        // Any status but 200, an unreadable body or a profile that is not an object leaves the
        // cache as it was.
        const std::optional<Json> body = response.statusCode == 200 ? response.json() : std::nullopt;
        const Json profile = body ? jsonMember(*body, "profile") : Json();
        if (profile.is_object())
            co_await ProfileCacheService::save(brandId, profile);
    } catch (const std::exception &error) {
        qDebug().noquote() << "[Onboarding] owner profile not cached:" << error.what();
    }
}

} // namespace

// The state is a copy, so what is sent cannot change while the coroutine waits for storage or the
// network.
QCoro::Task<CompletionOutcome> completeOnboarding(QString givenBrandId, OnboardingState state)
{
    try {
        QString brandId = givenBrandId.trimmed();
        // The id handed in wins; storage is asked only when that one is blank.
        if (brandId.isEmpty())
            brandId = (co_await StorageService::getBrandId()).trimmed();
        if (brandId.isEmpty()) {
            CompletionOutcome outcome;
            outcome.kind = CompletionOutcome::Kind::noStore;
            outcome.message = QStringLiteral("ไม่พบร้านค้าของบัญชีนี้ กรุณาเข้าสู่ระบบอีกครั้ง");
            co_return outcome;
        }
        const std::optional<QString> token = co_await StorageService::getToken();
        if (!token || token->isEmpty())
            co_return failure(QStringLiteral("ไม่พบการเข้าสู่ระบบ กรุณาเข้าสู่ระบบแล้วลองอีกครั้ง"));

        HttpRequest request;
        request.method = "POST";
        request.url = QUrl(ApiService::onboardingComplete());
        request.headers = {{"Content-Type", "application/json"}, {"Authorization", "Bearer " + token->toUtf8()}};
        request.body = QByteArray::fromStdString(state.completionBody(brandId).dump());
        request.timeout = ApiService::kPostTimeout;
        const HttpResponse response = co_await sendHttpRequest(std::move(request));
        // Tested before the two saves below, so a refused set-up leaves the stored brand id and
        // flag untouched and can be sent again.
        if (!response.isSuccess())
            co_return failure(refusalText(response));

        co_await StorageService::saveBrandId(brandId);
        co_await StorageService::setOnboardingCompleted(brandId, true);
        // Not awaited: a slow back end does not hold the shop's opening; the till takes the name once saved.
        cacheOwnerProfile(brandId, *token);
        CompletionOutcome outcome;
        outcome.kind = CompletionOutcome::Kind::accepted;
        outcome.brandId = brandId;
        co_return outcome;
    } catch (const HttpException &error) {
        // Timeouts and lost connections get their own wording; other errors show their own text.
        co_return failure(error.isTimeout() ? QStringLiteral("เซิร์ฟเวอร์ไม่ตอบกลับ กรุณาลองใหม่อีกครั้ง")
                                            : QStringLiteral("ไม่สามารถเชื่อมต่อเซิร์ฟเวอร์ได้ กรุณาลองใหม่อีกครั้ง"));
    } catch (const std::exception &error) {
        co_return failure(QString::fromUtf8(error.what()));
    }
}

} // namespace app::onboarding
