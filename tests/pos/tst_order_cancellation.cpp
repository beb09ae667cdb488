// Cancelling orders and lines, and merging or moving a table order: the local rows, the queued payloads
// and the devserver's answers.
#include "app/data/database_helper.h"
#include "app/core/preferences_store.h"
#include "app/data/sync_manager.h"
#include "app/session/api_service.h"
#include "engine/json_decode.h"
#include "tests/pos/pos_state_fixture.h"
#include "tests/support/keychain_stand_in.h"
#include "tests/support/test_main.h"

using namespace posfixture;
using app::pos::PosScreenState;
using dbtest::query;
using Keychain = testing::KeychainStandIn::Mode;

namespace {

// The one order the devserver has open at the start, as selectDemoTable() checks. Requests, queued
// payloads and the server's own store are compared with this id.
const char *const kDemoOrder = "7c9e2a41-5f3b-4e8a-b1d2-6a0c9e8f4d11";
// The table the demo order stands at until it is moved. A refused move is checked by finding this
// id unchanged.
const char *const kTableTwo = "fe567112-6b4c-5127-98d2-465b9ba2727c";

// The payloads still waiting for upload, oldest first, so that [0] is the earliest cancellation
// left in the queue. Each is stored as text and decoded here, so key order can be checked with
// keysOf().
Json queuedPayloads()
{
    Json payloads = Json::array();
    // Cancellations are queued under the type PAYMENT as well; what tells them apart is the
    // "action" inside the payload. A row that is no longer pending drops out, so a test that reads
    // payloads must keep the upload from succeeding first.
    for (const Json &row : query("SELECT * FROM sync_queue WHERE type = 'PAYMENT' AND status = 'pending' ORDER BY id"))
        payloads.push_back(jsondecode::decode(row["payload"].get<std::string>()));
    return payloads;
}

// The keys of "newOrderData" in their order: comparing string lists fails on a changed order as
// well as on a missing or extra key.
const QStringList kTenFields{"id", "brand_id", "table_label", "status", "total_price", "type",
                             "created_at", "updated_at", "cancelled_by", "cancelled_at"};

} // namespace

// Each test starts a PosScreenState through the fixture, with a ScriptedView in place of the
// dialogs: the view notes what was asked, the toasts and the banners. Results are then read in up
// to three places: the state's fields, the local tables, and the devserver's requests and store.
// Calls on the state are coroutines, run to their end by testing::await().
class TestOrderCancellation : public QObject {
    Q_OBJECT
    StateFixture _fx;

    // Serves the demo table order (table 2) in the tables view.
    void selectDemoTable(PosScreenState &state)
    {
        // The view mode is switched first, so that the selection and the cancelling that follows
        // concern a table and not the walk-in cart. The count is checked before groups[0] is
        // taken, since an empty list has no such element.
        state.setState([&] { state._viewMode = QStringLiteral("tables"); });
        const Json groups = state._unpaidTableOrders();
        QCOMPARE(int(groups.size()), 1);
        state._selectTableOrder(groups[0]);
    }

private slots:
    // Qt Test looks up these slots by name on the test object itself, so the fixture's own must be
    // forwarded: initTestCase runs once before the first test, init and cleanup around every test
    // function and data row.
    void initTestCase() { _fx.initTestCase(); }
    void init() { _fx.init(); }
    void cleanup() { _fx.cleanup(); }

