#pragma once

#include "app/session/http_request.h"
#include "app/session/storage_service.h"

#include <QCoro/QCoroTask>
#include <QUrl>

#include <stdexcept>

namespace testing {

// Signs the demo owner in on the devserver at `base` and keeps the session as the app does.
inline QCoro::Task<> signInDemoOwner(QUrl base, QString brandId)
{
    Json credentials = Json::object();
    credentials["email"] = "owner@plattera.test";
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

} // namespace testing
