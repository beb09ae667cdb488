/*
 * Checks the kitchen display at three levels: the plain rule functions on hand-made values,
 * KitchenState with its loads and changes awaited one by one, and whole screens driven by clicks,
 * push messages and realtime orders. The upper two levels talk over HTTP to one development
 * server, started and signed in to once before the first test. Tests share that server and
 * process-wide settings such as environment variables, the overlay root and the printer's port,
 * and cleanup puts the settings back after each test. Orders are not cleared between tests, so
 * checks look for a particular id or a non-empty list, and requests are counted from a number
 * taken beforehand.
 */
#include "app/core/preferences_store.h"
#include "app/data/app_notification_service.h"
#include "app/data/pos_realtime_service.h"
#include "app/kit/navigator.h"
#include "app/kit/order_alert_banner.h"
#include "app/plattera_app.h"
#include "app/kit/app_overlay.h"
#include "app/kit/app_toast.h"
#include "app/kit/toast_card.h"
#include "app/kitchen/kitchen_rules.h"
#include "app/kitchen/kitchen_screen.h"
#include "app/kitchen/kitchen_state.h"
#include "app/printing/printer_keys.h"
#include "app/printing/printer_service.h"
#include "app/session/http_request.h"
#include "app/session/storage_service.h"
#include "devserver/realtime_server.h"
#include "devserver/routes_pos.h"
#include "devserver/store_data.h"
#include "engine/event_channel.h"
#include "tests/data/signed_in_session.h"
#include "tests/support/print_chain.h"
#include "tests/support/test_support.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <ctime>

namespace rules = app::kitchen;

namespace {

// Sign-in, the screens, the saved printer address and the realtime order's brand_id all use this
// id, so they speak of one store.
const QString kStore = QStringLiteral("051f56b0-cb81-5a02-97dc-544917d7faca");

// Lets the parsing rules be tried on any pair of status and body, without a server.
app::HttpResponse reply(int status, const QByteArray &body)
{
    return app::HttpResponse{status, body, {}};
}

// Keeps the order of the list, which the tab tests compare; an order without an id gives an empty
// string instead of being skipped.
QStringList idsOf(const QList<Json> &orders)
{
    QStringList ids;
    for (const Json &order : orders)
        ids << QString::fromStdString(order.value("id", std::string()));
    return ids;
}

} // namespace

class TestKitchen : public QObject {
    Q_OBJECT

    QTemporaryDir _prefs;
    // Lives for the whole run, so its orders and its record of requests carry over from one test
    // to the next.
    std::unique_ptr<devserver::DevServer> _server;
    // Null except in the test that needs live announcements. The development server is handed only
    // a raw pointer to it, so it has to be detached there before it is destroyed.
    std::unique_ptr<devserver::RealtimeServer> _realtime;

    // A customer's order at a table, placed through the developer call as the staff member signed in.
    QString placeOrder(const QString &table)
    {
        app::HttpRequest request;
        request.method = "POST";
        request.url = QUrl(_server->baseUrl().toString() + QStringLiteral("/dev/orders"));
        // Read for each order. Without a stored token the header carries an empty one, and the
        // server's answer decides what happens.
        const std::optional<QString> token = testing::await(app::StorageService::getToken());
        request.headers = {{"Content-Type", "application/json"}, {"Authorization", "Bearer " + token.value_or(QString()).toUtf8()}};
        request.body = QByteArray::fromStdString(Json{{"table_label", table.toStdString()}}.dump());
        const std::optional<Json> body = testing::await(app::sendHttpRequest(std::move(request))).json();
        // QVERIFY cannot be used in a function that returns a value, so failure comes back as an
        // empty id for the caller to check.
        if (!body || !body->contains("order"))
            return QString();
        return QString::fromStdString((*body)["order"]["id"].get<std::string>());
    }

private slots:
    void initTestCase()
    {
        // Comes before the sign-in, so that whatever is stored through the preferences from here
        // on lands in the temporary directory.
        app::PreferencesStore::instance().setFilePath(_prefs.filePath(QStringLiteral("prefs.json")));
        _server = testing::startDevServer();
        // Tests change this variable while a screen is open and expect the very next load to go to
        // the new address.
        qputenv("PLATTERA_API_BASE_URL", _server->baseUrl().toString().toUtf8());
        testing::await(testing::signInDemoOwner(_server->baseUrl(), kStore));
    }
    // Qt Test runs this after each test and each data row, failed ones included, so a test may
    // leave early from a QVERIFY without restoring anything itself.
    void cleanup()
    {
        qputenv("PLATTERA_API_BASE_URL", _server->baseUrl().toString().toUtf8()); // a test may take it down
        _server->clearScripts();
        // The overlay a test sets is a child of that test's window and goes with it, so the root
        // must not go on naming it.
        app::AppOverlay::setRoot(nullptr);
        app::AppToast::hide();
        // The printing test points the port and the saved address at its own listener; both are
        // undone here, or later screens would have a printer that no longer exists.
        app::PrinterService::networkPort = 9100;
        app::PreferencesStore::instance().remove(app::PrinterKeys::networkAddress(kStore));
        // The order matters: the client stops first, then the development server lets go of the
        // realtime server, and only then is that server destroyed.
        app::PosRealtimeService::instance().stop();
        devserver::attachRealtime(*_server, nullptr);
        _realtime.reset();
        qunsetenv("PLATTERA_REALTIME_HOST");
        // The handlers set by tests write to a local variable of the test. An empty one takes
        // their place before another screen starts listening.
        engine::EventChannel(app::AppNotificationService::messageStream).setStreamHandler({});
    }

