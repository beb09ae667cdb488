// The walk-in cart's local draft and the held bills, on a temporary database.
#include "app/core/json_lookup.h"
#include "app/core/json_text.h"
#include "app/data/database_helper.h"
#include "app/data/sqlite_worker.h"
#include "app/pos/cart_item.h"
#include "app/pos/pos_pricing.h"
#include "app/pos/walk_in_drafts.h"
#include "tests/pos/pos_state_fixture.h"
#include "tests/support/test_main.h"

#include <QSemaphore>

using namespace posfixture;
using app::pos::PosScreenState;
using dbtest::query;

namespace {

// Seeds one order straight into the table. The total is fixed at 90.0 whatever lines follow, which
// equals two lines' worth at insertLine's price of 45, and a test can tell an untouched total by
// it. Both timestamps get the same value, so createdAt alone sets an order's age.
void insertOrder(const QString &id, const QString &brand, const char *status, const char *type = "pos",
                 const char *label = "Walk-in", const char *createdAt = "2026-01-01T08:00:00.000000Z")
{
    query("INSERT INTO orders (id, brand_id, table_label, status, total_price, type, created_at, updated_at) "
          "VALUES (?, ?, ?, ?, 90.0, ?, ?, ?)",
          {Json(id.toStdString()), Json(brand.toStdString()), Json(label), Json(status), Json(type), Json(createdAt),
           Json(createdAt)});
}

// Seeds one line at 45.0 and leaves the order's total as it is. A null status is stored as SQL
// NULL together with empty cancel columns. A status that is given, even "active", also fills
// cancelled_by and cancelled_at.
void insertLine(const QString &orderId, const char *id, const char *productId, int quantity, const char *status,
                const Json &toppings = Json(), const Json &note = Json(), const char *createdAt = "2026-01-01T08:00:01Z")
{
    // Toppings go in as JSON text, or as NULL when none are given, so a test can store the same
    // toppings in another order than the cart holds them.
    query("INSERT INTO order_items (id, order_id, product_id, product_name, quantity, price, original_price, discount, "
          "variant, note, toppings_snapshot, promotion_snapshot, status, cancelled_by, cancelled_at, created_at) "
          "VALUES (?, ?, ?, 'x', ?, 45.0, 45.0, 0.0, 'normal', ?, ?, '{}', ?, ?, ?, ?)",
          {Json(id), Json(orderId.toStdString()), Json(productId), Json(quantity), note,
           toppings.is_null() ? Json() : Json(toppings.dump()), status ? Json(status) : Json(),
           status ? Json("someone") : Json(), status ? Json("2026-01-01T08:00:02Z") : Json(), Json(createdAt)});
}

// The first value a statement finds; null when it finds no row, which the compare then fails on (where
// `.front()` would crash the program).
Json storedValue(const std::string &sql, const app::SqlArgs &args = {})
{
    // Callers select a single column, so the first entry of the first row is the value they asked
    // for.
    const app::SqlRows rows = query(sql, args);
    return rows.empty() || rows.front().empty() ? Json() : rows.front().begin().value();
}

// An order's stored total; NaN, which no compare takes, when there is no such order.
double storedTotal(const QString &orderId)
{
    const Json total = storedValue("SELECT total_price FROM orders WHERE id = ?", {Json(orderId.toStdString())});
    return total.is_number() ? total.get<double>() : qQNaN();
}

// The text is appended after FROM, so it names the table and a condition with exactly one
// placeholder, which takes `arg`. COUNT(*) yields one row even when nothing matches, so front()
// has a row to read.
qint64 rowsWhere(const std::string &sql, const QString &arg)
{
    return query("SELECT COUNT(*) AS n FROM " + sql, {Json(arg.toStdString())}).front()["n"].get<qint64>();
}

// The store's drafts as a stop now would leave them: a statement run on the database worker runs after every
// write queued before it, and the worker writes all that was queued before the process ends.
struct StoredDraft {
    // Counts the whole table, whatever the status or store, so a stray second order shows up here.
    int orders = 0;
    int lines = 0;        // not cancelled
    // Taken from the first order found, so it means something only while the database holds a
    // single order.
    double total = 0;     // the stored total_price
    // Recomputed from the stored lines with the same lineAmount the cart is summed with. A
    // difference from `total` means that the order row and its lines were not written together.
    double sumOfLines = 0;
};

// Reads orders and lines in a single job, so no queued write can land between the two reads and
// make them disagree. This lets tests check a state right behind a write without polling.
StoredDraft storedDraft()
{
    // Captures nothing and returns the result by value, so it depends on no object of the calling
    // thread.
    auto job = [](app::SqlExecutor &executor) {
        StoredDraft draft;
        const app::SqlRows orders = executor.rawQuery("SELECT total_price FROM orders");
        draft.orders = int(orders.size());
        if (!orders.empty())
            draft.total = orders.front()["total_price"].get<double>();
        // The NULL test is needed because in SQL `NULL != 'cancelled'` is not true: without it,
        // lines stored with no status would drop out of the count and the sum.
        for (const Json &line :
             executor.rawQuery("SELECT * FROM order_items WHERE status IS NULL OR status != 'cancelled'")) {
            ++draft.lines;
            draft.sumOfLines += app::pos::lineAmount(line);
        }
        return draft;
    };
    auto db = testing::await(app::DatabaseHelper::instance().database());
    return testing::await(db->run(std::move(job)));
}

// Adds up the cart in memory with the function storedDraft() uses for the rows, so comparing the
// two sums compares quantities and prices, not two ways of calculating.
double sumOfCart(const PosScreenState &state)
{
    double sum = 0;
    for (const Json &line : state._cartItems)
        sum += app::pos::lineAmount(line);
    return sum;
}

// Each line of a cart as "order_item_id × qty = amount", in order.
QStringList linesOf(const Json &cart)
{
    // Keeps only id, quantity and amount, so a cart and its restored copy can be compared even if
    // other fields of their lines differ. A line of two at 45 reads "newer-line × 2 = 90".
    QStringList lines;
    for (const Json &line : cart)
        lines << QStringLiteral("%1 × %2 = %3")
                     .arg(app::jsonText(line, "order_item_id"), app::jsonText(app::jsonMember(line, "qty")))
                     .arg(app::pos::lineAmount(line));
    return lines;
}

// Holds the database worker until release() or the end of the scope: what is queued meanwhile waits.
class WorkerHeld {
public:
    // Queues a job that blocks on a semaphore created with no permits. The job holds its own
    // shared pointer to it, so the semaphore lives until both the job and this object are done
    // with it.
    WorkerHeld()
    {
        std::function<void()> hold = [gate = _gate] { gate->acquire(); };
        _held = app::SqliteWorker::instance().submit<void>(std::move(hold));
    }
    // Frees the worker also when the scope is left by an exception; otherwise the job would wait
    // in acquire() and everything queued behind it would wait too.
    ~WorkerHeld() { release(); }
    // Can be called more than once: a test releases by hand and the destructor then finds the flag
    // set and returns. It waits for the holding job to end, not for the jobs queued behind it.
    void release()
    {
        if (_released)
            return;
        _released = true;
        _gate->release();
        _held.waitForFinished();
    }

private:
    std::shared_ptr<QSemaphore> _gate = std::make_shared<QSemaphore>();
    QFuture<void> _held;
    bool _released = false;
};

// Answers the toppings dialog with `toppings`, at once.
struct ToppingView : ScriptedView {
    Json toppings;
    // Ignores both arguments and never suspends, so the caller goes on in the same run with the
    // toppings set beforehand.
    QCoro::Task<std::optional<Json>> showToppingDialog(Json, Json) override { co_return toppings; }
};

// Makes each later insert into order_items fail, while updates, deletes and inserts of orders
// still work. ABORT undoes only the failing statement, so an order inserted earlier in the same
// transaction disappears only if the code under test rolls back.
void refuseNewLines()
{
    query("CREATE TRIGGER refuse_lines BEFORE INSERT ON order_items BEGIN SELECT RAISE(ABORT, 'disk full'); END");
}

} // namespace

