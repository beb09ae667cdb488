/*
 * Exercises the point-of-sale realtime client against a local WebSocket server and a hand-driven
 * clock, so heartbeats, reconnects and timeouts are tested without real waiting. init() points the
 * service singleton at a fresh server through environment variables, startService() gives it
 * callbacks that fill _changes and _newOrders, and cleanup() stops it again. Tests that use the
 * wire wait for socket traffic with the QTRY macros and move the clock only once the state they
 * need is reached, because a timer armed later would miss the advance. The frame table and the
 * throwing-callback test set an empty host instead and pass text straight to _handleRawMessage().
 */
#include "app/core/manual_scheduler.h"
#include "app/data/pos_realtime_service.h"
#include "devserver/realtime_server.h"
#include "tests/support/json_metatype.h"
#include "tests/support/test_main.h"

#include <QtTest>

using app::ManualScheduler;
using app::PosRealtimeService;
using devserver::RealtimeServer;

namespace {

// A Qt message handler is a plain function pointer and cannot capture a test object, so the lines
// go to a function-local static that handler and test both reach.
QStringList &capturedLog()
{
    static QStringList lines;
    return lines;
}

// Keeps only the text; severity and source position are dropped because the test searches message
// contents.
void captureMessage(QtMsgType, const QMessageLogContext &, const QString &message)
{
    capturedLog() << message;
}

// Gives the compact JSON text, without added spaces, so it can serve as a frame and also be
// compared character by character with an expected heartbeat.
QString frameText(const Json &frame)
{
    return QString::fromStdString(frame.dump());
}

} // namespace

class TestPosRealtimeService : public QObject {
    Q_OBJECT

    ManualScheduler _clock;
    // Replaced before each test, so received frames, joined topics and connection attempts are
    // counted per test and not across the run.
    std::unique_ptr<RealtimeServer> _server;
    // Counts refresh callbacks. One frame may raise this without adding to _newOrders, which is
    // how the tests tell "reload" from "announce an order".
    int _changes = 0;
    QList<Json> _newOrders;

    PosRealtimeService &service() { return PosRealtimeService::instance(); }

    // Both callbacks hold this, so the service must be stopped before the test object goes away;
    // cleanup() sees to that after each test.
    void startService(const QString &brand = QStringLiteral("b1"))
    {
        service().start(
            brand, [this] { ++_changes; }, [this](const Json &order) { _newOrders << order; });
    }

    // Keeps the order of arrival over all connections of the test: after one reconnect, joins 0
    // and 1 belong to the first connection and 2 and 3 to the second. A frame without an event
    // name counts as an empty name and does not match.
    QList<Json> framesNamed(const std::string &event) const
    {
        QList<Json> frames;
        for (const Json &frame : _server->received())
            if (frame.value("event", std::string()) == event)
                frames << frame;
        return frames;
    }

private slots:
    void initTestCase() { app::Scheduler::setCurrent(&_clock); }
    void cleanupTestCase() { app::Scheduler::setCurrent(nullptr); }

    // The variables must be set before the service starts, since it takes its address from them. A
    // test that overwrites the host therefore affects only itself.
    void init()
    {
        _server = std::make_unique<RealtimeServer>();
        QVERIFY(_server->listen());
        _server->setApiKey(QStringLiteral("anon-key"));
        qputenv("PLATTERA_REALTIME_HOST", _server->url().toString().toUtf8());
        qputenv("PLATTERA_REALTIME_ANON_KEY", "anon-key");
        _changes = 0;
        _newOrders.clear();
    }

    // The service stops first. If the server went away under a running service, that would count
    // as a drop and could leave a reconnect waiting on the clock, which the following tests share.
    void cleanup()
    {
        service().stop();
        _server.reset();
    }

    void endpointCarriesKeyAndVersionAndNeverPlainTextOffLoopback()
    {
        // A bare host name gets the wss scheme, the path and the query added, with the key taken
        // from the variable set in init().
        qputenv("PLATTERA_REALTIME_HOST", "rt.example.com");
        QCOMPARE(PosRealtimeService::endpoint().toString(),
                 QStringLiteral("wss://rt.example.com/realtime/v1/websocket?apikey=anon-key&vsn=1.0.0"));
        qputenv("PLATTERA_REALTIME_HOST", "ws://rt.example.com:4000");
        QCOMPARE(PosRealtimeService::endpoint().scheme(), QStringLiteral("wss"));
        // An empty host yields an empty URL. Other tests use this to start the service without any
        // network.
        qputenv("PLATTERA_REALTIME_HOST", "");
        QVERIFY(PosRealtimeService::endpoint().isEmpty());
    }