    // A customer's order shows on the open display without the refresh button: the realtime channel
    // announces it. The display also listens to push messages of new orders and updates.
    void newOrdersShowWithoutARefresh()
    {
        // The realtime server must be listening before its address can be published, and the
        // address must be in the environment before the screen is made.
        _realtime = std::make_unique<devserver::RealtimeServer>();
        QVERIFY(_realtime->listen());
        devserver::attachRealtime(*_server, _realtime.get());
        qputenv("PLATTERA_REALTIME_HOST", _realtime->url().toString().toUtf8());
        std::shared_ptr<engine::EventSink> push;
        // The handler keeps the sink it is given when the app starts listening; the test later
        // sends its push message through that sink.
        engine::EventChannel(app::AppNotificationService::messageStream)
            .setStreamHandler({[&push](const Json &, std::shared_ptr<engine::EventSink> sink) { push = std::move(sink); }, {}});

        auto screen = std::make_unique<app::KitchenScreen>(kStore);
        screen->resize(1280, 720);
        screen->show();
        QTRY_VERIFY(!screen->state()->loading);
        // The order is placed only after the first load is over and the channel is joined. Placed
        // earlier, it could arrive with the first load and the test would pass with no
        // announcement at all.
        QTRY_VERIFY_WITH_TIMEOUT(!_realtime->joinedTopics().isEmpty(), 10000);
        const Json table = devserver::posTables(*_server, devserver::stores::demoStoreId(*_server)).back();
        const QString id = placeOrder(QString::fromStdString(table["label"].get<std::string>()));
        QVERIFY(!id.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(idsOf(screen->state()->pendingOrders).contains(id), 10000);
        QStringList badges;
        for (QLabel *badge : screen->findChildren<QLabel *>(QStringLiteral("KitchenTableBadge")))
            badges << badge->text();
        // The label comes from the server's data, so the expected badge is worked out by the same
        // rule the cards' text is held to in cardTextsAndTheTicket.
        QVERIFY(badges.contains(rules::tableBadge({{"table_label", table["label"]}})));

        QVERIFY(push && push->isActive());
        const auto loads = [this] { return _server->requestsTo(QStringLiteral("GET"), QStringLiteral("/kitchen/orders")).size(); };
        // The announced order has already caused loads of its own, so the push message is measured
        // as one more than the count at this moment.
        const qsizetype before = loads();
        push->success(Json{{"data", {{"type", "SILENT_UPDATE"}}}});
        QTRY_COMPARE(loads(), before + 1);

        // Closed, the display leaves the channel it opened.
        screen.reset();
        QVERIFY(!app::PosRealtimeService::instance().isStarted());
    }

    // Where no messaging answers (this host), the display opens quietly and still loads.
    void withoutMessagingTheDisplayStillOpens()
    {
        app::KitchenScreen screen(kStore);
        screen.show();
        QTRY_VERIFY(!screen.state()->loading);
    }

    // The order alert's banner comes in below the page's header: the tabs and the refresh stay in reach.
    void theOrderAlertLeavesTheTabsInReach_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::newRow("1280x720") << QSize(1280, 720);
        QTest::newRow("800x600") << QSize(800, 600);
        QTest::newRow("1024x600") << QSize(1024, 600);
    }
    void theOrderAlertLeavesTheTabsInReach()
    {
        QFETCH(QSize, window);
        app::PlatteraApp root;
        root.resize(window);
        root.show();
        auto *screen = new app::KitchenScreen(kStore);
        root.navigator()->push(screen);
        QTRY_VERIFY(!screen->state()->loading);
        app::AppNotificationService::showTopNotification(app::OrderAlertKind::NewOrder, QStringLiteral("โต๊ะ 3"),
                                                         QStringLiteral("ออเดอร์ใหม่เข้ามาแล้ว"));
        app::OrderAlertBanner *banner = nullptr;
        // The assignment sits inside the condition because QTRY_VERIFY evaluates it again and
        // again until the banner exists.
        QTRY_VERIFY((banner = root.findChild<app::OrderAlertBanner *>()));
        const QRect covered = banner->geometry();
        for (const char *name : {"KitchenTab_pending", "KitchenTab_preparing", "KitchenRefresh"}) {
            auto *control = screen->findChild<QWidget *>(QLatin1String(name));
            // The control is mapped into the root's coordinates, while the banner's geometry is in
            // its parent's. The two compare correctly as long as that parent starts at the root's
            // top left corner.
            const QRect place(control->mapTo(&root, QPoint(0, 0)), control->size());
            QVERIFY2(!covered.intersects(place), name);
        }
        // A banner lying wholly below the window would also miss every control. QRect::bottom() is
        // the last row inside, so in a window 600 high a banner flush with the edge gives 599 and
        // passes.
        QVERIFY(covered.bottom() < root.height());
        banner->remove();
    }

