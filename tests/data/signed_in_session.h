#pragma once

#include "app/session/http_request.h"
#include "app/session/storage_service.h"

#include <QCoro/QCoroTask>
#include <QUrl>

#include <stdexcept>
#include <string>

namespace testing {

// Signs a demo account in on the devserver at `base` and keeps the session as the app does.
inline QCoro::Task<> signInDemoAccount(QUrl base, QString brandId, std::string email)
{
    Json credentials = Json::object();
    credentials["email"] = email;
    credentials["password"] = "plattera1234";
    app::HttpRequest request;
    request.method = "POST";
    request.url = QUrl(base.toString() + QStringLiteral("/login"));
    request.headers = {{"Content-Type", "application/json"}};
    request.body = QByteArray::fromStdString(credentials.dump());
    const app::HttpResponse response = co_await app::sendHttpRequest(std::move(request));
    const std::optional<Json> reply = response.json();
    if (!reply || !reply->contains("session"))
        throw std::runtime_error("demo sign-in failed");
    co_await app::StorageService::saveSession((*reply)["session"]);
    co_await app::StorageService::saveBrandId(std::move(brandId));
}

// Signs the demo owner in on the devserver at `base` and keeps the session as the app does.
inline QCoro::Task<> signInDemoOwner(QUrl base, QString brandId)
{
    return signInDemoAccount(std::move(base), std::move(brandId), "owner@plattera.test");
}

} // namespace testing
