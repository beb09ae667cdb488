/*
 * Drives the session store through token expiry, refresh, re-login, sign-out and start-up, and
 * checks what it returns, what it keeps and what it sends. One local devserver, one fixed clock
 * and one log capture serve the whole run, while the state between cases is wiped first. Most
 * cases sign in, script the answer to the coming refresh or login, ask for a token, then compare
 * the stored session with the requests counted at the server. The keychain cases put their own
 * handler and a hand-moved scheduler in place, so that locking, silence and retries happen without
 * real waiting.
 */
#include "app/core/manual_scheduler.h"
#include "app/core/preferences_store.h"
#include "app/session/secure_store.h"
#include "app/session/storage_service.h"
#include "app/shell/sign_out.h"
#include "tests/data/signed_in_session.h"
#include "tests/support/keychain_stand_in.h"
#include "tests/session/session_test_support.h"
#include "tests/support/test_support.h"
#include "tests/support/test_main.h"
#include "plugins/channel_names.h"

#include <QScopeGuard>
#include <QtTest>

using app::PreferencesStore;
using app::StorageService;
using devserver::Reply;

namespace {

// The devserver has to know this login: several cases let the store sign in with it for real,
// without a scripted reply.
const QString kOwner = QStringLiteral("owner@plattera.test");
const QString kPassword = QStringLiteral("plattera1234");

// QCoro tasks start when they are called, so the loop has all ten calls under way before the first
// is awaited. Awaiting inside the first loop would run them one after another and prove nothing
// about sharing.
QCoro::Task<QList<std::optional<QString>>> tenConcurrentTokens()
{
    std::vector<QCoro::Task<std::optional<QString>>> calls;
    for (int i = 0; i < 10; ++i)
        calls.push_back(StorageService::getToken());
    QList<std::optional<QString>> tokens;
    // Awaited in call order, so the list follows the calls and not the order in which they finish.
    for (auto &call : calls) {
        std::optional<QString> token = co_await call;
        tokens.append(token);
    }
    co_return tokens;
}

// The drawer's sign-out (its logout goes on in the background).
QCoro::Task<> signOut()
{
    co_await app::SignOut::signOutHere(std::chrono::seconds(5));
}

// Shapes a success body as the refresh route answers it. It holds no user member, so a refresh
// scripted with it changes the tokens without naming a user.
Reply sessionReply(const QString &accessToken, const QString &refreshToken)
{
    Json session = Json::object();
    session["access_token"] = accessToken.toStdString();
    session["refresh_token"] = refreshToken.toStdString();
    return Reply::json(Json{{"success", true}, {"session", session}});
}

} // namespace

// The session store against the devserver, in the process-memory secure store tests run with.
class TestStorageService : public QObject {
    Q_OBJECT
    QTemporaryDir _dir;
    std::unique_ptr<devserver::DevServer> _server;
    // Lives from the first line of initTestCase to cleanupTestCase, so the final search covers the
    // log of the whole run and not of one case.
    std::unique_ptr<testing::LogCapture> _log;
    // Strings that must not turn up in a captured log line. Only what is registered here is
    // searched for, so a token made up in a new case should go through remember().
    QStringList _secrets{kPassword};
    // The time handed to the service, in milliseconds. It stands still for the whole run, which
    // makes the distance to a token's expiry exact.
    qint64 _nowMs = 0;
    // The same moment in whole seconds, the unit of a token's exp claim; the cases add their
    // offsets to it.
    qint64 _now = 0;

    // 60 s ahead lies inside the 120 s margin, so getToken() will try to refresh this token,
    // though it has not expired yet.
    QString expiringToken() { return remember(testing::tokenExpiringAt(double(_now + 60))); }
    // Hands the string back so that a call can be wrapped around a token right where it is used.
    QString remember(const QString &secret)
    {
        _secrets << secret;
        return secret;
    }
    // Counts since init() last cleared the list. A request that the network layer repeats after a
    // dropped connection counts twice.
    int requestCount(const char *method, const char *path) const
    {
        return int(_server->requestsTo(QLatin1String(method), QLatin1String(path)).size());
    }
    // Asks the devserver directly, past the StorageService, whether a refresh token still works:
    // 401 means its session has ended. The request adds to the "/auth/refresh" count, and a token
    // that is still good would be rotated by it, so use it last.
    int refreshStatus(const QString &refreshToken)
    {
        app::HttpRequest request;
        request.method = "POST";
        request.url = QUrl(_server->baseUrl().toString() + QStringLiteral("/auth/refresh"));
        request.headers = {{"Content-Type", "application/json"}};
        request.body = QByteArray::fromStdString(Json{{"refreshToken", refreshToken.toStdString()}}.dump());
        return testing::await(app::sendHttpRequest(std::move(request))).statusCode;
    }
    // Stores a made-up session without a login at the server. The strings are taken by value so
    // that the coroutine frame owns them across its suspensions.
    QCoro::Task<> signIn(QString accessToken, QString refreshToken)
    {
        Json session = Json::object();
        session["access_token"] = accessToken.toStdString();
        session["refresh_token"] = refreshToken.toStdString();
        session["user"] = Json{{"id", "user-1"}};
        co_await StorageService::saveSession(std::move(session));
        // saveSession() is given no brand, so it is saved separately; later checks use "brand-1"
        // to tell a kept session from a cleared one.
        co_await StorageService::saveBrandId(QStringLiteral("brand-1"));
    }

private slots:
    void initTestCase()
    {
        // First of all, so that what the set-up itself logs is searched as well.
        _log = std::make_unique<testing::LogCapture>();
        // Data and preferences go to the temporary directory, which keeps the run away from the
        // real ones of the user.
        qputenv("XDG_DATA_HOME", _dir.filePath(QStringLiteral("data")).toUtf8());
        PreferencesStore::instance().setFilePath(_dir.filePath(QStringLiteral("prefs.json")));
        _server = testing::startDevServer();
        // The address exists only once the server has started, so this has to follow
        // startDevServer().
        qputenv("PLATTERA_API_BASE_URL", _server->baseUrl().toString().toUtf8());
        // A fixed clock just past a whole second, close to the real time the devserver's tokens follow.
        _nowMs = QDateTime::currentMSecsSinceEpoch() / 1000 * 1000 + 999;
        // With a real time of 1700000000123 ms, _nowMs becomes 1700000000999 and _now 1700000000.
        // The 999 ms catch a clock that is rounded instead of cut: it would read one second more
        // and turn the "121 s ahead" row into 120.
        _now = _nowMs / 1000;
        StorageService::setClock([this] { return _nowMs; });
        // Leaves a local reply enough time, while the row that waits for the time-out stays short.
        StorageService::setRequestTimeout(std::chrono::milliseconds(400));
    }

