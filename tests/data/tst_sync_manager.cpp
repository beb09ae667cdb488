/*
 * Drives SyncManager end to end: rows are queued in a local database, a worker run posts them to
 * "/pos/sync" on a devserver, and the tests then inspect the queue, the local order rows, the
 * requests and the sales the server kept. The server and the demo owner's sign-in are set up once
 * and shared, while the database folder, request log, scripted replies and stored sales are
 * renewed before a test. A test that changes anything else on the server, such as accounts or
 * sessions, has to restore it. Scripted replies are used up one per request; without one, the
 * devserver answers by its own rules.
 */
#include "app/data/database_helper.h"
#include "app/data/payment_repository.h"
#include "app/data/sync_manager.h"
#include "app/session/http_request.h"
#include "app/session/storage_service.h"
#include "app/core/manual_scheduler.h"
#include "app/core/preferences_store.h"
#include "engine/event_channel.h"
#include "plugins/channel_names.h"
#include "tests/data/db_test_support.h"
#include "tests/support/test_support.h"
#include "tests/data/signed_in_session.h"
#include "tests/support/json_metatype.h"
#include "tests/support/test_main.h"

#include <QtTest>

using app::DatabaseHelper;
using app::SyncManager;
using namespace dbtest;

namespace {

using testing::kDemoStoreId;

// A walk-in sale of the signed-in store, queued as the payment store queues it.
void queueSale(const std::string &orderId, const std::string &store = kDemoStoreId)
{
    Sale sale = makeSale(orderId, 2);
    // The order, the payment and the sync data carry their own copy of the store, so the three are
    // changed together. A sale whose copies differ is one the devserver refuses.
    sale.order["brand_id"] = store;
    sale.payment["brand_id"] = store;
    sale.sync["brandId"] = store;
    app::PaymentRepository repository(DatabaseHelper::instance());
    testing::await(repository.savePaymentToLocal(sale.items, sale.order, sale.payment, sale.sync));
}

// Writes a queue row directly, past the repository, so that a test can choose a type, status or
// payload the payment store would not produce. A string payload is stored as it stands, which is
// how unreadable text gets in; other values are dumped, so the array of 1 and 2 is stored as
// "[1,2]".
void queueRow(const Json &payload, const std::string &type = "PAYMENT", const std::string &status = "pending")
{
    query("INSERT INTO sync_queue (type, payload, status) VALUES (?, ?, ?)",
          {Json(type), Json(payload.is_string() ? payload.get<std::string>() : payload.dump()), Json(status)});
}

// Lists the rows of every store and status in the order they were queued. Checks that name ids
// rely on a new database counting from 1.
std::vector<qint64> queuedIds()
{
    std::vector<qint64> ids;
    for (const Json &row : query("SELECT id FROM sync_queue ORDER BY id"))
        ids.push_back(row["id"].get<qint64>());
    return ids;
}

// The worker's outcome: "" when the run succeeded, else its error.
QString runWorker(QList<QPair<int, int>> *progress = nullptr)
{
    SyncManager manager(DatabaseHelper::instance());
    try {
        // Blocks until the run has ended. The pairs are (finished, total), starting with nothing
        // finished, so two sales give three reports.
        testing::await(manager.runSyncWorker([progress](int finished, int total) {
            if (progress)
                *progress << qMakePair(finished, total);
        }));
        return QString();
    } catch (const std::exception &error) {
        // A run with failed rows ends in an exception; returning its text lets a test compare
        // outcomes with a plain QCOMPARE.
        return QString::fromUtf8(error.what());
    }
}

devserver::Reply reply(int status, const Json &body)
{
    return devserver::Reply::json(body, status);
}

// A session of an account on the devserver, as "/login" gives it.
std::string devserverToken(const QUrl &base, const std::string &email)
{
    app::HttpRequest request;
    request.method = "POST";
    request.url = QUrl(base.toString() + QStringLiteral("/login"));
    request.headers = {{"Content-Type", "application/json"}};
    request.body = QByteArray::fromStdString(Json{{"email", email}, {"password", "plattera1234"}}.dump());
    const std::optional<Json> reply = testing::await(app::sendHttpRequest(std::move(request))).json();
    // A reply that is not JSON, or has no session in it, gives an empty token instead of an error,
    // so the caller has to check for that.
    return reply ? reply->value("session", Json::object()).value("access_token", std::string()) : std::string();
}

// POST "/pos/sync" straight to the devserver: the status and the reply.
std::pair<int, Json> postSync(const QUrl &base, const std::string &token, const Json &payload)
{
    // Goes round SyncManager and the queue, so that token and payload can be combined freely, for
    // example one store's token with another store's sale.
    app::HttpRequest request;
    request.method = "POST";
    request.url = QUrl(base.toString() + QStringLiteral("/pos/sync"));
    request.headers = {{"Content-Type", "application/json"}, {"Authorization", QByteArray::fromStdString("Bearer " + token)}};
    request.body = QByteArray::fromStdString(payload.dump());
    const app::HttpResponse response = testing::await(app::sendHttpRequest(std::move(request)));
    // A body that is not JSON comes back as a null Json, next to the real status.
    return {response.statusCode, response.json().value_or(Json())};
}

// The queue payload of a sale of `store`, as the payment store writes it.
Json salePayload(const std::string &orderId, const std::string &store)
{
    Sale sale = makeSale(orderId, 1);
    sale.order["brand_id"] = store;
    sale.payment["brand_id"] = store;
    sale.sync["brandId"] = store;
    // Nothing is saved locally. The payload text is parsed again so that a test can alter single
    // fields before posting it.
    return Json::parse(app::PaymentRepository::queuePayload(sale.items, sale.order, sale.payment, sale.sync));
}

} // namespace

