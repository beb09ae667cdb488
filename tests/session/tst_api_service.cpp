/*
 * Sends the app's signed-in HTTP calls to a local development server and checks what went out and
 * what came back. One server is started for the whole run; before each test, init stores a session
 * holding _current and scripts a refresh that answers with _fresh. A test queues replies for a
 * path, awaits a call and reads the server's request log to see which token was sent and how
 * often. Storage, the server and the SessionLoss singleton outlive a single test, so a test that
 * depends on their state has to reset them. Other tests check only how addresses and replies are
 * read.
 */
#include "app/session/api_service.h"
#include "app/core/preferences_store.h"
#include "app/session/session_loss.h"
#include "app/session/storage_service.h"
#include "tests/session/session_test_support.h"
#include "tests/support/test_support.h"
#include "tests/support/test_main.h"

#include <QtTest>

using app::ApiService;
using app::StorageService;
using devserver::Reply;

class TestApiService : public QObject {
    Q_OBJECT
    QTemporaryDir _dir;
    // Shared by the whole run. init clears its scripts and its request log, but changes made
    // through store() stay.
    std::unique_ptr<devserver::DevServer> _server;
    qint64 _now = 0;
    // The token of the stored session. It runs out an hour after the start, so it is still valid
    // and a call sends it without refreshing first.
    QString _current;
    // The token the scripted refresh hands out. Its later expiry makes it a different string from
    // _current, which lets a test tell from the bearer token whether a request went before or
    // after the refresh.
    QString _fresh;

    QString url(const char *path) const { return ApiService::baseUrl() + QLatin1String(path); }

private slots:
    void initTestCase()
    {
        // On Linux, Qt's standard data paths follow this variable. It is set before the first use
        // of storage, so the run does not touch the user's own data.
        qputenv("XDG_DATA_HOME", _dir.filePath(QStringLiteral("data")).toUtf8());
        app::PreferencesStore::instance().setFilePath(_dir.filePath(QStringLiteral("prefs.json")));
        _server = testing::startDevServer();
        // ApiService::baseUrl() reads this setting, so it must be in place before a test builds an
        // address. The server has to be running first, as the address comes from it.
        qputenv("PLATTERA_API_BASE_URL", _server->baseUrl().toString().toUtf8());
        _now = QDateTime::currentSecsSinceEpoch();
        _current = testing::tokenExpiringAt(double(_now + 3600), "user-1");
        _fresh = testing::tokenExpiringAt(double(_now + 7200), "user-1");
    }

    void init()
    {
        // Emptied first, so no login, store id or token saved by an earlier test remains beside
        // the new session.
        testing::await(StorageService::clearAll());
        Json session = Json::object();
        session["access_token"] = _current.toStdString();
        session["refresh_token"] = "refresh-token-1";
        testing::await(StorageService::saveSession(session));
        _server->clearScripts();
        _server->clearRequests();
        Json refreshed = Json::object();
        refreshed["access_token"] = _fresh.toStdString();
        // Scripted after clearScripts, which would remove it. A test that wants another answer
        // from the refresh must clear the scripts again, since replies for one path are served in
        // the order they were queued.
        _server->script(QStringLiteral("POST"), QStringLiteral("/auth/refresh"),
                        Reply::json(Json{{"success", true}, {"session", refreshed}}));
    }

