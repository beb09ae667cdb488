#include "tests/pos/recording_auto_print_queue.h"
#include "app/pos/table_actions.h"
#include "app/printing/printer_service.h"
#include "app/core/manual_scheduler.h"
#include "app/core/preferences_store.h"
#include "app/kit/app_overlay.h"
#include "app/kit/navigator.h"
#include "app/kit/toast_card.h"
#include "app/shell/drawer/app_sidebar.h"
#include "app/session/profile_cache_service.h"
#include "app/session/session_loss.h"
#include "app/shell/login/login_page_state.h"
#include "app/shell/session_lost_prompt.h"
#include "app/shell/startup/startup_services.h"
#include "app/data/app_notification_service.h"
#include "app/data/closed_orders.h"
#include "app/data/database_helper.h"
#include "app/data/payment_repository.h"
#include "app/data/sync_manager.h"
#include "app/pos/cash_entry.h"
#include "app/pos/payment_records.h"
#include "app/pos/pos_screen_state.h"
#include "app/receipts/receipt_paper_rules.h"
#include "devserver/routes_pos.h"
#include "tests/data/db_test_support.h"
#include "tests/data/signed_in_session.h"
#include "tests/pos/pos_state_fixture.h"
#include "tests/support/keychain_stand_in.h"
#include "tests/support/platform_mouse.h"
#include "tests/support/test_support.h"
#include "tests/support/test_main.h"
#include "tests/support/wait_until.h"

#include <QDir>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QtTest>

using app::pos::CashEntry;
using app::pos::PosScreenState;
using app::pos::SaleInput;
using namespace dbtest;

namespace {

using posfixture::kAmericano;
using posfixture::kOwnerId;
using posfixture::kStore;
using Keychain = testing::KeychainStandIn::Mode;

using posfixture::keysOf;

QStringList words(const char *list)
{
    return QString::fromLatin1(list).split(QLatin1Char(' '));
}

SaleInput walkInSale(double payable, double received, const QString &method)
{
    SaleInput sale;
    sale.brandId = kStore;
    sale.orderId = QStringLiteral("order-1");
    sale.paymentId = QStringLiteral("pay-1");
    sale.saleTime = QStringLiteral("2026-12-14T10:00:00.000000Z");
    sale.paymentMethod = method;
    sale.receivedAmount = received;
    sale.totals = app::pos::cartTotals(payable, 0, QStringLiteral("included"), method);
    sale.cashierName = QStringLiteral("สมชาย");
    sale.paperSize = QStringLiteral("58mm");
    sale.cartItems = Json::array({Json{{"order_item_id", "line-1"}, {"id", "p-1"}, {"name", "ลาเต้"}, {"quantity", 2},
                                       {"price", 43.625}, {"toppings_snapshot", nullptr}}});
    sale.cancelledCartItems = Json::array(
        {Json{{"order_item_id", "line-2"}, {"product_id", "p-2"}, {"name", "ชาไทย"}, {"price", 40.0},
              {"status", "cancelled"}, {"cancelled_by", "u-1"}}});
    return sale;
}

// Dialog answers and what the screen was asked to show, without widgets.
class CheckoutView : public app::pos::PosScreenView {
public:
    std::optional<double> cashAnswer;
    bool receiptFails = false;
    QStringList toasts;
    int receipts = 0;
    std::function<void()> closeReceipt;

    void showPosToast(const QString &message, bool) override { toasts << message; }
    QCoro::Task<std::optional<double>> showCashDialog(int, double) override { co_return std::optional<double>(cashAnswer); }
    void showCompletedReceipt(std::shared_ptr<Json>, std::function<void()> onClose,
                              std::function<QCoro::Task<>()>) override
    {
        if (receiptFails)
            throw std::runtime_error("no window for the receipt");
        ++receipts;
        closeReceipt = std::move(onClose);
    }
    QStringList failures;
    std::optional<PromptPayRequest> promptPay;
    QCoro::Task<> showPrinterFailure(QString, app::PrintJob, QString title, std::optional<app::PrintResult>) override
    {
        failures << title;
        co_return;
    }
    QCoro::Task<> showPromptPayDialog(PromptPayRequest request) override
    {
        promptPay = std::move(request);
        co_return;
    }
};

// The real dialogs over the till's page: cash, PromptPay, the receipt and the print failure.
class DialogView : public app::pos::PosScreenView {
public:
    explicit DialogView(QWidget *page) : _page(page) {}
    QWidget *dialogContext() override { return _page; }
    void showPosToast(const QString &, bool) override {}

private:
    QPointer<QWidget> _page;
};

// The application around a till whose session the back end ends: a root with its overlay and navigator
// showing "/pos", the lost-session prompt, the sign-in's auto-sync real (its other services pretend), a
// keychain that answers (what it lacks, a saved login, is known to lack) and the demo owner signed in.
struct EndedSessionWorld {
    devserver::DevServer &server;
    QWidget root;
    app::AppOverlay overlay{&root};
    app::Navigator navigator{[](const app::RouteSettings &settings) -> QWidget * {
                                 auto *page = new QLabel(settings.name);
                                 page->setObjectName(settings.name);
                                 return page;
                             },
                             &root};
    testing::KeychainStandIn keychain;

    explicit EndedSessionWorld(devserver::DevServer &backEnd, std::string account = "owner@plattera.test")
        : server(backEnd)
    {
        root.resize(1280, 720);
        app::AppOverlay::setRoot(&overlay);
        navigator.resize(1280, 720);
        app::Navigator::setRoot(&navigator);
        navigator.pushNamed(QStringLiteral("/pos"));
        root.show();
        app::SessionLostPrompt::install();
        app::SessionLoss::instance().renewed(); // a loss an earlier case met, with nobody to show it
        std::vector<app::StartupServices::Step> steps;
        for (app::StartupServices::Step step : app::StartupServices::defaultSteps()) {
            if (step.id != app::StartupServices::StepId::autoSync)
                step.run = [](QString) -> QCoro::Task<> { co_return; };
            steps.push_back(step);
        }
        app::StartupServices::setStepsForTesting(steps);
        testing::await(testing::signInDemoAccount(server.baseUrl(), kStore, std::move(account)));
        app::SyncManager::startGlobalAutoSync(); // as a signed-in till runs
    }

    ~EndedSessionWorld()
    {
        app::SyncManager::stopGlobalAutoSync();
        app::StartupServices::setStepsForTesting({});
        app::Navigator::setRoot(nullptr);
        app::AppOverlay::setRoot(nullptr);
        app::SessionLoss::instance().renewed();
    }

    qsizetype prompts() const { return root.findChildren<QWidget *>(QStringLiteral("ConfirmDialog")).size(); }
    QList<devserver::Request> syncs() const { return server.requestsTo(QStringLiteral("POST"), QStringLiteral("/pos/sync")); }
    // What covers the pages: every shown overlay entry but a toast.
    QStringList covering() const
    {
        QStringList shown;
        for (app::OverlayEntry *entry : overlay.entries())
            if (entry->isVisible() && !qobject_cast<app::ToastCard *>(entry))
                shown << QString::fromLatin1(entry->metaObject()->className());
        return shown;
    }