    // Refs are shared by joins and heartbeats and go on after a reconnect; the reconnect waits 5 s.
    void joinsHeartbeatsAndReconnectAgainstTheStandIn()
    {
        startService();
        QVERIFY(service().isConnecting());
        QTRY_COMPARE(framesNamed("phx_join").size(), 2);
        const QList<Json> joins = framesNamed("phx_join");
        QCOMPARE(joins[0]["topic"], "realtime:brand-b1");
        // Counted on from wherever an earlier start of the service left off.
        const qint64 first = QString::fromStdString(joins[0]["ref"].get<std::string>()).toLongLong();
        // toLongLong() gives 0 for text that is not a number, so this also rejects an unreadable
        // ref.
        QVERIFY(first >= 1);
        // Refs travel as text, so the expected number is turned into a string. If the first join
        // has ref 7, the second has 8, the heartbeat 9 and the joins after the reconnect 10 and
        // 11.
        const auto ref = [first](int step) { return Json(std::to_string(first + step)); };
        QCOMPARE(joins[0]["payload"], PosRealtimeService::storeJoinPayload(QStringLiteral("b1")));
        QCOMPARE(joins[1]["topic"], "realtime:public:orders");
        QCOMPARE(joins[1]["ref"], ref(1));
        // The public orders are narrowed to the signed-in store.
        QCOMPARE(joins[1]["payload"]["config"]["postgres_changes"][0]["filter"], "brand_id=eq.b1");
        QVERIFY(service().isConnected());

        // Stops one millisecond short of the interval and then adds the last one, which pins the
        // heartbeat to the exact moment.
        _clock.advance(PosRealtimeService::kHeartbeatMs - 1);
        QCOMPARE(framesNamed("heartbeat").size(), 0);
        _clock.advance(1);
        QTRY_COMPARE(framesNamed("heartbeat").size(), 1);
        QCOMPARE(frameText(framesNamed("heartbeat")[0]),
                 QStringLiteral("{\"topic\":\"phoenix\",\"event\":\"heartbeat\",\"payload\":{},\"ref\":\"%1\"}")
                     .arg(first + 2));

        _server->dropConnections();
        // The client must notice the drop before the clock moves. The reconnect delay starts at
        // that point, and an earlier advance would be lost on it.
        QTRY_VERIFY(!service().isConnected());
        _clock.advance(PosRealtimeService::kReconnectDelayMs);
        QTRY_COMPARE(framesNamed("phx_join").size(), 4);
        QCOMPARE(framesNamed("phx_join")[2]["ref"], ref(3));
        QCOMPARE(framesNamed("phx_join")[3]["ref"], ref(4));
        // Still the one heartbeat from before the drop: waiting for the reconnect and joining
        // again send none.
        QCOMPARE(framesNamed("heartbeat").size(), 1);
    }

    void reconnectComesFiveSecondsAfterADrop()
    {
        startService();
        QTRY_VERIFY(service().isConnected());
        QCOMPARE(_server->connectionAttempts(), 1);
        _server->dropConnections();
        QTRY_VERIFY(!service().isConnected());
        // One millisecond before the delay ends no attempt may be under way; the next millisecond
        // starts it. isConnecting() is read directly because the timer runs inside advance().
        _clock.advance(PosRealtimeService::kReconnectDelayMs - 1);
        QVERIFY(!service().isConnecting());
        _clock.advance(1);
        QVERIFY(service().isConnecting());
        QTRY_VERIFY(service().isConnected());
        QCOMPARE(_server->connectionAttempts(), 2);
        QTRY_COMPARE(_server->joinedTopics().size(), 2);
    }

    void aConnectThatHangsIsAbandonedAfterTenSecondsAndRetried()
    {
        // A stalled server still counts the attempt but does not let the connection complete, so
        // only the client's own timeout can end it.
        _server->setStalled(true);
        startService();
        QTRY_COMPARE(_server->connectionAttempts(), 1);
        _clock.advance(PosRealtimeService::kConnectTimeoutMs - 1);
        QVERIFY(service().isConnecting());
        _clock.advance(1);
        QVERIFY(!service().isConnecting());
        // Must come after the timeout and before the reconnect delay has passed, so that the
        // second attempt meets a server that answers.
        _server->setStalled(false);
        _clock.advance(PosRealtimeService::kReconnectDelayMs);
        QTRY_VERIFY(service().isConnected());
        QCOMPARE(_server->connectionAttempts(), 2);
    }

