#include "app/core/manual_scheduler.h"
#include "app/core/preferences_store.h"
#include "app/data/database_helper.h"
#include "app/data/payment_repository.h"
#include "app/data/pos_realtime_service.h"
#include "app/data/sync_manager.h"
#include "app/session/http_request.h"
#include "devserver/realtime_server.h"
#include "tests/data/db_test_support.h"
#include "tests/data/signed_in_session.h"
#include "tests/support/test_support.h"
#include "tests/support/test_main.h"

#include <QWebSocket>
#include <QtTest>

using app::PosRealtimeService;
using namespace dbtest;

Q_DECLARE_METATYPE(QByteArray)

namespace {

const std::string kStore = "051f56b0-cb81-5a02-97dc-544917d7faca"; // the demo owner's store
// The service is started with the same id, and the broadcast test relies on this topic being one
// it joins.
const QString kStoreTopic = QStringLiteral("realtime:brand-") + QString::fromStdString(kStore);

// deep(3) gives "[[[]]]". The brackets balance, so the document around the value stays well formed
// and its depth is the only thing wrong with it.
std::string deep(int levels)
{
    return std::string(size_t(levels), '[') + std::string(size_t(levels), ']');
}

// The three frames that used to take the till down: 100,000 levels in the event, in a broadcast
// order's member, and in an inserted order's id.
QStringList hostileFrames()
{
    const std::string store = kStoreTopic.toStdString();
    const std::string deepValue = deep(100000);
    // The channel test expects one log line for each frame listed here, so its count has to change
    // with this list.
    return {
        QString::fromStdString(R"({"topic":")" + store + R"(","event":)" + deepValue + R"(,"payload":{},"ref":null})"),
        QString::fromStdString(
            R"({"topic":")" + store +
            R"(","event":"broadcast","payload":{"type":"broadcast","event":"NEW_ORDER","payload":{"id":"o-x","brand_id":")" +
            kStore + R"(","note":)" + deepValue + R"(}},"ref":null})"),
        QString::fromStdString(
            R"({"topic":"realtime:public:orders","event":"postgres_changes","payload":{"data":{"table":"orders","type":"INSERT","record":{"id":)" +
            deepValue + R"(,"brand_id":")" + kStore + R"("}}},"ref":null})")};
}

// Sends one JSON request and blocks until the reply is in. An empty token leaves the Authorization
// header out altogether. The URL is joined as text, so the path brings its own leading slash.
app::HttpResponse post(const QUrl &base, const QString &path, const QByteArray &body, const QByteArray &token = {})
{
    app::HttpRequest request;
    request.method = "POST";
    request.url = QUrl(base.toString() + path);
    request.headers = {{"Content-Type", "application/json"}};
    if (!token.isEmpty())
        request.headers.append({"Authorization", "Bearer " + token});
    request.body = body;
    request.timeout = std::chrono::seconds(10);
    return testing::await(app::sendHttpRequest(std::move(request)));
}

} // namespace

// Input from outside that crashed the till or the stand-in: each is now a decoding error or a bad
// request, and everything around it carries on.
class TestHostileInput : public QObject {
    Q_OBJECT

    QTemporaryDir _prefs;
    // What one test leaves in the store is still there for the next, unless that test resets it.
    std::unique_ptr<devserver::DevServer> _server;
    std::unique_ptr<app::ManualScheduler> _clock; // installed by the test that needs it

    // Logs in over HTTP on each call, so a token that is not empty also shows that the server
    // still answers.
    QByteArray ownerToken()
    {
        const std::optional<Json> reply = post(_server->baseUrl(), QStringLiteral("/login"),
                                               R"({"email":"owner@plattera.test","password":"plattera1234"})")
                                              .json();
        return reply ? QByteArray::fromStdString((*reply)["session"]["access_token"].get<std::string>()) : QByteArray();
    }

private slots:
    void initTestCase()
    {
        app::PreferencesStore::instance().setFilePath(_prefs.filePath(QStringLiteral("prefs.json")));
        _server = testing::startDevServer();
        // The address is known only once the server has started.
        qputenv("PLATTERA_API_BASE_URL", _server->baseUrl().toString().toUtf8());
    }

