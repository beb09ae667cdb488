#pragma once

#include "app/session/http_request.h"
#include "engine/json.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <chrono>

namespace app {

// The back end's reply envelope as callers read it. Endpoints that answer with named members at the top
// level (`settings`, `session`, `products` …) are read from `body`.
struct ApiReply {
    bool success = false; // only a boolean true counts
    Json data;            // payload of some endpoints; null when absent
    Json error;           // a text for the user, or an object with `code` (and `message`); null when absent
    Json message;         // a text for the user; null when absent
    Json body = Json::object();

    static ApiReply fromJson(const Json &json);
    // An unreadable or non-object body gives an empty, unsuccessful reply.
    static ApiReply fromResponse(const HttpResponse &response);
    // `error.code`, else the top-level `code`, as text; "" when neither is there.
    QString code() const;
};

// What a screen shows when the back end refuses the signed-in account's role (HTTP 403): a cashier who
// reaches an owner's screen meets this, however the screen was opened.
QString refusalMessage();
// What a 403 says, from the back end's reply: a Thai text for each code it gives ("OWNER_ONLY" is
// refusalMessage()), else its own reason, else a refusal that names no cause.
QString refusalMessage(const Json &replyBody);

// Access to the store back end: its base address, the address of each shared call, and the two
// authorised requests that carry the session's bearer token and repeat once after HTTP 401 with a token
// refreshed then. Nothing goes out without a token: with none (after one refresh) the call is answered 401
// here. A 401 that a refreshed token does not mend is a lost session (`SessionLoss`); a 403 "NO_STORE" (the
// account taken out of its store) ends the session as one.
class ApiService {
public:
    static constexpr std::chrono::seconds kPostTimeout{20};
    static constexpr std::chrono::seconds kGetTimeout{15};

    // The environment variable PLATTERA_API_BASE_URL (development, tests), else the build setting of the
    // same name, resolved by resolveBaseUrl.
    static QString baseUrl();
    // Trimmed, one trailing "/" dropped; empty gives the production address.
    static QString resolveBaseUrl(const QString &setting);

    static QString login() { return baseUrl() + QStringLiteral("/login"); }
    static QString register_() { return baseUrl() + QStringLiteral("/register"); } // "register" is a C++ keyword
    static QString refreshSession() { return baseUrl() + QStringLiteral("/auth/refresh"); }
    static QString logout() { return baseUrl() + QStringLiteral("/auth/logout"); }
    static QString recovery() { return baseUrl() + QStringLiteral("/auth/recovery"); }
    static QString verifyOtp() { return baseUrl() + QStringLiteral("/auth/verify-otp"); }
    static QString resendOtp() { return baseUrl() + QStringLiteral("/auth/resend-otp"); }
    static QString updatePassword() { return baseUrl() + QStringLiteral("/auth/password"); }
    static QString setupProfile() { return baseUrl() + QStringLiteral("/setup/profile"); }
    static QString setupBrand() { return baseUrl() + QStringLiteral("/setup/brand"); }
    static QString setupTutorial() { return baseUrl() + QStringLiteral("/tutorial"); }
    static QString profile() { return baseUrl() + QStringLiteral("/profile"); }
    static QString upload() { return baseUrl() + QStringLiteral("/upload"); }
    static QString accountDeletion() { return baseUrl() + QStringLiteral("/account-deletion"); }
    static QString appVersion() { return baseUrl() + QStringLiteral("/app-version"); }
    static QString settings() { return baseUrl() + QStringLiteral("/settings"); }
    static QString initPos() { return baseUrl() + QStringLiteral("/pos/init"); }
    static QString syncOffline() { return baseUrl() + QStringLiteral("/pos/sync"); }
    static QString tableAction() { return baseUrl() + QStringLiteral("/pos/table-action"); }
    static QString onboardingComplete() { return baseUrl() + QStringLiteral("/onboarding/complete"); }
    static QString onboardingTemplates() { return baseUrl() + QStringLiteral("/onboarding/templates"); }
    static QString marketplace() { return baseUrl() + QStringLiteral("/marketplace"); }
    static QString themes() { return baseUrl() + QStringLiteral("/themes"); }
    static QString applyTheme() { return baseUrl() + QStringLiteral("/themes/apply"); }
    static QString kitchenOrders() { return baseUrl() + QStringLiteral("/kitchen/orders"); }
    static QString kitchenUpdateStatus() { return baseUrl() + QStringLiteral("/kitchen/update-status"); }
    static QString dashboard() { return baseUrl() + QStringLiteral("/dashboard"); }
    static QString stockOverview() { return baseUrl() + QStringLiteral("/stock/overview"); }
    static QString stockHistory() { return baseUrl() + QStringLiteral("/stock/history"); }
    static QString adjustStock() { return baseUrl() + QStringLiteral("/stock/adjust"); }
    static QString ingredients() { return baseUrl() + QStringLiteral("/ingredients"); }
    static QString adminProducts() { return baseUrl() + QStringLiteral("/admin/products"); }
    static QString products() { return baseUrl() + QStringLiteral("/products"); }
    static QString saveRecipe() { return baseUrl() + QStringLiteral("/recipes"); }
    static QString staff() { return baseUrl() + QStringLiteral("/staff"); }
    // The product id is percent-encoded, so it cannot end the parameter or add others.
    static QString recipes(const QString &productId);

    // Any HTTP status is returned; no answer within the time-out (each attempt has its own) or no network
    // throws HttpException.
    static QCoro::Task<HttpResponse> postAuth(QString url, Json body, std::chrono::milliseconds timeout = kPostTimeout);
    // `extra` goes with the request besides the bearer token (a conditional GET's If-None-Match).
    static QCoro::Task<HttpResponse> getAuth(QString url, HttpHeaders extra = {});

private:
    // The JSON content type and the bearer token.
    static HttpHeaders headersWith(const QString &token);
    static QCoro::Task<HttpResponse> sendAuthorised(QByteArray method, QString url, QByteArray body,
                                                    std::chrono::milliseconds timeout, HttpHeaders extra = {});
};

} // namespace app
