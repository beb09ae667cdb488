/*
 * Signs accounts in and renews their tokens by keeping each issued token as an entry in the
 * server's store. A sign-in or refresh finds the account, then issueSession writes an access and a
 * refresh entry under one session id and builds the answer for the app. Later requests are matched
 * by looking the whole token string up in those entries, so deleting an entry is what revokes a
 * token. The sign-out functions all work that way, through dropTokens, selecting entries by
 * session or by account.
 */
#include "devserver/routes_auth.h"
#include "devserver/route_json.h"

#include <QDateTime>
#include <QRandomGenerator>

#include <set>

namespace devserver {

namespace {

// Issued tokens live in the store under "auth", so resetStore() signs everybody out. Access tokens are
// JWT-shaped (the app reads `sub` and `exp`) and really expire after `access_token_ttl_seconds`; a
// refresh token is good for one refresh. Every token names its session: a sign-in starts one, a refresh
// goes on with it, and signing out ends all of its tokens.
Json &authState(DevServer &server)
{
    Json &auth = server.store()["auth"];
    // A missing key reads as null after operator[], so the first use and the first call after a
    // reset both start from an empty object here.
    if (!auth.is_object())
        auth = Json::object();
    return auth;
}

std::string base64Url(const QByteArray &bytes)
{
    return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals).toStdString();
}

// Fills whole 32-bit words, so the length must be a multiple of 4; the callers use 32, 24 and 12.
// Without padding, 12 bytes become 16 characters.
std::string randomPart(int bytes)
{
    QByteArray random(bytes, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(random.data()), bytes / 4);
    return base64Url(random);
}

// Compares exactly and returns the first match. The pointer leads into the store, so it holds only
// until the accounts change.
const Json *findAccount(DevServer &server, const std::string &field, const std::string &value)
{
    const Json &accounts = server.store()["accounts"];
    for (const Json &account : accounts)
        if (account.value(field, std::string()) == value)
            return &account;
    return nullptr;
}

// The caller picks the session id: a new one starts a session, an existing one continues it. With
// a lifetime of 300 and a clock at 1000, `exp`, the stored entry and `expires_at` all say 1300.
Json issueSession(DevServer &server, const Json &account, const std::string &sessionId)
{
    Json &auth = authState(server);
    const qint64 ttl = auth.value("access_token_ttl_seconds", 300);
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const std::string userId = account.value("id", std::string());

    Json claims = Json::object();
    claims["sub"] = userId;
    claims["email"] = account.value("email", std::string());
    claims["iat"] = now;
    claims["exp"] = now + ttl;
    // The last part is random, which keeps two tokens issued to one account in the same second
    // distinct.
    const std::string accessToken = base64Url(R"({"alg":"HS256","typ":"JWT"})") + "." +
                                    base64Url(QByteArray::fromStdString(claims.dump())) + "." + randomPart(32);
    const std::string refreshToken = randomPart(24);
    auth["access_tokens"][accessToken] = Json{{"user_id", userId}, {"exp", now + ttl}, {"session", sessionId}};
    auth["refresh_tokens"][refreshToken] = Json{{"user_id", userId}, {"session", sessionId}};

    Json metadata = Json::object();
    metadata["full_name"] = account.value("full_name", std::string());
    Json session = Json::object();
    session["access_token"] = accessToken;
    session["token_type"] = "bearer";
    session["expires_in"] = ttl;
    session["expires_at"] = now + ttl;
    session["refresh_token"] = refreshToken;
    session["user"] = Json{{"id", userId}, {"email", claims["email"]}, {"user_metadata", metadata}};
    return session;
}

// Request fields are checked before they are read: a number where text belongs is a bad request.
bool isText(const Json &body, const char *key)
{
    // The order matters: operator[] on a const object requires the key to exist.
    return body.contains(key) && body[key].is_string();
}

Reply sessionReply(Json session)
{
    return Reply::json(Json{{"success", true}, {"session", std::move(session)}});
}

// Removes every issued token (access and refresh) whose entry field has the value.
void dropTokens(DevServer &server, const char *field, const std::string &value)
{
    Json &auth = authState(server);
    for (const char *kind : {"access_tokens", "refresh_tokens"}) {
        Json &issued = auth[kind];
        if (!issued.is_object())
            continue;
        // Erasing invalidates the iterator, so the loop goes on from the one erase returns. An
        // entry without the field counts as having an empty value, so callers must not pass an
        // empty one.
        for (auto it = issued.begin(); it != issued.end();)
            it = it->is_object() && it->value(field, std::string()) == value ? issued.erase(it) : std::next(it);
    }
}

} // namespace