    // What a test started or installed, stopped and removed even when one of its checks failed.
    void cleanup()
    {
        // The service outlives the test, while the callback it was given may refer to the test's
        // locals, so it is stopped first.
        PosRealtimeService::instance().stop();
        qunsetenv("PLATTERA_REALTIME_HOST");
        // Uninstalled before the clock is destroyed, or the current scheduler would be a dangling
        // pointer.
        app::Scheduler::setCurrent(nullptr);
        _clock.reset();
    }

    // The good order is sent last on the same connection, so once it is announced the hostile
    // frames before it have been handled and the log can be counted without another wait.
    void hostileFramesAreDecodingErrorsAndTheChannelStaysUp()
    {
        _clock = std::make_unique<app::ManualScheduler>();
        app::Scheduler::setCurrent(_clock.get());
        devserver::RealtimeServer realtime;
        QVERIFY(realtime.listen());
        // Set after the server listens and before the service starts, because the service is to
        // connect to this address.
        qputenv("PLATTERA_REALTIME_HOST", realtime.url().toString().toUtf8());
        QList<Json> announced;
        PosRealtimeService &service = PosRealtimeService::instance();
        service.start(
            QString::fromStdString(kStore), [] {}, [&](const Json &order) { announced << order; });
        // A broadcast sent before the joins are in could be missed.
        QTRY_COMPARE(realtime.joinedTopics().size(), 2);

        LogCapture log;
        for (const QString &frame : hostileFrames())
            realtime.sendRaw(frame);
        realtime.broadcast(kStoreTopic, QStringLiteral("NEW_ORDER"), Json{{"id", "after"}, {"brand_id", kStore}});
        QTRY_COMPARE(announced.size(), 1);
        QCOMPARE(announced[0]["id"], "after");
        QCOMPARE(log.lines(QStringLiteral("[Realtime] Parse message error: JSON document nested too deeply")).size(),
                 3);
        QVERIFY(service.isConnected());
        // Being connected would also hold after a reconnect; a single attempt shows that the first
        // connection survived.
        QCOMPARE(realtime.connectionAttempts(), 1);
    }

    // The till keeps selling: a sale saved while hostile frames arrive is stored whole and synced.
    void aSaleDuringHostileFramesIsStoredAndSynced()
    {
        DatabaseFolder folder;
        testing::await(testing::signInDemoOwner(_server->baseUrl(), QString::fromStdString(kStore)));
        qputenv("PLATTERA_REALTIME_HOST", "");
        PosRealtimeService &service = PosRealtimeService::instance();
        service.start(
            QString::fromStdString(kStore), [] {}, [](const Json &) {});

        Sale sale = makeSale("hostile-sale", 2);
        sale.order["brand_id"] = kStore;
        sale.payment["brand_id"] = kStore;
        sale.sync["brandId"] = kStore;
        app::PaymentRepository repository(app::DatabaseHelper::instance());
        // A QCoro task starts at once and runs until it first suspends, so the save has begun
        // before the frames are handled, and the await below completes it.
        QCoro::Task<> saving = repository.savePaymentToLocal(sale.items, sale.order, sale.payment, sale.sync);
        for (const QString &frame : hostileFrames())
            service._handleRawMessage(frame);
        testing::await(std::move(saving));
        // One order, two items and one payment make the 4 rows.
        QCOMPARE(localRowsOfOrder("hostile-sale"), 4);
        QCOMPARE(count("sync_queue"), 1);

        app::SyncManager manager(app::DatabaseHelper::instance());
        testing::await(manager.runSyncWorker());
        QCOMPARE(count("sync_queue"), 0);
        // An empty queue alone could also mean a lost sale, so the server's copy is checked too:
        // there once, under its own id.
        const Json &synced = _server->store()["synced"]["sales"];
        QCOMPARE(synced.size(), std::size_t(1));
        QCOMPARE(synced[0]["newOrderData"]["id"], "hostile-sale");
        // Stopped while the database folder still exists; cleanup runs only after the test's
        // locals are gone.
        service.stop();
    }