    // The rows fit one column per full 300 of width, at least one, with gaps of 12 taken out of
    // the cards. For 900 that is 3 columns and (900 - 2 × 12) / 3 = 292.
    void columnsByWidth_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<int>("columns");
        QTest::addColumn<double>("cardWidth");
        QTest::newRow("299") << 299.0 << 1 << 299.0;
        QTest::newRow("300") << 300.0 << 1 << 300.0;
        QTest::newRow("599") << 599.0 << 1 << 599.0;
        // The gap does not count when columns are chosen: two columns of 300 and a gap would need
        // 612, yet 600 already gives two, each (600 - 12) / 2 = 294 wide.
        QTest::newRow("600") << 600.0 << 2 << 294.0;
        QTest::newRow("900") << 900.0 << 3 << 292.0;
        QTest::newRow("narrower than a column") << 120.0 << 1 << 120.0;
    }
    void columnsByWidth()
    {
        QFETCH(double, width);
        QFETCH(int, columns);
        QFETCH(double, cardWidth);
        const rules::Grid grid = rules::gridFor(width);
        QCOMPARE(grid.columns, columns);
        QCOMPARE(grid.cardWidth, cardWidth);
    }

    void cardTextsAndTheTicket()
    {
        QCOMPARE(rules::formatTime(Json("2024-05-01T02:05:00Z")), QStringLiteral("09:05 น.")); // UTC+7
        // A missing time and an unreadable one both give empty text, not an error.
        QCOMPARE(rules::formatTime(Json()), QString());
        QCOMPARE(rules::formatTime(Json("yesterday")), QString());
        // Labels are shown in capitals, and a table without a label gets a dash so the badge is
        // never blank.
        QCOMPARE(rules::tableBadge({{"table_label", "a5"}}), QStringLiteral("A5"));
        QCOMPARE(rules::tableBadge(Json::object()), QStringLiteral("-"));
        QCOMPARE(rules::quantityText({{"quantity", 2}}), QStringLiteral("2x"));
        // The ordinary variant gets no line; another name is shown as it stands.
        QVERIFY(!rules::variantLine({{"variant", "normal"}}));
        QCOMPARE(rules::variantLine({{"variant", "jumbo"}}).value_or(QString()), QStringLiteral("jumbo"));
        // A note of spaces alone counts as no note.
        QVERIFY(!rules::noteTag({{"note", "   "}}));
        QCOMPARE(rules::toggledStatus(QStringLiteral("cancelled")), QStringLiteral("active"));
        QCOMPARE(rules::toggledStatus(QStringLiteral("active")), QStringLiteral("cancelled"));
        // Only "cancelled" turns back to active; an unknown status is treated like an active one
        // and becomes cancelled.
        QCOMPARE(rules::toggledStatus(QStringLiteral("odd")), QStringLiteral("cancelled"));
        // A numeric id is not converted to text: the result is no id.
        QVERIFY(!rules::textId({{"id", 42}}));

        // This order has no table_label and no created_at, so the ticket below shows the fallback
        // label and that the created_at key is written all the same.
        const Json items = Json::array({{{"id", "i1"}, {"status", "cancelled"}}, {{"id", "i2"}, {"status", "active"}}});
        const Json ticket = rules::kitchenTicket({{"id", "o1"}, {"order_items", items}});
        QStringList keys;
        for (auto it = ticket.begin(); it != ticket.end(); ++it)
            keys << QString::fromStdString(it.key());
        // The order of the keys is part of the check. It holds only while Json keeps insertion
        // order; sorted by name, cashier_name would come first.
        QCOMPARE(keys, (QStringList{"is_kitchen_ticket", "table_label", "order_id", "items", "created_at", "cashier_name"}));
        QCOMPARE(ticket["table_label"], Json("Walk-in"));
        QCOMPARE(ticket["items"], items); // cancelled ones too; the printer leaves them off
        QCOMPARE(ticket["cashier_name"], Json("Kitchen System"));
    }

    void repliesSplitIntoTheTwoTabs()
    {
        // Of the five orders, a and d are pending and c is preparing; b (done) and e (cancelled)
        // belong to neither tab. Each tab keeps the order of the reply.
        const rules::OrdersReply ok = rules::parseOrdersReply(reply(
            200, "{\"success\":true,\"data\":[{\"id\":\"a\",\"status\":\"pending\"},{\"id\":\"b\",\"status\":\"done\"},"
                 "{\"id\":\"c\",\"status\":\"preparing\"},{\"id\":\"d\",\"status\":\"pending\"},{\"id\":\"e\",\"status\":\"cancelled\"}]}"));
        QVERIFY(ok.ok);
        QCOMPARE(idsOf(ok.orders.pending), (QStringList{"a", "d"}));
        QCOMPARE(idsOf(ok.orders.preparing), QStringList{"c"});
        // The status is judged before the body: a 500 is an error even when its body claims
        // success.
        QCOMPARE(rules::parseOrdersReply(reply(500, "{\"success\":true,\"data\":[]}")).error, QStringLiteral("API Error: 500"));
        QCOMPARE(rules::parseOrdersReply(reply(200, "{\"success\":false}")).error, QStringLiteral("เกิดข้อผิดพลาดจาก API"));
        // Success with data that is not a list is refused, so an odd reply cannot pass for an
        // empty kitchen.
        QVERIFY(!rules::parseOrdersReply(reply(200, "{\"success\":true,\"data\":{}}")).ok);
        // Changes are judged the other way round from loads: the body's success flag decides even
        // with a 404, and a body that is not JSON counts as refused.
        QVERIFY(rules::changeAccepted(reply(404, "{\"success\":true}")));
        QVERIFY(!rules::changeAccepted(reply(200, "not json")));
    }

    void aCustomersOrderIsAcceptedAndFinished()
    {
        const QString id = placeOrder(QStringLiteral("โต๊ะ 3"));
        QVERIFY(!id.isEmpty());
        app::KitchenState state;
        // No screen is involved here, so the test asks for the load itself.
        testing::await(state.fetchKitchenOrders());
        QVERIFY(!state.loading);
        QVERIFY(idsOf(state.pendingOrders).contains(id));

        testing::await(state.updateOrderStatus(id, QStringLiteral("preparing")));
        QVERIFY(!idsOf(state.pendingOrders).contains(id));
        QVERIFY(idsOf(state.preparingOrders).contains(id));
        // Accepting an order moves it to the other list but leaves the chosen tab alone.
        QCOMPARE(state.selectedTab, QStringLiteral("pending"));

        // An item is cancelled and brought back.
        Json order;
        // The id was just found in this list, so the loop is sure to set the order that the item
        // lookup below reads.
        for (const Json &candidate : state.preparingOrders)
            if (candidate["id"] == Json(id.toStdString()))
                order = candidate;
        const QString itemId = QString::fromStdString(order["order_items"][0]["id"].get<std::string>());
        // The second argument is the status the item has now, not the one wanted: passing "active"
        // leaves the item cancelled.
        testing::await(state.toggleItemStatus(itemId, QStringLiteral("active")));
        // Searched again because the order held above is a copy from before the change.
        for (const Json &candidate : state.preparingOrders)
            if (candidate["id"] == Json(id.toStdString()))
                QCOMPARE(candidate["order_items"][0]["status"], Json("cancelled"));

        testing::await(state.updateOrderStatus(id, QStringLiteral("done")));
        QVERIFY(!idsOf(state.pendingOrders).contains(id));
        QVERIFY(!idsOf(state.preparingOrders).contains(id));

        const QString other = placeOrder(QStringLiteral("โต๊ะ 1"));
        testing::await(state.cancelOrder(other));
        // Loading again makes the check below rest on the server's list, not only on what the
        // state removed by itself.
        testing::await(state.fetchKitchenOrders());
        QVERIFY(!idsOf(state.pendingOrders).contains(other));
    }

    void aRefusedChangeSaysSoAndShowsTheRealState()
    {
        const QString id = placeOrder(QStringLiteral("โต๊ะ 4"));
        app::KitchenState state;
        testing::await(state.fetchKitchenOrders());
        QSignalSpy failed(&state, &app::KitchenState::actionFailed);
        // Taken after the first load, so the check below sees exactly the one reload that follows
        // a refused change.
        const qsizetype loads = _server->requestsTo(QStringLiteral("GET"), QStringLiteral("/kitchen/orders")).size();

        _server->script(QStringLiteral("POST"), QStringLiteral("/kitchen/update-status"), devserver::Reply::error(409, "busy"));
        testing::await(state.updateOrderStatus(id, QStringLiteral("preparing")));
        QCOMPARE(failed.size(), 1);
        QCOMPARE(failed.first().first().toString(), app::KitchenState::kStatusFailed);
        QCOMPARE(_server->requestsTo(QStringLiteral("GET"), QStringLiteral("/kitchen/orders")).size(), loads + 1);
        // The server never moved the order, so the reload shows it as pending again.
        QVERIFY(idsOf(state.pendingOrders).contains(id));

        // No answer at all counts as refused too.
        _server->script(QStringLiteral("POST"), QStringLiteral("/kitchen/cancel-order"), devserver::Reply::text("oops", 502));
        testing::await(state.cancelOrder(id));
        QCOMPARE(failed.size(), 2);
        QCOMPARE(failed.last().first().toString(), app::KitchenState::kCancelFailed);
        QVERIFY(idsOf(state.pendingOrders).contains(id));

        // A failed load keeps what was shown.
        _server->script(QStringLiteral("GET"), QStringLiteral("/kitchen/orders"), devserver::Reply::error(500, "down"));
        testing::await(state.fetchKitchenOrders());
        QVERIFY(idsOf(state.pendingOrders).contains(id));
        QVERIFY(!state.loading);
    }

    // With the back end out of reach the display keeps the orders it showed and says it cannot reach the
    // server; a display that never had a list says so instead of "no orders"; a back end that answers with
    // an error is told apart; the next good load clears the notice.
    void withTheBackEndDownTheOrdersStayAndTheDisplaySaysSo()
    {
        QVERIFY(!placeOrder(QStringLiteral("โต๊ะ 3")).isEmpty());
        QWidget window;
        window.resize(1280, 720);
        window.show();
        app::AppOverlay::setRoot(new app::AppOverlay(&window));
        auto *screen = new app::KitchenScreen(kStore, &window);
        screen->resize(window.size());
        screen->show();
        QTRY_VERIFY(!screen->state()->loading && !screen->state()->pendingOrders.isEmpty());
        // Cards replaced in a redraw may still wait for their deferred deletion, and findChildren
        // would count them with the new ones: three orders could read as six. Delivering those
        // deletions first leaves only the cards in use.
        const auto shownCards = [screen] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the cards drawn before
            return screen->findChildren<QWidget *>(QStringLiteral("KitchenOrderCard")).size();
        };
        const qsizetype cards = shownCards();
        QVERIFY(cards > 0);
        auto *notice = screen->findChild<QLabel *>(QStringLiteral("KitchenNotice"));
        QVERIFY(notice->isHidden());

        // Kept in scope to the end of the test, because its address is what the next loads are
        // sent to.
        const testing::RefusingPort down;
        qputenv("PLATTERA_API_BASE_URL", down.url());
        testing::await(screen->state()->fetchKitchenOrders());
        QVERIFY(!notice->isHidden());
        QCOMPARE(notice->text(), app::KitchenState::kUnreachable);
        QCOMPARE(shownCards(), cards);
        QVERIFY(screen->findChild<QWidget *>(QStringLiteral("KitchenOrderCard"))->isVisible());

        // A display opened while the back end is away has nothing to keep: it says why the list is empty.
        auto *fresh = new app::KitchenScreen(kStore, &window);
        fresh->resize(window.size());
        fresh->show();
        QTRY_VERIFY(fresh->state()->loadFailed);
        // Looked up under the fresh screen, since the window holds the first screen as well.
        auto *empty = fresh->findChild<QLabel *>(QStringLiteral("KitchenEmpty"));
        QTRY_VERIFY(empty->isVisible());
        QCOMPARE(empty->text(), app::KitchenState::kNoListUnreachable);
        // The whole sentence shows, not a cut sliver of its wrapped lines.
        QTRY_VERIFY2(empty->height() >= empty->heightForWidth(empty->width()),
                     qPrintable(QStringLiteral("%1 px of %2").arg(empty->height()).arg(empty->heightForWidth(empty->width()))));
        delete fresh;

        // The server can be reached again but answers with an error, which must change the notice
        // from unreachable to failed; the load after that succeeds and hides it.
        qputenv("PLATTERA_API_BASE_URL", _server->baseUrl().toString().toUtf8());
        _server->script(QStringLiteral("GET"), QStringLiteral("/kitchen/orders"), devserver::Reply::error(500, "down"));
        testing::await(screen->state()->fetchKitchenOrders());
        QCOMPARE(notice->text(), app::KitchenState::kLoadFailed);
        _server->clearScripts();
        testing::await(screen->state()->fetchKitchenOrders());
        QVERIFY(notice->isHidden());
        delete screen;
    }

    // A reload the display starts itself (a push message, the realtime channel's new order) that cannot
    // reach the back end says so as the refresh button's does, the orders kept.
    void anAutomaticReloadThatFailsSaysSo_data()
    {
        QTest::addColumn<bool>("push");
        QTest::newRow("push message") << true;
        QTest::newRow("realtime order") << false;
    }
    void anAutomaticReloadThatFailsSaysSo()
    {
        QFETCH(bool, push);
        QVERIFY(!placeOrder(QStringLiteral("โต๊ะ 2")).isEmpty());
        // Declared before the screen, so it outlives the screen that listens through it.
        std::shared_ptr<engine::EventSink> messages;
        engine::EventChannel(app::AppNotificationService::messageStream)
            .setStreamHandler({[&messages](const Json &, std::shared_ptr<engine::EventSink> sink) { messages = std::move(sink); }, {}});
        app::KitchenScreen screen(kStore);
        screen.resize(1280, 720);
        screen.show();
        // The first load must have brought orders before the address changes; otherwise there
        // would be nothing to keep.
        QTRY_VERIFY(!screen.state()->loading && !screen.state()->pendingOrders.isEmpty());
        auto *notice = screen.findChild<QLabel *>(QStringLiteral("KitchenNotice"));
        QVERIFY(notice->isHidden());

        const testing::RefusingPort down;
        qputenv("PLATTERA_API_BASE_URL", down.url());
        if (push) {
            QVERIFY(messages && messages->isActive());
            messages->success(Json{{"data", {{"type", "NEW_ORDER"}}}});
        } else {
            // Emitted straight from the service the display listens to, so this row needs no
            // realtime server.
            emit app::PosRealtimeService::instance().newOrderOfStore(Json{{"brand_id", kStore.toStdString()}});
        }
        QTRY_VERIFY(screen.state()->loadFailed);
        QTRY_VERIFY(notice->isVisible());
        QCOMPARE(notice->text(), app::KitchenState::kUnreachable);
        QVERIFY(!screen.state()->pendingOrders.isEmpty());
    }

    // A ticket's print, triple-clicked with its third press beyond the double-click time of the first: the
    // busy overlay covers the button while the ticket prints, so the second press never reaches it. One
    // ticket.
    void aChainOfClicksOnATicketsPrintPrintsOnce()
    {
        QVERIFY(!placeOrder(QStringLiteral("โต๊ะ 3")).isEmpty());
        QTcpServer printer; // takes tickets as a network printer does
        int tickets = 0;
        // Each connection counts as one ticket. What arrives is read and dropped, and the socket
        // deletes itself once the other side closes.
        connect(&printer, &QTcpServer::newConnection, &printer, [&printer, &tickets] {
            while (QTcpSocket *socket = printer.nextPendingConnection()) {
                ++tickets;
                connect(socket, &QTcpSocket::readyRead, socket, [socket] { socket->readAll(); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        // Port 0 lets the system pick a free one, so the real number can be read only after
        // listening has begun.
        QVERIFY(printer.listen(QHostAddress::LocalHost, 0));
        app::PrinterService::networkPort = printer.serverPort();
        app::PreferencesStore::instance().setString(app::PrinterKeys::networkAddress(kStore), QStringLiteral("127.0.0.1"));
        QWidget window;
        window.resize(1280, 720);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        app::AppOverlay::setRoot(new app::AppOverlay(&window));
        auto *screen = new app::KitchenScreen(kStore, &window);
        screen->resize(window.size());
        screen->show();
        QTRY_VERIFY(!screen->state()->loading);
        QAbstractButton *print = nullptr;
        QTRY_VERIFY((print = screen->findChild<QAbstractButton *>(QStringLiteral("KitchenPrint"))) && print->isVisible());
        // The point is in global coordinates and is taken once the button has stopped moving; a
        // null point means no place was found to click.
        const QPoint at = testing::settledCentreOf([print] { return print; });
        QVERIFY(!at.isNull());

        // The callback tells whether the button is still uppermost at that point. childAt returns
        // the deepest widget, so a child of the button counts too, while the busy overlay does
        // not.
        QVERIFY(testing::tripleClickAcrossItsPrint(at, [&] {
            QWidget *under = window.childAt(window.mapFromGlobal(at));
            return under == print || print->isAncestorOf(under); // nothing came over it meanwhile
        }));
        QTRY_COMPARE(tickets, 1);
        delete screen;
    }

    void theScreenShowsBadgesAndAsksBeforeCancelling()
    {
        const QString placed = placeOrder(QStringLiteral("โต๊ะ 2"));
        QVERIFY(!placed.isEmpty());
        QWidget window;
        window.resize(1280, 720);
        window.show();
        app::AppOverlay::setRoot(new app::AppOverlay(&window));
        auto *screen = new app::KitchenScreen(kStore, &window);
        screen->resize(window.size());
        screen->show();
        QTRY_VERIFY(!screen->state()->loading);
        auto *pendingTab = screen->findChild<QPushButton *>(QStringLiteral("KitchenTab_pending"));
        QCOMPARE(pendingTab->property("badgeCount").toInt(), screen->state()->pendingOrders.size());
        QVERIFY(idsOf(screen->state()->pendingOrders).contains(placed));

        // Earlier tests have cancelled orders on this server, so the check is that the number does
        // not grow.
        const qsizetype cancels = _server->requestsTo(QStringLiteral("POST"), QStringLiteral("/kitchen/cancel-order")).size();
        // The task is held, not awaited: it runs until it waits for the answer to the question,
        // and awaiting it here would block before the button could be clicked.
        QCoro::Task<> asking = screen->cancelOrder(placed);
        QPushButton *close = nullptr;
        QTRY_VERIFY((close = window.findChild<QPushButton *>(QStringLiteral("KitchenCancelClose"))));
        QTest::mouseClick(close, Qt::LeftButton);
        // Waiting for the cancelling to finish gives a wrongly sent request the time to show up in
        // the count.
        testing::await(std::move(asking));
        QCOMPARE(_server->requestsTo(QStringLiteral("POST"), QStringLiteral("/kitchen/cancel-order")).size(), cancels);
        delete screen;
    }
};

int main(int argc, char **argv)
{
    // Set before anything works with local time; tzset makes the C library take up the new zone.
    qputenv("TZ", "Asia/Bangkok");
    tzset();
    // Has to come before QApplication, which picks its platform plugin when constructed. A
    // platform chosen by whoever runs the tests is kept; otherwise they run without a display.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication application(argc, argv);
    TestKitchen test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_kitchen.moc"