    // A draft with one line cancelled earlier: the order keeps its start time, the earlier line its own
    // cancellation, and the queue row carries the payload in its fixed key order.
    void walkInCancellationRowsAndPayload()
    {
        // Declared before the state, which is handed a pointer to it: locals are destroyed in
        // reverse order, so the view outlives the state.
        ScriptedView view;
        auto state = _fx.start(&view);
        // Two lines, so that taking one out leaves a draft that can still be cancelled as a whole.
        // Taking out the last line cancels the draft at once, as lastWalkInLineCancelsTheDraft()
        // shows.
        for (const char *id : {kAmericano, kLatte})
            testing::await(state->_addToCart(productById(state->_products, id), QStringLiteral("normal"), std::nullopt));
        // Polled, because the draft's rows may be written after _addToCart() has returned. The
        // total is waited for too, so that the stored draft has caught up with both lines before
        // anything is cancelled.
        QTRY_COMPARE(dbtest::count("order_items"), qint64(2));
        QTRY_COMPARE(query("SELECT total_price FROM orders").front()["total_price"].get<double>(), state->_rawTotal());
        // Copied now, because the cancellation resets _walkInOrderId and the payload is compared
        // with the id later.
        const QString draftId = *state->_walkInOrderId;
        const Json createdAt = query("SELECT created_at FROM orders").front()["created_at"];

        // Index 1 is the latte, added second; the americano stays active.
        testing::await(state->_handleCartItemRemove(1));
        QCOMPARE(int(state->_cancelledCartItems.size()), 1);
        const Json firstCancel = state->_cancelledCartItems[0]["cancelled_at"];
        QCOMPARE(state->_cancelledCartItems[0]["cancelled_by"], Json(kOwnerId));
        QCOMPARE(dbtest::count("sync_queue"), qint64(0)); // one of two lines: only the total moves
        // Read after the latte is gone and before the cart is emptied: the cancelled order must be
        // stored with what was still payable, the americano alone.
        const double payable = state->_payableAmount();
        QTest::qWait(5); // two cancellations, two moments

        // Called without an argument it asks for confirmation first, which the next line checks.
        // The tests that pass true go straight to the cancellation.
        testing::await(state->_onCancelOrderClick());
        QCOMPARE(view.asked.last(), QStringLiteral("cancelOrder"));
        QVERIFY(state->_cartItems.empty() && state->_cancelledCartItems.empty() && !state->_walkInOrderId);
        QCOMPARE(view.toasts.last(), QStringLiteral("ยกเลิกออเดอร์และบันทึกออฟไลน์แล้ว"));

        const Json order = query("SELECT * FROM orders").front();
        QCOMPARE(order["status"], Json("cancelled"));
        QCOMPARE(order["created_at"], createdAt);
        QCOMPARE(order["total_price"].get<double>(), payable);
        const Json payloads = queuedPayloads();
        QCOMPARE(int(payloads.size()), 1);
        const Json &payload = payloads[0];
        // The draft was known to this till alone, so its payload carries the whole order and its
        // lines. A table order the back end already has is sent without the last three keys.
        QCOMPARE(keysOf(payload), (QStringList{"action", "orderId", "brandId", "cancelledBy", "cancelledAt",
                                               "isNewOffline", "newOrderData", "itemsToSave"}));
        QCOMPARE(payload["action"], Json("cancel_order"));
        QCOMPARE(payload["orderId"], Json(draftId.toStdString()));
        QCOMPARE(payload["brandId"], Json(kStore.toStdString()));
        QCOMPARE(payload["cancelledBy"], Json(kOwnerId));
        QCOMPARE(payload["isNewOffline"], Json(true));
        QCOMPARE(keysOf(payload["newOrderData"]), kTenFields);
        QCOMPARE(payload["newOrderData"]["created_at"], createdAt);
        const Json &items = payload["itemsToSave"];
        // Both lines are sent, the one cancelled earlier included: the line still active comes
        // first, the earlier one after it.
        QCOMPARE(int(items.size()), 2);
        QCOMPARE(keysOf(items[0]), (QStringList{"id", "order_id", "product_id", "product_name", "quantity", "price",
                                                "original_price", "discount", "variant", "note", "promotion_snapshot",
                                                "toppings_snapshot", "created_at", "status", "cancelled_by",
                                                "cancelled_at"}));
        QCOMPARE(items[0]["product_id"], Json(kAmericano));
        // The line cancelled together with the order shares the order's moment to the character.
        QCOMPARE(items[0]["cancelled_at"], payload["cancelledAt"]);
        // The snapshot is sent as JSON text, so no toppings is the string "[]" and not an empty
        // array.
        QCOMPARE(items[0]["toppings_snapshot"], Json("[]"));
        QCOMPARE(items[1]["product_id"], Json(kLatte));
        QCOMPARE(items[1]["cancelled_at"], firstCancel); // its own moment, not the order's
        const Json storedLine = query("SELECT cancelled_at FROM order_items WHERE product_id = ?", {Json(kLatte)}).front();
        QCOMPARE(storedLine["cancelled_at"], firstCancel);
    }