// Drives the walk-in cart through the screen state and checks what reaches the database. Qt Test
// calls init() and cleanup() around each test function and each data row. Tests of the restore
// seed their rows before `_fx.start`, since starting is what reads them. The view is declared
// ahead of the state everywhere, so it is destroyed after the state that was given its address.
class TestWalkInDrafts : public QObject {
    Q_OBJECT
    StateFixture _fx;

private slots:
    void initTestCase() { _fx.initTestCase(); }
    void init() { _fx.init(); }
    void cleanup() { _fx.cleanup(); }

    void secondTapRaisesTheSameRowAndDoublesTheTotal()
    {
        ScriptedView view;
        auto state = _fx.start(&view);
        const Json americano = productById(state->_products, kAmericano);
        QVERIFY(americano.is_object());
        testing::await(state->_addToCart(americano, QStringLiteral("normal"), std::nullopt));
        // Adding to the cart finishes when the write is queued, not when it is done, so the first
        // look at the table has to poll.
        QTRY_COMPARE(dbtest::count("order_items"), qint64(1));
        const QString draftId = *state->_walkInOrderId;
        // The expected price comes from the cart instead of a constant, so a discount in the
        // fixture does not matter to this test.
        const double price = state->_cartItems[0]["price"].get<double>();
        QTRY_COMPARE(storedTotal(draftId), price);

        testing::await(state->_addToCart(americano, QStringLiteral("normal"), std::nullopt));
        // The statement needs no condition because the second tap must not have made a second row;
        // the order count at the end checks the same for the draft.
        QTRY_COMPARE(storedValue("SELECT quantity FROM order_items"), Json(2));
        QTRY_COMPARE(storedTotal(draftId), 2 * price);
        const app::SqlRows orders = query("SELECT * FROM orders");
        QVERIFY(!orders.empty());
        QCOMPARE(orders[0]["id"], Json(draftId.toStdString()));
        QCOMPARE(orders[0]["status"], Json("pending"));
        QCOMPARE(orders[0]["table_label"], Json("Walk-in"));
        QCOMPARE(orders[0]["brand_id"], Json(kStore.toStdString()));
        const app::SqlRows items = query("SELECT * FROM order_items");
        QVERIFY(!items.empty());
        // The cart line carries the id of its stored row. This link is what lets a later change
        // find the row to update.
        QCOMPARE(items[0]["id"], state->_cartItems[0]["order_item_id"]);
        QCOMPARE(items[0]["status"], Json("active"));
        QCOMPARE(dbtest::count("orders"), qint64(1));
    }

    // Three quick taps (a second of the same product among them), then a topping on a line: right behind
    // each write the draft holds every line, and a total that is theirs.
    void theDraftIsWholeRightBehindEachWrite()
    {
        ToppingView view;
        view.toppings = Json::array({Json{{"topping_id", "egg"}, {"name", "ไข่"}, {"price", 10}, {"qty", 2}}});
        auto state = _fx.start(&view);
        const Json americano = productById(state->_products, kAmericano);
        const Json latte = productById(state->_products, kLatte);
        for (const Json &product : {americano, latte, americano})
            testing::await(state->_addToCart(product, QStringLiteral("normal"), std::nullopt)); // ends once queued
        // No polling here on purpose: the read is queued behind the three writes, so whatever it
        // finds is what those writes left.
        StoredDraft draft = storedDraft();
        QCOMPARE(draft.orders, 1);
        // Three taps on two products: the second americano raises the first line to 2, so there
        // are two lines, not three.
        QCOMPARE(draft.lines, 2);
        QCOMPARE(draft.sumOfLines, sumOfCart(*state));
        QCOMPARE(draft.total, draft.sumOfLines);

        // Index 1 is the latte, the second product tapped. The task is kept instead of awaited so
        // that the stored draft is read straight behind the write, before anything else the edit
        // may still do.
        QCoro::Task<> edit = state->_onAddToppingToCartItem(1); // the dialog answers at once; the write is queued
        draft = storedDraft();
        QCOMPARE(draft.sumOfLines, sumOfCart(*state));
        QCOMPARE(draft.total, draft.sumOfLines);
        // Keeps the two compares above from passing on an empty draft, where every sum is 0.
        QVERIFY(draft.total > 0);
        // Lets the edit run to its end while the state and the view it uses still exist.
        testing::await(std::move(edit));
    }