class TestSyncManager : public QObject {
    Q_OBJECT

    QTemporaryDir _prefs;
    std::unique_ptr<devserver::DevServer> _server;
    // Lives for one test. A new folder means an empty queue whose ids start again at 1.
    std::unique_ptr<DatabaseFolder> _folder;
    std::unique_ptr<app::ManualScheduler> _clock; // installed by the test that needs it

    // Counts what reached the server since the last clearRequests(), including uploads it
    // rejected.
    QList<devserver::Request> uploads() const
    {
        return _server->requestsTo(QStringLiteral("POST"), QStringLiteral("/pos/sync"));
    }
    // Refers to the live server store, so its content changes as sales arrive. It is null until a
    // first sale is kept, hence the null and array checks in some tests. These are the demo
    // store's sales; another store's are kept under "stores".
    const Json &synced() { return _server->store()["synced"]["sales"]; }

private slots:
    void initTestCase()
    {
        // The preferences move to a temporary file before anyone signs in, which keeps test data
        // out of the user's own settings.
        app::PreferencesStore::instance().setFilePath(_prefs.filePath(QStringLiteral("prefs.json")));
        _server = testing::startDevServer();
        // The address is known only once the server runs, and has to be in the environment before
        // the app code sends its first request.
        qputenv("PLATTERA_API_BASE_URL", _server->baseUrl().toString().toUtf8());
        testing::await(testing::signInDemoOwner(_server->baseUrl(), QString::fromStdString(kDemoStoreId)));
    }

    void init()
    {
        _folder = std::make_unique<DatabaseFolder>();
        _server->clearRequests();
        _server->clearScripts();
        // Sales from an earlier test would otherwise be counted by synced(). Accounts and tokens
        // in the store are left as they are.
        _server->store()["synced"] = Json();
    }

    void cleanup()
    {
        // Whatever a failed check left running: the automatic sync, its network listener, the clock.
        SyncManager::stopGlobalAutoSync();
        engine::EventChannel(QString::fromLatin1(plugins::channels::kConnectivityStatus)).setStreamHandler({});
        // The scheduler was installed by address, so it is unset before the clock is destroyed.
        // The database folder goes last, after the automatic sync that uses it has been stopped.
        app::Scheduler::setCurrent(nullptr);
        _clock.reset();
        _folder.reset();
    }

    // Covers an empty queue and a queue that holds only another store's rows. Both runs succeed
    // with the single report (0, 0), and the foreign rows and their order data must stay in place.
    void nothingToSendMakesNoRequest()
    {
        QList<QPair<int, int>> progress;
        QCOMPARE(runWorker(&progress), QString());
        QCOMPARE(progress, (QList<QPair<int, int>>{{0, 0}}));

        queueSale("other-1", "another-store");
        queueRow(Json{{"action", "cancel_order"}, {"orderId", "x"}, {"brandId", "another-store"}});
        progress.clear();
        QCOMPARE(runWorker(&progress), QString());
        QCOMPARE(progress, (QList<QPair<int, int>>{{0, 0}}));
        QVERIFY(uploads().isEmpty());
        QCOMPARE(queuedIds().size(), std::size_t(2));
        QCOMPARE(localRowsOfOrder("other-1"), 4);
    }