    // Signed in, the till closed, the keychain not ready at the next start: the till has no token, yet each
    // cancellation (a line, a walk-in order, a table order) records the signed-in owner.
    void aCancellationCarriesTheSignedInUserWithoutTheKeychain_data()
    {
        QTest::addColumn<Keychain>("keychain");
        QTest::newRow("locked") << Keychain::locked;
        QTest::newRow("unavailable") << Keychain::unavailable;
    }
    // The first run signs in and fills the local copy, the restart takes the token away, and the
    // second run makes the three cancellations. Each must find the owner's id somewhere other than
    // in the token.
    void aCancellationCarriesTheSignedInUserWithoutTheKeychain()
    {
        QFETCH(Keychain, keychain);
        testing::KeychainStandIn standIn;
        testing::await(testing::signInDemoOwner(_fx.server->baseUrl(), kStore));
        {
            // The block ends the first run's view before the till is restarted, so nothing of that
            // run is used by the second.
            ScriptedView first;
            _fx.start(&first); // the first run keeps the menu and the open orders
        }
        standIn.restartTill(keychain);
        // A refused upload leaves its row pending, and queuedPayloads() reads pending rows only.
        _fx.server->script(QStringLiteral("POST"), QStringLiteral("/pos/sync"), devserver::Reply::error(503, "busy"));
        ScriptedView view;
        auto state = _fx.start(&view);
        // The precondition of the whole test: with a token at hand the owner's id could come from
        // there, and the checks below would prove nothing.
        QVERIFY(!state->_cachedToken);

        for (const char *id : {kAmericano, kLatte})
            testing::await(state->_addToCart(productById(state->_products, id), QStringLiteral("normal"), std::nullopt));
        testing::await(state->_handleCartItemRemove(1));
        QCOMPARE(state->_cancelledCartItems[0]["cancelled_by"], Json(kOwnerId));
        testing::await(state->_onCancelOrderClick(true));
        QCOMPARE(queuedPayloads()[0]["cancelledBy"], Json(kOwnerId));
        QCOMPARE(query("SELECT cancelled_by FROM orders").front()["cancelled_by"], Json(kOwnerId));

        // The walk-in's payload is removed, so that [0] below is the table order's.
        query("DELETE FROM sync_queue");
        selectDemoTable(*state);
        testing::await(state->_onCancelOrderClick(true));
        QCOMPARE(queuedPayloads()[0]["cancelledBy"], Json(kOwnerId));
    }