    void stopCancelsAPendingReconnect()
    {
        startService();
        QTRY_VERIFY(service().isConnected());
        _server->dropConnections();
        QTRY_VERIFY(!service().isConnected());
        // Called while the reconnect is already waiting. Three full delays then pass without a
        // second attempt, so the timer was really dropped and not just postponed.
        service().stop();
        _clock.advance(PosRealtimeService::kReconnectDelayMs * 3);
        QVERIFY(!service().isConnecting());
        QCOMPARE(_server->connectionAttempts(), 1);
    }

    void emptyBrandIsStartedButNeverConnects()
    {
        startService(QString());
        QVERIFY(service().isStarted());
        QVERIFY(!service().isConnecting());
        // A minute on the manual clock leaves room for a reconnect to fire, so the zero attempts
        // are not merely a matter of checking too early.
        _clock.advance(60000);
        QCOMPARE(_server->connectionAttempts(), 0);
    }

    void ordersArriveThroughTheStandInForTheSignedInStoreOnly()
    {
        startService();
        // Both channels must be joined before the server sends, or an event could go out with
        // nobody subscribed to it.
        QTRY_COMPARE(_server->joinedTopics().size(), 2);
        _server->postgresChange(QStringLiteral("orders"), QStringLiteral("INSERT"),
                                Json{{"id", "o-other"}, {"brand_id", "b2"}});
        // Also serves as a marker: frames on one connection arrive in order, so once o-1 is here
        // the insert for store b2 has already been dealt with and produced no order.
        _server->broadcast(QStringLiteral("realtime:brand-b1"), QStringLiteral("NEW_ORDER"),
                           Json{{"order_id", "o-1"}, {"table_label", "A1"}});
        QTRY_COMPARE(_newOrders.size(), 1);
        QCOMPARE(_newOrders[0], (Json{{"order_id", "o-1"}, {"table_label", "A1"}, {"type", "NEW_ORDER"}}));
        // The insert reaches both joined channels (store and public orders), and a broadcast of the same
        // order follows: it is delivered once.
        const int changesBefore = _changes;
        _server->postgresChange(QStringLiteral("orders"), QStringLiteral("INSERT"),
                                Json{{"id", "o-2"}, {"brand_id", "b1"}, {"type", "pos"}});
        // Names the order by order_id where the insert used id; both count as the same order when
        // repeats are dropped.
        _server->broadcast(QStringLiteral("realtime:brand-b1"), QStringLiteral("NEW_ORDER"), Json{{"order_id", "o-2"}});
        // Three refreshes for one order: the insert on the store channel, the insert on the public
        // channel and the broadcast. Only the announcement is limited to one.
        QTRY_COMPARE(_changes, changesBefore + 3);
        QCOMPARE(_newOrders.size(), 2);
        // For a table insert the row's own type, here "pos", is replaced by NEW_ORDER. A broadcast
        // order keeps its type, as the "own type kept" row below shows.
        QCOMPARE(_newOrders[1], (Json{{"id", "o-2"}, {"brand_id", "b1"}, {"type", "NEW_ORDER"}}));
    }

    void badFramesOnTheWireLeaveTheConnectionUp()
    {
        startService();
        QTRY_COMPARE(_server->joinedTopics().size(), 2);
        _server->sendRaw(QStringLiteral("not json {"));
        _server->sendRaw(QStringLiteral("[1,2,3]"));
        // Valid JSON after the padding, but longer than kMaxFrameBytes. Such a frame must not cost
        // the connection either.
        _server->sendRaw(QString(PosRealtimeService::kMaxFrameBytes + 10, QLatin1Char(' ')) + QStringLiteral("{}"));
        // A good order sent last shows that the bad frames before it were passed over and that the
        // channel still delivers.
        _server->broadcast(QStringLiteral("realtime:brand-b1"), QStringLiteral("NEW_ORDER"), Json{{"id", "after"}});
        QTRY_COMPARE(_newOrders.size(), 1);
        QCOMPARE(_newOrders[0]["id"], "after");
        QVERIFY(service().isConnected());
        QCOMPARE(_server->connectionAttempts(), 1);
    }