    // Qt Test runs this before each test function and, for the data-driven ones, before each row,
    // so no row sees what another one stored.
    void init()
    {
        testing::await(StorageService::clearAll());
        // Must come after clearAll(), which leaves a known, signed-out state behind and keeps the
        // onboarding flags. The start-up case expects neither to be there at its beginning.
        PreferencesStore::instance().clear();
        // A reply that was scripted but not fetched would otherwise answer a request of the next
        // case.
        _server->clearScripts();
        _server->clearRequests();
        _server->resetStore();
    }

    void cleanupTestCase()
    {
        // Tokens the devserver issued itself did not pass through remember(), so the ones still in
        // its store join the search here.
        for (const auto &[token, entry] : _server->store()["auth"]["access_tokens"].items())
            _secrets << QString::fromStdString(token);
        for (const auto &[token, entry] : _server->store()["auth"]["refresh_tokens"].items())
            _secrets << QString::fromStdString(token);
        const QStringList leaked = _log->linesContainingAny(_secrets);
        // The capture ends before the check because QVERIFY2 returns on failure, and its message
        // quotes the offending lines.
        _log.reset();
        QVERIFY2(leaked.isEmpty(), qPrintable(leaked.join(QLatin1Char('\n'))));
        // The clock function holds a pointer to this object and must not outlive it.
        StorageService::setClock({});
        StorageService::setRequestTimeout({});
    }