    // Without a readable token (and a session from before the till kept its user's id) a walk-in records
    // null, a table "unknown"; the order that lives only on the back end is still queued and leaves the
    // list at once; the devserver records the token's user.
    void withoutUsableTokenAndTableOrderOnlyOnTheBackEnd()
    {
        ScriptedView view;
        auto state = _fx.start(&view);
        // A token is present but holds no user that could be read from it, unlike the keychain
        // test, where there is none at all.
        state->_cachedToken = QStringLiteral("not-a-token");
        // The signed-in user's id is kept both in the preferences and in the state. Both must be
        // cleared, or the cancellation would record the id that is left.
        app::PreferencesStore::instance().remove(QStringLiteral("signed_in_user_id"));
        state->_lastSignedInUserId.clear(); // nor has this till seen one
        testing::await(state->_addToCart(productById(state->_products, kAmericano), QStringLiteral("normal"), std::nullopt));
        // A total above 0 shows that the draft and its line are stored before the order is
        // cancelled.
        QTRY_VERIFY(query("SELECT total_price FROM orders").front()["total_price"].get<double>() > 0);
        testing::await(state->_onCancelOrderClick(true));
        QVERIFY(view.asked.isEmpty());
        // An empty Json is null: the walk-in's key is present without a user, whereas the table
        // order below gets the text "unknown".
        QCOMPARE(queuedPayloads()[0]["cancelledBy"], Json());

        query("DELETE FROM sync_queue");
        // The queued row must stay for us to read: the upload started at once is refused.
        _fx.server->script(QStringLiteral("POST"), QStringLiteral("/pos/sync"), devserver::Reply::error(503, "busy"));
        selectDemoTable(*state);
        // Seen as the cancellation changes the state: a refresh already on its way may list the order
        // again afterwards, as the back end still has it until the queued cancellation reaches it.
        bool leftTheList = false;
        // The flag latches: once one change has shown no selection and an empty list, a later
        // change that lists the order again cannot reset it.
        const QMetaObject::Connection watch = connect(state.get(), &PosScreenState::changed, this, [&] {
            leftTheList = leftTheList || (state->_selectedTableOrder.is_null() && state->_unpaidOrders.empty());
        });
        testing::await(state->_onCancelOrderClick(true));
        // The lambda refers to a local flag while its context object, the test, lives on, so the
        // connection is cut as soon as the call is over.
        disconnect(watch);
        QVERIFY(leftTheList);
        const Json payload = queuedPayloads()[0];
        QCOMPARE(keysOf(payload), (QStringList{"action", "orderId", "orderIds", "brandId", "cancelledBy", "cancelledAt"}));
        QCOMPARE(payload["orderId"], Json(kDemoOrder));
        // A table can hold several orders, hence the list beside the single id; here both name the
        // one demo order.
        QCOMPARE(payload["orderIds"], Json::array({kDemoOrder}));
        QCOMPARE(payload["cancelledBy"], Json("unknown"));
        QCOMPARE(dbtest::count("orders"), qint64(1)); // the walk-in one: nothing local to mark for the table

        // The next run (once the refused one has ended) is accepted.
        auto uploaded = [] {
            // QTRY_VERIFY calls this again and again until it returns true. A run that throws
            // counts as not uploaded yet, so the exception is swallowed and the queue is simply
            // looked at.
            try {
                testing::await(app::SyncManager(app::DatabaseHelper::instance()).runSyncWorker());
            } catch (const std::exception &) {
            }
            return dbtest::count("sync_queue") == 0;
        };
        QTRY_VERIFY(uploaded());
        const Json &cancelled = _fx.server->store()["cancelled_orders"];
        QCOMPARE(int(cancelled.size()), 1);
        QCOMPARE(cancelled[0]["id"], Json(kDemoOrder));
        QCOMPARE(cancelled[0]["cancelled_by"], Json(kOwnerId)); // the token's user, not the body's "unknown"
    }

    // Taking out the only line cancels the whole draft: the question asked is the one for a
    // walk-in's last line, and the row and payload are those of a cancelled order.
    void lastWalkInLineCancelsTheDraft()
    {
        ScriptedView view;
        auto state = _fx.start(&view);
        Json nameless = productById(state->_products, kAmericano);
        // Without a name the question has to fall back to "รายการนี้" (this item), which the view
        // notes after the colon.
        nameless.erase("name");
        testing::await(state->_addToCart(nameless, QStringLiteral("normal"), std::nullopt));
        QTRY_COMPARE(dbtest::count("order_items"), qint64(1));
        const QString draftId = *state->_walkInOrderId;

        testing::await(state->_handleCartItemRemove(0));
        QCOMPARE(view.asked.last(), QStringLiteral("removeWalkIn:รายการนี้"));
        QVERIFY(state->_cartItems.empty() && state->_cancelledCartItems.empty() && !state->_walkInOrderId);
        const Json order = query("SELECT * FROM orders").front();
        QCOMPARE(order["status"], Json("cancelled"));
        // The line is gone from the cart before the order is stored, so the total is 0, whereas
        // cancelling a filled cart keeps the payable amount.
        QCOMPARE(order["total_price"].get<double>(), 0.0);
        const Json payloads = queuedPayloads();
        QCOMPARE(int(payloads.size()), 1);
        QCOMPARE(payloads[0]["orderId"], Json(draftId.toStdString()));
        QCOMPARE(payloads[0]["newOrderData"]["status"], Json("cancelled"));
        QCOMPARE(payloads[0]["newOrderData"]["created_at"], order["created_at"]);
        QCOMPARE(payloads[0]["itemsToSave"][0]["status"], Json("cancelled"));
        QVERIFY(!payloads[0]["itemsToSave"][0].contains("updated_at"));
    }