    // Each row is one frame, the number of refreshes it must cause and the order it must announce.
    void frameHandling_data()
    {
        QTest::addColumn<QString>("frame");
        QTest::addColumn<int>("changes");
        QTest::addColumn<Json>("newOrder"); // null: no new-order callback

        const auto broadcast = [](const char *topic, Json payload) {
            return frameText(Json{{"topic", topic}, {"event", "broadcast"}, {"payload", payload}, {"ref", nullptr}});
        };
        // Puts table, type and record under payload.data. The "old-style change" row builds the
        // flatter shape by hand, with eventType and new directly under payload.
        const auto change = [](const char *topic, const char *table, const char *type, Json record) {
            return frameText(Json{{"topic", topic},
                                  {"event", "postgres_changes"},
                                  {"payload", Json{{"data", Json{{"table", table}, {"type", type}, {"record", record}}}}},
                                  {"ref", nullptr}});
        };
        const char *store = "realtime:brand-b1";
        const char *pub = "realtime:public:orders";

        QTest::newRow("reply") << frameText(Json{{"topic", "phoenix"}, {"event", "phx_reply"}, {"payload", Json::object()}})
                               << 0 << Json();
        QTest::newRow("system") << frameText(Json{{"topic", store}, {"event", "system"}, {"payload", Json::object()}})
                                << 0 << Json();
        // Event names match in any letter case, and the announced order gets the type NEW_ORDER
        // because it has none of its own.
        QTest::newRow("lower-case new order, inner payload")
            << broadcast(store, Json{{"event", "new_order"}, {"payload", Json{{"id", "o1"}, {"brand_id", "b1"}}}}) << 1
            << Json{{"id", "o1"}, {"brand_id", "b1"}, {"type", "NEW_ORDER"}};
        QTest::newRow("own type kept") << broadcast(store, Json{{"event", "ORDER_CREATED"},
                                                                {"payload", Json{{"id", "o1"}, {"type", "X"}}}})
                                       << 1 << Json{{"id", "o1"}, {"type", "X"}};
        // Without an inner payload the outer one is taken as the order, and its type stands in for
        // the missing event name.
        QTest::newRow("name from type, no inner payload")
            << broadcast(store, Json{{"type", "NEW_ORDER"}, {"id", "o1"}}) << 1 << Json{{"type", "NEW_ORDER"}, {"id", "o1"}};
        // The unusable text is dropped, yet the order is still announced, carrying nothing but its
        // type.
        QTest::newRow("inner payload not an object")
            << broadcast(store, Json{{"event", "NEW_ORDER"}, {"payload", "text"}}) << 1 << Json{{"type", "NEW_ORDER"}};
        QTest::newRow("paid: refresh only") << broadcast(store, Json{{"event", "ORDER_PAID"}, {"payload", Json::object()}})
                                            << 1 << Json();
        // The store id is also read from brandId. A foreign store stops the announcement but not
        // the refresh.
        QTest::newRow("another store's broadcast")
            << broadcast(store, Json{{"event", "NEW_ORDER"}, {"payload", Json{{"brandId", "b2"}}}}) << 1 << Json();
        // On the store's own channel an order without a store id is accepted, as in the rows
        // above. The public channel carries orders of other stores too, so there the id is
        // required.
        QTest::newRow("no store named, public channel")
            << broadcast(pub, Json{{"event", "NEW_ORDER"}, {"payload", Json{{"id", "o1"}}}}) << 1 << Json();
        QTest::newRow("insert of the store") << change(pub, "orders", "insert", Json{{"id", "o1"}, {"brand_id", "b1"}})
                                             << 1 << Json{{"id", "o1"}, {"brand_id", "b1"}, {"type", "NEW_ORDER"}};
        QTest::newRow("insert of another store")
            << change(pub, "orders", "INSERT", Json{{"id", "o1"}, {"brand_id", "b2"}}) << 1 << Json();
        QTest::newRow("insert without a store, public channel")
            << change(pub, "orders", "INSERT", Json{{"id", "o1"}}) << 1 << Json();
        QTest::newRow("orders update") << change(store, "orders", "UPDATE", Json{{"id", "o1"}, {"brand_id", "b1"}}) << 1
                                       << Json();
        QTest::newRow("tables insert") << change(store, "tables", "INSERT", Json{{"id", "t1"}, {"brand_id", "b1"}}) << 1
                                       << Json();
        // Only inserts into orders announce anything; an insert into another table just refreshes.
        QTest::newRow("order_items insert") << change(store, "order_items", "INSERT", Json{{"id", "i1"}}) << 1 << Json();
        QTest::newRow("old-style change: eventType and new")
            << frameText(Json{{"topic", store},
                              {"event", "postgres_changes"},
                              {"payload", Json{{"table", "orders"}, {"eventType", "INSERT"}, {"new", Json{{"id", "o9"}}}}}})
            << 1 << Json{{"id", "o9"}, {"type", "NEW_ORDER"}};
        // The table name alone is enough for a refresh, but an array cannot be announced as an
        // order.
        QTest::newRow("insert with a record that is not an object")
            << change(store, "orders", "INSERT", Json::array({1})) << 1 << Json();
        QTest::newRow("not JSON") << QStringLiteral("{\"event\":") << 0 << Json();
        QTest::newRow("JSON array") << QStringLiteral("[{\"event\":\"broadcast\"}]") << 0 << Json();
        QTest::newRow("JSON number") << QStringLiteral("42") << 0 << Json();
        QTest::newRow("no event, no payload") << QStringLiteral("{}") << 0 << Json();
        QTest::newRow("payload a text") << frameText(Json{{"event", "broadcast"}, {"payload", "x"}}) << 0 << Json();
        // 100,000 nested brackets would exhaust the stack of a handler that recursed once per
        // level; the frame has to be ignored like other bad input.
        QTest::newRow("deeply nested")
            << (QString(100000, QLatin1Char('[')) + QString(100000, QLatin1Char(']'))) << 0 << Json();
    }