    // The owner signs out on another device: the session's access and refresh tokens end.
    void endSessionElsewhere(const QUrl &baseUrl)
    {
        app::HttpRequest elsewhere;
        elsewhere.method = "POST";
        elsewhere.url = QUrl(baseUrl.toString() + QStringLiteral("/auth/logout"));
        elsewhere.headers = {
            {"Authorization",
             "Bearer " + testing::await(app::StorageService::getToken()).value_or(QString()).toUtf8()}};
        QVERIFY(testing::await(app::sendHttpRequest(std::move(elsewhere))).isSuccess());
    }

    void answerPrompt()
    {
        QTest::mouseClick(root.findChild<QPushButton *>(QStringLiteral("ConfirmDialogConfirm")), Qt::LeftButton);
        QTRY_COMPARE(navigator.currentRoute().name, QStringLiteral("/login"));
    }

    void signInAgain()
    {
        app::LoginPageState login(app::AuthStep::login);
        login._emailController.setText(QStringLiteral("owner@plattera.test"));
        login._passwordController.setText(QStringLiteral("plattera1234"));
        QSignalSpy opened(&login, &app::LoginPageState::openPos);
        testing::await(login._submit());
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened.first().first().toString(), kStore);
    }
};

} // namespace

class TestCheckout : public QObject {
    Q_OBJECT

    QTemporaryDir _prefs;
    std::unique_ptr<devserver::DevServer> _server;
    testing::RefusingPort _down; // the back end, down
    std::unique_ptr<DatabaseFolder> _folder;
    pos_test::RecordingAutoPrintQueue _queue;
    app::pos::PaymentSeams _realSeams;
    QList<Json> _printed;

    std::unique_ptr<PosScreenState> startedState(app::pos::PosScreenView *view)
    {
        auto state = std::make_unique<PosScreenState>(kStore);
        state->setView(view);
        state->start();
        if (!QTest::qWaitFor([&] { return state->isInitialised(); }, int(testing::detail::awaitLimit().count())))
            qFatal("the screen state did not finish its start-up");
        return state;
    }

    // Signed in, a first run that keeps the menu on this till, then the till started again with the keychain
    // locked: it has no token. A session of an earlier release also has no copy of the user's id; the till
    // holds the account's profile when `profile` is one (the drawer fetched it meanwhile), under the store
    // alone with `storeEntry`, as the releases before the per-account profile kept it.
    std::unique_ptr<PosScreenState> startedWhileLocked(testing::KeychainStandIn &standIn, CheckoutView &view,
                                                       bool earlierRelease = false, const Json &profile = Json(),
                                                       bool storeEntry = false)
    {
        testing::await(testing::signInDemoOwner(_server->baseUrl(), kStore));
        testing::await(app::ProfileCacheService::clear());
        if (profile.is_object() && storeEntry)
            app::PreferencesStore::instance().setString(QStringLiteral("cached_profile_") + kStore,
                                                        QString::fromStdString(profile.dump()));
        else if (profile.is_object())
            testing::await(app::ProfileCacheService::save(kStore, profile));
        {
            CheckoutView first;
            startedState(&first);
        }
        if (earlierRelease)
            app::PreferencesStore::instance().remove(QStringLiteral("signed_in_user_id"));
        standIn.restartTill(Keychain::locked);
        view.cashAnswer = 100;
        auto state = startedState(&view);
        if (state->_cachedToken)
            qFatal("a till started with the keychain locked has a token");
        return state;
    }

    QList<devserver::Request> syncs() const
    {
        return _server->requestsTo(QStringLiteral("POST"), QStringLiteral("/pos/sync"));
    }

    // One run of the queue; a row the back end refused stays for the next.
    static void syncOnce()
    {
        try {
            app::SyncManager manager(app::DatabaseHelper::instance());
            testing::await(manager.runSyncWorker());
        } catch (const std::exception &) {
        }
    }

    // An americano paid in cash, its receipt closed.
    void sell(PosScreenState &state, CheckoutView &view)
    {
        addAmericano(state);
        testing::await(state._onMainPaymentClick());
        view.closeReceipt();
    }

    // A guest orders at the table with the token the back end holds for it now; `till`, when given, fetches
    // it. The order's id.
    QString placeOrder(const Json &tableId, PosScreenState *till = nullptr)
    {
        std::string token;
        for (const Json &table : _server->store()["tables"])
            if (table.value("id", Json()) == tableId && !table.value("access_tokens", Json()).empty())
                token = table["access_tokens"][0].get<std::string>();
        app::HttpRequest place;
        place.method = "POST";
        place.url = QUrl(_server->baseUrl().toString() + QStringLiteral("/dev/orders"));
        place.body = QByteArray::fromStdString(Json{{"table_access_token", token}}.dump());
        const std::optional<Json> placed = testing::await(app::sendHttpRequest(std::move(place))).json();
        if (till)
            testing::await(till->_fetchPosData());
        return placed ? QString::fromStdString((*placed)["order"].value("id", std::string())) : QString();
    }

    // How many times the back end holds the order in one of its lists ("unpaid_orders", "paid_table_orders"),
    // and how many of the sales it accepted are of that order.
    qsizetype atServer(const char *list, const QString &orderId)
    {
        const Json &orders = _server->store()[list];
        return std::count_if(orders.begin(), orders.end(), [&orderId](const Json &order) {
            return order.value("id", Json()) == orderId.toStdString();
        });
    }
    qsizetype salesAtServer(const QString &orderId)
    {
        const Json &sales = _server->store()["synced"]["sales"];
        return std::count_if(sales.begin(), sales.end(), [&orderId](const Json &sale) {
            return sale["newOrderData"].value("id", Json()) == orderId.toStdString();
        });
    }

    // The back end cannot be reached: nothing listens where the till calls.
    void goOffline() { qputenv("PLATTERA_API_BASE_URL", _down.url()); }
    void backOnline() { qputenv("PLATTERA_API_BASE_URL", _server->baseUrl().toString().toUtf8()); }
    // The till starts again, on the network, from what a new process has: none of the last run's memory (the
    // open orders it last had, the orders it closed, those it announced), only what it stored.
    void startAgainOnline()
    {
        PosScreenState::forgetLastOpenOrders();
        app::ClosedOrders::instance().resetForTesting();
        app::AppNotificationService::forgetAnnouncedOrders();
        testing::await(app::DatabaseHelper::instance().closeDatabase());
        backOnline();
    }
    // Started again while the back end still lists the orders the till closed: no till screen offers them, and
    // the upload it kept goes.
    void startAgainAndUpload(app::pos::PosScreenView *view, const QStringList &orderIds,
                             const std::function<bool(PosScreenState &)> &offered)
    {
        startAgainOnline();
        auto state = startedState(view);
        for (const QString &orderId : orderIds)
            QCOMPARE(atServer("unpaid_orders", orderId), qsizetype(1));
        QVERIFY(!offered(*state));
        state.reset();
        syncOnce();
        QTRY_COMPARE(count("sync_queue"), qint64(0));
    }