    // A failed write leaves the screen as it was and says so.
    void failedLineCancellationChangesNothing()
    {
        ScriptedView view;
        auto state = _fx.start(&view);
        testing::await(state->_addToCart(productById(state->_products, kAmericano), QStringLiteral("normal"), std::nullopt));
        QTRY_COMPARE(dbtest::count("order_items"), qint64(1));
        // With the queue's table gone, queueing the cancellation fails. The line still "active"
        // and the order still "pending" below show that the local rows and the queue entry stand
        // or fall together.
        query("DROP TABLE sync_queue");
        testing::await(state->_handleCartItemRemove(0));
        QCOMPARE(int(state->_cartItems.size()), 1);
        QVERIFY(state->_cancelledCartItems.empty());
        QVERIFY(view.toasts.last().startsWith(QStringLiteral("ลบสินค้าไม่สำเร็จ: ")));
        QCOMPARE(query("SELECT status FROM order_items").front()["status"], Json("active"));
        QCOMPARE(query("SELECT status FROM orders").front()["status"], Json("pending"));
    }

    void tableItemCancellationReadsStatusAndEnvelope_data()
    {
        // Status 0 means that no reply is scripted and the devserver handles the request itself;
        // the other rows replace its answer with the status and body given.
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("done");
        QTest::newRow("devserver 200") << 0 << QByteArray() << true;
        QTest::newRow("201") << 201 << QByteArray("{\"success\":true}") << true;
        // A 2xx status is not enough: without a body there is no "success" to read, so 204 counts
        // as a failure.
        QTest::newRow("204") << 204 << QByteArray() << false;
        QTest::newRow("200, success false") << 200 << QByteArray("{\"success\":false,\"error\":\"ปิดบิลแล้ว\"}") << false;
    }