    void devserverAnswersBadRequestsAndStaysUp_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("error");
        // 300,000 levels make 600,000 brackets. The key "action" is what the last check of the
        // test looks for in app_version.
        const QByteArray deepBody = QByteArray::fromStdString(R"({"action":)" + deep(300000) + "}");
        QTest::newRow("deep body to /pos/sync") << "/pos/sync" << deepBody << true << "JSON document nested too deeply";
        QTest::newRow("deep body to /dev/app-version")
            << "/dev/app-version" << deepBody << false << "JSON document nested too deeply";
        // 12345 is valid JSON, so it gets past the decoder and the route has to check the type
        // itself.
        QTest::newRow("e-mail as a number") << "/login" << QByteArray(R"({"email":12345,"password":"plattera1234"})")
                                            << false << "email and password are required as text";
        QTest::newRow("password as a number")
            << "/login" << QByteArray(R"({"email":"owner@plattera.test","password":1234})") << false
            << "email and password are required as text";
        QTest::newRow("refresh token as a number")
            << "/auth/refresh" << QByteArray(R"({"refreshToken":42})") << false << "refreshToken is required as text";
        QTest::newRow("refresh token missing")
            << "/auth/refresh" << QByteArray("{}") << false << "refreshToken is required as text";
    }

    void devserverAnswersBadRequestsAndStaysUp()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(bool, signedIn);
        QFETCH(QString, error);
        // Removes the sale synced by an earlier test, which would otherwise fail the check on
        // "synced" below.
        _server->resetStore();
        const app::HttpResponse response = post(_server->baseUrl(), path, body, signedIn ? ownerToken() : QByteArray());
        QCOMPARE(response.statusCode, 400);
        const std::optional<Json> reply = response.json();
        QVERIFY(reply && reply->is_object());
        QCOMPARE((*reply)["success"], false);
        QCOMPARE(QString::fromStdString((*reply)["error"].get<std::string>()), error);
        // Still up, and nothing of the bad request was kept.
        QVERIFY(!ownerToken().isEmpty());
        QVERIFY(!_server->store().contains("synced"));
        QCOMPARE(_server->store()["app_version"].is_object() ? _server->store()["app_version"].contains("action")
                                                             : false,
                 false);
    }

    // Any route: a field of another type than the route expects is a bad request, never an exit.
    void aRouteThatMeetsAnUnexpectedTypeAnswers400()
    {
        // Reading "many" as an int throws inside the handler, which has to come out as a 400. The
        // second request shows that the same route still works: 1 gives 2 and status 200.
        _server->route(QStringLiteral("POST"), QStringLiteral("/test/typed"), [](devserver::Request &request) {
            return devserver::Reply::ok(request.json().value("count", 0) + 1);
        });
        QCOMPARE(post(_server->baseUrl(), QStringLiteral("/test/typed"), R"({"count":"many"})").statusCode, 400);
        QCOMPARE(post(_server->baseUrl(), QStringLiteral("/test/typed"), R"({"count":1})").statusCode, 200);
    }

    // The realtime stand-in reads client frames the same way.
    void realtimeStandInSurvivesHostileClientFrames()
    {
        devserver::RealtimeServer realtime;
        QVERIFY(realtime.listen());
        QWebSocket client;
        client.open(QUrl(realtime.url().toString() + devserver::RealtimeServer::path + QStringLiteral("?vsn=1.0.0")));
        QTRY_VERIFY(client.state() == QAbstractSocket::ConnectedState);
        client.sendTextMessage(QString::fromStdString(R"({"event":)" + deep(300000) + "}"));
        client.sendTextMessage(QStringLiteral(R"({"event":7,"topic":["x"],"ref":1})"));
        client.sendTextMessage(QStringLiteral(
            R"({"event":"phx_join","topic":"t","payload":{"config":{"postgres_changes":[{"table":1,"event":[],"filter":{}}]}},"ref":"1"})"));
        client.sendTextMessage(QStringLiteral(R"({"event":"heartbeat","topic":"phoenix","ref":"2"})"));
        // Four frames were sent and three count: the deep one does not decode, while the one with
        // a numeric event does.
        QTRY_COMPARE(realtime.received().size(), 3);
        // The join above asked for table 1 with a list as its event, so this change is matched
        // against values of the wrong type.
        realtime.postgresChange(QStringLiteral("orders"), QStringLiteral("INSERT"), Json{{"id", "o1"}});
        QCOMPARE(realtime.joinedTopics(), QStringList{QStringLiteral("t")});
    }
};

PLATTERA_TEST_MAIN(TestHostileInput)
#include "tst_hostile_input.moc"