    void baseUrlSetting_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("expected"); // "default": the production address
        QTest::newRow("empty") << "" << "default";
        QTest::newRow("blanks only") << "   " << "default";
        QTest::newRow("blanks trimmed") << "  http://h:1/api  " << "http://h:1/api";
        QTest::newRow("one trailing slash dropped") << "http://h/api/" << "http://h/api";
        QTest::newRow("only one of two") << "http://h/api//" << "http://h/api/";
    }

    void baseUrlSetting()
    {
        QFETCH(QString, setting);
        QFETCH(QString, expected);
        const QString url = ApiService::resolveBaseUrl(setting);
        // The default is checked by its form only, so the address can change without touching this
        // test.
        if (expected == QLatin1String("default"))
            QVERIFY(url.startsWith(QLatin1String("https://")) && url.endsWith(QLatin1String("/api")));
        else
            QCOMPARE(url, expected);
    }

    void environmentOverridesTheBuildSetting()
    {
        QCOMPARE(ApiService::baseUrl(), _server->baseUrl().toString());
        QCOMPARE(ApiService::refreshSession(), _server->baseUrl().toString() + QStringLiteral("/auth/refresh"));
    }

    void retryAfter401_data()
    {
        // The replies in the order the server gives them; their number is also the number of
        // requests expected.
        QTest::addColumn<QList<int>>("statuses");
        QTest::addColumn<int>("returned");
        QTest::addColumn<int>("refreshes");
        QTest::newRow("401 then 200") << QList<int>{401, 200} << 200 << 1;
        QTest::newRow("500 at once") << QList<int>{500} << 500 << 0;
        // A call is repeated once at most: after the second 401 there is neither a third request
        // nor a second refresh.
        QTest::newRow("401 twice: the second stands") << QList<int>{401, 401} << 401 << 1;
        QTest::newRow("200") << QList<int>{200} << 200 << 0;
    }

    void retryAfter401()
    {
        QFETCH(QList<int>, statuses);
        QFETCH(int, returned);
        QFETCH(int, refreshes);
        // The status is repeated in the body, so the check below shows that the caller gets the
        // last reply whole, with its body and not just its code.
        for (int status : statuses)
            _server->script(QStringLiteral("POST"), QStringLiteral("/pos/sync"),
                            Reply::json(Json{{"success", status == 200}, {"status", status}}, status));
        Json body = Json::object();
        body["orderId"] = "o-1";
        body["amount"] = 7.0;
        const app::HttpResponse response = testing::await(ApiService::postAuth(ApiService::syncOffline(), body));

        QCOMPARE(response.statusCode, returned);
        QCOMPARE(response.json()->value("status", 0), returned);
        const auto sent = _server->requestsTo(QStringLiteral("POST"), QStringLiteral("/pos/sync"));
        QCOMPARE(sent.size(), statuses.size());
        QCOMPARE(sent[0].bearerToken(), _current);
        for (const auto &request : sent) {
            // The repeated request must carry the same bytes as the first. Keys stay in the order
            // they were added (sorted, amount would come first), and 7.0 keeps its fraction.
            QCOMPARE(request.body, QByteArray(R"({"orderId":"o-1","amount":7.0})"));
            QCOMPARE(request.header("content-type"), QByteArray("application/json"));
        }
        if (sent.size() == 2)
            QCOMPARE(sent[1].bearerToken(), _fresh);
        QCOMPARE(_server->requestsTo(QStringLiteral("POST"), QStringLiteral("/auth/refresh")).size(), refreshes);
    }

    void getAuthRetriesTooWithTheRefreshedToken()
    {
        _server->script(QStringLiteral("GET"), QStringLiteral("/pos/init"), Reply::error(401, "expired"));
        _server->script(QStringLiteral("GET"), QStringLiteral("/pos/init"), Reply::json(Json{{"products", Json::array()}}));
        const app::HttpResponse response = testing::await(ApiService::getAuth(ApiService::initPos()));
        QCOMPARE(response.statusCode, 200);
        const auto sent = _server->requestsTo(QStringLiteral("GET"), QStringLiteral("/pos/init"));
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent[1].bearerToken(), _fresh);
        // A GET has no body, and repeating it must not add one.
        QVERIFY(sent[1].body.isEmpty());
    }

    // A call goes with the token it needs or not at all: signed out, one refresh finds none (no refresh token,
    // no saved login, nothing asked of the back end), and the call is answered 401 here.
    void withoutATokenNothingIsSent()
    {
        testing::await(StorageService::clearAll());
        // The loss is kept in a singleton, so a report left by an earlier test is cleared before
        // isReported() is read.
        app::SessionLoss::instance().renewed();
        const app::HttpResponse response = testing::await(ApiService::getAuth(ApiService::initPos()));
        QCOMPARE(response.statusCode, 401);
        // The log covers all paths, so this also rules out a request to /auth/refresh or /login.
        QVERIFY(_server->requests().isEmpty());
        QVERIFY(!app::SessionLoss::instance().isReported()); // no session, none lost
    }

    // The refresh decides whether a call goes again: with no token, one refresh gives the call the one it
    // sends; after a 401, a refresh that gives back the refused token sends nothing more.
    void aRefreshedTokenIsSentOnlyWhenItIsAnother()
    {
        app::SessionLoss::instance().renewed();
        // A failing QCOMPARE returns from the test at once; the guard resets the singleton on that
        // way out too.
        const auto resetLoss = qScopeGuard([] { app::SessionLoss::instance().renewed(); });
        // No token kept, a refresh token that works.
        testing::await(StorageService::clearAll());
        // Only a refresh token is saved, so the call has to fetch an access token before it can be
        // sent.
        testing::await(StorageService::saveSession(Json{{"refresh_token", "refresh-token-1"}}));
        _server->script(QStringLiteral("GET"), QStringLiteral("/pos/init"), Reply::json(Json{{"products", Json::array()}}));
        QCOMPARE(testing::await(ApiService::getAuth(ApiService::initPos())).statusCode, 200);
        auto sent = _server->requestsTo(QStringLiteral("GET"), QStringLiteral("/pos/init"));
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent[0].bearerToken(), _fresh);
        // One refresh and one GET: the token was fetched before sending, not after a refusal.
        QCOMPARE(_server->requestsTo(QStringLiteral("POST"), QStringLiteral("/auth/refresh")).size(), 1);

        // The refused token comes back from the refresh: the refusal stands.
        _server->clearScripts();
        // The first half has already logged a GET and a refresh, which would spoil the counts
        // below.
        _server->clearRequests();
        _server->script(QStringLiteral("GET"), QStringLiteral("/pos/init"), Reply::error(401, "Unauthorized"));
        // The first half left _fresh as the stored token. Giving the same token back means a
        // repeat would be refused again, so none is sent.
        _server->script(QStringLiteral("POST"), QStringLiteral("/auth/refresh"),
                        Reply::json(Json{{"success", true}, {"session", {{"access_token", _fresh.toStdString()}}}}));
        QSignalSpy lost(&app::SessionLoss::instance(), &app::SessionLoss::lost);
        QCOMPARE(testing::await(ApiService::getAuth(ApiService::initPos())).statusCode, 401);
        QCOMPARE(_server->requestsTo(QStringLiteral("GET"), QStringLiteral("/pos/init")).size(), 1);
        QCOMPARE(lost.size(), 1);
    }

    // The refused token's refresh is refused too, with no saved login: the upload is not sent again without
    // a token; the refusal stands and the session is told lost.
    void aRefreshThatGivesNoTokenSendsNothingMore()
    {
        // Removes the successful refresh queued by init, which would otherwise be served before
        // the refusal scripted here.
        _server->clearScripts();
        _server->script(QStringLiteral("POST"), QStringLiteral("/pos/sync"), Reply::error(401, "Unauthorized"));
        _server->script(QStringLiteral("POST"), QStringLiteral("/auth/refresh"), Reply::error(401, "Invalid Refresh Token"));
        app::SessionLoss::instance().renewed();
        QSignalSpy lost(&app::SessionLoss::instance(), &app::SessionLoss::lost);
        const app::HttpResponse response = testing::await(ApiService::postAuth(ApiService::syncOffline(), Json::object()));
        QCOMPARE(response.statusCode, 401);
        const auto sent = _server->requestsTo(QStringLiteral("POST"), QStringLiteral("/pos/sync"));
        QCOMPARE(sent.size(), 1);
        // The one request carried the stored token; had the upload been repeated without one, the
        // count above would be 2.
        QCOMPARE(sent[0].bearerToken(), _current);
        QCOMPARE(lost.size(), 1);
        app::SessionLoss::instance().renewed();
    }

    // A 403 "NO_STORE" to a terminal signed in to a store: the account was taken out of it, and the session
    // ends, told once. To an account still setting its store up (none saved yet) it ends nothing.
    void aStoreRefusalEndsOnlyAStoresSession_data()
    {
        QTest::addColumn<QString>("brandId");
        QTest::addColumn<bool>("ends");
        QTest::newRow("signed in to a store") << QStringLiteral("brand-1") << true;
        QTest::newRow("no store yet") << QString() << false;
    }
    void aStoreRefusalEndsOnlyAStoresSession()
    {
        QFETCH(QString, brandId);
        QFETCH(bool, ends);
        // init has cleared storage, so without this step no store id is saved, which is the case
        // of an account still setting up.
        if (!brandId.isEmpty())
            testing::await(StorageService::saveBrandId(brandId));
        _server->script(QStringLiteral("GET"), QStringLiteral("/pos/init"),
                        Reply::json(Json{{"success", false}, {"code", "NO_STORE"}, {"error", "No store for this account"}}, 403));
        app::SessionLoss::instance().renewed();
        const auto resetLoss = qScopeGuard([] { app::SessionLoss::instance().renewed(); });
        QSignalSpy lost(&app::SessionLoss::instance(), &app::SessionLoss::lost);
        const app::HttpResponse response = testing::await(ApiService::getAuth(ApiService::initPos()));
        QCOMPARE(response.statusCode, 403);
        QCOMPARE(lost.size(), ends ? 1 : 0);
        // Ending the session also removes the stored token; in the other case the terminal stays
        // signed in.
        QCOMPARE(testing::await(StorageService::getToken()).has_value(), !ends);
    }

    void missingAnswersReachTheCaller()
    {
        Reply slow = Reply::ok();
        // Five times the 300 ms the call allows, so the limit is reached well before the answer.
        slow.delayMs = 1500;
        _server->script(QStringLiteral("POST"), QStringLiteral("/pos/checkout"), slow);
        try {
            testing::await(ApiService::postAuth(url("/pos/checkout"), Json::object(), std::chrono::milliseconds(300)));
            QFAIL("a request without an answer in time must fail");
        } catch (const app::HttpException &error) {
            QVERIFY(error.isTimeout());
            QVERIFY(QString::fromUtf8(error.what()).contains(QLatin1String("Timeout")));
        }

        Reply drop;
        drop.drop = true;
        // The network layer sends once more when a kept-alive connection closes unanswered.
        _server->script(QStringLiteral("POST"), QStringLiteral("/pos/checkout"), drop);
        _server->script(QStringLiteral("POST"), QStringLiteral("/pos/checkout"), drop);
        try {
            testing::await(ApiService::postAuth(url("/pos/checkout"), Json::object()));
            QFAIL("a dropped connection must fail");
        } catch (const app::HttpException &error) {
            // Both failures arrive as HttpException, and isTimeout() is what tells a late answer
            // from a broken connection.
            QVERIFY(!error.isTimeout());
            QVERIFY(QString::fromUtf8(error.what()).startsWith(QLatin1String("SocketException")));
        }
    }

    void devserverTokensExpireAndTheRefreshedOneIsAccepted()
    {
        // A session from the devserver whose access token is already expired when issued.
        testing::await(StorageService::clearAll());
        // Takes away the refresh scripted by init, so that the server's own login and token rules
        // answer in this test.
        _server->clearScripts();
        _server->store()["auth"]["access_token_ttl_seconds"] = 0;
        testing::await(StorageService::saveCredentials(QStringLiteral("cashier@plattera.test"), QStringLiteral("plattera1234")));
        // With the session cleared, the saved login is the only way to a token. The lifetime of 0
        // makes that token expired on arrival.
        const std::optional<QString> expired = testing::await(StorageService::forceRefreshToken());
        QVERIFY(expired.has_value());
        // Tokens issued from here on last 300 seconds, so the next refresh gives one the server
        // accepts.
        _server->store()["auth"]["access_token_ttl_seconds"] = 300;

        // Sent without ApiService, which would refresh the token; the 401 shows that the server
        // itself refuses it.
        app::HttpRequest direct;
        direct.url = QUrl(ApiService::profile());
        direct.headers.append({"Authorization", "Bearer " + expired->toUtf8()});
        QCOMPARE(testing::await(app::sendHttpRequest(direct)).statusCode, 401);

        const app::HttpResponse response = testing::await(ApiService::getAuth(ApiService::profile()));
        QCOMPARE(response.statusCode, 200);
        QCOMPARE(response.json()->at("profile").value("role", std::string()), "cashier");
        // Just the refresh made by getAuth: the sign-in with the saved login did not use this
        // path.
        QCOMPARE(_server->requestsTo(QStringLiteral("POST"), QStringLiteral("/auth/refresh")).size(), 1);
        // One of the two is the direct request above, so getAuth sent a single one: it saw that
        // the stored token had expired and refreshed it before sending.
        QCOMPARE(_server->requestsTo(QStringLiteral("GET"), QStringLiteral("/profile")).size(), 2);
    }

    void recipeIdCannotAddParameters()
    {
        const QString productId = QStringLiteral("p 1&product_id=other#frag/ก");
        // Answered here: the back end's recipes need a signed-in store, and a refusal would be retried.
        _server->script(QStringLiteral("GET"), QStringLiteral("/recipes"), Reply::ok());
        testing::await(ApiService::getAuth(ApiService::recipes(productId)));
        const auto sent = _server->requestsTo(QStringLiteral("GET"), QStringLiteral("/recipes"));
        QCOMPARE(sent.size(), 1);
        // Put in unencoded, the & would start a second product_id and the # would cut off the rest
        // as a fragment. Encoded, the whole text comes back as one value.
        QCOMPARE(sent[0].query.queryItems(QUrl::FullyDecoded).size(), 1);
        QCOMPARE(sent[0].query.queryItemValue(QStringLiteral("product_id"), QUrl::FullyDecoded), productId);
    }

    void replyEnvelope_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("success");
        QTest::addColumn<QString>("code");
        QTest::newRow("success") << QByteArray(R"({"success":true,"data":[1]})") << true << "";
        // Only the JSON value true counts as success, not the text "true".
        QTest::newRow("success as text is not success") << QByteArray(R"({"success":"true"})") << false << "";
        QTest::newRow("error object with code") << QByteArray(R"({"success":false,"error":{"code":"E1","message":"m"}})") << false << "E1";
        // A code may be a number and is handed on as text: 409 becomes "409". It is found at the
        // top level as well as inside the error object.
        QTest::newRow("code at the top") << QByteArray(R"({"success":false,"error":"ข้อความ","code":409})") << false << "409";
        QTest::newRow("not JSON") << QByteArray("<html>") << false << "";
    }

    void replyEnvelope()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, success);
        QFETCH(QString, code);
        app::HttpResponse response;
        // The status is 200 in each row, so success is decided by the body alone; a body that is
        // not JSON gives false and an empty code.
        response.statusCode = 200;
        response.body = body;
        const app::ApiReply reply = app::ApiReply::fromResponse(response);
        QCOMPARE(reply.success, success);
        QCOMPARE(reply.code(), code);
    }

    void refusalSaysWhatTheBackEndSaid_data()
    {
        QTest::addColumn<QByteArray>("reply"); // the 403's body
        QTest::addColumn<QString>("shown");
        // A known code decides the text, and the server's own message is not shown. Without a
        // known code, the message follows the general refusal after a colon; with neither, the
        // general refusal stands alone.
        QTest::newRow("owner only") << QByteArray(R"({"success":false,"error":"เฉพาะเจ้าของร้านเท่านั้น","code":"OWNER_ONLY"})")
                                    << QStringLiteral("ไม่มีสิทธิ์ใช้งานส่วนนี้ (เฉพาะเจ้าของร้าน)");
        QTest::newRow("no store: not called an owner matter")
            << QByteArray(R"({"success":false,"error":"No store for this account","code":"NO_STORE"})")
            << QStringLiteral("บัญชีนี้ยังไม่มีร้านค้า กรุณาสร้างร้านหรือรับคำเชิญเข้าร้านก่อน");
        QTest::newRow("code inside the error") << QByteArray(R"({"error":{"code":"forbidden_brand","message":"x"}})")
                                               << QStringLiteral("รายการนี้เป็นของร้านค้าอื่น");
        QTest::newRow("a reason without a code is kept")
            << QByteArray(R"({"success":false,"error":"บัญชีถูกระงับ"})") << QStringLiteral("ไม่มีสิทธิ์ใช้งานส่วนนี้: บัญชีถูกระงับ");
        QTest::newRow("unknown code, message kept") << QByteArray(R"({"code":"X","message":"ปิดปรับปรุง"})")
                                                    << QStringLiteral("ไม่มีสิทธิ์ใช้งานส่วนนี้: ปิดปรับปรุง");
        QTest::newRow("nothing said") << QByteArray("") << QStringLiteral("ไม่มีสิทธิ์ใช้งานส่วนนี้");
    }

    void refusalSaysWhatTheBackEndSaid()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QString, shown);
        // An empty text is not valid JSON and would make parse throw, so a missing body is passed
        // on as a null value.
        const Json body = reply.isEmpty() ? Json() : Json::parse(reply.toStdString());
        QCOMPARE(app::refusalMessage(body), shown);
    }

    void devserverRefusalsCarryTheirCode()
    {
        // The cashier at an owner's route: the code that reads as the owner-only refusal.
        app::HttpRequest login;
        login.method = "POST";
        login.url = QUrl(url("/login"));
        login.headers = {{"Content-Type", "application/json"}};
        login.body = R"({"email":"cashier@plattera.test","password":"plattera1234"})";
        // Signs in directly, so the session init stored is left alone. The JSON is copied within
        // this statement, while the awaited response still exists.
        const Json session = *testing::await(app::sendHttpRequest(std::move(login))).json();
        const QString token = QString::fromStdString(session["session"]["access_token"].get<std::string>());
        app::HttpRequest request;
        request.url = QUrl(_server->baseUrl().toString() + QStringLiteral("/staff"));
        request.headers = {{"Authorization", "Bearer " + token.toUtf8()}};
        const app::HttpResponse response = testing::await(app::sendHttpRequest(std::move(request)));
        QCOMPARE(response.statusCode, 403);
        // Ties the server's real reply to the app's text: if the server sent another code for this
        // route, the two messages would differ.
        QCOMPARE(app::refusalMessage(*response.json()), app::refusalMessage());
    }
};

PLATTERA_TEST_GUILESS_MAIN(TestApiService)
#include "tst_api_service.moc"