    // A line the database refuses takes its draft's row and total with it: no draft row without its line.
    void aRefusedLineLeavesNoDraftRow()
    {
        ScriptedView view;
        auto state = _fx.start(&view);
        // Set only after the start, so that the tap is the first thing to meet the refusal.
        refuseNewLines();
        // Must exist before the tap, or the error could be logged with nobody listening.
        dbtest::LogCapture log;
        testing::await(state->_addToCart(productById(state->_products, kAmericano), QStringLiteral("normal"),
                                         std::nullopt));
        // The write fails after the tap has returned, and the log line is the sign that it was
        // tried. Counting rows before that would find zero and pass without testing anything. The
        // time allowed is the one testing::await uses.
        QTRY_VERIFY_WITH_TIMEOUT(!log.lines(QStringLiteral("_persistWalkInCartItem error")).isEmpty(),
                                 int(testing::detail::awaitLimit().count()));
        // Zero orders, not just zero lines, shows that the order row and its first line are
        // written as one unit.
        QCOMPARE(dbtest::count("orders"), qint64(0));
        QCOMPARE(dbtest::count("order_items"), qint64(0));
    }

    // Each entry in lineStatuses becomes one stored line, an empty one meaning a NULL status. The
    // last two columns are the sizes expected for the cart and for its list of cancelled lines
    // after the start.
    void restartRestoresTheStoresPendingDraft_data()
    {
        QTest::addColumn<QString>("brand");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QStringList>("lineStatuses");
        QTest::addColumn<int>("active");
        QTest::addColumn<int>("cancelled");
        // A NULL status counts as active, so these three lines give a cart of two and one
        // cancelled line.
        const QStringList mixed{QStringLiteral("active"), QString(), QStringLiteral("cancelled")};
        QTest::newRow("two active, one cancelled") << kStore << "pos" << mixed << 2 << 1;
        // The capitals check that the status is matched without regard to case. With no line left
        // to sell the order is not restored at all, so even the list of cancelled lines stays
        // empty.
        QTest::newRow("only cancelled lines") << kStore << "pos" << QStringList{QStringLiteral("CANCELLED")} << 0 << 0;
        QTest::newRow("another store's draft") << kOtherStore << "pos" << mixed << 0 << 0;
        QTest::newRow("not a till draft") << kStore << "table" << mixed << 0 << 0;
    }

    // Seeds one order with the row's brand and type, starts the till, and expects the order back
    // only if it is this store's, of the till's type and has a line that is not cancelled.
    void restartRestoresTheStoresPendingDraft()
    {
        QFETCH(QString, brand);
        QFETCH(QString, type);
        QFETCH(QStringList, lineStatuses);
        QFETCH(int, active);
        QFETCH(int, cancelled);
        const QString draft = QStringLiteral("draft-1");
        insertOrder(draft, brand, "pending", type.toUtf8().constData());
        for (int i = 0; i < lineStatuses.size(); ++i) {
            const QByteArray id = "line-" + QByteArray::number(i);
            const QByteArray status = lineStatuses[i].toUtf8();
            // The first line inserted gets the latest timestamp, :05 against :01, so a restore
            // that used insertion order would put line-0 first and fail the check on line-1 below.
            insertLine(draft, id.constData(), kAmericano, 1, lineStatuses[i].isEmpty() ? nullptr : status.constData(),
                       Json(), Json(), i == 0 ? "2026-01-01T08:00:05Z" : "2026-01-01T08:00:01Z");
        }
        ScriptedView view;
        auto state = _fx.start(&view);
        QCOMPARE(int(state->_cartItems.size()), active);
        QCOMPARE(int(state->_cancelledCartItems.size()), cancelled);
        // The order id is set exactly when a line came back; an id without lines would tie the
        // next tap to the old order.
        QCOMPARE(state->_walkInOrderId.has_value(), active > 0);
        // The checks below read the id and the first entries of both lists, which do not exist
        // when nothing was restored.
        if (active == 0)
            return;
        QCOMPARE(*state->_walkInOrderId, draft);
        QCOMPARE(state->_cartItems[0]["order_item_id"], Json("line-1")); // by created_at
        QCOMPARE(state->_cancelledCartItems[0]["cancelled_by"], Json("someone"));
        QCOMPARE(state->_cancelledCartItems[0]["status"], Json("cancelled"));
    }

    // The same toppings written in two ways must give one key. `a` is an array naming one topping
    // by "id" without a count, which is taken as 1. `b` is JSON text with the entries swapped and
    // one count under "quantity". Both become "t1:1,t2:2", sorted by id.
    void toppingsKeyIgnoresOrder()
    {
        const Json a = Json::array({Json{{"topping_id", "t2"}, {"qty", 2}}, Json{{"id", "t1"}}});
        const Json b = Json(Json::array({Json{{"topping_id", "t1"}, {"quantity", 1}}, Json{{"topping_id", "t2"}, {"qty", 2}}}).dump());
        QCOMPARE(app::pos::toppingsKey(a), QStringLiteral("t1:1,t2:2"));
        QCOMPARE(app::pos::toppingsKey(a), app::pos::toppingsKey(b));
        QCOMPARE(app::pos::toppingsKey(Json()), QString());
    }