    void expiryRule_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<bool>("expiring");
        // Builds a token around any JSON, including claims that no proper issuer would send.
        const auto claims = [](const char *json) { return testing::makeToken(Json::parse(json)); };
        // This row and the next fix the edge: more than 120 whole seconds left is fine, exactly
        // 120 already counts as expiring.
        QTest::newRow("121 s ahead") << testing::tokenExpiringAt(double(_now + 121)) << false;
        QTest::newRow("120 s ahead") << testing::tokenExpiringAt(double(_now + 120)) << true;
        // The exp claim may be a fraction and is cut, not rounded: 121.9 counts as 121 and is
        // kept, while 120.9 counts as 120. Rounding up would make the second one 121 and fail its
        // row.
        QTest::newRow("fraction cut off: 121.9") << testing::tokenExpiringAt(_now + 121.9) << false;
        QTest::newRow("fraction cut off: 120.9") << testing::tokenExpiringAt(_now + 120.9) << true;
        QTest::newRow("already expired") << testing::tokenExpiringAt(double(_now - 5)) << true;
        // From here on the expiry cannot be read. Such a token counts as expiring, which makes
        // getToken() ask for a new one instead of relying on it.
        QTest::newRow("no exp") << claims(R"({"sub":"u"})") << true;
        // The number lies 999 s ahead, so only its being a JSON string can make this row true.
        QTest::newRow("exp as text") << claims(QByteArray(R"({"exp":")" + QByteArray::number(_now + 999) + R"("})").constData()) << true;
        QTest::newRow("claims not an object") << claims("[1,2]") << true;
        QTest::newRow("no dots") << QStringLiteral("opaque-token") << true;
        // The first three parts are a good token with 999 s left; the extra part alone spoils it.
        QTest::newRow("four parts") << testing::tokenExpiringAt(double(_now + 999)) + QStringLiteral(".x") << true;
        QTest::newRow("middle not base64url") << QStringLiteral("a.%%%%.c") << true;
        // The middle part decodes, and its exp is far ahead, but the byte 0xFF cannot occur in
        // UTF-8, so the claims as a whole are refused.
        QTest::newRow("middle not UTF-8") << QStringLiteral("a.") + QString::fromLatin1(QByteArray("{\"exp\":9999999999,\"n\":\"\xff\"}").toBase64(QByteArray::Base64UrlEncoding)) + QStringLiteral(".c") << true;
    }

    void expiryRule()
    {
        QFETCH(QString, token);
        QFETCH(bool, expiring);
        QCOMPARE(StorageService::_isExpiringSoon(token), expiring);
    }

    // The same edge as in expiryRule_data, this time seen through getToken() and the requests it
    // sends.
    void getTokenRefreshesOnlyWithinTheMargin_data()
    {
        QTest::addColumn<int>("secondsAhead");
        QTest::addColumn<bool>("refreshed");
        QTest::newRow("121 s: kept") << 121 << false;
        QTest::newRow("120 s: refreshed") << 120 << true;
    }

    void getTokenRefreshesOnlyWithinTheMargin()
    {
        QFETCH(int, secondsAhead);
        QFETCH(bool, refreshed);
        const QString current = remember(testing::tokenExpiringAt(double(_now + secondsAhead)));
        const QString fresh = remember(testing::tokenExpiringAt(double(_now + 3600), "user-2"));
        testing::await(signIn(current, remember(QStringLiteral("refresh-token-1"))));
        // Scripted for the kept row too: a needless refresh would then succeed, and both the
        // returned token and the count would show it. init() drops the unused reply.
        _server->script(QStringLiteral("POST"), QStringLiteral("/auth/refresh"), sessionReply(fresh, QStringLiteral("refresh-token-2")));

        const std::optional<QString> token = testing::await(StorageService::getToken());
        QCOMPARE(token, std::optional<QString>(refreshed ? fresh : current));
        QCOMPARE(requestCount("POST", "/auth/refresh"), refreshed ? 1 : 0);
    }

    void tenConcurrentCallersShareOneRefresh()
    {
        // A real session from the devserver, whose access token is then replaced by one about to expire.
        testing::await(StorageService::saveCredentials(kOwner, kPassword));
        testing::await(StorageService::forceRefreshToken()); // no refresh token yet: signs in with the saved login
        // Makes sure the session came from a real login, so that its refresh token is one the
        // devserver accepts.
        QCOMPARE(requestCount("POST", "/login"), 1);
        // Replaces the access token only; the refresh token from the login stays and is what the
        // shared refresh sends.
        testing::await(StorageService::saveToken(expiringToken()));

        const QList<std::optional<QString>> tokens = testing::await(tenConcurrentTokens());
        QCOMPARE(requestCount("POST", "/auth/refresh"), 1);
        // Checked before the comparison below, since ten empty results would be equal to one
        // another as well.
        QVERIFY(tokens.first().has_value());
        for (const auto &token : tokens)
            QCOMPARE(token, tokens.first());
        QCOMPARE(testing::await(StorageService::getStoredAccessToken()), tokens.first());
        // The devserver rotates refresh tokens: a second refresh would have been refused and signed us out.
        QVERIFY(testing::await(StorageService::getStartupSessionState()).signedIn);
        // Still the one login from the set-up, so the token came from the refresh and not from
        // falling back to the saved login.
        QCOMPARE(requestCount("POST", "/login"), 1);
    }

    void tokenThatIsNotAJwtIsRefreshedEveryTime()
    {
        // A token without the three parts has no readable expiry, so even the one that a refresh
        // has just brought is refreshed again on the next call.
        testing::await(signIn(remember(QStringLiteral("opaque-access-1")), remember(QStringLiteral("refresh-token-1"))));
        _server->script(QStringLiteral("POST"), QStringLiteral("/auth/refresh"),
                        sessionReply(remember(QStringLiteral("opaque-access-2")), remember(QStringLiteral("refresh-token-2"))));
        // Replies scripted for one route are handed out in order, one per request: the first
        // getToken() gets opaque-access-2, the second opaque-access-3.
        _server->script(QStringLiteral("POST"), QStringLiteral("/auth/refresh"),
                        sessionReply(remember(QStringLiteral("opaque-access-3")), remember(QStringLiteral("refresh-token-3"))));

        QCOMPARE(testing::await(StorageService::getToken()), std::optional<QString>(QStringLiteral("opaque-access-2")));
        QCOMPARE(testing::await(StorageService::getToken()), std::optional<QString>(QStringLiteral("opaque-access-3")));
        const auto refreshes = _server->requestsTo(QStringLiteral("POST"), QStringLiteral("/auth/refresh"));
        QCOMPARE(refreshes.size(), 2);
        QCOMPARE(refreshes[0].json(), (Json{{"refreshToken", "refresh-token-1"}}));
        // The second request carries the refresh token from the first reply, which shows that the
        // rotated one was saved along with the access token.
        QCOMPARE(refreshes[1].json(), (Json{{"refreshToken", "refresh-token-2"}}));
        QCOMPARE(refreshes[0].header("content-type"), QByteArray("application/json"));
    }

    // A refresh answered with 401, or with 200 but no session, leads to a login with the saved
    // credentials. A server error, broken JSON, a dropped connection or a time-out leads to no
    // login and leaves the old token in use.
    void refreshOutcomes_data()
    {
        QTest::addColumn<QString>("refresh");  // how "/auth/refresh" answers
        QTest::addColumn<QString>("login");    // the saved login: none, valid, wrong, unreachable
        QTest::addColumn<QString>("expected"); // the token getToken gives: new, relogin, old, none
        QTest::addColumn<bool>("loginSent");
        QTest::addColumn<bool>("signedOut");

        QTest::newRow("200 with session") << "session" << "valid" << "new" << false << false;
        QTest::newRow("200 without session: re-login") << "no-session" << "valid" << "relogin" << true << false;
        // Without a saved login the two differ: here the old token is kept, while the 401 row
        // further down ends the session, because there the refresh token was refused.
        QTest::newRow("200 without session, no saved login") << "no-session" << "none" << "old" << false << false;
        QTest::newRow("200 with malformed JSON") << "malformed" << "valid" << "old" << false << false;
        QTest::newRow("500: old token") << "500" << "valid" << "old" << false << false;
        QTest::newRow("401: re-login") << "401" << "valid" << "relogin" << true << false;
        QTest::newRow("401, no saved login: signed out") << "401" << "none" << "none" << false << true;
        // The refresh token and the saved login are both refused, so nothing is left to continue
        // with. Compare the next row, where the login gets no answer and the session stays.
        QTest::newRow("401, saved login refused: signed out") << "401" << "wrong" << "none" << true << true;
        QTest::newRow("401, re-login gets no answer: old token") << "401" << "unreachable" << "old" << true << false;
        QTest::newRow("no network") << "drop" << "valid" << "old" << false << false;
        QTest::newRow("time-out") << "slow" << "valid" << "old" << false << false;
    }

    void refreshOutcomes()
    {
        QFETCH(QString, refresh);
        QFETCH(QString, login);
        QFETCH(QString, expected);
        QFETCH(bool, loginSent);
        QFETCH(bool, signedOut);

        // Close enough to expiry to force a refresh, yet still valid, which is why "old" is a
        // usable result when the refresh fails.
        const QString old = expiringToken();
        const QString fresh = remember(testing::tokenExpiringAt(double(_now + 3600), "user-2"));
        testing::await(signIn(old, remember(QStringLiteral("refresh-token-1"))));
        if (login != QLatin1String("none"))
            testing::await(StorageService::saveCredentials(kOwner, login == QLatin1String("wrong") ? QStringLiteral("wrong-password") : kPassword));
        // A reply with drop set closes the connection without an answer; it serves both the login
        // and the refresh below.
        Reply drop;
        drop.drop = true;
        if (login == QLatin1String("unreachable")) {
            // The network layer sends once more when a kept-alive connection closes unanswered.
            _server->script(QStringLiteral("POST"), QStringLiteral("/login"), drop);
            _server->script(QStringLiteral("POST"), QStringLiteral("/login"), drop);
        }

        // The refresh column holds a keyword or a status code. What matches no keyword, such as
        // "401", is turned into a number in the last branch.
        Reply reply;
        if (refresh == QLatin1String("session"))
            reply = sessionReply(fresh, QStringLiteral("refresh-token-2"));
        else if (refresh == QLatin1String("no-session"))
            reply = Reply::json(Json{{"success", true}});
        else if (refresh == QLatin1String("malformed"))
            reply = Reply::text("{\"session\": {", 200);
        else if (refresh == QLatin1String("drop")) {
            // Queued twice in all, here and by the common script call below, so that the repeat by
            // the network layer is dropped too and not answered by the devserver itself.
            reply = drop;
            _server->script(QStringLiteral("POST"), QStringLiteral("/auth/refresh"), drop);
        }
        else if (refresh == QLatin1String("slow")) {
            // The late reply holds a good session on purpose: if the time-out did not work,
            // getToken() would return the fresh token and the row would fail.
            reply = sessionReply(fresh, QStringLiteral("refresh-token-2"));
            reply.delayMs = 1200; // well past the time-out set in initTestCase
        }
        else
            reply = Reply::error(refresh.toInt(), "refused");
        _server->script(QStringLiteral("POST"), QStringLiteral("/auth/refresh"), reply);

        const std::optional<QString> token = testing::await(StorageService::getToken());
        if (expected == QLatin1String("new"))
            QCOMPARE(token, std::optional<QString>(fresh));
        else if (expected == QLatin1String("old"))
            QCOMPARE(token, std::optional<QString>(old));
        else if (expected == QLatin1String("none"))
            QCOMPARE(token, std::nullopt);
        else // a session the devserver issued for the saved login
            QVERIFY(token && _server->store()["auth"]["access_tokens"].contains(token->toStdString()));
        // What the caller gets must also be what is stored, or the next call would start from
        // another token.
        if (token)
            QCOMPARE(testing::await(StorageService::getStoredAccessToken()), token);

        // A dropped connection may be sent once more by the network layer.
        QVERIFY(requestCount("POST", "/auth/refresh") == 1 || refresh == QLatin1String("drop"));
        // Compared as sent or not sent, because the unreachable login may be counted twice.
        QCOMPARE(requestCount("POST", "/login") > 0, loginSent);
        const app::StartupSessionState state = testing::await(StorageService::getStartupSessionState());
        // Holds in the signed-out rows as well: a session that was ended is known to be gone,
        // which is not the same as a till that never had one.
        QVERIFY(state.sessionKnown);
        QCOMPARE(state.signedIn, !signedOut);
        QCOMPARE(state.brandId, signedOut ? QString() : QStringLiteral("brand-1"));
        QCOMPARE(testing::await(StorageService::getBrandId()), signedOut ? QString() : QStringLiteral("brand-1"));
        // Signing out removes the saved login too, so a refused password is not tried again on the
        // next call.
        QCOMPARE(testing::await(StorageService::getCredentials()).has_value(), !signedOut && login != QLatin1String("none"));
    }

    // The refresh is refused; only the back end's own refusal of the saved login signs the terminal out.
    void reloginFaultsKeepTheSession_data()
    {
        // The body counts as well as the status: the 403 with an HTML page and the 429 with a JSON
        // error both keep the session, while a 400 with the back end's refusal ends it.
        QTest::addColumn<int>("status"); // 0: the connection is dropped
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("signedOut");
        const QByteArray gateway = "<html><body><h1>502 Bad Gateway</h1></body></html>";
        QTest::newRow("500") << 500 << QByteArray(R"({"success":false,"error":"Internal Server Error"})") << false;
        QTest::newRow("502 gateway page") << 502 << gateway << false;
        QTest::newRow("503 empty") << 503 << QByteArray() << false;
        QTest::newRow("429") << 429 << QByteArray(R"({"success":false,"error":"Too many requests"})") << false;
        QTest::newRow("HTML 200") << 200 << QByteArray("<html><body>Maintenance</body></html>") << false;
        QTest::newRow("200 without session") << 200 << QByteArray(R"({"success":true})") << false;
        QTest::newRow("403 proxy page") << 403 << QByteArray("<html><body>Forbidden</body></html>") << false;
        QTest::newRow("dropped") << 0 << QByteArray() << false;
        QTest::newRow("401 refused") << 401 << QByteArray(R"({"success":false,"error":"Invalid login credentials"})") << true;
        QTest::newRow("400 invalid credentials") << 400 << QByteArray(R"({"success":false,"error":"Invalid login credentials"})") << true;
    }

    void reloginFaultsKeepTheSession()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, signedOut);
        const QString old = expiringToken();
        testing::await(signIn(old, remember(QStringLiteral("refresh-token-1"))));
        // Saved in all rows, so that the refused refresh goes on to the login, whose answer is
        // what these rows vary.
        testing::await(StorageService::saveCredentials(kOwner, kPassword));
        _server->script(QStringLiteral("POST"), QStringLiteral("/auth/refresh"), Reply::error(401, "Invalid Refresh Token"));
        Reply login = Reply::text(body, status);
        // Status 0 is only a mark in the table; with drop set no status is sent.
        login.drop = status == 0;
        _server->script(QStringLiteral("POST"), QStringLiteral("/login"), login);
        if (login.drop) // the network layer sends once more when a connection closes unanswered
            _server->script(QStringLiteral("POST"), QStringLiteral("/login"), login);

        const std::optional<QString> token = testing::await(StorageService::getToken());
        QCOMPARE(token, signedOut ? std::nullopt : std::optional<QString>(old));
        QCOMPARE(testing::await(StorageService::getStartupSessionState()).signedIn, !signedOut);
        QCOMPARE(testing::await(StorageService::getBrandId()), signedOut ? QString() : QStringLiteral("brand-1"));
        QCOMPARE(testing::await(StorageService::getCredentials()).has_value(), !signedOut);
        // The second half needs the kept refresh token, which a signed-out row no longer has.
        if (signedOut)
            return;
        // The back end is back: the next call refreshes with the kept refresh token, no sign-in needed.
        const QString fresh = remember(testing::tokenExpiringAt(double(_now + 3600), "user-2"));
        _server->script(QStringLiteral("POST"), QStringLiteral("/auth/refresh"), sessionReply(fresh, QStringLiteral("refresh-token-2")));
        QCOMPARE(testing::await(StorageService::getToken()), std::optional<QString>(fresh));
        // The request still carries the first refresh token: neither the 401 on the refresh nor
        // the failed login had erased it.
        QCOMPARE(_server->requestsTo(QStringLiteral("POST"), QStringLiteral("/auth/refresh")).last().json(),
                 (Json{{"refreshToken", "refresh-token-1"}}));
    }

    void saveSessionKeepsWhatAnEmptyMemberWouldErase()
    {
        // The subject in the token differs from the id that signIn() saves, so the "user-1" at the
        // end can only be the saved id.
        testing::await(signIn(remember(testing::tokenExpiringAt(double(_now + 3600), "sub-from-token")),
                              remember(QStringLiteral("refresh-token-1"))));
        Json partial = Json::object();
        partial["access_token"] = remember(QStringLiteral("access-2")).toStdString();
        // An empty string and a user that is no object count as not given. Storing them would cost
        // the till its refresh token and its user id.
        partial["refresh_token"] = "";
        partial["user"] = "not an object";
        testing::await(StorageService::saveSession(partial));
        // Read past the StorageService, to see what is really stored under the keys.
        auto &vault = app::SecureStore::instance();
        QCOMPARE(testing::await(vault.read(QStringLiteral("refresh_token"))), std::optional<QString>(QStringLiteral("refresh-token-1")));
        QCOMPARE(testing::await(vault.read(QStringLiteral("access_token"))), std::optional<QString>(QStringLiteral("access-2")));
        QCOMPARE(testing::await(StorageService::getUserId()), std::optional<QString>(QStringLiteral("user-1")));
    }

    void userIdFallsBackToTheTokenSubject()
    {
        // Only a token is saved, no user, so the id has to come from the token's subject.
        testing::await(StorageService::saveToken(remember(testing::tokenExpiringAt(double(_now + 3600), "sub-from-token"))));
        QCOMPARE(testing::await(StorageService::getUserId()), std::optional<QString>(QStringLiteral("sub-from-token")));
        // The id taken from the token is written back, so later reads find it without decoding the
        // token.
        QCOMPARE(testing::await(app::SecureStore::instance().read(QStringLiteral("saved_user_id"))),
                 std::optional<QString>(QStringLiteral("sub-from-token")));
        // Also removes the id just written back, which would otherwise answer the last check.
        testing::await(StorageService::clearAll());
        testing::await(StorageService::saveToken(remember(QStringLiteral("opaque-access-1"))));
        QCOMPARE(testing::await(StorageService::getUserId()), std::nullopt);
    }

    // A session from before the till kept its user's id gets the copy from the keychain; a read that
    // the keychain answers only after a sign-out and another user's sign-in leaves that user's id.
    void theUserIdReadLateIsNoLongerTheCopy()
    {
        app::ManualScheduler clock; // the silent keychain is waited for, not timed out
        app::Scheduler::setCurrent(&clock);
        // The guard runs on an early return from a failed check too, and before the clock is
        // destroyed, as locals go in reverse order. Without it the scheduler would point at a dead
        // object in the next case.
        const auto restoreClock = qScopeGuard([] { app::Scheduler::setCurrent(nullptr); });
        testing::KeychainStandIn keychain;
        // Put straight into the keychain, as an earlier run would have left it, so preferences
        // hold no copy yet.
        keychain.values()["saved_user_id"] = "user-1";
        QCOMPARE(testing::await(StorageService::getUserId()), std::optional<QString>(QStringLiteral("user-1")));
        // signedInUserId() answers without awaiting anything, from the copy that getUserId() has
        // just made.
        QCOMPARE(StorageService::signedInUserId(), std::optional<QString>(QStringLiteral("user-1")));

        // Takes the copy away again, so that the next read has a reason to write one.
        PreferencesStore::instance().remove(QStringLiteral("signed_in_user_id"));
        keychain.setMode(testing::KeychainStandIn::Mode::silent);
        // The three calls start at once and in this order, but none can finish while the keychain
        // is silent. This puts the sign-out and the new sign-in between the question and the
        // answer of the read.
        auto lateRead = StorageService::getUserId();
        auto signOut = StorageService::clearAll();
        Json session = Json::object();
        session["access_token"] = remember(QStringLiteral("access-2")).toStdString();
        session["user"] = Json{{"id", "user-2"}};
        auto signIn = StorageService::saveSession(session);
        keychain.setMode(testing::KeychainStandIn::Mode::answers);
        // The caller still gets the answer to what it asked, user-1; only the copy must not be
        // overwritten with it.
        QCOMPARE(testing::await(std::move(lateRead)), std::optional<QString>(QStringLiteral("user-1")));
        testing::await(std::move(signOut));
        testing::await(std::move(signIn));
        QCOMPARE(StorageService::signedInUserId(), std::optional<QString>(QStringLiteral("user-2")));
    }

    // A keychain that refused at sign-in (still unlocking) and answers later holds the session from then on,
    // and the next start may restore it.
    void aKeychainThatAnswersLaterMakesTheSessionRestorable()
    {
        app::ManualScheduler clock;
        app::Scheduler::setCurrent(&clock);
        // The handler holds this flag and the map by reference, so both are declared before the
        // guard that removes the handler.
        bool ready = false;
        std::map<std::string, std::string> kept;
        const QString channel = QString::fromLatin1(plugins::channels::kSecureStorage);
        engine::BinaryMessenger::instance().setMethodHandler(channel, [&](const engine::MethodCall &call) -> QCoro::Task<Json> {
            // While not ready, any call fails, writes included, so the session can only be held in
            // memory.
            if (!ready)
                throw engine::PlatformException("unavailable", "the keyring is still unlocking");
            if (call.method == QLatin1String("write"))
                kept[call.arguments.value("key", std::string())] = call.arguments.value("value", std::string());
            else if (call.method == QLatin1String("deleteAll"))
                kept.clear();
            else if (call.method == QLatin1String("read")) {
                const std::string key = call.arguments.value("key", std::string());
                // A missing key is answered with JSON null, which differs from a stored empty
                // string.
                co_return kept.count(key) ? Json(kept[key]) : Json();
            }
            co_return Json();
        });
        const auto restoreChannel = qScopeGuard([&] {
            engine::BinaryMessenger::instance().removeMethodHandler(channel);
            app::Scheduler::setCurrent(nullptr);
        });

        testing::await(signIn(QStringLiteral("access-1"), QStringLiteral("refresh-1")));
        // A session held only in memory would be lost with the process, so the next start must not
        // count on it.
        QVERIFY(!testing::await(StorageService::getStartupSessionState()).restorable);
        QVERIFY(kept.empty());

        ready = true;
        // The store leaves a keychain that refused alone for this long; moving the clock by the
        // full interval lets it ask again without a real wait.
        clock.advance(app::SecureStore::kRetryAfterMs);
        QCOMPARE(testing::await(StorageService::getBrandId()), QStringLiteral("brand-1"));
        // Nobody saved the session a second time: what memory held was carried over to the
        // keychain once it answered.
        QCOMPARE(kept["refresh_token"], std::string("refresh-1"));
        QVERIFY(testing::await(StorageService::getStartupSessionState()).restorable);
    }

    // A refused refresh whose saved login the keychain could not give (locked between two reads) is no
    // refusal of the login: the terminal is not signed out.
    void aSavedLoginTheKeychainCouldNotGiveIsNoRefusal()
    {
        app::ManualScheduler clock;
        app::Scheduler::setCurrent(&clock);
        bool lockLogin = true;
        std::map<std::string, std::string> kept;
        const QString channel = QString::fromLatin1(plugins::channels::kSecureStorage);
        engine::BinaryMessenger::instance().setMethodHandler(channel, [&](const engine::MethodCall &call) -> QCoro::Task<Json> {
            // The arguments need not be an object, for instance when a call names no key, and
            // value() throws on anything else.
            const std::string key = call.arguments.is_object() ? call.arguments.value("key", std::string()) : std::string();
            // rfind with position 0 tests for a prefix: "vault_auth_password" is refused while
            // "refresh_token" passes. So the session can be read, and only the saved login cannot.
            if (lockLogin && key.rfind("vault_auth_", 0) == 0)
                throw engine::PlatformException("locked", "the login keyring is locked");
            if (call.method == QLatin1String("write"))
                kept[key] = call.arguments.value("value", std::string());
            else if (call.method == QLatin1String("deleteAll"))
                kept.clear();
            else if (call.method == QLatin1String("read"))
                co_return kept.count(key) ? Json(kept[key]) : Json();
            co_return Json();
        });
        const auto restoreChannel = qScopeGuard([&] {
            engine::BinaryMessenger::instance().removeMethodHandler(channel);
            app::Scheduler::setCurrent(nullptr);
        });
        testing::await(signIn(expiringToken(), remember(QStringLiteral("refresh-1"))));
        // Nothing has been refused so far, so the store still works with the keychain; the refusal
        // comes only when getToken() looks for the saved login.
        QVERIFY(!app::SecureStore::instance().isMemoryOnly());
        _server->script(QStringLiteral("POST"), QStringLiteral("/auth/refresh"), Reply::error(401, "Invalid Refresh Token"));

        // The result is left unchecked, because the point is whether the session survives. A login
        // that cannot be read must not be taken for one that does not exist, which together with a
        // 401 would sign the till out.
        testing::await(StorageService::getToken());
        QCOMPARE(requestCount("POST", "/auth/refresh"), 1);
        QVERIFY(testing::await(StorageService::getStartupSessionState()).signedIn);
        lockLogin = false; // the store answers again before the next case
        // Passes the waiting time after the refusal, so that the read below reaches the keychain
        // again.
        clock.advance(app::SecureStore::kRetryAfterMs);
        QCOMPARE(testing::await(StorageService::getBrandId()), QStringLiteral("brand-1"));
    }

    // Signed in, the till closed, the keychain locked at the next start, and a sign-out: the till never had
    // the session's tokens. Once the keychain answers (the store asks it again by itself 30 s on, while the
    // till sits on the login page, or the next start does), that session ends at the back end and the
    // keychain is emptied. A session signed in while it was locked lives in memory: its logout goes at once.
    void aSignOutWhileLockedEndsTheSessionOnceTheKeychainAnswers_data()
    {
        QTest::addColumn<bool>("nextRun");
        QTest::addColumn<bool>("signedInWhileLocked");
        QTest::newRow("unlocked in the same run") << false << false;
        QTest::newRow("unlocked at the next start") << true << false;
        QTest::newRow("signed in again while locked") << false << true;
    }
    void aSignOutWhileLockedEndsTheSessionOnceTheKeychainAnswers()
    {
        QFETCH(bool, nextRun);
        QFETCH(bool, signedInWhileLocked);
        app::ManualScheduler clock;
        app::Scheduler::setCurrent(&clock);
        const auto restoreClock = qScopeGuard([] { app::Scheduler::setCurrent(nullptr); });
        testing::KeychainStandIn keychain;
        auto &secrets = app::SecureStore::instance();
        // A real session from the devserver, since its end is checked there with the refresh token
        // later on.
        testing::await(testing::signInDemoOwner(_server->baseUrl(), QStringLiteral("brand-1")));
        testing::await(StorageService::saveCredentials(kOwner, kPassword));
        const QString oldRefresh = QString::fromStdString(keychain.values()["refresh_token"]);
        QVERIFY(!oldRefresh.isEmpty());

        // Starts the till anew with the keychain locked: the first session now exists only in the
        // keychain and at the back end.
        keychain.restartTill(testing::KeychainStandIn::Mode::locked);
        QString lockedRefresh;
        if (signedInWhileLocked) {
            testing::await(testing::signInDemoOwner(_server->baseUrl(), QStringLiteral("brand-1")));
            // Read through the store, as this session is only in memory and the keychain still
            // holds the older one.
            lockedRefresh = testing::await(secrets.read(QStringLiteral("refresh_token"))).value_or(QString());
            QVERIFY(!lockedRefresh.isEmpty() && lockedRefresh != oldRefresh);
        }
        testing::await(signOut());
        // The logout goes out in the background, so the count is polled while the event loop runs.
        // Only the session signed in while locked has a token to send now.
        QTRY_COMPARE(requestCount("POST", "/auth/logout"), signedInWhileLocked ? 1 : 0);
        if (signedInWhileLocked)
            QCOMPARE(refreshStatus(lockedRefresh), 401);
        QVERIFY(keychain.values().count("vault_auth_password")); // locked: still there

        if (nextRun) {
            keychain.restartTill(testing::KeychainStandIn::Mode::answers);
            // At the next start, asking for the start-up state is what sets off the pending
            // sign-out.
            testing::await(StorageService::getStartupSessionState());
        } else {
            keychain.setMode(testing::KeychainStandIn::Mode::answers);
            // No call to the store follows here: moving the clock alone has to make it try the
            // keychain again.
            clock.advance(app::SecureStore::kRetryAfterMs);
        }
        QTRY_VERIFY(keychain.values().empty());
        // One logout for the session that was locked away, plus one for the session in memory if
        // there was one: 1 + 1 = 2 in the last row.
        QTRY_COMPARE(requestCount("POST", "/auth/logout"), signedInWhileLocked ? 2 : 1);
        // Asked only after the logout has been counted; earlier, the token would still be good and
        // this very request would rotate it.
        QCOMPARE(refreshStatus(oldRefresh), 401);
        // The note that a sign-out is still owed has to go once it is done, or it would stay for
        // later starts and sessions.
        QVERIFY(!PreferencesStore::instance().containsKey(QStringLiteral("keychain_sign_out_pending")));
        QVERIFY(!StorageService::signedInUserId());
    }

    // The keychain answers the sign-out's token read only after the drawer has stopped waiting for it: the
    // session here is gone at once, and the token, once read, still ends the session at the back end.
    void aSignOutWhileTheKeychainIsSlowStillEndsTheSession()
    {
        app::ManualScheduler clock;
        app::Scheduler::setCurrent(&clock);
        const auto restoreClock = qScopeGuard([] { app::Scheduler::setCurrent(nullptr); });
        testing::KeychainStandIn keychain;
        testing::await(testing::signInDemoOwner(_server->baseUrl(), QStringLiteral("brand-1")));
        const QString oldRefresh = QString::fromStdString(keychain.values()["refresh_token"]);
        QVERIFY(!oldRefresh.isEmpty());

        keychain.holdReads();
        // Runs up to its first wait and is not awaited yet, since it cannot finish before the
        // clock moves and the reads are released.
        auto signingOut = signOut();
        QTRY_COMPARE(keychain.heldReads(), 1); // the sign-out's token read waits at the keychain
        clock.advance(app::SignOut::kTokenReadLimit.count());
        QTRY_VERIFY(!StorageService::signedInUserId()); // the local session went without the token
        // Without the token there is nothing to send, although the local session has already gone.
        QCOMPARE(requestCount("POST", "/auth/logout"), 0);

        keychain.releaseReads();
        testing::await(std::move(signingOut));
        QTRY_COMPARE(requestCount("POST", "/auth/logout"), 1);
        QCOMPARE(refreshStatus(oldRefresh), 401);
        QVERIFY(keychain.values().empty());
    }

    void startupStateAndOnboardingFlags()
    {
        auto &prefs = PreferencesStore::instance();
        // init() has emptied the preferences, so this is a till that never had a session: not
        // known, not signed in, and onboarding counted as done because no flag says otherwise.
        app::StartupSessionState state = testing::await(StorageService::getStartupSessionState());
        QVERIFY(!state.sessionKnown && !state.signedIn && state.brandId.isEmpty() && state.onboardingCompleted);

        testing::await(StorageService::saveBrandId(QStringLiteral("brand-1")));
        testing::await(StorageService::setOnboardingCompleted(QStringLiteral("brand-1"), false));
        testing::await(StorageService::setOnboardingCompleted(QString(), false));
        state = testing::await(StorageService::getStartupSessionState());
        // Saving a brand is enough for the start-up state to report a signed-in till; no token was
        // stored here.
        QVERIFY(state.sessionKnown && state.signedIn && !state.onboardingCompleted);
        QVERIFY(!state.restorable); // these tests run without a keychain: the session ends with the process
        QCOMPARE(state.brandId, QStringLiteral("brand-1"));
        QVERIFY(testing::await(StorageService::isOnboardingCompleted(QStringLiteral("brand-2")))); // unset counts as done
        // The flag saved above for an empty brand had no effect: the answer is still the default.
        QVERIFY(testing::await(StorageService::isOnboardingCompleted(QString())));

        // An empty brand leaves the cached one in place.
        testing::await(StorageService::cacheStartupSession(QString(), false));
        QCOMPARE(testing::await(StorageService::getStartupSessionState()).brandId, QStringLiteral("brand-1"));

        // One preference that belongs to the user and one that does not, to show that clearAll()
        // removes the first and leaves the second.
        prefs.setString(QStringLiteral("user_avatar_base64"), QStringLiteral("AAAA"));
        prefs.setString(QStringLiteral("unrelated"), QStringLiteral("kept"));
        testing::await(StorageService::clearAll());
        state = testing::await(StorageService::getStartupSessionState());
        // Restorable is true again once signed out, although there is still no keychain behind the
        // store.
        QVERIFY(state.sessionKnown && !state.signedIn && state.brandId.isEmpty() && state.restorable);
        QVERIFY(!prefs.containsKey(QStringLiteral("user_avatar_base64")));
        QVERIFY(prefs.containsKey(QStringLiteral("unrelated")));
        QVERIFY(!testing::await(StorageService::isOnboardingCompleted(QStringLiteral("brand-1")))); // survives logout
    }
};

// Q_OBJECT stands in a .cpp file here, so the moc output has to be included after the class it
// describes.
PLATTERA_TEST_GUILESS_MAIN(TestStorageService)
#include "tst_storage_service.moc"
