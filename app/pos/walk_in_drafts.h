#pragma once

#include "app/data/sql_executor.h"
#include "app/pos/pos_pricing.h"
#include "engine/json.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

// The walk-in cart's copy in the local database (an `orders` row "pending", or "draft" once a held bill
// is recalled as the cart, one `order_items` row per line) and the held bills ("paused" rows with their
// lines). Every read and write of a draft or a held bill names the store: one terminal can be signed in to
// several stores, and a bill held under one must never be listed, counted or sold under another.
namespace app::pos {

// Identifies a toppings list whatever its order: "topping_id:qty" of each entry, sorted, joined by ",".
QString toppingsKey(const Json &toppings);

// The held bill's lines added to the cart: a line equal in product, size, toppings and note raises the
// cart line's quantity; any other is appended with a new `order_item_id`.
Json mergeHeldBillLines(Json cart, const Json &billLines);

// "พักบิล " + (the largest number of the bills' "พักบิล N" labels + 1).
QString nextHeldBillLabel(const Json &bills);
// A held bill's `table_label`, "บิลพักไว้" when it has none.
QString heldBillLabel(const Json &bill);

// The `orders` row of a new walk-in draft.
Json walkInDraftRow(const QString &orderId, const QString &brandId, const QString &now);
// The `order_items` row of one draft line.
Json walkInDraftItemRow(const QString &createdAt, const QString &lineId, const Json &note, const QString &orderId,
                        const PriceBreakdown &price, const Json &product, int quantity, const QString &size,
                        const std::optional<Json> &toppings);

// The store's draft and held-bill rows on DatabaseHelper's database.
namespace drafts {

// Writes a draft row, replacing (replace true) or keeping (false) a row of the same id.
QCoro::Task<> writeOrder(Json row, bool replace);
// One cart line (`item`, an order_items row of the draft) in one transaction with the draft's row, made
// when the draft has none, and its total. Every write of a draft's lines ends with that total as the sum
// of the lines then stored, not of the cart on screen: a stop at any moment, or two taps whose writes land
// in either order, leaves a total that agrees with its lines.
QCoro::Task<> writeLine(QString orderId, QString brandId, Json item, QString now);
// One line's `note` or `toppings_snapshot` (as JSON text) after an edit, with its draft's total.
QCoro::Task<> updateItemValue(QString itemId, QString brandId, QString column, Json value, QString now);
// A held bill merged into the cart's draft, in one transaction: the bill and its lines go, the draft gets
// its row when it has none, its lines become `items`, and its total theirs. Fails, changing nothing, when
// the store holds no such bill.
QCoro::Task<> mergeHeldBill(QString billId, QString draftId, QString brandId, SqlRows items, QString now);

struct StoredDraft {
    QString orderId;
    SqlRows items; // by created_at
};
// The cart's order at a start: the store's newest order of type "pos" that is a cart's, the walk-in draft
// ("pending") or a recalled bill ("draft"), with its lines; `cartId` (the cart's own order, when it already
// has one) left out. Every older such order with a line to sell is held again in the same transaction: the
// cart takes one order back, and no other may be left out of every list; the oldest is held first, so the
// numbers follow their age. None when there is no such order.
QCoro::Task<std::optional<StoredDraft>> latestCartOrder(QString brandId, QString cartId, QString now);
// A cart's order that the cart did not take back is held again, when it has a line to sell.
QCoro::Task<> holdLeftCartOrder(QString orderId, QString brandId, QString now);

// The store's held bills, newest `created_at` first.
QCoro::Task<SqlRows> pausedBills(QString brandId);
QCoro::Task<bool> hasPausedBills(QString brandId);
// The lines of the store's held bill that are not cancelled; fails when the store holds no such bill.
QCoro::Task<SqlRows> heldBillLines(QString billId, QString brandId);
// The bill becomes the cart's draft ("draft"); fails when the store holds no such bill.
QCoro::Task<> markRecalled(QString billId, QString brandId, QString now);
// Removes a held bill, lines first, in one transaction; fails when the store holds no such bill.
QCoro::Task<> deleteHeldBill(QString billId, QString brandId);
// The draft becomes a held bill under `label`; fails when the store has no such draft.
QCoro::Task<> holdDraft(QString orderId, QString brandId, QString label, QString now);

} // namespace drafts

} // namespace app::pos
