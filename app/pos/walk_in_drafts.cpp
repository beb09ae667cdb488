/*
 * Keeps the walk-in cart and the held bills as `orders` and `order_items` rows, next to the plain
 * functions that label, merge and build those rows. An order's status says who owns it: "pending"
 * or "draft" belongs to a cart, "paused" is held. The functions in `drafts` pack their statements
 * into a job and await it through onWorker or, where writes must stand or fall together,
 * inTransaction. Jobs that write a cart's lines end with storeTotalOfLines, which sums the rows
 * just written. A missing bill or draft is reported by throwing inside the job.
 */
#include "app/pos/walk_in_drafts.h"

#include "app/core/json_lookup.h"
#include "app/core/json_number.h"
#include "app/core/json_text.h"
#include "app/data/database_helper.h"
#include "app/pos/cart_item.h"

#include <QRegularExpression>

#include <algorithm>
#include <stdexcept>

namespace app::pos {

// An entry without a quantity counts as one: [{topping_id: 7, qty: 2}, {id: 3}] gives "3:1,7:2".
// The sort is by text, so "10:1" comes before "3:1"; that is enough, since keys are compared for
// equality. Entries of the same topping are not summed: "3:1,3:1" and "3:2" are different keys.
QString toppingsKey(const Json &toppings)
{
    QStringList parts;
    for (const Json &entry : decodeToppingsList(toppings)) {
        const Json &id = jsonFirstPresent(entry, {"topping_id", "id"});
        const Json &qty = jsonFirstPresent(entry, {"qty", "quantity"});
        parts << jsonText(id) + QLatin1Char(':') + (qty.is_null() ? QStringLiteral("1") : jsonText(qty));
    }
    std::sort(parts.begin(), parts.end());
    return parts.join(QLatin1Char(','));
}

namespace {

// A missing note matches only another missing note, so a line without a note and one whose note is
// an empty text stay two lines.
bool sameNoteOrBothMissing(const Json &a, const Json &b)
{
    if (a.is_null() || b.is_null())
        return a.is_null() && b.is_null();
    return jsonText(a) == jsonText(b);
}

// Falls back to 1 for a line without a quantity; a fraction is cut off, 2.7 becoming 2.
int quantityOf(const Json &line)
{
    return int(jsonNumberOr(jsonMember(line, "qty"), 1));
}

} // namespace

// The bill's lines are matched against the cart as it grows, so two equal lines within the bill
// also end up as one. A cart that is not an array starts empty, and a bill that is not one adds
// nothing.
Json mergeHeldBillLines(Json cart, const Json &billLines)
{
    if (!cart.is_array())
        cart = Json::array();
    if (!billLines.is_array())
        return cart;
    for (const Json &line : billLines) {
        const QString key = toppingsKey(jsonMember(line, "toppings_snapshot"));
        auto equal = std::find_if(cart.begin(), cart.end(), [&](const Json &candidate) {
            return sameId(jsonMember(candidate, "id"), jsonMember(line, "id")) &&
                   jsonText(jsonMember(candidate, "variant")) == jsonText(jsonMember(line, "variant")) &&
                   toppingsKey(jsonMember(candidate, "toppings_snapshot")) == key &&
                   sameNoteOrBothMissing(jsonMember(candidate, "note"), jsonMember(line, "note"));
        });
        // Only the quantity changes: a cart line of 2 met by a bill line of 3 becomes 5 and keeps
        // its own `order_item_id`, price and other fields.
        if (equal != cart.end()) {
            (*equal)["qty"] = quantityOf(*equal) + quantityOf(line);
            continue;
        }
        // The new id keeps the appended line apart from the bill's stored row, whose id it would
        // otherwise share.
        Json copy = line;
        copy["order_item_id"] = newUuid().toStdString();
        cart.push_back(std::move(copy));
    }
    return cart;
}

// Gaps are not filled: labels "พักบิล 2" and "พักบิล 7" give 8, and no numbered label gives 1. The
// pattern is anchored at both ends, so a label with other words around the number does not count,
// while a missing space before the number is accepted.
QString nextHeldBillLabel(const Json &bills)
{
    static const QRegularExpression numbered(QStringLiteral("^พักบิล\\s*(\\d+)$"));
    int highest = 0;
    if (bills.is_array())
        for (const Json &bill : bills) {
            const QRegularExpressionMatch match = numbered.match(jsonText(bill, "table_label"));
            if (match.hasMatch())
                highest = std::max(highest, match.captured(1).toInt());
        }
    return QStringLiteral("พักบิล ") + QString::number(highest + 1);
}

QString heldBillLabel(const Json &bill)
{
    const Json &label = jsonMember(bill, "table_label");
    return label.is_null() ? QStringLiteral("บิลพักไว้") : jsonText(label);
}

Json walkInDraftRow(const QString &orderId, const QString &brandId, const QString &now)
{
    Json row = Json::object();
    row["id"] = orderId.toStdString();
    row["brand_id"] = brandId.toStdString();
    row["table_label"] = "Walk-in";
    row["status"] = "pending";
    row["total_price"] = 0.0;
    row["type"] = "pos";
    row["created_at"] = now.toStdString();
    row["updated_at"] = now.toStdString();
    return row;
}

// `createdAt` comes from the caller while `updated_at` is taken here, so a line written again can
// keep its place in lists sorted by `created_at`. Both snapshots are stored as JSON text; without
// a promotion that text is "{}", without toppings the column is null.
Json walkInDraftItemRow(const QString &createdAt, const QString &lineId, const Json &note, const QString &orderId,
                        const PriceBreakdown &price, const Json &product, int quantity, const QString &size,
                        const std::optional<Json> &toppings)
{
    Json row = Json::object();
    row["id"] = lineId.toStdString();
    row["order_id"] = orderId.toStdString();
    row["product_id"] = jsonMember(product, "id");
    row["product_name"] = jsonMember(product, "name");
    row["quantity"] = quantity;
    row["price"] = price.final;
    row["original_price"] = price.original;
    row["discount"] = price.discount;
    row["variant"] = size.toStdString();
    row["promotion_snapshot"] = price.promotionSnapshot.is_null() ? std::string("{}") : price.promotionSnapshot.dump();
    row["status"] = "active";
    row["created_at"] = createdAt.toStdString();
    row["updated_at"] = nowIsoUtc().toStdString();
    row["note"] = note;
    row["toppings_snapshot"] = toppings ? Json(toppings->dump()) : Json();
    return row;
}

namespace drafts {

namespace {

QCoro::Task<std::shared_ptr<Database>> database()
{
    co_return co_await DatabaseHelper::instance().database();
}

Json text(const QString &value)
{
    return value.toStdString();
}

// "order_id = ?" for the lines of one of the store's orders.
constexpr const char *kStoreLines = "order_id = ? AND order_id IN (SELECT id FROM orders WHERE brand_id = ?)";

[[noreturn]] void noSuchBill()
{
    throw std::runtime_error("ไม่พบบิลที่พักไว้ของร้านนี้");
}

// Lines first: a bill is never left without its row while its lines stay.
void removeHeldBill(SqlExecutor &executor, const QString &billId, const QString &brandId)
{
    executor.deleteRows("order_items", kStoreLines, {text(billId), text(brandId)});
    if (executor.deleteRows("orders", "id = ? AND brand_id = ?", {text(billId), text(brandId)}) == 0)
        noSuchBill();
}

// The draft's total as the sum of the lines it holds that are not cancelled, in the transaction that wrote
// them. Only a cart still being built, new ("pending") or a recalled held bill ("draft"), takes it: a bill
// cancelled or held meanwhile keeps its own.
void storeTotalOfLines(SqlExecutor &executor, const QString &orderId, const QString &brandId, const QString &now)
{
    // Lines are read back from the table rather than passed in, so the sum includes rows that
    // earlier writes of this transaction put there. The update also moves `updated_at`, by which
    // latestCartOrder picks the newest cart.
    double total = 0;
    for (const Json &line : executor.query("order_items", "order_id = ?", {text(orderId)}, "created_at ASC"))
        if (!isCancelledItem(line))
            total += lineAmount(line);
    executor.rawUpdate("UPDATE orders SET total_price = ?, updated_at = ? WHERE id = ? AND brand_id = ? AND "
                       "status IN (?, ?)",
                       {Json(total), text(now), text(orderId), text(brandId), Json("pending"), Json("draft")});
}

// The order becomes a held bill under `label`; the number of rows changed.
int setHeld(SqlExecutor &executor, const QString &orderId, const QString &brandId, const QString &label,
            const QString &now)
{
    return executor.rawUpdate("UPDATE orders SET status = ?, table_label = ?, updated_at = ? WHERE id = ? AND brand_id = ?",
                              {Json("paused"), text(label), text(now), text(orderId), text(brandId)});
}

// A cart's order: the walk-in draft, or a held bill recalled as the cart.
constexpr const char *kCartOrders = "brand_id = ? AND type = ? AND status IN (?, ?)";

// The values stand in the order of the placeholders in kCartOrders; a caller that adds a condition
// to that text must append its value after these four.
SqlArgs cartOrderArgs(const QString &brandId)
{
    return {text(brandId), Json("pos"), Json("pending"), Json("draft")};
}

// A cart's order that no cart holds, held again as a new hold is, under the next number; one whose lines are
// all cancelled has nothing to sell and stays as it is.
void holdAgain(SqlExecutor &executor, const QString &orderId, const QString &brandId, const QString &now)
{
    const SqlRows lines = executor.query("order_items", "order_id = ?", {text(orderId)});
    if (std::all_of(lines.begin(), lines.end(), isCancelledItem))
        return;
    // The held bills are read again on each call, inside the caller's transaction, so an order
    // held just before is counted. With "พักบิล 3" as the highest, two calls in a row give 4 and
    // then 5.
    Json held = Json::array();
    for (const Json &bill : executor.query("orders", "status = ? AND brand_id = ?", {Json("paused"), text(brandId)}))
        held.push_back(bill);
    setHeld(executor, orderId, brandId, nextHeldBillLabel(held), now);
}

} // namespace

// Each statement runs in a job bound before it is awaited: GCC 12 destroys the temporaries of a
// co_await expression twice.
template <typename F>
auto onWorker(F job) -> QCoro::Task<std::invoke_result_t<F &, SqlExecutor &>>
{
    auto db = co_await database();
    co_return co_await db->run(std::move(job));
}

// Like onWorker, but for jobs whose writes belong together: an exception thrown by the job fails
// the whole transaction and reaches whoever awaits the task.
template <typename F>
auto inTransaction(F job) -> QCoro::Task<std::invoke_result_t<F &, SqlExecutor &>>
{
    auto db = co_await database();
    co_return co_await db->transaction(std::move(job));
}

QCoro::Task<> writeOrder(Json row, bool replace)
{
    auto job = [row, replace](SqlExecutor &executor) {
        executor.insert("orders", row, replace ? ConflictAlgorithm::Replace : ConflictAlgorithm::Ignore);
    };
    co_await onWorker(std::move(job));
}

QCoro::Task<> writeLine(QString orderId, QString brandId, Json item, QString now)
{
    auto job = [orderId, brandId, item, now](SqlExecutor &executor) {
        // Ignore leaves the row of an existing draft as it is, including its `created_at` and
        // status; only the first line of a cart creates it. The line itself uses Replace, so
        // writing the same line id again overwrites it.
        executor.insert("orders", walkInDraftRow(orderId, brandId, now), ConflictAlgorithm::Ignore);
        executor.insert("order_items", item, ConflictAlgorithm::Replace);
        storeTotalOfLines(executor, orderId, brandId, now);
    };
    co_await inTransaction(std::move(job));
}

QCoro::Task<> updateItemValue(QString itemId, QString brandId, QString column, Json value, QString now)
{
    // The column name is joined into the SQL text because a placeholder can stand for a value but
    // not for a name. This check limits it to two fixed names, so a new editable column must be
    // added here too.
    if (column != QLatin1String("note") && column != QLatin1String("toppings_snapshot"))
        throw std::invalid_argument("not a line column an edit changes");
    auto job = [itemId, brandId, column, value, now](SqlExecutor &executor) {
        executor.rawUpdate("UPDATE order_items SET " + column.toStdString() + " = ?, updated_at = ? WHERE id = ?",
                           {value, text(now), text(itemId)});
        // The caller knows the line but not its order, so the order is looked up from the row.
        // When the line no longer exists, the update changed nothing and there is no total to
        // store.
        const SqlRows line = executor.rawQuery("SELECT order_id FROM order_items WHERE id = ?", {text(itemId)});
        if (!line.empty())
            storeTotalOfLines(executor, jsonText(line.front(), "order_id"), brandId, now);
    };
    co_await inTransaction(std::move(job));
}

QCoro::Task<> mergeHeldBill(QString billId, QString draftId, QString brandId, SqlRows items, QString now)
{
    auto job = [billId, draftId, brandId, items, now](SqlExecutor &executor) {
        // Comes first because it throws when the bill is missing, which ends the job before the
        // draft is touched.
        removeHeldBill(executor, billId, brandId);
        executor.insert("orders", walkInDraftRow(draftId, brandId, now), ConflictAlgorithm::Ignore);
        // `items` is the draft's full new set of lines, not an addition: a stored line that is
        // missing from it is gone afterwards.
        executor.deleteRows("order_items", kStoreLines, {text(draftId), text(brandId)});
        for (const Json &item : items)
            executor.insert("order_items", item, ConflictAlgorithm::Replace);
        storeTotalOfLines(executor, draftId, brandId, now);
    };
    co_await inTransaction(std::move(job));
}

QCoro::Task<std::optional<StoredDraft>> latestCartOrder(QString brandId, QString cartId, QString now)
{
    auto job = [brandId, cartId, now](SqlExecutor &executor) -> std::optional<StoredDraft> {
        SqlArgs args = cartOrderArgs(brandId);
        args.push_back(text(cartId));
        // The front row is the cart to return, the rest are walked backwards up to but not
        // including it. With orders last updated at 10:00, 11:00 and 12:00, the 12:00 one is
        // returned, 10:00 is held first and 11:00 second.
        const SqlRows orders = executor.query("orders", std::string(kCartOrders) + " AND id != ?", args,
                                              "updated_at DESC, created_at DESC");
        if (orders.empty() || jsonText(orders.front(), "id").isEmpty())
            return std::nullopt;
        // Oldest first: each takes the next number.
        for (auto older = orders.rbegin(); older != orders.rend() - 1; ++older)
            holdAgain(executor, jsonText(*older, "id"), brandId, now);
        // Cancelled lines come along, as this query has no status condition, unlike the one in
        // heldBillLines.
        StoredDraft draft;
        draft.orderId = jsonText(orders.front(), "id");
        draft.items = executor.query("order_items", "order_id = ?", {text(draft.orderId)}, "created_at ASC");
        return draft;
    };
    co_return co_await inTransaction(std::move(job));
}

QCoro::Task<> holdLeftCartOrder(QString orderId, QString brandId, QString now)
{
    auto job = [orderId, brandId, now](SqlExecutor &executor) {
        SqlArgs args = cartOrderArgs(brandId);
        args.push_back(text(orderId));
        // The status is checked in the same transaction as the hold, so an order that is already
        // paused or has otherwise stopped being a cart's keeps its label.
        if (!executor.query("orders", std::string(kCartOrders) + " AND id = ?", args).empty())
            holdAgain(executor, orderId, brandId, now);
    };
    co_await inTransaction(std::move(job));
}

QCoro::Task<SqlRows> pausedBills(QString brandId)
{
    auto job = [brandId](SqlExecutor &executor) {
        return executor.query("orders", "status = ? AND brand_id = ?", {Json("paused"), text(brandId)},
                              "created_at DESC");
    };
    co_return co_await onWorker(std::move(job));
}

QCoro::Task<bool> hasPausedBills(QString brandId)
{
    auto job = [brandId](SqlExecutor &executor) {
        return !executor.rawQuery("SELECT id FROM orders WHERE status = ? AND brand_id = ? LIMIT 1",
                                  {Json("paused"), text(brandId)})
                    .empty();
    };
    co_return co_await onWorker(std::move(job));
}

QCoro::Task<SqlRows> heldBillLines(QString billId, QString brandId)
{
    auto job = [billId, brandId](SqlExecutor &executor) {
        // Checked separately so that an unknown bill fails, while a held bill without lines gives
        // an empty list.
        const SqlRows bill = executor.rawQuery("SELECT id FROM orders WHERE id = ? AND brand_id = ? AND status = ?",
                                               {text(billId), text(brandId), Json("paused")});
        if (bill.empty())
            noSuchBill();
        // In SQL a null status compared with != is not true, so without the IS NULL part lines
        // that have no status would be left out.
        return executor.query("order_items", "order_id = ? AND (status IS NULL OR status != ?)",
                              {text(billId), Json("cancelled")});
    };
    co_return co_await onWorker(std::move(job));
}

QCoro::Task<> markRecalled(QString billId, QString brandId, QString now)
{
    auto job = [billId, brandId, now](SqlExecutor &executor) {
        // The old status in the condition makes the recall a one-time step: once a bill has gone
        // from "paused" to "draft", a second recall changes 0 rows and throws.
        if (executor.rawUpdate("UPDATE orders SET status = ?, updated_at = ? WHERE id = ? AND brand_id = ? AND status = ?",
                               {Json("draft"), text(now), text(billId), text(brandId), Json("paused")}) == 0)
            noSuchBill();
    };
    co_await inTransaction(std::move(job));
}

QCoro::Task<> deleteHeldBill(QString billId, QString brandId)
{
    auto job = [billId, brandId](SqlExecutor &executor) { removeHeldBill(executor, billId, brandId); };
    co_await inTransaction(std::move(job));
}

QCoro::Task<> holdDraft(QString orderId, QString brandId, QString label, QString now)
{
    auto job = [orderId, brandId, label, now](SqlExecutor &executor) {
        // Zero changed rows means that no order has this id in this store; throwing keeps the
        // caller from taking the cart as held.
        if (setHeld(executor, orderId, brandId, label, now) == 0)
            throw std::runtime_error("ไม่พบออเดอร์ร่างของตะกร้านี้");
    };
    co_await inTransaction(std::move(job));
}

} // namespace drafts

} // namespace app::pos