void endSessionOf(DevServer &server, const std::string &accessToken)
{
    const Json &issued = authState(server)["access_tokens"];
    if (accessToken.empty() || !issued.is_object() || !issued.contains(accessToken))
        return;
    // An expired access token still names its session: signing out with it ends the refresh token too.
    const std::string session = issued[accessToken].value("session", std::string());
    // An entry without a session id loses just this access token; dropping by an empty session
    // would also hit the unnamed tokens of other accounts.
    if (session.empty())
        authState(server)["access_tokens"].erase(accessToken);
    else
        dropTokens(server, "session", session);
}

void endSessionsOfAccount(DevServer &server, const std::string &userId)
{
    if (!userId.empty())
        dropTokens(server, "user_id", userId);
}

// With sessions A, B and C and an access token of A, B and C end. If the token is unknown, nothing
// is kept and every named session of the account ends.
void endOtherSessionsOfAccount(DevServer &server, const std::string &userId, const std::string &accessToken)
{
    const Json &issued = authState(server)["access_tokens"];
    const std::string kept = issued.is_object() && issued.contains(accessToken)
                                 ? issued[accessToken].value("session", std::string())
                                 : std::string();
    // Session ids are gathered first because dropTokens erases from the same objects this loop
    // walks.
    std::set<std::string> others;
    for (const char *kind : {"access_tokens", "refresh_tokens"}) {
        const Json &tokens = authState(server)[kind];
        if (tokens.is_object())
            for (const auto &entry : tokens)
                if (entry.is_object() && entry.value("user_id", std::string()) == userId &&
                    entry.value("session", std::string()) != kept)
                    others.insert(entry.value("session", std::string()));
    }
    for (const std::string &session : others)
        if (!session.empty())
            dropTokens(server, "session", session);
}

Json authorizedAccount(DevServer &server, const Request &request)
{
    const std::string token = request.bearerToken().toStdString();
    const Json &issued = authState(server)["access_tokens"];
    if (token.empty() || !issued.is_object() || !issued.contains(token))
        return Json();
    const Json &entry = issued[token];
    // A token is refused from the second it expires: `exp` 1300 works at 1299 and fails at 1300.
    // The entry stays in the store, which lets endSessionOf still find its session.
    if (entry.value("exp", qint64(0)) <= QDateTime::currentSecsSinceEpoch())
        return Json();
    // The account is read afresh for each request, so edits show at once and a removed account
    // yields null even with a live token. The result is a copy; changing it leaves the store
    // alone.
    const Json *account = findAccount(server, "id", entry.value("user_id", std::string()));
    return account ? *account : Json();
}

static RouteRegistrar authRoutes([](DevServer &server) {
    server.route(QStringLiteral("POST"), QStringLiteral("/login"), Access::anyone, [&server](Request &request) {
        const Json body = request.json();
        if (!body.is_object() || !isText(body, "email") || !isText(body, "password"))
            return Reply::error(400, "email and password are required as text");
        const std::string email =
            QString::fromStdString(body["email"].get<std::string>()).trimmed().toLower().toStdString();
        const Json *account = findAccount(server, "email", email);
        // An account without a password compares as null, which no text equals, so it can't sign
        // in. Both failures give the same answer.
        if (!account || body["password"] != account->value("password", Json()))
            return Reply::error(400, "Invalid login credentials");
        return sessionReply(issueSession(server, *account, randomPart(12)));
    });

    server.route(QStringLiteral("POST"), QStringLiteral("/auth/refresh"), Access::anyone, [&server](Request &request) {
        const Json body = request.json();
        if (!body.is_object() || !isText(body, "refreshToken"))
            return Reply::error(400, "refreshToken is required as text");
        const std::string refreshToken = body["refreshToken"].get<std::string>();
        Json &issued = authState(server)["refresh_tokens"];
        if (refreshToken.empty() || !issued.is_object() || !issued.contains(refreshToken))
            return Reply::error(401, "Invalid Refresh Token: Refresh Token Not Found");
        // The entry is copied because the erase below destroys the original. Erasing before the
        // account lookup spends the token even when the account is gone.
        const Json entry = issued[refreshToken];
        issued.erase(refreshToken);
        const Json *account = findAccount(server, "id", entry.value("user_id", std::string()));
        if (!account)
            return Reply::error(401, "User not found");
        // Reusing the session id keeps renewed tokens within reach of a later sign-out.
        return sessionReply(issueSession(server, *account, entry.value("session", std::string())));
    });
});

} // namespace devserver
