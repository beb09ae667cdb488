#include "devserver/routes_auth.h"
#include "devserver/route_json.h"


namespace devserver {

namespace {

// Registration, the one-time codes and password recovery of the login page. No e-mail leaves the
// stand-in: every code it "sends" is the store's "otp_code" (123456 unless a test sets another).
// A new account waits under "pending_accounts" until its code is confirmed, then signs in at "/login"
// like the demo accounts and has no store until the owner-and-shop step creates one.
constexpr int kMinPasswordLength = 6;
// Wrong codes an address may try; after that its code is spent, right or wrong, until a new one is sent.
constexpr int kCodeAttempts = 5;

using routejson::newId;
using routejson::success;

std::string field(const Json &body, const char *key)
{
    const Json value = body.is_object() ? body.value(key, Json()) : Json();
    return value.is_string() ? value.get<std::string>() : std::string();
}

std::string normalisedEmail(const Json &body)
{
    return QString::fromStdString(field(body, "email")).trimmed().toLower().toStdString();
}

std::string otpCode(DevServer &server)
{
    const Json &code = server.store()["otp_code"];
    return code.is_string() ? code.get<std::string>() : std::string("123456");
}

Json *accountByEmail(DevServer &server, const std::string &email)
{
    for (Json &account : server.store()["accounts"])
        if (account.value("email", std::string()) == email)
            return &account;
    return nullptr;
}

Json *accountById(DevServer &server, const std::string &id)
{
    for (Json &account : server.store()["accounts"])
        if (account.value("id", std::string()) == id)
            return &account;
    return nullptr;
}

Json &objectIn(DevServer &server, const char *key)
{
    Json &value = server.store()[key];
    if (!value.is_object())
        value = Json::object();
    return value;
}

// A new code was sent to the address: it has its attempts again.
void codeSent(DevServer &server, const std::string &email)
{
    objectIn(server, "code_attempts").erase(email);
}

// Counts a wrong code; true while the address still has attempts and the code is right.
bool codeAccepted(DevServer &server, const std::string &email, const std::string &code)
{
    Json &attempts = objectIn(server, "code_attempts");
    const int wrong = attempts.value(email, 0);
    if (wrong >= kCodeAttempts)
        return false;
    if (code != otpCode(server)) {
        attempts[email] = wrong + 1;
        return false;
    }
    attempts.erase(email);
    return true;
}

} // namespace

static RouteRegistrar registerRoutes([](DevServer &server) {
    server.route(QStringLiteral("POST"), QStringLiteral("/register"), Access::anyone, [&server](Request &request) {
        const Json body = request.json();
        const std::string email = normalisedEmail(body);
        const std::string password = field(body, "password");
        if (email.empty() || email.find('@') == std::string::npos)
            return Reply::error(400, "Unable to validate email address: invalid format");
        if (accountByEmail(server, email))
            return Reply::error(400, "User already registered");
        if (password.size() < kMinPasswordLength)
            return Reply::error(400, "Password should be at least 6 characters.");
        objectIn(server, "pending_accounts")[email] = Json{{"id", newId()}, {"email", email}, {"password", password}};
        codeSent(server, email);
        return success(Json{{"message", "confirmation code sent"}});
    });

    server.route(QStringLiteral("POST"), QStringLiteral("/auth/resend-otp"), Access::anyone,
                 [&server](Request &request) {
                     const std::string email = normalisedEmail(request.json());
                     if (email.empty())
                         return Reply::error(400, "Unable to validate email address: invalid format");
                     codeSent(server, email);
                     return success();
                 });

    // Answered the same whether the address has an account or not.
    server.route(QStringLiteral("POST"), QStringLiteral("/auth/recovery"), Access::anyone, [&server](Request &request) {
        const std::string email = normalisedEmail(request.json());
        if (email.empty())
            return Reply::error(400, "Unable to validate email address: invalid format");
        codeSent(server, email);
        return success();
    });

    server.route(QStringLiteral("POST"), QStringLiteral("/auth/verify-otp"), Access::anyone, [&server](Request &request) {
        const Json body = request.json();
        const std::string email = normalisedEmail(body);
        const std::string type = field(body, "type");
        if (!codeAccepted(server, email, field(body, "token")))
            return Reply::error(400, "Token has expired or is invalid");
        if (type == "signup") {
            Json &pending = objectIn(server, "pending_accounts");
            if (!pending.contains(email))
                return Reply::error(400, "Token has expired or is invalid");
            Json account = pending[email];
            pending.erase(email);
            account["full_name"] = "";
            account["phone"] = "";
            account["role"] = "owner";
            account["brand_id"] = nullptr;
            server.store()["accounts"].push_back(account);
            return success();
        }
        if (type == "recovery") {
            const Json *account = accountByEmail(server, email);
            if (!account)
                return Reply::error(400, "Token has expired or is invalid");
            const std::string ticket = newId();
            objectIn(server, "recovery_tickets")[ticket] = account->value("id", std::string());
            return success(Json{{"ticket", ticket}});
        }
        return Reply::error(400, "unknown type");
    });

    // A recovery ticket (good once) or a signed-in user's token names the account.
    server.route(QStringLiteral("POST"), QStringLiteral("/auth/password"), Access::anyone, [&server](Request &request) {
        const Json body = request.json();
        const std::string password = field(body, "password");
        const std::string ticket = field(body, "ticket");
        std::string userId;
        Json &tickets = objectIn(server, "recovery_tickets");
        if (!ticket.empty() && tickets.contains(ticket)) {
            userId = tickets[ticket].get<std::string>();
        } else {
            if (!request.caller.signedIn())
                return Reply::error(401, "Auth session missing!");
            userId = request.caller.account.value("id", std::string());
        }
        if (password.size() < kMinPasswordLength)
            return Reply::error(400, "Password should be at least 6 characters.");
        Json *account = accountById(server, userId);
        if (!account)
            return Reply::error(400, "User not found");
        (*account)["password"] = password;
        // A recovered password ends every session of the account; one changed while signed in, the others.
        if (!ticket.empty()) {
            tickets.erase(ticket);
            endSessionsOfAccount(server, userId);
        } else {
            endOtherSessionsOfAccount(server, userId, request.bearerToken().toStdString());
        }
        return success();
    });
});

} // namespace devserver