    void addAmericano(PosScreenState &state)
    {
        for (const Json &product : state._products)
            if (product.value("id", std::string()) == kAmericano) {
                testing::await(state._addToCart(product, QStringLiteral("normal"), std::nullopt));
                return;
            }
        QFAIL("no americano in the demo menu");
    }

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        app::PreferencesStore::instance().setFilePath(_prefs.filePath(QStringLiteral("prefs.json")));
        _server = testing::startDevServer();
        qputenv("PLATTERA_API_BASE_URL", _server->baseUrl().toString().toUtf8());
        qunsetenv("PLATTERA_REALTIME_HOST");
        app::AutoPrintQueue::setCurrent(&_queue);
        _realSeams = PosScreenState::paymentSeams();
    }

    void init()
    {
        _folder = std::make_unique<DatabaseFolder>();
        _server->resetStore();
        testing::await(testing::signInDemoOwner(_server->baseUrl(), kStore));
        _server->clearRequests();
        _printed.clear();
        PosScreenState::paymentSeams() = _realSeams;
        PosScreenState::paymentSeams().print = [this](Json receipt, QString) -> QCoro::Task<bool> {
            _printed << receipt;
            co_return true;
        };
        PosScreenState::paymentSeams().pushToken = []() -> QCoro::Task<QString> { co_return QStringLiteral("device-1"); };
    }

    void cleanup()
    {
        backOnline();
        PosScreenState::forgetLastOpenOrders();
        app::ClosedOrders::instance().resetForTesting();
        _folder.reset();
    }

    void changeAndMethod_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<double>("payable");
        QTest::addColumn<double>("received");
        QTest::addColumn<double>("storedReceived");
        QTest::addColumn<double>("change");
        QTest::addColumn<QString>("word");
        QTest::newRow("cash with change") << "cash" << 87.25 << 100.0 << 100.0 << 12.75 << "CASH";
        QTest::newRow("cash exact") << "cash" << 87.25 << 87.25 << 87.25 << 0.0 << "CASH";
        QTest::newRow("cash short never negative") << "cash" << 87.25 << 50.0 << 50.0 << 0.0 << "CASH";
        QTest::newRow("promptpay") << "promptpay" << 87.2 << 87.2 << 87.2 << 0.0 << "PROMPTPAY";
    }

    void changeAndMethod()
    {
        QFETCH(QString, method);
        QFETCH(double, payable);
        QFETCH(double, received);
        const Json payment = app::pos::paymentRecord(walkInSale(payable, received, method));
        QTEST(payment["received_amount"].get<double>(), "storedReceived");
        QTEST(payment["change_amount"].get<double>(), "change");
        QTEST(QString::fromStdString(payment["payment_method"].get<std::string>()), "word");
    }

    void splitBillRecordsTheWholeBill()
    {
        SaleInput sale = walkInSale(100, 100, QStringLiteral("promptpay"));
        sale.splitPeople = 3;
        const Json vat = app::pos::vatSnapshot(sale);
        QCOMPARE(vat["amount_per_person"].get<double>(), 100.0 / 3);
        QCOMPARE(app::pos::promptPayRequestAmount(100, 3), 33.33);
        QCOMPARE(app::pos::promptPayRequestAmount(100, 1), 100.0);
        QCOMPARE(app::pos::paymentRecord(sale)["total_amount"].get<double>(), 100.0);
    }

    void walkInRecordsKeepTheirKeyOrder()
    {
        const SaleInput sale = walkInSale(87.25, 100, QStringLiteral("cash"));
        QCOMPARE(keysOf(app::pos::orderRow(sale)), words("id brand_id table_label status total_price type created_at updated_at"));
        const Json items = app::pos::itemsToSave(sale);
        QCOMPARE(int(items.size()), 2);
        QCOMPARE(keysOf(items[0]), words("id order_id product_id product_name quantity price original_price discount variant "
                                         "note promotion_snapshot toppings_snapshot status created_at"));
        QCOMPARE(keysOf(items[1]), words("id order_id product_id product_name quantity price original_price discount variant "
                                         "note promotion_snapshot toppings_snapshot status cancelled_by cancelled_at "
                                         "created_at"));
        QCOMPARE(items[0]["id"], Json("line-1"));
        QCOMPARE(items[0]["product_id"], Json("p-1"));
        QCOMPARE(items[0]["toppings_snapshot"], Json::array());
        QCOMPARE(items[1]["status"], Json("cancelled"));
        QCOMPARE(items[1]["product_id"], Json("p-2"));
        QCOMPARE(items[1]["cancelled_at"], Json("2026-12-14T10:00:00.000000Z"));
        QCOMPARE(keysOf(app::pos::paymentRecord(sale)),
                 words("id order_id brand_id total_amount subtotal_before_vat vat_rate vat_mode vat_amount total_with_vat "
                       "vat_snapshot received_amount change_amount payment_method cashier_id created_at"));
        QCOMPARE(keysOf(app::pos::paymentSyncPayload(sale)),
                 words("cartItems cancelledCartItems brandId type used_tokens next_tokens table_label source_order_ids "
                       "table_id subtotal_before_vat vat_rate vat_mode vat_amount total_with_vat vat_snapshot "
                       "split_people amount_per_person"));
        const Json payload = Json::parse(app::PaymentRepository::queuePayload(
            items, app::pos::orderRow(sale), app::pos::paymentRecord(sale), app::pos::paymentSyncPayload(sale)));
        QCOMPARE(keysOf(payload), words("newOrderData itemsToSave paiOrderData syncPayload"));
        QCOMPARE(payload["paiOrderData"]["vat_snapshot"].type(), Json::value_t::string);
        QCOMPARE(payload["syncPayload"]["vat_snapshot"].type(), Json::value_t::object);
        // No rate: the mode says so.
        QCOMPARE(app::pos::orderRow(sale)["type"], Json("pos"));
        QCOMPARE(payload["syncPayload"]["vat_mode"], Json("none"));
    }

    void aCancelledTableItemIsNeitherStoredNorPrintedButIsUploaded()
    {
        SaleInput sale = walkInSale(90, 90, QStringLiteral("promptpay"));
        sale.cartItems = Json::array();
        sale.cancelledCartItems = Json::array();
        sale.tableGroup = Json{{"id", "group-1"},
                               {"table_id", "t-3"},
                               {"table_label", "โต๊ะ 3"},
                               {"order_items", Json::array({Json{{"id", "i-1"}, {"product_id", "p-1"}, {"price", 45.0}},
                                                            Json{{"id", "i-2"}, {"product_name", "เค้ก"}, {"status", "CANCELLED"}},
                                                            Json{{"id", "i-3"}, {"name", "ไข่มุก"}, {"price", 10.0},
                                                                 {"is_pos_topping_standalone", true}}})}};
        sale.sourceOrderIds = {QStringLiteral("o-1"), QStringLiteral("o-2")};
        sale.usedTokens = {QStringLiteral("TOKEN1")};
        sale.nextTokens = {QStringLiteral("TOKEN2")};
        const Json items = app::pos::itemsToSave(sale);
        QCOMPARE(int(items.size()), 2);
        QCOMPARE(items[1]["product_id"], Json()); // a topping sold alone has no product
        QCOMPARE(keysOf(items[0]).mid(12), words("status cancelled_by cancelled_at cancel_reason created_at"));
        const Json receipt = app::pos::receiptData(sale, items);
        QCOMPARE(int(receipt["items"].size()), 2);
        const Json sync = app::pos::paymentSyncPayload(sale);
        QCOMPARE(int(sync["cartItems"].size()), 3);
        QCOMPARE(sync["type"], Json("tables"));
        const Json order = app::pos::orderRow(sale);
        QCOMPARE(order["type"], Json("table"));
        QCOMPARE(order["table_access_token"], Json("TOKEN1"));
        QCOMPARE(keysOf(order), words("id brand_id table_label table_id table_access_token status total_price type "
                                      "created_at updated_at"));
        const Json body = app::pos::checkoutBody(sale, sale.sourceOrderIds);
        QCOMPARE(keysOf(body), words("order_id order_ids table_id table_label used_tokens now_iso"));
        QCOMPARE(body["order_id"], Json("o-1"));
        QCOMPARE(receipt["brand_name"], Json("ร้านของคุณ"));
        QCOMPARE(receipt["branch_type"], Json("head_office"));
    }

    void cashDialogRules_data()
    {
        QTest::addColumn<double>("total");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<int>("quick");
        QTest::addColumn<double>("received");
        QTest::addColumn<bool>("canConfirm");
        QTest::newRow("nothing keyed") << 87.25 << QStringList{} << 0 << 0.0 << false;
        QTest::newRow("100 typed") << 87.25 << QStringList{"1", "0", "0"} << 0 << 100.0 << true;
        QTest::newRow("change 999.75 allowed") << 87.25 << QStringList{"1", "0", "8", "7"} << 0 << 1087.0 << true;
        QTest::newRow("change 1000.75 refused") << 87.25 << QStringList{"1", "0", "8", "8"} << 0 << 1088.0 << false;
        QTest::newRow("no leading zero") << 10.0 << QStringList{"0", "0", "5"} << 0 << 5.0 << false;
        // A Thai keyboard layout types Thai digits: the same amount, never a wiped one.
        QTest::newRow("Thai digits") << 87.25 << QStringList{"๑", "๕", "๐"} << 0 << 150.0 << true;
        QTest::newRow("Thai after Arabic") << 87.25 << QStringList{"1", "๕", "0"} << 0 << 150.0 << true;
        QTest::newRow("Thai zero first ignored") << 1.0 << QStringList{"๐", "๕"} << 0 << 5.0 << true;
        QTest::newRow("C then 5") << 1.0 << QStringList{"9", "C", "5"} << 0 << 5.0 << true;
        QTest::newRow("DEL on 5") << 1.0 << QStringList{"5", "DEL"} << 0 << 0.0 << false;
        QTest::newRow("DEL on 1000") << 1.0 << QStringList{"1", "0", "0", "0", "DEL"} << 0 << 100.0 << true;
        QTest::newRow("quick adds to typed") << 87.25 << QStringList{"1", "0", "0"} << 500 << 600.0 << true;
        // Seven digits at most: the eighth and later keys are ignored, and the amount never turns negative.
        QTest::newRow("seven nines") << 87.25 << QStringList(7, "9") << 0 << 9999999.0 << false;
        QTest::newRow("twenty keys stop at seven") << 87.25 << QStringList(20, "9") << 0 << 9999999.0 << false;
        QTest::newRow("DEL after the cap") << 1.0 << (QStringList(9, "1") << "DEL") << 0 << 111111.0 << false;
        QTest::newRow("quick past the cap ignored") << 87.25 << QStringList(7, "9") << 1000 << 9999999.0 << false;
        QTest::newRow("quick up to the cap") << 87.25 << QStringList{"9", "9", "9", "8", "9", "9", "9"} << 1000
                                             << 9999999.0 << false;
    }

    void cashDialogRules()
    {
        QFETCH(double, total);
        QFETCH(QStringList, keys);
        QFETCH(int, quick);
        CashEntry entry(total);
        for (const QString &key : keys)
            entry.press(key);
        if (quick)
            entry.addQuick(quick);
        QTEST(entry.received(), "received");
        QTEST(entry.canConfirm(), "canConfirm");
    }

    void pullGestureAndPaper()
    {
        using app::receipts::PaperPull;
        QCOMPARE(PaperPull::printsAt(PaperPull::pullFor(74.9)), false);
        QCOMPARE(PaperPull::printsAt(PaperPull::pullFor(75)), true);
        QCOMPARE(PaperPull::pullFor(300), 120.0);
        QCOMPARE(PaperPull::pullFor(-20), 0.0);
        QCOMPARE(app::receipts::ZigZag::teeth(300), 42);
        QCOMPARE(app::receipts::ZigZag::teeth(5), 1);
        QCOMPARE(app::receipts::initialPaperSize(Json{{"paper_size", "80MM"}}), QStringLiteral("80mm"));
        QCOMPARE(app::receipts::resolveCashierName(Json{{"cashier_name", "SYSTEM"}, {"cashier", {{"full_name", "สมศรี"}}}}),
                 QStringLiteral("สมศรี"));
        QCOMPARE(app::receipts::resolveCashierName(Json::object()), QStringLiteral("พนักงาน"));
    }

    // A PromptPay print that fails with an error in the dialog ends in the printer-failure dialog with that
    // button's title, as a failed print does.
    void aPromptPayPrintErrorOpensThePrinterFailure()
    {
        CheckoutView view;
        auto state = startedState(&view);
        addAmericano(*state);
        state->_brand["promptpay_number"] = "0812345678";
        state->_paymentMethod = QStringLiteral("promptpay");
        testing::await(state->_onMainPaymentClick());
        QVERIFY(view.promptPay && view.promptPay->onPrintError);
        testing::await(view.promptPay->onPrintError(false));
        testing::await(view.promptPay->onPrintError(true));
        QCOMPARE(view.failures, (QStringList{QStringLiteral("พิมพ์ QR ไม่สำเร็จ"), QStringLiteral("พิมพ์รายการพร้อมเพย์ไม่สำเร็จ")}));
    }

    void aCashSaleIsStoredOnceAndUploaded()
    {
        CheckoutView view;
        view.cashAnswer = 100;
        auto state = startedState(&view);
        addAmericano(*state);
        const double payable = state->_payableAmount();
        QVERIFY(payable > 0);
        testing::await(state->_onMainPaymentClick());
        QCOMPARE(view.receipts, 1);
        QCOMPARE(count("pai_orders"), qint64(1));
        QCOMPARE(count("sync_queue"), qint64(1));
        QTRY_COMPARE(_printed.size(), 1);
        QCOMPARE(_printed[0]["change_amount"].get<double>(), 100 - payable);
        QVERIFY(!state->_isProcessingPayment);
        // The cart shows the sale until the receipt closes; paying it again stores nothing.
        testing::await(state->_processPayment(payable));
        QCOMPARE(count("pai_orders"), qint64(1));
        view.closeReceipt();
        QVERIFY(state->_cartItems.empty());
        QVERIFY(!state->_walkInOrderId);

        app::SyncManager sync(app::DatabaseHelper::instance());
        testing::await(sync.runSyncWorker());
        QCOMPARE(count("sync_queue"), qint64(0));
        QCOMPARE(_server->requestsTo(QStringLiteral("POST"), QStringLiteral("/pos/sync")).size(), qsizetype(1));
    }

    // Signed in, the till closed, the keychain locked, the till started again: it has no token, yet every
    // sale carries the signed-in owner as its cashier, whatever the keychain does meanwhile, and asks it
    // nothing. Once the keychain answers, the queued sale reaches the back end with that cashier.
    void aSaleCarriesTheSignedInCashierWithoutAskingTheKeychain_data()
    {
        QTest::addColumn<Keychain>("keychain");
        QTest::newRow("locked") << Keychain::locked;
        QTest::newRow("unavailable") << Keychain::unavailable;
        QTest::newRow("never answers") << Keychain::silent;
    }
    void aSaleCarriesTheSignedInCashierWithoutAskingTheKeychain()
    {
        QFETCH(Keychain, keychain);
        testing::KeychainStandIn standIn;
        CheckoutView view;
        auto state = startedWhileLocked(standIn, view);
        QVERIFY(standIn.values().count("access_token"));
        addAmericano(*state);

        standIn.restartTill(keychain); // as if the sale were the run's first call
        const qsizetype callsBefore = standIn.calls().size();
        testing::await(state->_onMainPaymentClick());
        QCOMPARE(view.receipts, 1);
        QCOMPARE(query("SELECT cashier_id FROM pai_orders").front()["cashier_id"], Json(kOwnerId));
        QCOMPARE(standIn.calls().mid(callsBefore), QStringList());

        standIn.setMode(Keychain::answers);
        app::SyncManager sync(app::DatabaseHelper::instance());
        testing::await(sync.runSyncWorker());
        const auto uploads = _server->requestsTo(QStringLiteral("POST"), QStringLiteral("/pos/sync"));
        QCOMPARE(uploads.size(), qsizetype(1));
        QCOMPARE(uploads[0].json()["paiOrderData"]["cashier_id"], Json(kOwnerId));
    }

    // A profile that arrives after the till has started (the drawer fetched it) names the cashier on the
    // next receipt, without the till starting again.
    void aProfileFetchedAfterTheStartNamesTheNextReceipt()
    {
        testing::await(app::ProfileCacheService::clear());
        CheckoutView view;
        view.cashAnswer = 100;
        auto state = startedState(&view);
        QCOMPARE(state->_cashierName, QStringLiteral("พนักงาน"));
        testing::await(app::ProfileCacheService::save(kStore, Json{{"full_name", "สมชาย ใจดี"}, {"role", "owner"}}));
        QTRY_COMPARE(state->_cashierName, QStringLiteral("สมชาย ใจดี"));
        addAmericano(*state);
        testing::await(state->_onMainPaymentClick());
        QTRY_COMPARE(_printed.size(), qsizetype(1));
        QCOMPARE(_printed[0]["cashier_name"], Json("สมชาย ใจดี"));
    }

    // The PromptPay slip with its items names the cashier the sale's receipt names.
    void thePromptPaySlipNamesTheReceiptsCashier()
    {
        QList<Json> slips;
        PosScreenState::paymentSeams().printRequest = [&slips](Json request, QString, QString,
                                                               double) -> QCoro::Task<bool> {
            slips << request;
            co_return true;
        };
        testing::await(app::ProfileCacheService::save(kStore, Json{{"id", kOwnerId}, {"full_name", "สมชาย ใจดี"}}));
        CheckoutView view;
        auto state = startedState(&view);
        addAmericano(*state);
        state->_paymentMethod = QStringLiteral("promptpay");
        testing::await(state->_onMainPaymentClick());
        QVERIFY(view.promptPay);
        testing::await(view.promptPay->onPrintWithItems());
        QCOMPARE(slips.size(), qsizetype(1));
        const QString printed = app::PrinterService::describeLines(
            app::PrinterService::_buildOrderLines(slips[0], kStore, 1, std::nullopt, 0, false, false, false));
        QVERIFY2(printed.contains(QStringLiteral("แคชเชียร์: สมชาย ใจดี")), qPrintable(printed));

        testing::await(view.promptPay->onConfirm());
        QTRY_COMPARE(_printed.size(), qsizetype(1));
        QCOMPARE(_printed[0]["cashier_name"], Json("สมชาย ใจดี"));
    }

    // A till signed in before it kept its user's id, started with the keychain locked: the sale is named for
    // the account whose profile the till holds (also one kept under the store alone by a release before the
    // per-account profile: the receipt's name and the sale's cashier come from that one profile), and with
    // none held nobody is guessed. Once the keychain answers (the till's own poll asks it again) the copy is
    // kept and the next sale carries its cashier, without a restart.
    void aUserIdTheKeychainGivesLateReachesTheNextSale_data()
    {
        QTest::addColumn<bool>("held");
        QTest::addColumn<bool>("storeEntry");
        QTest::newRow("the account's profile held") << true << false;
        QTest::newRow("held under the store alone") << true << true;
        QTest::newRow("no profile held") << false << false;
    }
    void aUserIdTheKeychainGivesLateReachesTheNextSale()
    {
        QFETCH(bool, held);
        QFETCH(bool, storeEntry);
        app::ManualScheduler clock;
        app::Scheduler::setCurrent(&clock);
        const auto restoreClock = qScopeGuard([] { app::Scheduler::setCurrent(nullptr); });
        testing::KeychainStandIn standIn;
        CheckoutView view;
        const Json profile{{"id", kOwnerId}, {"full_name", "สมชาย ใจดี"}, {"role", "owner"}};
        auto state = startedWhileLocked(standIn, view, true, held ? profile : Json(), storeEntry);
        addAmericano(*state);
        testing::await(state->_onMainPaymentClick());
        QCOMPARE(query("SELECT cashier_id FROM pai_orders").front()["cashier_id"], held ? Json(kOwnerId) : Json());
        QTRY_COMPARE(_printed.size(), qsizetype(1));
        QCOMPARE(_printed[0]["cashier_name"], Json(held ? "สมชาย ใจดี" : "พนักงาน"));
        view.closeReceipt();

        // The till polls on, one round at a time, and the keychain is unlocked before the round that asks it
        // again: that round reads a token that works, so no refresh comes to tell the user's id.
        for (int at = PosScreenState::kPollIntervalMs; at <= app::SecureStore::kRetryAfterMs;
             at += PosScreenState::kPollIntervalMs) {
            if (at + PosScreenState::kPollIntervalMs > app::SecureStore::kRetryAfterMs)
                standIn.setMode(Keychain::answers);
            QSignalSpy published(state.get(), &PosScreenState::tableSelectorDataChanged);
            clock.advance(PosScreenState::kPollIntervalMs);
            // The round began and ended (with nothing sent without a token, it may end within the tick).
            QTRY_VERIFY(published.size() >= 2 && !state->_tableSelectorData.isLoading);
        }
        QTRY_COMPARE(app::StorageService::signedInUserId(), std::optional<QString>(QString::fromLatin1(kOwnerId)));
        addAmericano(*state);
        testing::await(state->_onMainPaymentClick());
        QCOMPARE(view.receipts, 2);
        QCOMPARE(query("SELECT cashier_id FROM pai_orders ORDER BY created_at DESC").front()["cashier_id"],
                 Json(kOwnerId));
    }

    // The back end ends the session (signed out on another device) and there is no saved login: the till
    // says so once and offers the sign-in, keeps selling into its queue meanwhile and sends nothing; signed
    // in again to the same store, the kept sales reach the back end once each.
    void aSessionTheBackEndEndedKeepsItsSalesForTheSameStore()
    {
        EndedSessionWorld world(*_server);

        CheckoutView view;
        view.cashAnswer = 100;
        auto state = startedState(&view);
        state->_cachedToken.reset(); // as a till started while the keychain was locked: no token of its own
        world.endSessionElsewhere(_server->baseUrl());

        sell(*state, view);
        syncOnce();
        QTRY_COMPARE(world.prompts(), qsizetype(1));
        const QString said = world.root.findChild<QLabel *>(QStringLiteral("ConfirmDialogBody"))->text();
        QVERIFY2(said.contains(QStringLiteral("เข้าสู่ระบบ")) && said.contains(QStringLiteral("ยอดขาย")),
                 qPrintable(said));
        const qsizetype refused = syncs().size();

        sell(*state, view); // the till goes on selling meanwhile
        syncOnce();
        QCOMPARE(syncs().size(), refused); // nothing is sent without the store's session
        for (const Json &row : query("SELECT cashier_id FROM pai_orders"))
            QCOMPARE(row["cashier_id"], Json(kOwnerId)); // who sold each is kept with it
        QCOMPARE(count("sync_queue"), qint64(2));
        QCOMPARE(world.prompts(), qsizetype(1));

        world.answerPrompt();
        state.reset();
        QCOMPARE(count("sync_queue"), qint64(2));

        world.signInAgain();
        QTRY_COMPARE(count("sync_queue"), qint64(0));
        const auto sent = syncs().mid(refused);
        QCOMPARE(sent.size(), qsizetype(2));
        QVERIFY(sent[0].json()["paiOrderData"]["order_id"] != sent[1].json()["paiOrderData"]["order_id"]);
        syncOnce();
        QCOMPARE(syncs().size(), refused + 2);
    }

    // The session ends with something of the till open: a payment being taken is let end (the prompt waits
    // for it) and its sale kept; the prompt's sign-in leaves nothing over the login page; the sale reaches
    // the back end once after the sign-in.
    void aPaymentOpenWhenTheSessionEndsIsKeptAndNothingStaysOverTheLogin_data()
    {
        QTest::addColumn<QString>("open");
        QTest::newRow("cash dialog") << "cash";
        QTest::newRow("PromptPay dialog") << "promptpay";
        QTest::newRow("receipt dialog") << "receipt";
        QTest::newRow("print-failure dialog over the receipt") << "print failure";
        QTest::newRow("drawer") << "drawer";
    }

    void aPaymentOpenWhenTheSessionEndsIsKeptAndNothingStaysOverTheLogin()
    {
        QFETCH(QString, open);
        EndedSessionWorld world(*_server);
        QWidget *till = world.navigator.currentPage();
        DialogView view(till);
        // The till's state lives and goes with its page, as the sales screen's does.
        QPointer<PosScreenState> state = startedState(&view).release();
        state->setParent(till);
        if (open == QLatin1String("promptpay")) {
            state->_brand["promptpay_number"] = "0812345678";
            state->_paymentMethod = QStringLiteral("promptpay");
        }
        if (open == QLatin1String("print failure"))
            PosScreenState::paymentSeams().print = [](Json, QString) -> QCoro::Task<bool> { co_return false; };
        addAmericano(*state);
        const auto press = [&world](const char *name) {
            QPointer<QPushButton> button;
            const bool shown = testing::waitUntil([&] {
                button = world.root.findChild<QPushButton *>(QLatin1String(name));
                return button && button->isVisible() && button->isEnabled();
            }, name);
            if (shown)
                QTest::mouseClick(button, Qt::LeftButton);
        };
        const auto endSession = [&] {
            world.endSessionElsewhere(_server->baseUrl());
            testing::await(state->_fetchPosData()); // the till's next refresh is refused
            QVERIFY(app::SessionLoss::instance().isReported());
        };

        const bool paying = open == QLatin1String("cash") || open == QLatin1String("promptpay");
        state->_onMainPaymentClick(); // its dialog opens
        if (paying) {
            QVERIFY(testing::waitUntil([&] { return !world.covering().isEmpty(); }, "the payment's dialog"));
            endSession();
            QCOMPARE(world.prompts(), qsizetype(0)); // not over the payment being taken
            press(open == QLatin1String("cash") ? "CashExactButton" : "PromptPayConfirmButton");
        } else {
            press("CashExactButton");
            QVERIFY(testing::waitUntil(
                [&] { return world.root.findChild<QWidget *>(QStringLiteral("CompletedReceiptModal")) != nullptr; },
                "the receipt"));
            if (open == QLatin1String("print failure"))
                QVERIFY(testing::waitUntil(
                    [&] { return world.root.findChild<QWidget *>(QStringLiteral("printerFailureDialog")) != nullptr; },
                    "the print-failure dialog"));
            if (open == QLatin1String("drawer")) {
                press("CompletedReceiptDone");
                QTRY_VERIFY(world.covering().isEmpty());
                app::AppSidebar::openDrawer(till, QStringLiteral("pos"));
            }
            endSession();
        }
        QTRY_COMPARE(world.prompts(), qsizetype(1));
        QCOMPARE(count("pai_orders"), qint64(1));

        world.answerPrompt();
        QTRY_VERIFY(!state); // the till went with its page
        QTRY_VERIFY2(world.covering().isEmpty(), qPrintable(world.covering().join(QStringLiteral(", "))));
        QCOMPARE(count("pai_orders"), qint64(1));
        QCOMPARE(count("sync_queue"), qint64(1));
        const Json orderId = query("SELECT order_id FROM pai_orders").front()["order_id"];
        const qsizetype before = world.syncs().size();

        world.signInAgain();
        QTRY_COMPARE(count("sync_queue"), qint64(0));
        const auto sent = world.syncs().mid(before);
        QCOMPARE(sent.size(), qsizetype(1));
        QCOMPARE(sent[0].json()["paiOrderData"]["order_id"], orderId);
    }

    // The till's screen goes while its payment dialog is open (nothing should take it then, but whatever
    // does): the payment the cashier confirms is stored as the dialog showed it, printed and sent once.
    void aPaymentConfirmedAfterItsScreenWentIsStored_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("confirm");
        QTest::newRow("cash") << "cash"
                              << "CashExactButton";
        QTest::newRow("PromptPay") << "promptpay"
                                   << "PromptPayConfirmButton";
    }
    void aPaymentConfirmedAfterItsScreenWentIsStored()
    {
        QFETCH(QString, method);
        QFETCH(QString, confirm);
        QWidget root;
        root.resize(1280, 720);
        app::AppOverlay overlay{&root};
        auto *page = new QWidget(&root);
        page->resize(root.size());
        root.show();
        DialogView view(page);
        QPointer<PosScreenState> state = startedState(&view).release();
        state->setParent(page);
        state->_paymentMethod = method;
        addAmericano(*state);
        const double payable = state->_payableAmount();
        const QString orderId = state->_walkInOrderId.value_or(QString());
        QVERIFY(payable > 0 && !orderId.isEmpty());

        state->_onMainPaymentClick();
        QPointer<QPushButton> button;
        QVERIFY(testing::waitUntil(
            [&] {
                button = root.findChild<QPushButton *>(confirm);
                return button && button->isVisible() && button->isEnabled();
            },
            "the payment's dialog"));
        delete page;
        QVERIFY(!state);
        testing::PlatformMouse().click(button->mapToGlobal(button->rect().center()));

        QTRY_COMPARE(count("pai_orders"), qint64(1));
        const Json stored = query("SELECT order_id, total_amount, cashier_id FROM pai_orders").front();
        QCOMPARE(stored["order_id"], Json(orderId.toStdString()));
        QCOMPARE(stored["total_amount"].get<double>(), payable);
        QCOMPARE(stored["cashier_id"], Json(kOwnerId));
        QTRY_COMPARE(_printed.size(), qsizetype(1));
        syncOnce();
        QCOMPARE(syncs().size(), qsizetype(1));
        QCOMPARE(syncs()[0].json()["paiOrderData"]["order_id"], Json(orderId.toStdString()));
    }

    // The owner takes a cashier out of the store while the cashier's till sells: the back end refuses every
    // upload with 403 "NO_STORE". The till tells it once as an ended session and keeps every sale in its
    // queue; nothing more goes out without a session, a call with no token least of all.
    void aCashierTakenOutOfTheStoreIsToldOnceAndKeepsTheSales()
    {
        EndedSessionWorld world(*_server, "cashier@plattera.test");
        CheckoutView view;
        view.cashAnswer = 100;
        auto state = startedState(&view);
        for (int i = 0; i < app::SyncManager::kGroupSize + 1; ++i)
            sell(*state, view);

        app::HttpRequest ownerLogin;
        ownerLogin.method = "POST";
        ownerLogin.url = QUrl(_server->baseUrl().toString() + QStringLiteral("/login"));
        ownerLogin.headers = {{"Content-Type", "application/json"}};
        ownerLogin.body = R"({"email":"owner@plattera.test","password":"plattera1234"})";
        const Json session = *testing::await(app::sendHttpRequest(std::move(ownerLogin))).json();
        app::HttpRequest remove;
        remove.method = "DELETE";
        remove.url = QUrl(_server->baseUrl().toString() + QStringLiteral("/staff"));
        remove.headers = {{"Content-Type", "application/json"},
                          {"Authorization", "Bearer " + QByteArray::fromStdString(session["session"]["access_token"].get<std::string>())}};
        remove.body = QByteArrayLiteral(R"({"employeeId":"f27e6f25-601f-5e7c-a5b4-301b1cb624d0"})");
        QVERIFY(testing::await(app::sendHttpRequest(std::move(remove))).isSuccess());

        syncOnce();
        QTRY_COMPARE(world.prompts(), qsizetype(1));
        const qsizetype refused = syncs().size();
        QCOMPARE(refused, qsizetype(app::SyncManager::kGroupSize)); // the first group, and no more
        sell(*state, view);
        syncOnce();
        syncOnce();
        QCOMPARE(syncs().size(), refused);
        for (const devserver::Request &request : _server->requests())
            QVERIFY2(!request.bearerToken().isEmpty() || !request.path.startsWith(QLatin1String("/pos")),
                     qPrintable(request.path));
        QCOMPARE(count("sync_queue"), qint64(app::SyncManager::kGroupSize + 2));
        QCOMPARE(world.prompts(), qsizetype(1));
    }

    void aFailedSaveKeepsTheCart()
    {
        CheckoutView view;
        view.cashAnswer = 100;
        auto state = startedState(&view);
        addAmericano(*state);
        const Json cart = state->_cartItems;
        PosScreenState::paymentSeams().save = [](Json, Json, Json, Json) -> QCoro::Task<> {
            throw std::runtime_error("disk full");
            co_return;
        };
        testing::await(state->_onMainPaymentClick());
        QCOMPARE(view.receipts, 0);
        QVERIFY(_printed.isEmpty());
        QCOMPARE(state->_cartItems, cart);
        QVERIFY(!state->_isProcessingPayment);
        QCOMPARE(view.toasts.value(0), QStringLiteral("บันทึกการชำระเงินล้มเหลว: disk full"));
    }

    void aFailureAfterTheSaveEndsTheSale()
    {
        CheckoutView view;
        view.cashAnswer = 100;
        view.receiptFails = true;
        auto state = startedState(&view);
        addAmericano(*state);
        testing::await(state->_onMainPaymentClick());
        QCOMPARE(count("pai_orders"), qint64(1));
        QVERIFY(state->_cartItems.empty());
        QVERIFY(view.toasts.value(0).startsWith(QStringLiteral("บันทึกการขายแล้ว แต่")));
        // Pressing pay again has nothing to pay.
        testing::await(state->_onMainPaymentClick());
        QCOMPARE(count("pai_orders"), qint64(1));
    }

    // Two guests ordered at the table: one bill closes both orders.
    void aTableSaleChecksTheTableOut()
    {
        CheckoutView view;
        auto state = startedState(&view);
        const QString token = PosScreenState::_tableTokens(state->_tables[2]).value(0);
        const Json tableId = state->_tables[2]["id"];
        const QStringList orderIds{placeOrder(tableId), placeOrder(tableId, state.get())};
        // The demo store has another table's order open: pay only the ones placed here.
        const Json group = app::pos::groupAtTable(state->_unpaidTableOrders(), tableId);
        QCOMPARE(PosScreenState::_sourceOrderIdsFor(group), orderIds);
        state->_selectTableOrder(group);
        state->_paymentMethod = QStringLiteral("promptpay");
        testing::await(state->_processPayment(state->_payableAmount()));
        QCOMPARE(view.receipts, 1);

        QTRY_COMPARE(_server->requestsTo(QStringLiteral("POST"), QStringLiteral("/pos/checkout")).size(), qsizetype(1));
        const Json body = _server->requestsTo(QStringLiteral("POST"), QStringLiteral("/pos/checkout"))[0].json();
        QCOMPARE(keysOf(body), words("order_id order_ids table_id table_label used_tokens now_iso"));
        QCOMPARE(body["order_ids"], Json::array({orderIds[0].toStdString(), orderIds[1].toStdString()}));
        QCOMPARE(body["used_tokens"], Json::array({token.toStdString()}));
        QTRY_VERIFY(std::none_of(_server->store()["unpaid_orders"].begin(), _server->store()["unpaid_orders"].end(),
                                 [&tableId](const Json &order) { return order.value("table_id", Json()) == tableId; }));
        QTRY_COMPARE(_server->requestsTo(QStringLiteral("POST"), QStringLiteral("/send-notification")).size(), qsizetype(1));

        view.closeReceipt();
        QVERIFY(state->_selectedTableOrder.is_null());
        const QStringList next = PosScreenState::_tableTokens(state->_tables[2]);
        QVERIFY(!next.isEmpty());
        QVERIFY(!next.contains(token));
        app::SyncManager sync(app::DatabaseHelper::instance());
        testing::await(sync.runSyncWorker());
        QCOMPARE(count("sync_queue"), qint64(0));
    }

    // A table of two guests' orders paid while the back end cannot take it (the session ended on another
    // device, or the till is off the network): the table's checkout fails and is not sent again, and the sale
    // waits in the queue. Meanwhile no till of this process offers either order again, nor pays them again;
    // once the back end is back (a sign-in; the network, after a restart of the till whose record then comes
    // from the database while the back end still lists the orders) the sale's upload closes both, once, with
    // one sale.
    void aTablePaidWhileTheBackEndCannotTakeItIsClosedOnceAndNeverOfferedAgain_data()
    {
        QTest::addColumn<bool>("sessionEnded");
        QTest::newRow("session ended elsewhere") << true;
        QTest::newRow("off the network") << false;
    }
    void aTablePaidWhileTheBackEndCannotTakeItIsClosedOnceAndNeverOfferedAgain()
    {
        QFETCH(bool, sessionEnded);
        std::optional<EndedSessionWorld> world;
        if (sessionEnded)
            world.emplace(*_server);
        CheckoutView view;
        view.cashAnswer = 1000;
        auto state = startedState(&view);
        const Json tableId = state->_tables[2]["id"];
        const QStringList orderIds{placeOrder(tableId), placeOrder(tableId, state.get())};
        const QString &orderId = orderIds[0]; // the sale's own
        const Json group = app::pos::groupAtTable(state->_unpaidTableOrders(), tableId);
        QCOMPARE(PosScreenState::_sourceOrderIdsFor(group), orderIds);
        const auto offered = [&tableId](PosScreenState &till) {
            return app::pos::groupAtTable(till._unpaidTableOrders(), tableId).is_object();
        };

        if (sessionEnded)
            world->endSessionElsewhere(_server->baseUrl());
        else
            goOffline();
        state->_selectTableOrder(group);
        testing::await(state->_onMainPaymentClick());
        QCOMPARE(view.receipts, 1);
        view.closeReceipt();
        testing::await(state->_fetchPosData()); // refused or unreachable: the till shows what it last had
        QVERIFY(state->_openOrdersUnreachable);
        QVERIFY(!offered(*state));
        for (const QString &id : orderIds)
            QCOMPARE(atServer("unpaid_orders", id), qsizetype(1));
        if (sessionEnded)
            QTRY_COMPARE(world->prompts(), qsizetype(1));

        // A till screen opened meanwhile neither offers the order nor takes its payment again.
        state.reset();
        state = startedState(&view);
        QVERIFY(!offered(*state));
        state->_selectTableOrder(group);
        testing::await(state->_processPayment(1000));
        QCOMPARE(count("pai_orders"), qint64(1));
        QCOMPARE(count("sync_queue"), qint64(1));
        state.reset();

        if (sessionEnded) {
            world->answerPrompt();
            world->signInAgain(); // its auto-sync sends the kept sale
        } else {
            startAgainAndUpload(&view, orderIds, offered);
            if (QTest::currentTestFailed())
                return;
        }
        QTRY_COMPARE(count("sync_queue"), qint64(0));
        for (const QString &id : orderIds) {
            QCOMPARE(atServer("unpaid_orders", id), qsizetype(0));
            QCOMPARE(atServer("paid_table_orders", id), qsizetype(1));
        }
        QCOMPARE(salesAtServer(orderId), qsizetype(1));
        QCOMPARE(_server->requestsTo(QStringLiteral("POST"), QStringLiteral("/pos/checkout")).size(),
                 qsizetype(sessionEnded ? 1 : 0));
        state = startedState(&view);
        QVERIFY(!offered(*state));
    }

    // A table's order cancelled off the network waits in the queue as a sale does: no till screen offers it
    // meanwhile, nor one after a restart while the back end still lists it; its upload closes it.
    void aTableCancelledOffTheNetworkIsNeverOfferedAgain()
    {
        CheckoutView view;
        auto state = startedState(&view);
        const Json tableId = state->_tables[2]["id"];
        const QString orderId = placeOrder(tableId, state.get());
        const auto offered = [&tableId](PosScreenState &till) {
            return app::pos::groupAtTable(till._unpaidTableOrders(), tableId).is_object();
        };
        goOffline();
        state->_selectTableOrder(app::pos::groupAtTable(state->_unpaidTableOrders(), tableId));
        testing::await(state->_onCancelOrderClick(true));
        state.reset();
        state = startedState(&view);
        QVERIFY(!offered(*state));
        state.reset();

        startAgainAndUpload(&view, {orderId}, offered);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(atServer("unpaid_orders", orderId), qsizetype(0));
        QCOMPARE(atServer("cancelled_orders", orderId), qsizetype(1));
    }

    // A table's two guests' orders were paid, but the sale has not reached the back end when a guest orders
    // again at the table: a new till screen groups the new order alone, charges it alone, and the back end
    // takes both sales (the second is no copy of the first) and closes all three orders once.
    void aTableHoldingAPaidAndANewOrderIsChargedForTheNewOneOnly()
    {
        CheckoutView view;
        view.cashAnswer = 1000;
        auto state = startedState(&view);
        const Json tableId = state->_tables[2]["id"];
        const QStringList paidIds{placeOrder(tableId), placeOrder(tableId, state.get())};
        state->_selectTableOrder(app::pos::groupAtTable(state->_unpaidTableOrders(), tableId));
        _server->script(QStringLiteral("POST"), QStringLiteral("/pos/checkout"), devserver::Reply::error(503, "busy"));
        testing::await(state->_onMainPaymentClick());
        QCOMPARE(view.receipts, 1);
        view.closeReceipt();
        QTRY_COMPARE(_server->requestsTo(QStringLiteral("POST"), QStringLiteral("/pos/checkout")).size(), qsizetype(1));
        state.reset();

        const QString newId = placeOrder(tableId);
        QVERIFY(!newId.isEmpty() && atServer("unpaid_orders", paidIds[0]) == 1 &&
                atServer("unpaid_orders", paidIds[1]) == 1);
        state = startedState(&view);
        const Json group = app::pos::groupAtTable(state->_unpaidTableOrders(), tableId);
        QCOMPARE(PosScreenState::_sourceOrderIdsFor(group), QStringList{newId});
        state->_selectTableOrder(group);
        testing::await(state->_onMainPaymentClick());
        QCOMPARE(view.receipts, 2);
        QCOMPARE(query("SELECT order_id FROM pai_orders ORDER BY created_at DESC").front()["order_id"],
                 Json(newId.toStdString()));

        syncOnce();
        QCOMPARE(count("sync_queue"), qint64(0));
        QCOMPARE(salesAtServer(paidIds[0]), qsizetype(1));
        QCOMPARE(salesAtServer(newId), qsizetype(1));
        for (const QString &id : paidIds + QStringList{newId}) {
            QCOMPARE(atServer("unpaid_orders", id), qsizetype(0));
            QCOMPARE(atServer("paid_table_orders", id), qsizetype(1));
        }
    }
};

PLATTERA_TEST_MAIN(TestCheckout)
#include "tst_checkout.moc"