    // The next number is one above the highest in use, so gaps are not filled: 2 and 7 give 8, not
    // 3.
    void nextHeldBillLabel_data()
    {
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QString>("next");
        QTest::newRow("2 and 7") << QStringList{QStringLiteral("พักบิล 2"), QStringLiteral("พักบิล 7")} << "พักบิล 8";
        QTest::newRow("no blank") << QStringList{QStringLiteral("พักบิล3")} << "พักบิล 4";
        // The number must end the label. A label with words after it is some other name, so its 2
        // does not count and numbering starts at 1.
        QTest::newRow("others ignored") << QStringList{QStringLiteral("Walk-in"), QStringLiteral("พักบิล 2 ชั้นบน")}
                                         << "พักบิล 1";
        QTest::newRow("none") << QStringList{} << "พักบิล 1";
    }

    void nextHeldBillLabel()
    {
        QFETCH(QStringList, labels);
        QFETCH(QString, next);
        // Starts as an empty array so that the row without labels passes an empty list, not a JSON
        // null.
        Json bills = Json::array();
        for (const QString &label : labels)
            bills.push_back(Json{{"table_label", label.toStdString()}});
        QCOMPARE(app::pos::nextHeldBillLabel(bills), next);
    }

    // Held as "พักบิล 8" beside bills 2 and 7, then recalled into an empty cart without its cancelled line.
    void holdThenRecallAsTheCart()
    {
        // Bill 2 is newer than bill 7, so the expected 8 can come only from the highest number and
        // not from the most recent bill.
        insertOrder(QStringLiteral("bill-2"), kStore, "paused", "pos", "พักบิล 2", "2026-01-01T07:00:00Z");
        insertOrder(QStringLiteral("bill-7"), kStore, "paused", "pos", "พักบิล 7", "2026-01-01T06:00:00Z");
        ScriptedView view;
        auto state = _fx.start(&view);
        QVERIFY(state->_hasPausedBills);
        const Json americano = productById(state->_products, kAmericano);
        testing::await(state->_addToCart(americano, QStringLiteral("normal"), std::nullopt));
        QTRY_COMPARE(dbtest::count("order_items"), qint64(1));
        // Copied now because holding the bill clears the id in the state.
        const QString draftId = *state->_walkInOrderId;

        // Holding empties the cart and forgets the order id, while the order itself stays in the
        // table under the same id, paused and renamed.
        testing::await(state->_handleSmartHoldAction(1));
        QVERIFY(state->_cartItems.empty());
        QVERIFY(!state->_walkInOrderId);
        QCOMPARE(view.toasts.last(), QStringLiteral("พักบิล \"พักบิล 8\" เรียบร้อยแล้ว"));
        const app::SqlRows held = query("SELECT status, table_label FROM orders WHERE id = ?", {Json(draftId.toStdString())});
        QVERIFY(!held.empty());
        QCOMPARE(held[0]["status"], Json("paused"));
        QCOMPARE(held[0]["table_label"], Json("พักบิล 8"));

        // One more line on the held bill that was cancelled before it was held.
        insertLine(draftId, "gone", kLatte, 1, "cancelled");
        // The last argument chooses between taking the bill as the cart (false) and merging it
        // into the cart already there (true).
        testing::await(state->_loadAndMergePausedBill(draftId, QStringLiteral("พักบิล 8"), false));
        QCOMPARE(int(state->_cartItems.size()), 1);
        QCOMPARE(state->_cartItems[0]["id"], Json(kAmericano));
        QCOMPARE(*state->_walkInOrderId, draftId);
        // A recalled bill becomes "draft" and not "pending", the status of a cart begun with a
        // tap. Either one marks an order that is being built.
        QCOMPARE(storedValue("SELECT status FROM orders WHERE id = ?", {Json(draftId.toStdString())}), Json("draft"));
        QCOMPARE(view.toasts.last(), QStringLiteral("เรียกคืนบิล \"พักบิล 8\" สำเร็จแล้ว"));
    }

    // The stored total follows the cart while it is being built, new or recalled, and is that of its own
    // lines that are not cancelled; a bill held or cancelled meanwhile keeps its own.
    void theTotalLandsOnlyOnABillBeingBuilt_data()
    {
        // The line is raised from 2 to 3, so a total that follows it becomes 3 × 45 = 135, and one
        // left alone stays at the seeded 90. The last two rows add five lattes that must not
        // count: including them would give 135 + 225 = 360.
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("beside"); // another stored line
        QTest::addColumn<double>("stored");
        QTest::newRow("new cart") << "pending" << "" << 135.0;
        QTest::newRow("recalled held bill") << "draft" << "" << 135.0;
        QTest::newRow("held again") << "paused" << "" << 90.0;
        QTest::newRow("cancelled") << "cancelled" << "" << 90.0;
        QTest::newRow("paid") << "paid" << "" << 90.0;
        QTest::newRow("beside a cancelled line") << "pending" << "cancelled line" << 135.0;
        QTest::newRow("beside another order's line") << "pending" << "another order's line" << 135.0;
    }
    // Calls writeLine directly, without a screen state, because the rule about which orders take a
    // new total must hold in the write itself, whatever the cart believes the order's status is.
    void theTotalLandsOnlyOnABillBeingBuilt()
    {
        QFETCH(QString, status);
        QFETCH(QString, beside);
        insertOrder(QStringLiteral("bill-1"), kStore, status.toUtf8().constData());
        insertLine(QStringLiteral("bill-1"), "line-1", kAmericano, 2, nullptr);
        if (beside == QLatin1String("cancelled line")) {
            insertLine(QStringLiteral("bill-1"), "dropped", kLatte, 5, "cancelled");
        } else if (beside == QLatin1String("another order's line")) {
            insertOrder(QStringLiteral("bill-2"), kStore, "paused", "pos", "พักบิล 1");
            insertLine(QStringLiteral("bill-2"), "other", kLatte, 5, nullptr);
        }
        // Read back from the table so that writeLine gets a row with all its columns; only the
        // quantity is then changed.
        const app::SqlRows lines = query("SELECT * FROM order_items WHERE id = 'line-1'");
        QVERIFY(!lines.empty());
        Json line = lines[0];
        line["quantity"] = 3;
        testing::await(app::pos::drafts::writeLine(QStringLiteral("bill-1"), kStore, std::move(line),
                                                   QStringLiteral("2026-01-01T09:00:00Z")));
        // Compares with the "stored" column of the current data row.
        QTEST(storedTotal(QStringLiteral("bill-1")), "stored");
    }