    void frameHandling()
    {
        QFETCH(QString, frame);
        QFETCH(int, changes);
        QFETCH(Json, newOrder);
        // With no address the service opens no connection, so the frame passed in below is the
        // only input. start() is still needed because it supplies the store id and the callbacks.
        qputenv("PLATTERA_REALTIME_HOST", "");
        startService();
        // Runs the callbacks before it returns, so the counts are checked without waiting. Many
        // rows reuse the id o1 and rely on a stop and new start forgetting orders already
        // announced.
        service()._handleRawMessage(frame);
        QCOMPARE(_changes, changes);
        QCOMPARE(_newOrders.size(), newOrder.is_null() ? 0 : 1);
        if (!newOrder.is_null())
            QCOMPARE(_newOrders[0], newOrder);
    }

    void aThrowingCallbackDoesNotEndTheChannelAndPayloadsStayOutOfTheLog()
    {
        qputenv("PLATTERA_REALTIME_HOST", "");
        service().start(
            QStringLiteral("b1"), [] { throw std::runtime_error("refresh failed"); }, [](const Json &) {});
        // Cleared after start(), so the list holds only what handling this one frame logs.
        capturedLog().clear();
        const QtMessageHandler previous = qInstallMessageHandler(captureMessage);
        service()._handleRawMessage(frameText(
            Json{{"topic", "realtime:brand-b1"},
                 {"event", "postgres_changes"},
                 {"payload", Json{{"data", Json{{"table", "tables"},
                                               {"type", "UPDATE"},
                                               {"record", Json{{"id", "t1"}, {"access_token", "SECRET-PASS"}}}}}}}}));
        // Put back before the checks, so that their failure messages go to the normal output and
        // not into the captured list.
        qInstallMessageHandler(previous);
        const QString log = capturedLog().join(QLatin1Char('\n'));
        QVERIFY2(log.contains(QStringLiteral("refresh failed")), qPrintable(log));
        // The log line names the table, the kind of change and the row id, which is enough to
        // trace an event without its contents.
        QVERIFY2(log.contains(QStringLiteral("tables UPDATE #t1")), qPrintable(log));
        QVERIFY2(!log.contains(QStringLiteral("SECRET-PASS")), qPrintable(log));
    }
};

// The moc output is included after this line because the Q_OBJECT class is defined in a .cpp file
// and its meta-object code has to be compiled here.
PLATTERA_TEST_MAIN(TestPosRealtimeService)
#include "tst_pos_realtime_service.moc"
