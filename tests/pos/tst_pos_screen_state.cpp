#include "tests/pos/recording_auto_print_queue.h"
#include "app/core/manual_scheduler.h"
#include "app/core/preferences_store.h"
#include "app/data/app_notification_service.h"
#include "app/data/closed_orders.h"
#include "app/data/database_helper.h"
#include "app/data/pos_realtime_service.h"
#include "app/pos/connectivity_monitor.h"
#include "app/pos/pos_screen_state.h"
#include "app/session/http_request.h"
#include "app/store/brand_settings.h"
#include "tests/data/db_test_support.h"
#include "tests/data/signed_in_session.h"
#include "tests/pos/pos_state_fixture.h"
#include "tests/support/test_support.h"
#include "devserver/realtime_server.h"
#include "devserver/routes_pos.h"
#include "tests/support/test_main.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QtTest>

using app::pos::PosScreenState;
using namespace dbtest;

namespace {

using posfixture::kAmericano;
using posfixture::kStore;
using posfixture::kLatte;
const char *const kTableThree = "68567836-9f9c-5c84-b52b-24ab27841a10";

// Dialog answers scripted by the test; no widget involved.
class ScriptedDialogView : public app::pos::PosScreenView {
public:
    std::optional<QString> optionsAnswer;
    std::optional<QString> sizeAnswer;
    std::optional<bool> keepTableAnswer;
    std::optional<Json> toppingsAnswer;
    QStringList toasts;
    int optionDialogs = 0;
    int sizeDialogs = 0;

    void showPosToast(const QString &message, bool) override { toasts << message; }
    QCoro::Task<std::optional<QString>> showProductOptionsDialog(Json, Json, std::optional<QString>) override
    {
        ++optionDialogs;
        co_return std::optional<QString>(optionsAnswer); // a copy: GCC 12 moves a returned member away
    }
    QCoro::Task<std::optional<QString>> showVariantDialog(Json) override
    {
        ++sizeDialogs;
        co_return std::optional<QString>(sizeAnswer);
    }
    QCoro::Task<std::optional<bool>> askKeepTableOnSwitch(Json) override { co_return std::optional<bool>(keepTableAnswer); }
    QCoro::Task<std::optional<Json>> showToppingDialog(Json, Json) override { co_return std::optional<Json>(toppingsAnswer); }
};

const Json *findProductById(const Json &products, const std::string &id)
{
    for (const Json &product : products) {
        if (product.value("id", std::string()) == id)
            return &product;
    }
    return nullptr;
}

// The test clock, which also counts the incoming-order pauses asked of it: a test waits for the pause
// itself, not for a count of timers that the poll and the realtime retry change too.
class PauseCountingClock final : public app::Scheduler {
public:
    app::ManualScheduler manual;
    int pauses = 0;

    qint64 nowMs() const override { return manual.nowMs(); }
    std::unique_ptr<app::ScheduledCall> schedule(int ms, bool repeating, std::function<void()> fn) override
    {
        if (!repeating && ms == PosScreenState::kIncomingOrderPauseMs)
            ++pauses;
        return manual.schedule(ms, repeating, std::move(fn));
    }
};

} // namespace

// Counts the order banners shown.
struct BannerCount : app::OrderAlertView {
    int shown = 0;
    void showBanner(app::OrderAlertKind, const QString &, const QString &) override { ++shown; }
    void removeBanner() override {}
};

class TestPosScreenState : public QObject {
    Q_OBJECT

    QTemporaryDir _prefs;
    std::unique_ptr<devserver::DevServer> _server;
    std::unique_ptr<DatabaseFolder> _folder;
    pos_test::RecordingAutoPrintQueue _queue;
    std::unique_ptr<app::Scheduler> _clock; // installed by the tests that need it; removed in cleanup()

    // A screen state started against the devserver, once its start-up has run.
    std::unique_ptr<PosScreenState> startedState(ScriptedDialogView *view = nullptr)
    {
        auto state = std::make_unique<PosScreenState>(kStore);
        state->setView(view);
        state->start();
        if (!QTest::qWaitFor([&] { return state->isInitialised(); }, int(testing::detail::awaitLimit().count())))
            qFatal("the screen state did not finish its start-up");
        return state;
    }

    int initRequests() const { return int(_server->requestsTo(QStringLiteral("GET"), QStringLiteral("/pos/init")).size()); }