    // A held bill recalled as the cart: each line added afterwards raises its stored total.
    void aRecalledBillsTotalFollowsItsCart()
    {
        insertOrder(QStringLiteral("bill-3"), kStore, "paused", "pos", "พักบิล 3");
        insertLine(QStringLiteral("bill-3"), "held-line", kAmericano, 2, nullptr);
        ScriptedView view;
        auto state = _fx.start(&view);
        testing::await(state->_loadAndMergePausedBill(QStringLiteral("bill-3"), QStringLiteral("พักบิล 3"), false));
        QCOMPARE(storedValue("SELECT status FROM orders"), Json("draft"));
        testing::await(state->_addToCart(productById(state->_products, kLatte), QStringLiteral("normal"), std::nullopt));
        QCOMPARE(int(state->_cartItems.size()), 2);
        // Summed from the cart in memory; the stored total has to reach the same figure once the
        // queued write is done.
        double expected = 0;
        for (const Json &line : state->_cartItems)
            expected += app::pos::lineAmount(line);
        // The held bill alone comes to 90, so this makes sure the latte adds something; otherwise
        // a total that never moved would pass.
        QVERIFY(expected > 90);
        QTRY_COMPARE(storedTotal(QStringLiteral("bill-3")), expected);
    }

    // A held bill recalled, maybe given one more line, then the till stops: the next start brings the bill
    // back as the cart, under its own id and label, with every line and the total it showed.
    void aRecalledBillComesBackAtTheNextStart_data()
    {
        QTest::addColumn<bool>("lineAfterRecall");
        QTest::newRow("as recalled") << false;
        QTest::newRow("a line added after the recall") << true;
    }
    void aRecalledBillComesBackAtTheNextStart()
    {
        QFETCH(bool, lineAfterRecall);
        // The id and the cart are kept outside the inner block because the first state, which
        // stands for the till before it stops, is destroyed at the end of that block.
        QString billId;
        Json cart;
        {
            ScriptedView view;
            auto state = _fx.start(&view);
            testing::await(state->_addToCart(productById(state->_products, kAmericano), QStringLiteral("normal"),
                                             std::nullopt));
            QVERIFY(state->_walkInOrderId);
            billId = *state->_walkInOrderId;
            // With no other bill held, this one gets the label "พักบิล 1", which the recall on the
            // next line passes and the last checks expect to find unchanged.
            testing::await(state->_handleSmartHoldAction(1));
            testing::await(state->_loadAndMergePausedBill(billId, QStringLiteral("พักบิล 1"), false));
            QCOMPARE(state->_walkInOrderId, std::optional<QString>(billId));
            if (lineAfterRecall)
                testing::await(state->_addToCart(productById(state->_products, kLatte), QStringLiteral("normal"),
                                                 std::nullopt));
            cart = state->_cartItems;
        } // the till stops: what it queued is still written

        // A second start on the same database; nothing but the stored rows links it to the first.
        ScriptedView view;
        auto state = _fx.start(&view);
        QCOMPARE(state->_walkInOrderId, std::optional<QString>(billId));
        QCOMPARE(linesOf(state->_cartItems), linesOf(cart));
        QCOMPARE(int(state->_cartItems.size()), lineAfterRecall ? 2 : 1);
        // The recalled bill has the status "draft", so it must come back as the cart and not also
        // be counted among the held bills.
        QVERIFY(!state->_hasPausedBills);
        const app::SqlRows bill = query("SELECT status, table_label FROM orders WHERE id = ?", {Json(billId.toStdString())});
        QVERIFY(!bill.empty());
        QCOMPARE(bill[0]["status"], Json("draft"));
        QCOMPARE(bill[0]["table_label"], Json("พักบิล 1"));
        QCOMPARE(storedTotal(billId), sumOfCart(*state));
    }