    // Nine rows go as 4, 4 and 1: a group starts only when the one before has finished.
    void nineRowsGoInGroupsOfFourAndFailuresStayQueued()
    {
        for (int i = 1; i <= 9; ++i)
            queueSale("order-" + std::to_string(i));
        queueSale("someone-else", "another-store");
        // The text "true" is not the boolean, so replies 3 and 6 count as rejections. Uploads in a
        // group may arrive in any order, which is why the checks below count rows instead of
        // naming the rejected orders.
        const Json rejected{{"success", "true"}};
        for (int i = 1; i <= 9; ++i) {
            devserver::Reply answer = i == 3 || i == 6 ? reply(200, rejected) : reply(201, Json{{"success", true}});
            answer.delayMs = 20; // the group's uploads are all in flight before any answer
            _server->script(QStringLiteral("POST"), QStringLiteral("/pos/sync"), answer);
        }
        QList<QPair<int, int>> progress;
        QList<int> finishedWhenSent;
        // Notes, for an arriving upload, how many had finished by then. Groups of four give 0 four
        // times, 4 four times and then 8; refilling a free slot at once would show values such as
        // 1 or 5.
        connect(_server.get(), &devserver::DevServer::requestReceived, this, [&](const QString &, const QString &path) {
            if (path == QLatin1String("/pos/sync"))
                finishedWhenSent << (progress.isEmpty() ? 0 : progress.last().first);
        });

        QCOMPARE(runWorker(&progress), QStringLiteral("Sync failed for 2 item(s)"));
        // The lambda refers to local variables and would also record the second run below, so it
        // is disconnected here.
        disconnect(_server.get(), nullptr, this, nullptr);
        QCOMPARE(finishedWhenSent, (QList<int>{0, 0, 0, 0, 4, 4, 4, 4, 8}));
        QCOMPARE(progress.first(), qMakePair(0, 9));
        QCOMPARE(progress.last(), qMakePair(9, 9));
        // One report at the start and one for each of the nine finished rows, the two failed ones
        // included.
        QCOMPARE(progress.size(), 10);
        // Two rejected sales wait for the next run with all their rows; the other store's sale is untouched.
        QCOMPARE(queuedIds().size(), std::size_t(3));
        // The two rejected sales and the other store's sale.
        QCOMPARE(count("orders"), 3);
        QCOMPARE(localRowsOfOrder("someone-else"), 4);
        QCOMPARE(uploads().size(), 9);

        // The next run sends just the two that failed.
        _server->clearRequests();
        QCOMPARE(runWorker(), QString());
        QCOMPARE(uploads().size(), 2);
        // What remains is the other store's row, which this sign-in does not send.
        QCOMPARE(queuedIds().size(), std::size_t(1));
    }

    // Each row is a reply and the text its log line must contain; an empty failure means that the
    // sale is accepted.
    void replies_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<Json>("body"); // a string is sent as a raw, non-JSON body
        QTest::addColumn<QString>("failure");