    Json placeOrder(const Json &body)
    {
        app::HttpRequest request;
        request.method = "POST";
        request.url = QUrl(_server->baseUrl().toString() + QStringLiteral("/dev/orders"));
        request.body = QByteArray::fromStdString(body.dump());
        const app::HttpResponse response = testing::await(app::sendHttpRequest(std::move(request)));
        return response.json().value_or(Json()).value("order", Json());
    }

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        app::PreferencesStore::instance().setFilePath(_prefs.filePath(QStringLiteral("prefs.json")));
        _server = testing::startDevServer();
        qputenv("PLATTERA_API_BASE_URL", _server->baseUrl().toString().toUtf8());
        qunsetenv("PLATTERA_REALTIME_HOST");
        testing::await(testing::signInDemoOwner(_server->baseUrl(), kStore));
        app::AutoPrintQueue::setCurrent(&_queue);
    }

    void init()
    {
        _folder = std::make_unique<DatabaseFolder>();
        _server->resetStore();
        testing::await(testing::signInDemoOwner(_server->baseUrl(), kStore));
        _server->clearRequests();
        _server->clearScripts();
        _queue.clear();
        QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).removeRecursively();
        PosScreenState::forgetLastOpenOrders();
        app::AppNotificationService::forgetAnnouncedOrders();
    }

    void cleanup()
    {
        app::AppNotificationService::setAlertView(nullptr);
        app::ClosedOrders::instance().resetForTesting();
        app::PreferencesStore::instance().remove(QStringLiteral("auto_print_new_order_") + kStore);
        app::Scheduler::setCurrent(nullptr);
        _clock.reset();
        _folder.reset();
    }

    // A menu price the till cannot read as a price is never sold, neither at ฿0 nor at a slip of a key.
    void onlyAReadablePriceIsSold_data()
    {
        QTest::addColumn<QString>("price"); // the stored value, as JSON
        QTest::addColumn<QString>("size");
        QTest::addColumn<bool>("sold");
        QTest::newRow("45") << "45" << "normal" << true;
        QTest::newRow("free") << "0" << "normal" << true;
        QTest::newRow("-45") << "-45" << "normal" << false;
        QTest::newRow("1e12") << "1e12" << "normal" << false;
        QTest::newRow("letters") << "\"abc\"" << "normal" << false;
        QTest::newRow("missing") << "null" << "normal" << false;
        QTest::newRow("size price 1e12") << "45" << "jumbo" << false;
    }

    void onlyAReadablePriceIsSold()
    {
        QFETCH(QString, price);
        QFETCH(QString, size);
        QFETCH(bool, sold);
        Json product{{"id", "odd-price"}, {"name", "ราคาแปลก"}, {"price", Json::parse(price.toStdString())},
                     {"price_special", nullptr}, {"price_jumbo", size == QLatin1String("jumbo") ? Json(1e12) : Json()},
                     {"category_id", _server->store()["products"][0]["category_id"]}, {"is_available", true}};
        _server->store()["products"].push_back(product);
        ScriptedDialogView view;
        view.sizeAnswer = size;
        auto state = startedState(&view);
        const Json *listed = findProductById(state->_products, "odd-price");
        QVERIFY(listed);
        testing::await(state->_handleProductClick(*listed));
        QCOMPARE(state->_cartItems.size(), size_t(sold ? 1 : 0));
        if (!sold)
            QCOMPARE(view.toasts, QStringList{QStringLiteral("ราคาของ \"ราคาแปลก\" ไม่ถูกต้อง จึงขายไม่ได้ กรุณาแก้ราคาที่หน้าจัดการเมนู")});
    }

    void startsOfflineFromTheCopyAndSurvivesARestart()
    {
        {
            auto state = startedState();
            QVERIFY(state->_products.size() >= 15);
            QCOMPARE(state->_categories[0], (Json{{"id", "ALL"}, {"name", "ทั้งหมด"}}));
            QCOMPARE(state->_brand.value("name", std::string()), std::string("บ้านสวนคาเฟ่"));
            QCOMPARE(state->_taxId, QStringLiteral("0105551234567"));
            QCOMPARE(int(state->_unpaidOrders.size()), 1);
            QVERIFY(!state->_tableSelectorData.isLoading);
            QCOMPARE(count("products"), qint64(state->_products.size()));
            state->dispose();
        }

        // The back end is down at the next start: the copy is shown, then the reply once it answers.
        _server->script(QStringLiteral("GET"), QStringLiteral("/pos/init"), devserver::Reply::error(500, "down"));
        auto state = startedState();
        QVERIFY(state->_products.size() >= 15);
        QCOMPARE(state->_categories[0]["id"], Json("ALL"));
        QCOMPARE(state->_categories.size(), std::size_t(5));
        const Json *americano = findProductById(state->_products, kAmericano);
        QVERIFY(americano);
        QVERIFY((*americano)["options"].is_array()); // decoded from the stored text
        QCOMPARE((*americano)["is_available"], Json(1));
        QCOMPARE(state->_calculatePrice(*americano, QStringLiteral("normal")).final, 40.5); // 10 % of 45, stored link
        // Open orders are never copied to disk, but the till built again in this process shows the last
        // list it had, marked as possibly out of date, rather than nothing to pay.
        QCOMPARE(int(state->_unpaidOrders.size()), 1);
        QVERIFY(state->_openOrdersUnreachable);

        testing::await(state->_fetchPosData());
        QCOMPARE(int(state->_unpaidOrders.size()), 1);
        QVERIFY(!state->_openOrdersUnreachable);
        QCOMPARE((*findProductById(state->_products, kAmericano))["is_available"], Json(true));
        state->dispose();

        // A process that never reached the back end has no list, and says it could not load one.
        PosScreenState::forgetLastOpenOrders();
        _server->script(QStringLiteral("GET"), QStringLiteral("/pos/init"), devserver::Reply::error(500, "down"));
        auto fresh = startedState();
        QVERIFY(fresh->_unpaidOrders.empty());
        QVERIFY(fresh->_openOrdersUnreachable);
    }

    // A saved store setting reaches the till's copy at once, so the next receipt prints it.
    void aSavedStoreSettingReachesTheTill()
    {
        auto state = startedState();
        const QString before = app::BrandSettings::phone(state->_brand);
        app::BrandSettings::mergeStoreData(kStore, Json{{"name", "บ้านสวนคาเฟ่"}, {"phone", "029998888"}});
        QCOMPARE(app::BrandSettings::phone(state->_brand), QStringLiteral("029998888"));
        QVERIFY(before != QStringLiteral("029998888"));
        // Another store's copy is not the till's.
        app::BrandSettings::mergeStoreData(QStringLiteral("another-store"), Json{{"phone", "0811111111"}});
        QCOMPARE(app::BrandSettings::phone(state->_brand), QStringLiteral("029998888"));
    }

    void pollingAnnouncesEachNewOrderOnce()
    {
        // Three open orders before the screen opens: none is announced.
        QVERIFY(placeOrder(Json{{"table_access_token", "NOTATOKEN"}}).is_null()); // refused: no such table
        Json &stored = _server->store()["unpaid_orders"];
        QCOMPARE(int(stored.size()), 1);
        for (const char *id : {"o-2", "o-3"}) {
            Json order = stored[0];
            order["id"] = id;
            stored.push_back(order);
        }
        ScriptedDialogView view;
        auto state = startedState(&view);
        QCOMPARE(int(state->_knownOrderIds.size()), 3);
        QVERIFY(_queue.tickets().isEmpty());

        // A fourth, from a customer's phone.
        const Json tables = state->_tables;
        const QString token = PosScreenState::_tableTokens(tables[2]).value(0);
        const Json placed = placeOrder(Json{{"table_access_token", token.toStdString()}});
        QVERIFY(placed.is_object());
        testing::await(state->_fetchPosData());
        QTRY_COMPARE(int(_queue.tickets().size()), 1);
        const Json &ticket = _queue.tickets()[0].second;
        QCOMPARE(_queue.tickets()[0].first, kStore);
        QCOMPARE(ticket["order_id"], placed["id"]);
        QCOMPARE(ticket["table_label"], Json("โต๊ะ 3"));
        QCOMPARE(ticket["brand_name"], Json("บ้านสวนคาเฟ่"));
        QCOMPARE(ticket["is_kitchen_ticket"], Json(true));
        QCOMPARE(int(ticket["items"].size()), 2);

        testing::await(state->_fetchPosData());
        QTest::qWait(50);
        QCOMPARE(int(_queue.tickets().size()), 1);

        // First seen as "done": recorded, never announced.
        Json done = placed;
        done["id"] = "o-done";
        done["status"] = "done";
        _server->store()["unpaid_orders"].push_back(done);
        testing::await(state->_fetchPosData());
        QTest::qWait(50);
        QCOMPARE(int(_queue.tickets().size()), 1);
        QVERIFY(state->_knownOrderIds.contains(QStringLiteral("o-done")));

        // The table's orders form one group the tables view lists.
        const Json groups = state->_unpaidTableOrders();
        QVERIFY(std::any_of(groups.begin(), groups.end(), [](const Json &group) {
            return group.value("id", std::string()) == std::string("table-group-table:") + kTableThree;
        }));
    }

    // A customer's order over the realtime stand-in: refetched, then its ticket queued once, although the
    // event and the polling detection both see it.
    void realtimeOrderReachesThePrintQueueOnce()
    {
        devserver::RealtimeServer realtime;
        QVERIFY(realtime.listen());
        devserver::attachRealtime(*_server, &realtime);
        qputenv("PLATTERA_REALTIME_HOST", realtime.url().toString().toUtf8());
        {
            auto state = startedState();
            QTRY_VERIFY_WITH_TIMEOUT(realtime.joinedTopics().size() >= 1, 10000);
            const int before = initRequests();
            BannerCount banners;
            app::AppNotificationService::setAlertView(&banners);
            const app::AppNotificationService::AlertCounts alerts = app::AppNotificationService::alertCounts();
            placeOrder(Json{{"table_access_token", PosScreenState::_tableTokens(state->_tables[4]).value(0).toStdString()}});
            QTRY_COMPARE_WITH_TIMEOUT(int(_queue.tickets().size()), 1, 10000);
            QVERIFY(initRequests() > before);
            QCOMPARE(_queue.tickets()[0].second["table_label"], Json("โต๊ะ 5"));
            QTest::qWait(300);
            // Both topics carry the insert and the poll sees the order too: one ticket, one alert.
            QVERIFY(realtime.joinedTopics().size() >= 2);
            QCOMPARE(int(_queue.tickets().size()), 1);
            QCOMPARE(banners.shown, 1);
            QCOMPARE(app::AppNotificationService::alertCounts().sounds - alerts.sounds, 1);
            app::AppNotificationService::setAlertView(nullptr);
            state->dispose();
        }
        devserver::attachRealtime(*_server, nullptr);
        qunsetenv("PLATTERA_REALTIME_HOST");
    }

    // A restarted till has forgotten which orders it announced. The realtime insert of an order it lists
    // from its first load (the channel's replay) is not announced again; a new order is, once.
    void aListedOrderIsNotAnnouncedAgainAfterARestart()
    {
        devserver::RealtimeServer realtime;
        QVERIFY(realtime.listen());
        devserver::attachRealtime(*_server, &realtime);
        qputenv("PLATTERA_REALTIME_HOST", realtime.url().toString().toUtf8());
        {
            Json listed = _server->store()["unpaid_orders"][0]; // there before the till opens
            listed.erase("order_items");
            auto state = startedState(); // init() forgot the announced orders, as a new process has
            QVERIFY(state->listsOrder(QString::fromStdString(listed["id"].get<std::string>())));
            QTRY_VERIFY_WITH_TIMEOUT(realtime.joinedTopics().size() >= 2, 10000);
            BannerCount banners;
            app::AppNotificationService::setAlertView(&banners);
            const app::AppNotificationService::AlertCounts before = app::AppNotificationService::alertCounts();
            realtime.postgresChange(QStringLiteral("orders"), QStringLiteral("INSERT"), listed);
            // The new order's insert comes after the replay on the same connection.
            const Json placed = placeOrder(Json{{"table_access_token", PosScreenState::_tableTokens(state->_tables[4]).value(0).toStdString()}});
            QTRY_VERIFY_WITH_TIMEOUT(std::any_of(_queue.tickets().begin(), _queue.tickets().end(),
                                                 [&](const auto &ticket) { return ticket.second["order_id"] == placed["id"]; }),
                                     10000);
            QTRY_COMPARE(banners.shown, 1);
            QCOMPARE(app::AppNotificationService::alertCounts().sounds - before.sounds, 1);
            QCOMPARE(int(_queue.tickets().size()), 1);
            app::AppNotificationService::setAlertView(nullptr);
            state->dispose();
        }
        devserver::attachRealtime(*_server, nullptr);
        qunsetenv("PLATTERA_REALTIME_HOST");
    }

    // The realtime insert of an order the till already has (the channel's replay after a reconnect) is not
    // announced: one it shows from the last run while the back end is away, one it saw that was paid on
    // another till since, one it sold itself that the back end still lists. A new order's insert is.
    void aReplayedInsertOfAnOrderTheTillHasIsNotAnnounced_data()
    {
        QTest::addColumn<QString>("had");
        QTest::newRow("shown from the last run") << "shown";
        QTest::newRow("seen, then paid elsewhere") << "seen";
        QTest::newRow("sold here") << "sold";
    }
    void aReplayedInsertOfAnOrderTheTillHasIsNotAnnounced()
    {
        QFETCH(QString, had);
        // The announcement alone: the refresh an insert starts prints nothing.
        app::PreferencesStore::instance().setBool(QStringLiteral("auto_print_new_order_") + kStore, false);
        Json order = _server->store()["unpaid_orders"][0];
        order.erase("order_items"); // as the channel carries an order
        const QString id = QString::fromStdString(order["id"].get<std::string>());
        if (had == QLatin1String("shown")) {
            startedState()->dispose();
            _server->script(QStringLiteral("GET"), QStringLiteral("/pos/init"), devserver::Reply::error(500, "down"));
        } else if (had == QLatin1String("sold")) {
            app::ClosedOrders::instance().record(testing::await(app::DatabaseHelper::instance().database()), {id});
        }
        auto state = startedState();
        if (had == QLatin1String("seen")) {
            _server->store()["unpaid_orders"] = Json::array();
            testing::await(state->_fetchPosData());
        }
        QCOMPARE(state->_findOrderById(id).has_value(), had == QLatin1String("shown"));
        QCOMPARE(state->_knownOrderIds.contains(id), had == QLatin1String("seen"));

        BannerCount banners;
        app::AppNotificationService::setAlertView(&banners);
        const int before = initRequests();
        const auto insert = [](const Json &record) {
            const Json change{{"table", "orders"}, {"type", "INSERT"}, {"record", record}};
            const Json frame{
                {"topic", "realtime:public:orders"}, {"event", "postgres_changes"}, {"payload", {{"data", change}}}};
            app::PosRealtimeService::instance()._handleRawMessage(QString::fromStdString(frame.dump()));
        };
        insert(order);
        QCOMPARE(banners.shown, 0);
        order["id"] = "o-new";
        insert(order);
        QCOMPARE(banners.shown, 1);
        // Each insert refreshes the lists: both calls reach the back end before the test ends.
        QTRY_VERIFY(initRequests() >= before + 2);
        state->dispose();
    }

    void autoPrintSwitchedOffStillRecordsOrders()
    {
        app::PreferencesStore::instance().setBool(QStringLiteral("auto_print_new_order_") + kStore, false);
        auto state = startedState();
        placeOrder(Json{{"table_access_token", PosScreenState::_tableTokens(state->_tables[0]).value(0).toStdString()}});
        const int before = initRequests();
        testing::await(state->_fetchPosData());
        testing::await(state->_refreshAndMaybePrintIncomingOrder(Json{{"order_id", "anything"}}));
        QCOMPARE(initRequests(), before + 1); // the event caused no refetch loop
        QVERIFY(_queue.tickets().isEmpty());
        app::PreferencesStore::instance().remove(QStringLiteral("auto_print_new_order_") + kStore);
    }

    void newOrderEventPrintsTheListedOrder()
    {
        auto state = startedState();
        const Json placed = placeOrder(
            Json{{"table_access_token", PosScreenState::_tableTokens(state->_tables[0]).value(0).toStdString()}});
        const int before = initRequests();
        testing::await(state->_refreshAndMaybePrintIncomingOrder(Json{{"id", placed["id"]}, {"type", "NEW_ORDER"}}));
        QCOMPARE(initRequests(), before + 1);
        QCOMPARE(int(_queue.tickets().size()), 1);
        QCOMPARE(_queue.tickets()[0].second["order_id"], placed["id"]);
        // Already handled: the poll's own detection finds the order known, and another event stops at once.
        testing::await(state->_refreshAndMaybePrintIncomingOrder(Json{{"id", placed["id"]}}));
        QCOMPARE(int(_queue.tickets().size()), 1);
    }

    void newOrderEventFallsBackToItsOwnData()
    {
        auto owned = std::make_unique<PauseCountingClock>();
        PauseCountingClock &clock = *owned;
        _clock = std::move(owned);
        app::Scheduler::setCurrent(&clock);
        auto state = startedState();
        const Json event{{"order_id", "never-listed"},
                         {"orderData", Json{{"items", {{{"product_name", "ชาไทย"}, {"qty", 1}}}}, {"totalPrice", 40}}}};
        bool done = false;
        [](PosScreenState *s, Json e, bool *flag) -> QCoro::Task<> {
            co_await s->_refreshAndMaybePrintIncomingOrder(e);
            *flag = true;
        }(state.get(), event, &done);
        // Every attempt but the last finds nothing and pauses before the next.
        for (int pause = 1; pause < PosScreenState::kIncomingOrderAttempts; ++pause) {
            QTRY_COMPARE_WITH_TIMEOUT(clock.pauses, pause, 10000);
            clock.manual.advance(PosScreenState::kIncomingOrderPauseMs);
        }
        QTRY_VERIFY_WITH_TIMEOUT(done, 10000);
        QCOMPARE(clock.pauses, PosScreenState::kIncomingOrderAttempts - 1);
        QCOMPARE(int(_queue.tickets().size()), 1);
        QCOMPARE(_queue.tickets()[0].second["order_id"], Json("never-listed"));
        QCOMPARE(_queue.tickets()[0].second["total_amount"], Json(40));
    }

    // Overlapping fetches: the older reply, arriving last, changes neither the screen nor the copy.
    void olderReplyDoesNotOverwriteNewer()
    {
        auto state = startedState();
        Json older = Json::object();
        older["products"] = Json::array({Json{{"id", "old-1"}, {"name", "เก่า"}, {"price", 1}}});
        Json newer = Json::object();
        newer["products"] = Json::array({Json{{"id", "new-1"}, {"name", "ใหม่"}, {"price", 2}}});
        devserver::Reply slow = devserver::Reply::json(older);
        slow.delayMs = 400;
        _server->script(QStringLiteral("GET"), QStringLiteral("/pos/init"), slow);
        _server->script(QStringLiteral("GET"), QStringLiteral("/pos/init"), devserver::Reply::json(newer));
        const int before = initRequests();
        bool firstDone = false;
        [](PosScreenState *s, bool *flag) -> QCoro::Task<> {
            co_await s->_fetchPosData();
            *flag = true;
        }(state.get(), &firstDone);
        QTRY_COMPARE(initRequests(), before + 1); // the slow one is on its way
        testing::await(state->_fetchPosData());
        QTRY_VERIFY(firstDone);
        QCOMPARE(state->_products.size(), std::size_t(1));
        QCOMPARE(state->_products[0]["id"], Json("new-1"));
        const SqlRows rows = query("SELECT id FROM products WHERE brand_id = ?", {kStore.toStdString()});
        QCOMPARE(rows.size(), std::size_t(1));
        QCOMPARE(rows[0]["id"], Json("new-1"));
    }

    void discountLinksAreReplacedWithTheirDiscounts()
    {
        auto state = startedState();
        QCOMPARE(query("SELECT * FROM discount_products").size(), std::size_t(3));
        // The back end takes the americano out of the coffee discount.
        Json &links = _server->store()["discounts"][0]["discount_products"];
        links = Json::array({Json{{"product_id", kLatte}}});
        testing::await(state->_fetchPosData());
        QCOMPARE(query("SELECT * FROM discount_products").size(), std::size_t(2));
        testing::await(state->_loadCachedPosData());
        const Json *americano = findProductById(state->_products, kAmericano);
        QCOMPARE(state->_calculatePrice(*americano, QStringLiteral("normal")).final, 45.0);
        QCOMPARE(state->_calculatePrice(*findProductById(state->_products, kLatte), QStringLiteral("normal")).final, 45.0);
    }

    void picturesAreCachedInsideTheStoreFolder()
    {
        auto state = startedState();
        const QString folder = state->productImagesDirectory();
        const Json *americano = findProductById(state->_products, kAmericano);
        QTRY_VERIFY_WITH_TIMEOUT(!findProductById(state->_products, kAmericano)->value("local_image_path", Json()).is_null(),
                                 15000);
        // The path reaches the screen before the database, which the next refresh reads, and a run still
        // going would fetch the americano's picture again after the refresh removed it.
        QTRY_VERIFY_WITH_TIMEOUT(!state->cachingPictures(), 15000);
        const QString path =
            QString::fromStdString((*findProductById(state->_products, kAmericano))["local_image_path"].get<std::string>());
        QCOMPARE(QFileInfo(path).absolutePath(), folder);
        QVERIFY(QFileInfo(path).size() > 0);
        Q_UNUSED(americano);

        // Ids from the back end never leave the folder.
        Json reply = Json::object();
        reply["products"] = Json::array({Json{{"id", "../../escape"}, {"price", 1}, {"image_url", "products/x.png"}}});
        _server->script(QStringLiteral("GET"), QStringLiteral("/pos/init"), devserver::Reply::json(reply));
        testing::await(state->_fetchPosData());
        QTRY_VERIFY_WITH_TIMEOUT(!state->_products[0].value("local_image_path", Json()).is_null(), 15000);
        const QString escaped = QString::fromStdString(state->_products[0]["local_image_path"].get<std::string>());
        QCOMPARE(QFileInfo(escaped).absolutePath(), folder);
        // The americano's picture went with the americano.
        QVERIFY(!QFileInfo::exists(path));
    }

    void productUrls()
    {
        QCOMPARE(PosScreenState::_productImageUrl(Json{{"image_url", " NULL "}}), std::nullopt);
        QCOMPARE(PosScreenState::_productImageUrl(Json{{"image_url", "https://cdn/x.png"}}),
                 std::optional<QString>(QStringLiteral("https://cdn/x.png")));
        QCOMPARE(PosScreenState::_productImageUrl(Json{{"image_name", "//a/b.png"}}),
                 std::optional<QString>(_server->baseUrl().toString() + "/storage/v1/object/public/images/a/b.png"));
    }

    void cartAddsMergeAndTotal()
    {
        ScriptedDialogView view;
        auto state = startedState(&view);
        const Json americano = *findProductById(state->_products, kAmericano);

        view.optionsAnswer = QStringLiteral("ระดับความหวาน: หวานน้อย | ร้อน/เย็น: เย็น");
        view.sizeAnswer = QStringLiteral("special");
        testing::await(state->_handleProductClick(americano));
        testing::await(state->_handleProductClick(americano));
        QCOMPARE(state->_cartItems.size(), std::size_t(1));
        QCOMPARE(state->_cartItems[0]["qty"], Json(2));
        QCOMPARE(state->_cartItems[0]["variant"], Json("special"));
        QCOMPARE(state->_cartItems[0]["price"], Json(49.5)); // 55 less 10 %, rounded to the quarter
        QVERIFY(state->_walkInOrderId);
        QCOMPARE(state->_cartItems[0]["order_id"], Json(state->_walkInOrderId->toStdString()));

        view.optionsAnswer.reset(); // cancelled options: nothing added, no size asked
        const int sizesAsked = view.sizeDialogs;
        testing::await(state->_handleProductClick(americano));
        QCOMPARE(view.sizeDialogs, sizesAsked);
        QCOMPARE(state->_cartItems.size(), std::size_t(1));

        QCOMPARE(state->_totalItems(), 2);
        QCOMPARE(state->_rawTotal(), 99.0);
        QCOMPARE(state->_vatRate(), 7.0);
        QCOMPARE(state->_vatMode(), QStringLiteral("included"));
        QCOMPARE(state->_payableAmount(), 99.0);

        // The tables view without a group shows nothing of the walk-in cart.
        testing::await(state->_handleTabChange(QStringLiteral("tables")));
        QCOMPARE(state->_rawTotal(), 0.0);
        QCOMPARE(state->_totalItems(), 0);

        // A table group: new lines go to the table, not the walk-in cart.
        state->_selectTableOrder(state->_unpaidTableOrders()[0]);
        view.keepTableAnswer = true;
        testing::await(state->_handleTabChange(QStringLiteral("pos")));
        QCOMPARE(state->_viewMode, QStringLiteral("pos"));
        const Json bakery{{"id", "eb43161f-7d55-5ce4-93fc-ea4706b64926"}, {"name", "บราวนี่"}, {"price", 55}};
        testing::await(state->_handleProductClick(bakery));
        testing::await(state->_handleProductClick(bakery));
        const Json &items = state->_selectedTableOrder["order_items"];
        QCOMPARE(items.size(), std::size_t(3));
        QCOMPARE(items[2]["quantity"], Json(2.0));
        QCOMPARE(items[2]["price"], Json(50.0));
        QCOMPARE(state->_cartItems[0]["qty"], Json(2));
        QCOMPARE(state->_rawTotal(), 140.0 + 100.0);
        QCOMPARE(state->_totalItems(), 5);

        // A refresh keeps the lines added here.
        testing::await(state->_fetchPosData());
        QCOMPARE(state->_selectedTableOrder["order_items"].size(), std::size_t(3));

        // Back to the walk-in cart.
        view.keepTableAnswer = false;
        testing::await(state->_handleTabChange(QStringLiteral("pos")));
        QVERIFY(state->_selectedTableOrder.is_null());
        QCOMPARE(state->_rawTotal(), 99.0);
    }

    // A topping may take something off an item ("ไม่ใส่ไข่ −5"), never the item below ฿0: such a list is
    // refused with a Thai reason and the line keeps what it had.
    void aToppingNeverTakesAnItemBelowZero_data()
    {
        QTest::addColumn<double>("toppingPrice");
        QTest::addColumn<int>("count");
        QTest::addColumn<double>("lineTotal"); // -1: refused
        QTest::newRow("−5 off 50") << -5.0 << 1 << 45.0;
        QTest::newRow("−25 twice: free") << -25.0 << 2 << 0.0;
        QTest::newRow("−25 three times") << -25.0 << 3 << -1.0;
        QTest::newRow("−60 off 50") << -60.0 << 1 << -1.0;
        QTest::newRow("+10") << 10.0 << 1 << 60.0;
    }
    void aToppingNeverTakesAnItemBelowZero()
    {
        QFETCH(double, toppingPrice);
        QFETCH(int, count);
        QFETCH(double, lineTotal);
        ScriptedDialogView view;
        auto state = startedState(&view);
        const Json rice{{"id", "rice"}, {"name", "ข้าวผัด"}, {"price", 50}};
        testing::await(state->_addToCart(rice, QStringLiteral("normal"), std::nullopt));
        QCOMPARE(state->_cartItems.size(), std::size_t(1));
        view.toppingsAnswer = Json::array({Json{{"topping_id", "t1"}, {"name", "ไม่ใส่ไข่"}, {"price", toppingPrice}, {"qty", count}}});
        testing::await(state->_onAddToppingToCartItem(0));
        const bool refused = lineTotal < 0;
        QCOMPARE(view.toasts, refused ? QStringList{QStringLiteral("ราคารวมของ \"ข้าวผัด\" ต่ำกว่า 0 บาท จึงขายไม่ได้")} : QStringList{});
        QCOMPARE(state->_rawTotal(), refused ? 50.0 : lineTotal);

        // Sold on its own, a topping that takes something off is no item.
        view.toasts.clear();
        const Json alone{{"id", "t1"}, {"name", "ไม่ใส่ไข่"}, {"price", toppingPrice}, {"is_pos_topping_standalone", true}};
        testing::await(state->_addToCart(alone, QStringLiteral("normal"), std::nullopt));
        QCOMPARE(state->_cartItems.size(), std::size_t(toppingPrice < 0 ? 1 : 2));
        if (toppingPrice < 0)
            QCOMPARE(view.toasts, QStringList{QStringLiteral("ราคารวมของ \"ไม่ใส่ไข่\" ต่ำกว่า 0 บาท จึงขายไม่ได้")});
    }

    void lifecycleStopsEverything()
    {
        auto owned = std::make_unique<app::ManualScheduler>();
        app::ManualScheduler &clock = *owned;
        _clock = std::move(owned);
        app::Scheduler::setCurrent(&clock);
        auto state = startedState();
        const int before = initRequests();
        clock.advance(PosScreenState::kPollIntervalMs);
        QTRY_COMPARE(initRequests(), before + 1);

        // Offline, then back: one reconnection refresh; a second "online" report does nothing more.
        app::pos::ConnectivityMonitor::instance().report({QStringLiteral("none")});
        QVERIFY(state->_wasOffline);
        app::pos::ConnectivityMonitor::instance().report({QStringLiteral("wifi")});
        QTRY_COMPARE(initRequests(), before + 2);
        app::pos::ConnectivityMonitor::instance().report({QStringLiteral("wifi")});

        state->dispose();
        int changes = 0;
        connect(state.get(), &PosScreenState::changed, this, [&changes] { ++changes; });
        state->setState([&] { state->_viewMode = QStringLiteral("tables"); });
        QCOMPARE(state->_viewMode, QStringLiteral("pos"));
        QCOMPARE(changes, 0);
        clock.advance(PosScreenState::kPollIntervalMs * 3);
        app::pos::ConnectivityMonitor::instance().report({QStringLiteral("none")});
        app::pos::ConnectivityMonitor::instance().report({QStringLiteral("wifi")});
        QTest::qWait(100);
        QCOMPARE(initRequests(), before + 2);
    }
};

PLATTERA_TEST_MAIN(TestPosScreenState)
#include "tst_pos_screen_state.moc"