    // Carts' orders left by earlier runs: the newest comes back as the cart; each older one, when it has a line
    // to sell, is held again under the next number ("พักบิล 2" was given again after its recall), the oldest
    // first, so that the numbers follow their age.
    void anOlderCartOrderIsHeldBesideTheRestoredOne_data()
    {
        // Each row gives the status of the older orders and of the newest one, whether the older
        // ones still have a line to sell, and how many there are.
        QTest::addColumn<QString>("older");
        QTest::addColumn<QString>("newer");
        QTest::addColumn<bool>("olderSells"); // its line is not cancelled
        QTest::addColumn<int>("olderCount");
        QTest::newRow("recalled bill before a walk-in draft") << "draft" << "pending" << true << 1;
        QTest::newRow("walk-in draft before a recalled bill") << "pending" << "draft" << true << 1;
        // An order with nothing to sell is not held; it keeps its status and label.
        QTest::newRow("older draft with only a cancelled line") << "pending" << "pending" << false << 1;
        QTest::newRow("three older walk-in drafts") << "pending" << "pending" << true << 3;
    }
    void anOlderCartOrderIsHeldBesideTheRestoredOne()
    {
        QFETCH(QString, older);
        QFETCH(QString, newer);
        QFETCH(bool, olderSells);
        QFETCH(int, olderCount);
        // A recalled bill keeps the label it was held under. Here that is "พักบิล 2", the same as
        // the bill held below, so holding it again under its old label would leave two bills with
        // one name.
        const auto labelOf = [](const QString &status) { return status == QLatin1String("draft") ? "พักบิล 2" : "Walk-in"; };
        // Takes number 2, so the first order to be held again must get 3.
        insertOrder(QStringLiteral("held"), kStore, "paused", "pos", "พักบิล 2", "2026-01-01T06:00:00Z");
        for (int age = 1; age <= olderCount; ++age) { // older-1 the oldest
            const QString id = QStringLiteral("older-%1").arg(age);
            // The age becomes the minutes: older-1 is stamped 07:01 and older-3 07:03, all after
            // the held bill at 06:00 and before the newest order at 09:00.
            insertOrder(id, kStore, older.toUtf8().constData(), "pos", labelOf(older),
                        QStringLiteral("2026-01-01T07:%1:00Z").arg(age, 2, 10, QLatin1Char('0')).toUtf8().constData());
            insertLine(id, qPrintable(id + QStringLiteral("-line")), kLatte, 1, olderSells ? nullptr : "cancelled");
        }
        insertOrder(QStringLiteral("newer"), kStore, newer.toUtf8().constData(), "pos", labelOf(newer),
                    "2026-01-01T09:00:00Z");
        insertLine(QStringLiteral("newer"), "newer-line", kAmericano, 2, nullptr);

        ScriptedView view;
        auto state = _fx.start(&view);
        QCOMPARE(state->_walkInOrderId, std::optional<QString>(QStringLiteral("newer")));
        // Exactly one line: the older orders' lattes must not be mixed into the restored cart.
        QCOMPARE(linesOf(state->_cartItems), QStringList{QStringLiteral("newer-line × 2 = 90")});
        QStringList left;
        QStringList expected;
        for (int age = 1; age <= olderCount; ++age) {
            const QString id = QStringLiteral("older-%1").arg(age);
            // Looping over the result copes with an order that is gone: it adds no entry, and the
            // final compare fails instead of reading a missing row.
            for (const Json &row : query("SELECT status, table_label FROM orders WHERE id = ?", {Json(id.toStdString())}))
                left << id + QLatin1Char(' ') + app::jsonText(row, "status") + QLatin1Char(' ') + app::jsonText(row, "table_label");
            // Older orders with a line to sell get 2 + age, so three of them become 3, 4 and 5
            // from the oldest on. One without keeps what it had, for example "older-1 pending
            // Walk-in".
            expected << id + QLatin1Char(' ') +
                            (olderSells ? QStringLiteral("paused พักบิล %1").arg(2 + age)
                                        : older + QLatin1Char(' ') + QString::fromUtf8(labelOf(older)));
        }
        QCOMPARE(left, expected);
    }

    // A cart the cashier begins before the start's restore has read the stored bill stays the cart, and the
    // stored bill goes among the held bills. It is stamped later than the till's clock now reads (the clock set
    // back since), so it is the newest order beside the new cart's own.
    void aCartBegunWhileTheRestoreRunsIsKept_data()
    {
        QTest::addColumn<bool>("tapFirst");
        QTest::newRow("tap while the restore reads") << false;
        QTest::newRow("tap before the restore") << true;
    }
    void aCartBegunWhileTheRestoreRunsIsKept()
    {
        QFETCH(bool, tapFirst);
        ScriptedView view;
        auto state = _fx.start(&view); // nothing stored yet
        // Inserted after the start, whose own restore therefore did not see it; the test runs the
        // restore again itself.
        insertOrder(QStringLiteral("stored"), kStore, "draft", "pos", "พักบิล 1", "2999-01-01T08:00:00Z");
        insertLine(QStringLiteral("stored"), "stored-line", kAmericano, 2, nullptr);
        const Json latte = productById(state->_products, kLatte);
        if (tapFirst) {
            // Here the cart is complete before the restore begins, so the restore must notice it
            // at the outset.
            testing::await(state->_addToCart(latte, QStringLiteral("normal"), std::nullopt));
            testing::await(state->_restoreWalkInDraftOrder());
        } else {
            // Holding the worker fixes the order of events: the restore has asked for its rows but
            // has no answer when the tap fills the cart, so it must look at the cart again after
            // its read. The tap can still finish, since it waits only until its write is queued.
            WorkerHeld worker;
            QCoro::Task<> restore = state->_restoreWalkInDraftOrder(); // its read waits behind the worker
            testing::await(state->_addToCart(latte, QStringLiteral("normal"), std::nullopt));
            // Has to come before the restore is awaited, because the restore's read cannot run
            // while the worker is held.
            worker.release();
            testing::await(std::move(restore));
        }
        QCOMPARE(int(state->_cartItems.size()), 1);
        QCOMPARE(state->_cartItems[0]["id"], Json(kLatte));
        QVERIFY(state->_walkInOrderId);
        const QString cartId = *state->_walkInOrderId;
        QCOMPARE(storedValue("SELECT status FROM orders WHERE id = ?", {Json(cartId.toStdString())}), Json("pending"));
        QCOMPARE(storedValue("SELECT status FROM orders WHERE id = 'stored'"), Json("paused"));
        // Setting the stored bill aside must not cost it its line.
        QCOMPARE(rowsWhere("order_items WHERE order_id = ?", QStringLiteral("stored")), qint64(1));
    }

