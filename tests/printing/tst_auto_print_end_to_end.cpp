// A customer's order placed on the demo back end reaches the loopback kitchen printer exactly once: with
// the sales screen open (realtime, and the push message that arrives as well) and with it closed (the push
// message alone, twice).
#include "app/core/auto_print_queue.h"
#include "app/core/preferences_store.h"
#include "app/pos/pos_screen_state.h"
#include "app/printing/auto_print_service.h"
#include "app/printing/printer_service.h"
#include "app/session/http_request.h"
#include "devserver/realtime_server.h"
#include "devserver/routes_pos.h"
#include "devserver/store_data.h"
#include "tests/data/db_test_support.h"
#include "tests/data/signed_in_session.h"
#include "tests/printing/printer_doubles.h"
#include "tests/support/test_support.h"
#include "tests/support/test_main.h"

#include <QDir>
#include <QStandardPaths>
#include <QtTest>

using app::AutoPrintService;
using app::PrinterService;
using app::pos::PosScreenState;

namespace {

using testing::kDemoStore;

} // namespace

// Both tests share one back end, one signed-in session and one printer, built in initTestCase().
// The job list is emptied before each test and the realtime server is dropped after it, so the
// order of the tests does not matter.
class TestAutoPrintEndToEnd : public QObject {
    Q_OBJECT
    QTemporaryDir _prefs;
    std::unique_ptr<devserver::DevServer> _server;
    std::unique_ptr<devserver::RealtimeServer> _realtime; // detached and gone in cleanup()
    std::unique_ptr<dbtest::DatabaseFolder> _folder;
    std::unique_ptr<printing_test::LoopbackPrinter> _printer;

    // A customer's order token of the demo store's table at `index`; each test orders at its own table.
    std::string tableToken(int index) { return devserver::posTables(*_server, devserver::stores::demoStoreId(*_server)).at(index)["access_tokens"].at(0).get<std::string>(); }

    // Posts the body and returns the "order" part of the answer. An answer without that key gives
    // a null value, which the callers catch by checking for "id".
    Json placeOrder(const Json &body)
    {
        app::HttpRequest request;
        request.method = "POST";
        request.url = QUrl(_server->baseUrl().toString() + QStringLiteral("/dev/orders"));
        request.body = QByteArray::fromStdString(body.dump());
        const app::HttpResponse response = testing::await(app::sendHttpRequest(std::move(request)));
        return response.json().value_or(Json()).value("order", Json());
    }

    // The push message the back end sends for a new order.
    static Json pushMessage(const Json &order)
    {
        // The order travels as JSON text inside the message, not as a nested object, so the
        // receiver has to parse it a second time.
        Json data = {{"type", "NEW_ORDER"}, {"brandId", kDemoStore.toStdString()}, {"order_id", order["id"]}};
        data["orderData"] = order.dump();
        return {{"data", data}};
    }

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        // Moved to a temporary file before the services below start reading preferences.
        app::PreferencesStore::instance().setFilePath(_prefs.filePath(QStringLiteral("prefs.json")));
        _server = testing::startDevServer();
        // The address must be in the environment before the sign-in and the service make their
        // requests.
        qputenv("PLATTERA_API_BASE_URL", _server->baseUrl().toString().toUtf8());
        _folder = std::make_unique<dbtest::DatabaseFolder>();
        testing::await(testing::signInDemoOwner(_server->baseUrl(), kDemoStore));
        _printer = std::make_unique<printing_test::LoopbackPrinter>();
        // The listener's port is chosen by the system, so the network printer port is redirected
        // to it; the address set below completes the route to the loopback printer.
        PrinterService::networkPort = _printer->port();
        app::PreferencesStore::instance().setString(QStringLiteral("printer_ip_") + kDemoStore, QStringLiteral("127.0.0.1"));
        // The service becomes the current queue before it starts; cleanupTestCase() undoes both,
        // in the opposite order.
        app::AutoPrintQueue::setCurrent(&AutoPrintService::instance());
        AutoPrintService::instance().start(kDemoStore);
    }
    void cleanupTestCase()
    {
        AutoPrintService::instance().stop();
        app::AutoPrintQueue::setCurrent(nullptr);
        _folder.reset();
    }
    // The printer outlives each test, so jobs from the one before are dropped here.
    void init() { _printer->jobs.clear(); }
    void cleanup()
    {
        // The back end holds a plain pointer to the realtime server, so it is detached before that
        // object is destroyed. Done here, it also happens after a failed check.
        devserver::attachRealtime(*_server, nullptr);
        _realtime.reset();
        qunsetenv("PLATTERA_REALTIME_HOST");
    }

    void printedOnceWithSalesScreenOpen()
    {
        _realtime = std::make_unique<devserver::RealtimeServer>();
        devserver::RealtimeServer &realtime = *_realtime;
        QVERIFY(realtime.listen());
        devserver::attachRealtime(*_server, &realtime);
        // Set before the sales screen's state starts, because that is when it connects.
        qputenv("PLATTERA_REALTIME_HOST", realtime.url().toString().toUtf8());
        auto state = std::make_unique<PosScreenState>(kDemoStore);
        state->start();
        // The order may only be placed once the screen is ready and has joined a topic; an order
        // placed sooner could miss the realtime path and the test would cover the push message
        // alone.
        QTRY_VERIFY_WITH_TIMEOUT(state->isInitialised(), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(realtime.joinedTopics().size() >= 1, 10000);

        const Json order = placeOrder(Json{{"table_access_token", tableToken(2)}});
        QVERIFY(order.contains("id"));
        // The same order now arrives a second way, while the realtime one may still be under way.
        testing::await(AutoPrintService::instance().handleRemoteMessage(pushMessage(order)));
        QTRY_COMPARE_WITH_TIMEOUT(_printer->jobs.size(), 1, 15000);
        // The wait above ends at the first job, so a duplicate would go unseen. Another 1.5
        // seconds gives it time to arrive before the count is checked again.
        QTest::qWait(1500);
        QCOMPARE(_printer->jobs.size(), 1);
        QVERIFY(AutoPrintService::_isPrinted(kDemoStore, QString::fromStdString(order["id"].get<std::string>())));

        state->dispose();
    }

    void printedOnceWithSalesScreenClosed()
    {
        // Counts are taken relative to this value: one order must add exactly one job.
        const qsizetype before = _printer->jobs.size();
        const Json order = placeOrder(Json{{"table_access_token", tableToken(3)}});
        QVERIFY(order.contains("id"));
        testing::await(AutoPrintService::instance().handleRemoteMessage(pushMessage(order)));
        QTRY_COMPARE_WITH_TIMEOUT(_printer->jobs.size(), before + 1, 15000);
        // Repeats the message after the ticket has come out, so this covers an order already
        // printed rather than one still queued.
        testing::await(AutoPrintService::instance().handleRemoteMessage(pushMessage(order)));
        QTest::qWait(500);
        QCOMPARE(_printer->jobs.size(), before + 1);
    }
};

PLATTERA_TEST_MAIN(TestAutoPrintEndToEnd)
#include "tst_auto_print_end_to_end.moc"