        // Acceptance takes both a status of 200 or 201 and a boolean true in "success". The text
        // "true" fails with 200, and a real true fails with 202.
        QTest::newRow("201 with true") << 201 << Json{{"success", true}} << QString();
        QTest::newRow("200 with true") << 200 << Json{{"success", true}, {"data", nullptr}} << QString();
        QTest::newRow("200 with text true")
            << 200 << Json{{"success", "true"}} << "Server rejected queue 1 (HTTP 200, code: unknown). The local sale was preserved for retry.";
        QTest::newRow("200 with false and error code")
            << 200 << Json{{"success", false}, {"error", Json{{"code", "DUPLICATE"}, {"message", "x"}}}}
            << "Server rejected queue 1 (HTTP 200, code: DUPLICATE). The local sale was preserved for retry.";
        // The reported code is read from an "error" object, as with DUPLICATE above. When "error"
        // is a plain text the code is unknown, even with "TOP" beside it. The top-level code
        // counts in the next row, where there is no "error", and its number 4221 is printed as
        // text.
        QTest::newRow("error text hides the top-level code")
            << 400 << Json{{"success", false}, {"error", "ข้อมูลไม่ครบ"}, {"code", "TOP"}}
            << "Server rejected queue 1 (HTTP 400, code: unknown). The local sale was preserved for retry.";
        QTest::newRow("top-level code")
            << 422 << Json{{"success", false}, {"code", 4221}}
            << "Server rejected queue 1 (HTTP 422, code: 4221). The local sale was preserved for retry.";
        QTest::newRow("202 with true") << 202 << Json{{"success", true}} << "Server rejected queue 1 (HTTP 202, code: unknown)";
        QTest::newRow("array body") << 200 << Json::array({Json{{"success", true}}}) << "(HTTP 200, code: unknown)";
        // The body does not parse, so the line carries the JSON parser's message instead of a
        // status and code.
        QTest::newRow("500 not JSON") << 500 << Json("<html>Bad gateway</html>") << "malformed JSON document";
    }

    void replies()
    {
        QFETCH(int, status);
        QFETCH(Json, body);
        QFETCH(QString, failure);
        queueSale("o1");
        _server->script(QStringLiteral("POST"), QStringLiteral("/pos/sync"),
                        body.is_string() ? devserver::Reply::text(QByteArray::fromStdString(body.get<std::string>()), status)
                                         : reply(status, body));
        // Capturing has to begin before the run, since the log line is written during it.
        LogCapture log;
        const QString error = runWorker();
        if (failure.isEmpty()) {
            QCOMPARE(error, QString());
            QVERIFY(queuedIds().empty());
            QCOMPARE(localRowsOfOrder("o1"), 0);
            return;
        }
        // After a failure the sale must be complete: queue row 1 and its four local rows are still
        // there, ready for another attempt.
        QCOMPARE(error, QStringLiteral("Sync failed for 1 item(s)"));
        QCOMPARE(queuedIds(), std::vector<qint64>{1});
        QCOMPARE(localRowsOfOrder("o1"), 4);
        // The Thai text says that sending queue row 1 did not succeed, and the ending checked
        // below says that it is kept for the next round. The 1 is the row's id, which holds
        // because the database is new for each data row.
        const QStringList lines = log.lines(QStringLiteral("❌ [SYNC] ส่งคิว 1 ไม่ผ่าน: "));
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines[0].contains(failure) && lines[0].endsWith(QStringLiteral(" (เก็บไว้ส่งรอบหน้า)")), qPrintable(lines[0]));
    }

    void acceptedRowsTakeTheirOrderRowsWithThem()
    {
        queueSale("paid-1");
        queueSale("draft-order");
        // Changes the status inside the queued payload of the second sale and leaves its local
        // order row alone. "paid-1" comes from the same helper and is removed, so the different
        // outcome shows that the worker decides by the payload.
        query("UPDATE sync_queue SET payload = json_set(payload, '$.newOrderData.status', 'pending') WHERE id = 2");
        // A table cancellation names three orders; two of them exist here.
        query("INSERT INTO orders (id, brand_id, status) VALUES ('t1', ?1, 'pending'), ('t3', ?1, 'pending'), "
              "('kept', ?1, 'pending')",
              {Json(kDemoStoreId)});
        // One line per order, so "kept" has two local rows, the order and its item, and both must
        // survive.
        query("INSERT INTO order_items (id, order_id) VALUES ('i1', 't1'), ('i3', 't3'), ('i9', 'kept')");
        // "t2" has no local row: an order that is missing here must not make the removal fail. The
        // id "t1" appears both alone and in the list, and must not cause trouble by being named
        // twice.
        queueRow(Json{{"action", "cancel_order"}, {"orderId", "t1"}, {"orderIds", {"t1", "t2", "t3"}},
                      {"brandId", kDemoStoreId}, {"cancelledBy", "u"}, {"cancelledAt", "2024-05-01T10:00:00Z"}});

        QCOMPARE(runWorker(), QString());
        QVERIFY(queuedIds().empty());
        QCOMPARE(localRowsOfOrder("paid-1"), 0);
        QCOMPARE(localRowsOfOrder("draft-order"), 4); // not paid or cancelled: only its queue row goes
        QCOMPARE(localRowsOfOrder("t1") + localRowsOfOrder("t3"), 0);
        QCOMPARE(localRowsOfOrder("kept"), 2);
    }

    // A topping whose group_name is absent or null is sent with a Thai word for "additional",
    // while an empty string is sent unchanged. This applies to the saved items and to the cart
    // items in the sync data alike.
    void missingToppingGroupsAreNamedInTheUploadOnly()
    {
        Json payload{{"newOrderData", Json{{"id", "o1"}, {"brand_id", kDemoStoreId}, {"status", "paid"}}},
                     {"itemsToSave", Json::array({Json{{"order_id", "o1"},
                                                       {"toppings_snapshot", Json::array({Json{{"name", "a"}},
                                                                                          Json{{"name", "b"}, {"group_name", nullptr}},
                                                                                          Json{{"name", "c"}, {"group_name", ""}}})}}})},
                     {"syncPayload", Json{{"cartItems", Json::array({Json{{"toppings_snapshot", Json::array({Json{{"name", "d"}}})}}})}}}};
        queueRow(payload);
        // A refused upload keeps the row in the queue, so its stored payload can be compared with
        // what was sent.
        _server->script(QStringLiteral("POST"), QStringLiteral("/pos/sync"), reply(503, Json{{"success", false}}));
        QCOMPARE(runWorker(), QStringLiteral("Sync failed for 1 item(s)"));
        const Json sent = uploads().front().json();
        const Json &toppings = sent["itemsToSave"][0]["toppings_snapshot"];
        QCOMPARE(toppings[0]["group_name"], "เพิ่มเติม");
        QCOMPARE(toppings[1]["group_name"], "เพิ่มเติม");
        QCOMPARE(toppings[2]["group_name"], "");
        QCOMPARE(sent["syncPayload"]["cartItems"][0]["toppings_snapshot"][0]["group_name"], "เพิ่มเติม");
        // Compared as text: the names were filled in for the upload and not written back to the
        // queue.
        QCOMPARE(query("SELECT payload FROM sync_queue").front()["payload"], payload.dump());
    }

    void aRowOfAnotherTypeFailsEveryRunWithoutARequest()
    {
        queueRow(Json{{"orderId", "o1"}}, "STOCK");
        // Two runs show that such a row is not set aside as an unreadable one is: it is tried,
        // logged once and counted as failed in both.
        for (int run = 0; run < 2; ++run) {
            LogCapture log;
            QCOMPARE(runWorker(), QStringLiteral("Sync failed for 1 item(s)"));
            QCOMPARE(log.lines(QStringLiteral("Unsupported sync queue type: STOCK")).size(), 1);
        }
        QVERIFY(uploads().isEmpty());
        QCOMPARE(queuedIds().size(), std::size_t(1));
    }

    // A row that cannot be read fails once: it is kept, marked and reported by the run that finds it, the
    // sales around it are sent, and later runs leave it out.
    void anUnreadableRowIsSetAsideAndTheRestSync()
    {
        queueSale("before");
        // Two kinds of unreadable payload: text that is not JSON at all, and valid JSON that is
        // not an object.
        queueRow(Json("not json {"));
        queueRow(Json::array({1, 2}));
        queueSale("after");
        {
            LogCapture log;
            QCOMPARE(runWorker(), QStringLiteral("Sync failed for 2 item(s)"));
            // The Thai text says that the row is set aside and not sent again. The capture ends
            // with this block, so the later run is checked on its own log.
            QCOMPARE(log.lines(QStringLiteral("เก็บแยกไว้ ไม่ส่งอีก")).size(), 2);
        }
        QCOMPARE(uploads().size(), 2);
        const SqlRows kept = query("SELECT payload, status FROM sync_queue ORDER BY id");
        QCOMPARE(kept.size(), std::size_t(2));
        QCOMPARE(kept[0]["payload"], Json("not json {"));
        QCOMPARE(kept[1]["payload"], Json("[1,2]"));
        for (const Json &row : kept)
            QCOMPARE(row["status"], Json(SyncManager::kUnreadableStatus));

        queueSale("later");
        _server->clearRequests();
        LogCapture log;
        // The run succeeds although both marked rows are still in the queue, so their failure is
        // not counted a second time.
        QCOMPARE(runWorker(), QString());
        QCOMPARE(uploads().size(), 1);
        QVERIFY(log.lines(QStringLiteral("เก็บแยกไว้ ไม่ส่งอีก")).isEmpty());
        QCOMPARE(query("SELECT id FROM sync_queue").size(), std::size_t(2));
    }

    // The back end has the sale but the terminal could not remove it: the next run posts it again, and the
    // back end recognises the order instead of booking a second sale.
    void anAcceptedRowWhoseRemovalFailedIsNotSoldTwice()
    {
        queueSale("o1");
        // The trigger aborts any delete from the queue, so the server accepts the sale while the
        // local removal fails.
        query("CREATE TRIGGER refuse_removal BEFORE DELETE ON sync_queue BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END");
        QCOMPARE(runWorker(), QStringLiteral("Sync failed for 1 item(s)"));
        QCOMPARE(synced().size(), std::size_t(1));
        QCOMPARE(localRowsOfOrder("o1"), 4); // the removal is one transaction: nothing half-removed

        query("DROP TRIGGER refuse_removal");
        QCOMPARE(runWorker(), QString());
        // Two uploads but one stored sale. The repeat still counts as accepted, which lets the
        // terminal clear its queue and order rows this time.
        QCOMPARE(uploads().size(), 2);
        QCOMPARE(synced().size(), std::size_t(1));
        QVERIFY(queuedIds().empty());
        QCOMPARE(localRowsOfOrder("o1"), 0);
    }

    void aSecondCallDuringARunJoinsIt()
    {
        queueSale("o1");
        queueSale("o2");
        devserver::Reply slow = reply(200, Json{{"success", true}});
        // The delay keeps the first run going long enough for the second call to find it
        // unfinished.
        slow.delayMs = 30;
        _server->script(QStringLiteral("POST"), QStringLiteral("/pos/sync"), slow);
        _server->script(QStringLiteral("POST"), QStringLiteral("/pos/sync"), slow);
        int firstProgress = 0;
        int secondProgress = 0;
        // Two managers are used on purpose: the run in progress is shared between instances, not
        // held by the one that started it.
        SyncManager first(DatabaseHelper::instance());
        auto running = first.runSyncWorker([&](int, int) { ++firstProgress; });
        QVERIFY(!running.isReady());
        SyncManager second(DatabaseHelper::instance());
        testing::await(second.runSyncWorker([&](int, int) { ++secondProgress; }));
        // The second call returned only when the first run had ended, so the first future must be
        // ready by now.
        QVERIFY(running.isReady());
        QCOMPARE(uploads().size(), 2);
        // The reports are 0, 1 and 2 of 2. A caller that joins gets the end of the run, but its
        // own progress callback is not called.
        QCOMPARE(firstProgress, 3);
        QCOMPARE(secondProgress, 0);
        // Once it has ended, a call starts a new run.
        QCOMPARE(runWorker(), QString());
    }

    // The rows get ids 1 to 5. Row 1 goes together with its order, and row 2, an array that names
    // no order, simply goes. Row 3 cannot be parsed and stops the clean-up with an exception, so
    // row 4 and its order "c2" are not reached. What was removed before the failure stays removed,
    // and row 5 is pending and not touched.
    void cleanupRemovesRowsMarkedDone()
    {
        query("INSERT INTO orders (id, brand_id, status) VALUES ('c1', 'b', 'paid'), ('c2', 'b', 'paid')");
        queueRow(Json{{"action", "cancel_order"}, {"orderId", "c1"}}, "PAYMENT", "done");
        queueRow(Json::array({1, 2}), "PAYMENT", "done");
        queueRow(Json("not json {"), "PAYMENT", "done");
        queueRow(Json{{"action", "cancel_order"}, {"orderId", "c2"}}, "PAYMENT", "done");
        queueRow(Json{{"action", "cancel_order"}, {"orderId", "c2"}}); // pending: not the clean-up's
        SyncManager manager(DatabaseHelper::instance());
        QVERIFY_THROWS_EXCEPTION(std::exception, testing::await(manager.cleanupCompletedQueue()));
        QCOMPARE(queuedIds(), (std::vector<qint64>{3, 4, 5}));
        QCOMPARE(localRowsOfOrder("c1"), 0);
        QCOMPARE(localRowsOfOrder("c2"), 1);
    }

    // The store is the token's: a sale must name it, and only it, wherever it names a store.
    void devserverKeepsStoresApart()
    {
        const std::string storeB = "store-b";
        // A second account with a store of its own, so that the same requests can be made with two
        // different tokens.
        _server->store()["accounts"].push_back(Json{{"id", "user-b"}, {"email", "b@plattera.test"},
                                                    {"password", "plattera1234"}, {"brand_id", storeB}});
        const QUrl base = _server->baseUrl();
        const std::string tokenA = devserverToken(base, "owner@plattera.test");
        const std::string tokenB = devserverToken(base, "b@plattera.test");
        QVERIFY(!tokenA.empty() && !tokenB.empty());

        struct Case {
            const char *name;
            Json payload;
            int status;
        };
        // Three forms of no store at all: the key is absent, null or an empty string. Together
        // they give 400, not 403.
        Json noStore = salePayload("no-store", kDemoStoreId);
        noStore["newOrderData"].erase("brand_id");
        noStore["paiOrderData"]["brand_id"] = nullptr;
        noStore["syncPayload"]["brandId"] = "";
        // The order and payment name store B while the sync data still names the token's store;
        // one matching place is not enough.
        Json mixed = salePayload("mixed", kDemoStoreId);
        mixed["newOrderData"]["brand_id"] = storeB;
        mixed["paiOrderData"]["brand_id"] = storeB;
        Json mixedTop = salePayload("mixed-top", kDemoStoreId);
        mixedTop["brandId"] = storeB;
        Json mixedLine = salePayload("mixed-line", kDemoStoreId);
        mixedLine["itemsToSave"][0]["brand_id"] = storeB;
        Json otherStore = salePayload("other", storeB);
        // A number is not taken as a missing store. It is a name that does not match, so the
        // answer is 403.
        Json numberStore = salePayload("number-store", kDemoStoreId);
        numberStore["paiOrderData"]["brand_id"] = 42;
        const std::vector<Case> cases{{"no store", noStore, 400},
                                      {"order and payment of another store", mixed, 403},
                                      {"top level of another store", mixedTop, 403},
                                      {"a line of another store", mixedLine, 403},
                                      {"another store only", otherStore, 403},
                                      {"a number as store", numberStore, 403},
                                      {"cancellation without store", Json{{"action", "cancel_order"}, {"orderId", "c1"}}, 400}};
        for (const Case &c : cases) {
            const auto [status, body] = postSync(base, tokenA, c.payload);
            QVERIFY2(status == c.status, c.name);
            // The default of true makes a reply without "success" fail the check.
            QVERIFY2(body.value("success", true) == false && body.contains("error"), c.name);
        }
        QVERIFY(synced().is_null() || synced().empty());

        // The same order id from two stores is two sales; twice from one store is one.
        const Json saleA = salePayload("shared-order", kDemoStoreId);
        const Json saleB = salePayload("shared-order", storeB);
        // The first round books both sales, so duplicate is false; the second posts the same
        // payloads and gets 200 again with duplicate true. The order id is shared, so the two
        // stores must be told apart by the server for the first round to pass.
        for (int round = 0; round < 2; ++round) {
            const auto [statusA, replyA] = postSync(base, tokenA, saleA);
            const auto [statusB, replyB] = postSync(base, tokenB, saleB);
            QCOMPARE(statusA, 200);
            QCOMPARE(statusB, 200);
            QCOMPARE(replyA["success"], true);
            QCOMPARE(replyB["success"], true);
            QCOMPARE(replyA["data"]["duplicate"], round == 1);
            QCOMPARE(replyB["data"]["duplicate"], round == 1);
        }
        // Each store keeps its own sales.
        QCOMPARE(synced().size(), std::size_t(1));
        QCOMPARE(synced()[0]["newOrderData"]["brand_id"], kDemoStoreId);
        const Json &syncedB = _server->store()["stores"][storeB]["synced"]["sales"];
        QCOMPARE(syncedB.size(), std::size_t(1));
        QCOMPARE(syncedB[0]["newOrderData"]["brand_id"], storeB);
        // Takes away the second account and the sales booked here. The owner signs in again so
        // that later tests start with a session the server knows.
        _server->resetStore();
        testing::await(testing::signInDemoOwner(_server->baseUrl(), QString::fromStdString(kDemoStoreId)));
    }

    // The refresh is refused and the saved login meets a passing fault: the terminal stays signed in and
    // its queue drains once the back end is back. A refusal of the login signs it out, as before.
    void reloginFaultsLeaveTheQueueToDrain_data()
    {
        QTest::addColumn<int>("status"); // 0: the connection is dropped
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("signedOut");
        QTest::newRow("500") << 500 << QByteArray(R"({"success":false,"error":"Internal Server Error"})") << false;
        QTest::newRow("502") << 502 << QByteArray("<html><body>Bad Gateway</body></html>") << false;
        QTest::newRow("503") << 503 << QByteArray("<html><body>Service Unavailable</body></html>") << false;
        QTest::newRow("429") << 429 << QByteArray(R"({"success":false,"error":"Too Many Requests"})") << false;
        // A success status with an HTML body is treated as a passing fault, not as a login and not
        // as a refusal.
        QTest::newRow("HTML 200") << 200 << QByteArray("<html><body>Maintenance</body></html>") << false;
        QTest::newRow("dropped") << 0 << QByteArray() << false;
        QTest::newRow("401") << 401 << QByteArray(R"({"success":false,"error":"Invalid login credentials"})") << true;
        QTest::newRow("400 invalid credentials") << 400 << QByteArray(R"({"success":false,"error":"Invalid login credentials"})") << true;
    }

    void reloginFaultsLeaveTheQueueToDrain()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, signedOut);
        // The saved login is what the app falls back on when the refresh is refused, so it has to
        // be stored before the run.
        testing::await(app::StorageService::saveCredentials(QStringLiteral("owner@plattera.test"), QStringLiteral("plattera1234")));
        queueSale("relogin-1");
        // The back end no longer takes the access token, and refuses the refresh.
        _server->store()["auth"]["access_tokens"] = Json::object();
        // The run meets three answers in turn: the upload fails on the unknown access token, the
        // refresh gets this 401, and the saved login gets the reply from the data row.
        _server->script(QStringLiteral("POST"), QStringLiteral("/auth/refresh"), reply(401, Json{{"success", false}, {"error", "Invalid Refresh Token"}}));
        devserver::Reply login = devserver::Reply::text(body, status);
        login.drop = status == 0;
        _server->script(QStringLiteral("POST"), QStringLiteral("/login"), login);
        if (login.drop) // the network layer sends once more when a connection closes unanswered
            _server->script(QStringLiteral("POST"), QStringLiteral("/login"), login);

        QCOMPARE(runWorker(), QStringLiteral("Sync failed for 1 item(s)"));
        // A passing fault must leave both the session and the store id in place, since the store
        // id decides which queue rows belong to this terminal.
        QCOMPARE(testing::await(app::StorageService::getStartupSessionState()).signedIn, !signedOut);
        QCOMPARE(testing::await(app::StorageService::getBrandId()), signedOut ? QString() : QString::fromStdString(kDemoStoreId));

        _server->clearScripts();
        // The server now answers by its own rules. After a passing fault the saved login works
        // again and the sale goes out. After a sign-out the run also succeeds, but because it has
        // nothing to send: the row stays queued and no sale is stored.
        QCOMPARE(runWorker(), QString());
        QCOMPARE(queuedIds().size(), std::size_t(signedOut ? 1 : 0));
        QCOMPARE(synced().is_array() ? synced().size() : 0, std::size_t(signedOut ? 0 : 1));
        if (signedOut) // signed in again by hand, for the tests that follow
            testing::await(testing::signInDemoOwner(_server->baseUrl(), QString::fromStdString(kDemoStoreId)));
    }

    void autoSyncRunsAtStartOnTicksAndWhenTheNetworkReturns()
    {
        // With a manual clock the interval timer fires only when the test advances it, so a tick
        // cannot slip in between two checks. It has to be installed before the automatic sync
        // starts.
        _clock = std::make_unique<app::ManualScheduler>();
        app::ManualScheduler &clock = *_clock;
        app::Scheduler::setCurrent(&clock);
        int listeners = 0;
        std::shared_ptr<engine::EventSink> sink;
        engine::EventChannel connectivity(QString::fromLatin1(plugins::channels::kConnectivityStatus));
        // Stands in for the platform's network listener: it counts subscriptions and keeps the
        // sink, through which the test reports network changes itself.
        connectivity.setStreamHandler({[&](const Json &, std::shared_ptr<engine::EventSink> s) {
                                           ++listeners;
                                           sink = s;
                                       },
                                       {}});
        // The expected number is the total since the test began, not the uploads since the last
        // call.
        const auto uploadsSettle = [this](int expected) {
            QTRY_COMPARE(uploads().size(), expected);
            QTRY_VERIFY(queuedIds().empty());
            // The run that sent them may still be ending (slowly, on a busy machine): a tick meanwhile would
            // join it rather than start one that sees the next sale. Joined here, it has ended.
            SyncManager manager(DatabaseHelper::instance());
            testing::await(manager.runSyncWorker());
        };

        queueSale("start");
        SyncManager::startGlobalAutoSync();
        // The second start must change nothing; the counts below would be 2 if it added a listener
        // or a timer.
        SyncManager::startGlobalAutoSync();
        QCOMPARE(listeners, 1);
        QCOMPARE(clock.pendingCount(), 1);
        uploadsSettle(1);

        queueSale("offline-1");
        // A list holding just "none" means no network and must not start a run. The list with
        // "wifi" further down does, even though it also contains "none".
        sink->success(Json::array({"none"}));
        // Gives a run that was wrongly started time to show up as a request before the count is
        // checked.
        QTest::qWait(50);
        QCOMPARE(uploads().size(), 1);
        sink->success(Json::array({"none", "wifi"}));
        uploadsSettle(2);

        queueSale("tick");
        clock.advance(SyncManager::kAutoSyncIntervalMs);
        uploadsSettle(3);

        SyncManager::stopGlobalAutoSync();
        QVERIFY(!sink->isActive());
        QCOMPARE(clock.pendingCount(), 0);
        queueSale("stopped");
        // Two intervals pass without an upload, which shows that the timer is really gone and not
        // merely late.
        clock.advance(SyncManager::kAutoSyncIntervalMs * 2);
        QTest::qWait(50);
        QCOMPARE(uploads().size(), 3);

        SyncManager::startGlobalAutoSync(); // anew: one timer and one subscription again
        QCOMPARE(listeners, 2);
        QCOMPARE(clock.pendingCount(), 1);
        // The sale queued while the sync was stopped goes out in the run at the new start, without
        // any tick.
        uploadsSettle(4);
    }
};

PLATTERA_TEST_MAIN(TestSyncManager)
#include "tst_sync_manager.moc"