    // A line raised after its product's price changed (a new price, a discount ended) is stored at the price
    // the cart shows, not at today's: its price, original price, discount and promotion alike.
    void aRaisedLineIsStoredAtThePriceTheCartShows()
    {
        using app::pos::PriceBreakdown;
        ScriptedView view;
        auto state = _fx.start(&view);
        // A changeable copy: the test raises its price below and taps with it again, as if the
        // catalogue had changed.
        Json americano = productById(state->_products, kAmericano);
        QVERIFY(americano.is_object());
        testing::await(state->_addToCart(americano, QStringLiteral("normal"), std::nullopt));
        QCOMPARE(int(state->_cartItems.size()), 1);
        // Taken before anything changes; this is what the stored line must still say at the end.
        const PriceBreakdown shown = app::pos::linePrice(state->_cartItems[0]);
        QVERIFY(shown.promotionSnapshot.is_object()); // the coffee discount
        americano["price"] = 60;
        state->setState([&state] { state->_discounts = Json::array(); });
        const PriceBreakdown today = state->_calculatePrice(americano, QStringLiteral("normal"));
        // All four parts must differ from what the cart shows. If one were equal, the check on
        // that part below would pass even for a line stored at today's price.
        QVERIFY(today.final != shown.final && today.original != shown.original && today.discount != shown.discount &&
                today.promotionSnapshot != shown.promotionSnapshot);
        testing::await(state->_addToCart(americano, QStringLiteral("normal"), std::nullopt));
        // The changed price does not make it another product line: the tap raises the existing one
        // to 2.
        QCOMPARE(state->_cartItems[0]["qty"], Json(2));
        const StoredDraft draft = storedDraft();
        QCOMPARE(draft.lines, 1);
        QCOMPARE(draft.sumOfLines, sumOfCart(*state));
        QCOMPARE(draft.total, draft.sumOfLines);
        // The stored line as the till reads it back.
        const app::SqlRows rows = query("SELECT * FROM order_items");
        QCOMPARE(int(rows.size()), 1);
        // Goes through the state's own conversion from row to cart line, so the check covers what
        // a restart would show and not just the raw columns.
        const PriceBreakdown stored = app::pos::linePrice(state->_cartItemFromDraftRow(QString(), rows[0]));
        QCOMPARE(stored.final, shown.final);
        QCOMPARE(stored.original, shown.original);
        QCOMPARE(stored.discount, shown.discount);
        QCOMPARE(stored.promotionSnapshot, shown.promotionSnapshot);
    }

    // The bill's americano matches the cart's in product, variant, note and toppings, so the two
    // add up to one line. The product missing from the catalogue stays a line of its own.
    void mergeSumsAnEqualLineAndRewritesTheDraft()
    {
        const Json toppings = Json::array({Json{{"topping_id", "t1"}, {"qty", 1}}, Json{{"topping_id", "t2"}, {"qty", 2}}});
        // The same toppings the other way round; the lines may match only if topping order is
        // ignored.
        Json reversed = Json::array({toppings[1], toppings[0]});
        insertOrder(QStringLiteral("bill-1"), kStore, "paused", "pos", "พักบิล 1");
        insertLine(QStringLiteral("bill-1"), "bill-line", kAmericano, 2, nullptr, reversed, Json("หวานน้อย"));
        // Five cancelled pieces: if they were counted, the merged line would read 8 instead of 3.
        insertLine(QStringLiteral("bill-1"), "bill-dropped", kAmericano, 5, "cancelled");
        insertLine(QStringLiteral("bill-1"), "bill-unknown", "no-such-product", 1, "active");
        ScriptedView view;
        auto state = _fx.start(&view);
        testing::await(state->_addToCart(productById(state->_products, kAmericano), QStringLiteral("normal"),
                                         std::optional<QString>(QStringLiteral("หวานน้อย"))));
        // Puts the toppings on the cart line directly, without going through the dialog.
        state->setState([&] { state->_cartItems[0]["toppings_snapshot"] = toppings; });
        // Three lines seeded on the bill and the one just tapped; the merge starts only when the
        // draft's own line is stored.
        QTRY_COMPARE(dbtest::count("order_items"), qint64(4));
        const QString draftId = *state->_walkInOrderId;

        testing::await(state->_loadAndMergePausedBill(QStringLiteral("bill-1"), QStringLiteral("พักบิล 1"), true));
        QCOMPARE(view.toasts.last(), QStringLiteral("รวมบิล \"พักบิล 1\" เข้ากับตะกร้าปัจจุบันแล้ว"));
        QCOMPARE(int(state->_cartItems.size()), 2);
        // One from the cart and two from the bill.
        QCOMPARE(state->_cartItems[0]["qty"], Json(3));
        QCOMPARE(state->_cartItems[1]["id"], Json("no-such-product"));
        // The line enters the cart under a new id, since its old row is deleted with the bill.
        QVERIFY(state->_cartItems[1]["order_item_id"] != Json("bill-unknown"));
        QCOMPARE(rowsWhere("orders WHERE id = ?", QStringLiteral("bill-1")), qint64(0));
        // All the bill's lines go with it, the cancelled one included.
        QCOMPARE(rowsWhere("order_items WHERE order_id = ?", QStringLiteral("bill-1")), qint64(0));
        // The draft holds the merged line only: the product that left the catalogue stays in the cart.
        const app::SqlRows rows = query("SELECT * FROM order_items WHERE order_id = ?", {Json(draftId.toStdString())});
        QCOMPARE(int(rows.size()), 1);
        QCOMPARE(rows[0]["quantity"], Json(3));
        QCOMPARE(app::pos::toppingsKey(rows[0]["toppings_snapshot"]), QStringLiteral("t1:1,t2:2"));
        // Its total is that of its lines, not of the cart.
        QCOMPARE(storedTotal(draftId), app::pos::lineAmount(rows[0]));
        QVERIFY(!state->_hasPausedBills);
    }

