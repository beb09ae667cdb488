/*
 * Builds the starting state that the dev server tests share and gives them a short way to send
 * requests to it. makeWorld starts a server, signs in two accounts of store A and then takes a new
 * owner through registration, code check, login, profile and brand; the order matters, because the
 * last two steps send the token and user id that the login returned. The World owns its server,
 * and its asOwner methods hand the matching token to call, which turns a request into an Answer.
 */
#pragma once

#include "app/session/http_request.h"
#include "devserver/dev_server.h"
#include "tests/support/test_support.h"

#include <QUrl>

#include <memory>
#include <string>

// A devserver with two stores: the demo café (store A: its owner and its cashier signed in) and a store B
// registered through the sign-up calls, as a new owner does.
namespace testing::devserverworld {

// A default Answer, with status 0 and a null body, can stand for a call that was not made. A reply
// that is not JSON also leaves the body null, but with its real status.
struct Answer {
    int status = 0;
    Json body;
};

// An empty token sends no Authorization header at all, and a null body sends no bytes, so a caller
// without a token needs no separate function.
inline Answer call(const QUrl &base, const QString &method, const QString &path, const std::string &token,
                   const Json &body = nullptr)
{
    app::HttpRequest request;
    request.method = method.toUtf8();
    request.url = QUrl(base.toString() + path);
    request.timeout = std::chrono::seconds(10);
    request.headers = {{"Content-Type", "application/json"}};
    if (!token.empty())
        request.headers.append({"Authorization", "Bearer " + QByteArray::fromStdString(token)});
    if (!body.is_null())
        request.body = QByteArray::fromStdString(body.dump());
    const app::HttpResponse response = testing::await(app::sendHttpRequest(std::move(request)));
    const std::optional<Json> json = response.json();
    return Answer{response.statusCode, json ? *json : Json()};
}

// The accounts used here share one password. A refusal that is a JSON object without a session
// gives an empty object, from which the callers read an empty token.
inline Json sessionOf(const QUrl &base, const std::string &email)
{
    const Answer answer =
        call(base, QStringLiteral("POST"), QStringLiteral("/login"), {}, Json{{"email", email}, {"password", "plattera1234"}});
    return answer.body.value("session", Json::object());
}

struct World {
    std::unique_ptr<devserver::DevServer> server;
    std::string ownerA;
    std::string cashierA;
    std::string ownerB;
    std::string storeB;

    QUrl base() const { return server->baseUrl(); }
    Answer asOwnerA(const QString &method, const QString &path, const Json &body = nullptr) const
    {
        return call(base(), method, path, ownerA, body);
    }
    Answer asOwnerB(const QString &method, const QString &path, const Json &body = nullptr) const
    {
        return call(base(), method, path, ownerB, body);
    }
};

// Empty tokens when a step failed; the caller checks.
inline World makeWorld()
{
    World world;
    world.server = testing::startDevServer();
    const QUrl base = world.base();
    world.ownerA = sessionOf(base, "owner@plattera.test").value("access_token", std::string());
    world.cashierA = sessionOf(base, "cashier@plattera.test").value("access_token", std::string());

    const std::string email = "owner-b@plattera.test";
    call(base, QStringLiteral("POST"), QStringLiteral("/register"), {}, Json{{"email", email}, {"password", "plattera1234"}});
    call(base, QStringLiteral("POST"), QStringLiteral("/auth/verify-otp"), {},
         Json{{"email", email}, {"token", "123456"}, {"type", "signup"}});
    const Json session = sessionOf(base, email);
    world.ownerB = session.value("access_token", std::string());
    const std::string userB = session.value("user", Json::object()).value("id", std::string());
    call(base, QStringLiteral("POST"), QStringLiteral("/setup/profile"), world.ownerB,
         Json{{"userId", userB}, {"fullName", "เจ้าของร้านบี"}});
    const Answer brand = call(base, QStringLiteral("POST"), QStringLiteral("/setup/brand"), world.ownerB,
                              Json{{"userId", userB}, {"shopName", "ร้านบี"}, {"shopPhone", "029999999"}});
    world.storeB = brand.body.value("brandId", std::string());
    return world;
}

} // namespace testing::devserverworld