    // A line of a table order is cancelled by a direct request and not through the queue, so the
    // answer decides: on success the state marks the line, otherwise the line stays active and the
    // toast gives the reason.
    void tableItemCancellationReadsStatusAndEnvelope()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, done);
        ScriptedView view;
        auto state = _fx.start(&view);
        selectDemoTable(*state);
        if (status)
            _fx.server->script(QStringLiteral("POST"), QStringLiteral("/pos/sync"), devserver::Reply::text(body, status));
        testing::await(state->_handleCartItemRemove(0));
        QCOMPARE(view.asked, QStringList{QStringLiteral("cancelTableItem")});
        const Json sent = _fx.server->requestsTo(QStringLiteral("POST"), QStringLiteral("/pos/sync")).first().json();
        QCOMPARE(keysOf(sent), (QStringList{"action", "itemId", "orderId", "brandId", "cancelledAt"}));
        QCOMPARE(sent["orderId"], Json(kDemoOrder));
        // Taken after the call, since the selected group may have been replaced during it.
        const Json item = state->_selectedTableOrder["order_items"][0];
        if (done) {
            QCOMPARE(view.toasts.last(), QStringLiteral("ยกเลิกรายการโต๊ะแล้ว"));
            QCOMPARE(item["status"], Json("cancelled"));
            QCOMPARE(item["cancelled_by"], Json(kOwnerId));
            // The line appears in the selected group and in the list of unpaid orders, and both
            // must show the change.
            QCOMPARE(state->_unpaidOrders[0]["order_items"][0]["status"], Json("cancelled"));
        } else {
            QVERIFY(view.toasts.last().startsWith(QStringLiteral("ยกเลิกรายการไม่สำเร็จ: Exception: ")));
            QCOMPARE(item["status"], Json("active"));
        }
        // The devserver's store is checked only where it handled the request itself.
        if (status == 0) {
            const Json &stored = _fx.server->store()["unpaid_orders"][0]["order_items"][0];
            QCOMPARE(stored["status"], Json("cancelled"));
            QCOMPARE(stored["cancelled_by"], Json(kOwnerId));
        }
        // The one row with status 200 is the refusal, whose own error text must end the toast.
        if (status == 200)
            QVERIFY(view.toasts.last().endsWith(QStringLiteral("ปิดบิลแล้ว")));
    }

    // The demo has a single occupied table, the selected one, so there is nothing to merge with: a
    // toast says so and no table dialog is asked for.
    void mergeWithNoOtherOccupiedTableOpensNoDialog()
    {
        ScriptedView view;
        auto state = _fx.start(&view);
        selectDemoTable(*state);
        testing::await(state->_showTableActionDialog(QStringLiteral("merge")));
        QCOMPARE(view.toasts.last(), QStringLiteral("ไม่มีโต๊ะที่มีรายการสำหรับรวม"));
        QVERIFY(view.asked.isEmpty());
    }

    void moveSelectsTheTargetGroupAndResetsTheSplit()
    {
        ScriptedView view;
        // The view answers the table dialog with the first candidate, which is why
        // lastCandidates[0] is the target below.
        view.pickTable = 0;
        auto state = _fx.start(&view);
        selectDemoTable(*state);
        // Set away from 1, so that the reset after the move can be seen.
        state->setState([&] { state->_splitPeople = 3; });
        testing::await(state->_showTableActionDialog(QStringLiteral("move")));
        QCOMPARE(view.asked, QStringList{QStringLiteral("tables:move")});
        QCOMPARE(int(view.lastCandidates.size()), int(state->_tables.size()) - 1); // every table but table 2
        const Json target = view.lastCandidates[0];
        QVERIFY(target["id"] != Json(kTableTwo));
        QCOMPARE(_fx.server->store()["unpaid_orders"][0]["table_id"], target["id"]);
        QCOMPARE(state->_selectedTableOrder["table_id"], target["id"]);
        QCOMPARE(state->_splitPeople, 1);
        // The demo names its tables "โต๊ะ 1": the word is not said twice. The notice's icon is a glyph of
        // the icon font, not a letter.
        QCOMPARE(QString::fromStdString(target["label"].get<std::string>()), QStringLiteral("โต๊ะ 1"));
        QCOMPARE(view.banners.last(), QStringLiteral("ย้ายไปโต๊ะ 1 เรียบร้อย"));
        QVERIFY(QChar(view.bannerIcons.last()).category() == QChar::Other_PrivateUse);
    }

    // The reply is well formed but says "success": false. Its error reaches the banner, and the
    // selection still names the table it had.
    void refusedTableActionLeavesTheSelection()
    {
        ScriptedView view;
        view.pickTable = 0;
        auto state = _fx.start(&view);
        selectDemoTable(*state);
        _fx.server->script(QStringLiteral("POST"), QStringLiteral("/pos/table-action"),
                           devserver::Reply::json(Json{{"success", false}, {"error", "โต๊ะไม่ว่าง"}}));
        testing::await(state->_showTableActionDialog(QStringLiteral("move")));
        QCOMPARE(view.banners.last(), QStringLiteral("Exception: โต๊ะไม่ว่าง"));
        QVERIFY(QChar(view.bannerIcons.last()).category() == QChar::Other_PrivateUse);
        QCOMPARE(state->_selectedTableOrder["table_id"], Json(kTableTwo));
    }

    // The devserver moves only the signed-in store's orders, to the store's own tables.
    void devserverRefusesUnknownAndForeignTables()
    {
        ScriptedView view;
        auto state = _fx.start(&view);
        // A copy of one of the store's own tables, changed in id and brand alone, so the refusal
        // can come from nothing but the owner.
        Json foreign = _fx.server->store()["tables"][0];
        foreign["id"] = "foreign-table";
        foreign["brand_id"] = kOtherStore.toStdString();
        _fx.server->store()["tables"].push_back(foreign);
        struct Case {
            const char *target;
            int status;
        };
        // A table that exists but belongs to another store answers 403, an id found nowhere 404.
        for (const Case &c : {Case{"foreign-table", 403}, Case{"no-such-table", 404}}) {
            const Json body{{"action", "move"}, {"source_order_ids", Json::array({kDemoOrder})}, {"target_table_id", c.target}};
            // Sent straight to the API, since the dialog offers no such table to pick.
            const app::HttpResponse response =
                testing::await(app::ApiService::postAuth(app::ApiService::tableAction(), body));
            QCOMPARE(response.statusCode, c.status);
        }
        // Neither refused request has moved the order.
        QCOMPARE(_fx.server->store()["unpaid_orders"][0]["table_id"], Json(kTableTwo));
    }
};

PLATTERA_TEST_MAIN(TestOrderCancellation)
#include "tst_order_cancellation.moc"