    // A merge the database cannot write changes nothing: the held bill, the draft's lines and the cart stay.
    void aMergeThatCannotBeWrittenChangesNothing()
    {
        // The merge has to add the latte to the draft, since the cart holds none, and that insert
        // is the one refused.
        insertOrder(QStringLiteral("bill-1"), kStore, "paused", "pos", "พักบิล 1");
        insertLine(QStringLiteral("bill-1"), "bill-line", kLatte, 2, nullptr);
        ScriptedView view;
        auto state = _fx.start(&view);
        testing::await(state->_addToCart(productById(state->_products, kAmericano), QStringLiteral("normal"),
                                         std::nullopt));
        // Waits for the tapped line to be stored, because the refusal set below would otherwise
        // hit the tap's own insert and not the merge.
        QTRY_COMPARE(dbtest::count("order_items"), qint64(2));
        // A full copy, so that the compare at the end covers every field of every line.
        const Json cart = state->_cartItems;
        const QString draftId = *state->_walkInOrderId;
        refuseNewLines();

        testing::await(state->_loadAndMergePausedBill(QStringLiteral("bill-1"), QStringLiteral("พักบิล 1"), true));
        // Only the start of the message is checked; the rest carries the error's own text.
        QVERIFY(view.toasts.last().startsWith(QStringLiteral("เรียกคืนบิลล้มเหลว: ")));
        QCOMPARE(rowsWhere("orders WHERE status = 'paused' AND id = ?", QStringLiteral("bill-1")), qint64(1));
        QCOMPARE(rowsWhere("order_items WHERE order_id = ?", QStringLiteral("bill-1")), qint64(1));
        QCOMPARE(rowsWhere("order_items WHERE order_id = ?", draftId), qint64(1));
        QCOMPARE(state->_cartItems, cart);
        QCOMPARE(*state->_walkInOrderId, draftId);
    }

    // Another store's held bill on the same terminal: not counted, not listed, not recallable, not deletable.
    void anotherStoresHeldBillStaysOutOfReach()
    {
        insertOrder(QStringLiteral("foreign"), kOtherStore, "paused", "pos", "พักบิล 1");
        insertLine(QStringLiteral("foreign"), "foreign-line", kAmericano, 1, nullptr);
        ScriptedView view;
        auto state = _fx.start(&view);
        QVERIFY(!state->_hasPausedBills);

        // With an empty cart and no held bill of this store, the action ends in a message and
        // opens no list.
        testing::await(state->_handleSmartHoldAction(0));
        QCOMPARE(view.toasts.last(), QStringLiteral("ไม่มีสินค้าให้พักบิล และไม่มีบิลค้างในระบบ"));
        QVERIFY(view.asked.isEmpty());

        testing::await(state->_loadAndMergePausedBill(QStringLiteral("foreign"), QStringLiteral("พักบิล 1"), false));
        QVERIFY(view.toasts.last().startsWith(QStringLiteral("เรียกคืนบิลล้มเหลว: ")));
        QVERIFY(state->_cartItems.empty());
        // Tried as a merge too, since recalling and merging must both refuse a bill of another
        // store.
        testing::await(state->_loadAndMergePausedBill(QStringLiteral("foreign"), QStringLiteral("พักบิล 1"), true));
        QVERIFY(state->_cartItems.empty());
        QCOMPARE(storedValue("SELECT status FROM orders"), Json("paused"));

        // Deleting with this store's id finds no such order and must throw, not end quietly.
        QVERIFY_THROWS_EXCEPTION(std::exception, testing::await(app::pos::drafts::deleteHeldBill(
                                                     QStringLiteral("foreign"), kStore)));
        QCOMPARE(dbtest::count("order_items"), qint64(1)); // rolled back: lines first, then the missing order
    }

    void deletingFromTheListRunsTheHoldActionAgain()
    {
        insertOrder(QStringLiteral("bill-a"), kStore, "paused", "pos", "พักบิล 1", "2026-01-01T07:00:00Z");
        insertLine(QStringLiteral("bill-a"), "a-line", kAmericano, 1, nullptr);
        insertOrder(QStringLiteral("bill-b"), kStore, "paused", "pos", "พักบิล 2", "2026-01-01T08:00:00Z");
        insertLine(QStringLiteral("bill-b"), "b-line", kLatte, 1, nullptr);
        ScriptedView view;
        auto state = _fx.start(&view);
        // An empty cart and two held bills: the till cannot choose for the cashier, so it asks
        // with the list.
        testing::await(state->_handleSmartHoldAction(0));
        QCOMPARE(view.asked, QStringList{QStringLiteral("billList:recall")});
        QCOMPARE(view.lastBills[0]["id"], Json("bill-b")); // newest first

        QVERIFY(testing::await(state->deletePausedBill(view.lastBills[0])));
        QCOMPARE(rowsWhere("order_items WHERE order_id = ?", QStringLiteral("bill-b")), qint64(0));
        QCOMPARE(rowsWhere("orders WHERE id = ?", QStringLiteral("bill-b")), qint64(0));
        QVERIFY(view.toasts.contains(QStringLiteral("ลบบิลที่พักไว้เรียบร้อยแล้ว")));
        // One bill left and an empty cart: the hold action recalls it at once.
        QTRY_COMPARE(int(state->_cartItems.size()), 1);
        QCOMPARE(*state->_walkInOrderId, QStringLiteral("bill-a"));
    }
};

// The include after this line is needed because the class with Q_OBJECT is defined in this source
// file and not in a header, so its generated code has to be compiled here.
PLATTERA_TEST_MAIN(TestWalkInDrafts)
#include "tst_walk_in_drafts.moc"
