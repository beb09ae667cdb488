// The walk-in cart's draft in the local database, and the held bills: hold, recall, merge, delete.
#include "app/pos/pos_screen_state.h"

#include "app/core/json_lookup.h"
#include "app/core/json_number.h"
#include "app/core/json_text.h"
#include "app/pos/walk_in_drafts.h"

#include <QDebug>

namespace app::pos {

namespace {

// A ready answer for the delete callback below. That lambda is not a coroutine itself, so it needs
// a finished task to say no with.
QCoro::Task<bool> answerNo()
{
    co_return false;
}

// Turns database rows into one JSON array, the form that the label helpers and the dialogs take.
// No rows give an empty array, not null.
Json asList(const SqlRows &rows)
{
    Json list = Json::array();
    for (const Json &row : rows)
        list.push_back(row);
    return list;
}

QString errorText(const std::exception &error)
{
    return QString::fromUtf8(error.what());
}

} // namespace

// The three belong together. An id left behind would put the next customer's lines under the
// finished order, and leftover cancelled lines would be written with the next cancellation.
void PosScreenState::clearWalkInCart()
{
    setState([&] {
        _cartItems = Json::array();
        _cancelledCartItems = Json::array();
        _walkInOrderId.reset();
    });
}

// Gives the cart's draft id and, if there is none, first writes an order row for a new one.
// Holding a bill needs this, because it marks a stored order.
QCoro::Task<QString> PosScreenState::_ensureWalkInDraftOrder()
{
    if (_walkInOrderId) {
        const QString existing = *_walkInOrderId;
        co_return existing;
    }
    QPointer<PosScreenState> self(this);
    const QString id = newUuid();
    Json row = walkInDraftRow(id, _brandId, nowIsoUtc());
    co_await drafts::writeOrder(std::move(row), true);
    // The id is adopted only after the row is written, so a failed write leaves the cart without
    // an id that nothing stands behind. The id is returned even if the screen has gone, so the
    // caller tests its own pointer again.
    if (self)
        setState([&] { _walkInOrderId = id; });
    co_return id;
}

// Takes a cart line apart into the values of a draft row and queues the write without waiting. The
// product is passed along because the row is built from it as well as from the line.
void PosScreenState::_persistWalkInCartItem(const Json &line, const Json &product)
{
    // At the line's own price, not today's: a line raised after a discount began keeps the price it shows.
    const PriceBreakdown price = linePrice(line);
    const Json &toppings = jsonMember(line, "toppings_snapshot");
    // Stays without a value when the line has no toppings field, which is kept apart from an empty
    // list.
    std::optional<Json> list;
    if (!toppings.is_null())
        list = decodeToppingsList(toppings);
    // The cart's id comes first; the line's own order id serves when the cart has none.
    const QString orderId = _walkInOrderId.value_or(jsonText(line, "order_id"));
    persistWalkInLine(nowIsoUtc(), orderId, jsonMember(line, "note"), jsonText(line, "order_item_id"), price, product,
                      int(jsonNumberOr(jsonMember(line, "qty"), 1)), jsonText(line, "variant"), list);
}

// Everything comes by value because the caller does not wait: references to a cart line could
// dangle once the write suspends. No member is used after the wait, so no pointer to the screen is
// kept.
QCoro::Task<> PosScreenState::persistWalkInLine(QString now, QString orderId, Json note, QString lineId,
                                                PriceBreakdown price, Json product, int quantity, QString size,
                                                std::optional<Json> toppings)
{
    try {
        Json row = walkInDraftItemRow(now, lineId, note, orderId, price, product, quantity, size, toppings);
        // Queued on the database worker at the tap, whole: a stop right after it still writes the line, and
        // the worker writes what was queued before the process ends.
        co_await drafts::writeLine(std::move(orderId), _brandId, std::move(row), std::move(now));
    } catch (const std::exception &error) {
        // Only logged: the line stays in the cart, and the next tap that raises it writes the
        // whole row again.
        qDebug().noquote() << "[POS] _persistWalkInCartItem error: " + errorText(error);
    }
}

// Brings the latest stored cart back to the screen. It is shown only if the cashier has not begun
// a new one while it was being read; otherwise it is put among the held bills, so neither cart is
// lost.
QCoro::Task<> PosScreenState::_restoreWalkInDraftOrder()
{
    QPointer<PosScreenState> self(this);
    try {
        const std::optional<drafts::StoredDraft> draft =
            co_await drafts::latestCartOrder(_brandId, _walkInOrderId.value_or(QString()), nowIsoUtc());
        if (!self || !draft || !mounted())
            co_return;
        Json active = Json::array();
        Json cancelled = Json::array();
        for (const Json &row : draft->items) {
            Json line = _cartItemFromDraftRow(draft->orderId, row);
            // Cancelled rows get the same three fields that removing a line in the cart sets, so a
            // later cancellation of the whole order finds both kinds alike.
            if (isCancelledItem(row)) {
                line["status"] = "cancelled";
                line["cancelled_by"] = jsonMember(row, "cancelled_by");
                line["cancelled_at"] = jsonMember(row, "cancelled_at");
                cancelled.push_back(std::move(line));
            } else {
                active.push_back(std::move(line));
            }
        }
        // A draft with only cancelled lines has nothing left to sell, so it is neither shown nor
        // held.
        if (active.empty())
            co_return;
        // Tested after the read, so taps made meanwhile count. A draft id alone is already a begun
        // cart, even without lines.
        if (!_walkInOrderId && _cartItems.empty()) {
            setState([&] {
                _walkInOrderId = draft->orderId;
                _cartItems = std::move(active);
                _cancelledCartItems = std::move(cancelled);
            });
            co_return;
        }
        // A cart the cashier began meanwhile is theirs; the stored one waits among the held bills.
        co_await drafts::holdLeftCartOrder(draft->orderId, _brandId, nowIsoUtc());
    } catch (const std::exception &error) {
        qDebug().noquote() << "[OFFLINE POS] Cannot restore pending walk-in order: " + errorText(error);
    }
}

// Refreshes the flag that tells whether bills are waiting. If the read fails the flag keeps its
// last value.
QCoro::Task<> PosScreenState::_checkPausedBillsCount()
{
    QPointer<PosScreenState> self(this);
    try {
        const bool any = co_await drafts::hasPausedBills(_brandId);
        if (self)
            setState([&] { _hasPausedBills = any; });
    } catch (const std::exception &error) {
        qDebug().noquote() << "[POS] Cannot count held bills: " + errorText(error);
    }
}

// Brings a held bill into the cart. Without merge it replaces the cart outright, which
// _handleSmartHoldAction chooses when the cart is empty; with merge its lines join those already
// there. Every failure ends in one message.
QCoro::Task<> PosScreenState::_loadAndMergePausedBill(QString billId, QString label, bool merge)
{
    QPointer<PosScreenState> self(this);
    try {
        const QString now = nowIsoUtc();
        const SqlRows rows = co_await drafts::heldBillLines(billId, _brandId);
        if (!self)
            co_return;
        Json lines = Json::array();
        for (const Json &row : rows)
            lines.push_back(_cartItemFromDraftRow(billId, row));

        if (!merge) {
            // Stored before the cart shows it, so a failed write leaves the bill held and the cart
            // as it was.
            co_await drafts::markRecalled(billId, _brandId, now);
            if (!self)
                co_return;
            setState([&] {
                _cartItems = lines;
                // The recalled bill becomes the cart's draft under its old id, so later lines are
                // written to the same order.
                _walkInOrderId = billId;
                _cancelledCartItems = Json::array();
            });
        } else {
            // Its failure is thrown on after the cart has been put back, and is reported by the
            // handler below.
            co_await _mergeIntoWalkInDraft(std::move(billId), lines, now);
            if (!self)
                co_return;
        }
        // The bill has left the held ones, so the flag is read again before the success message.
        co_await _checkPausedBillsCount();
        if (!self)
            co_return;
        reportToast(merge ? QStringLiteral("รวมบิล \"") + label + QStringLiteral("\" เข้ากับตะกร้าปัจจุบันแล้ว")
                          : QStringLiteral("เรียกคืนบิล \"") + label + QStringLiteral("\" สำเร็จแล้ว"),
                    true);
    } catch (const std::exception &error) {
        if (self)
            reportToast(QStringLiteral("เรียกคืนบิลล้มเหลว: ") + errorText(error), false);
    }
}

// Joins the bill's lines to the cart under the cart's own draft, not the bill's. The cart changes
// at once and the write follows, so the old state is kept to go back to.
QCoro::Task<> PosScreenState::_mergeIntoWalkInDraft(QString billId, Json lines, QString now)
{
    // The three are kept together because they are put back together; lines without their matching
    // draft id would be written to the wrong order.
    const Json before = _cartItems;
    const Json cancelledBefore = _cancelledCartItems;
    const std::optional<QString> draftBefore = _walkInOrderId;
    // A cart without a draft gets a new id here instead of taking over the bill's.
    const QString draftId = _walkInOrderId.value_or(newUuid());
    // The whole cart is written again under the draft; every line now belongs to it.
    Json merged = mergeHeldBillLines(_cartItems, lines);
    SqlRows rows;
    for (Json &line : merged) {
        // The bill's lines still name the bill as their order. Without this they would sit in the
        // cart while pointing at an order that has been merged away.
        line["order_id"] = draftId.toStdString();
        // Each line needs an id of its own, since cancelling and editing find the draft row by it.
        if (!nonEmptyText(jsonMember(line, "order_item_id")))
            line["order_item_id"] = newUuid().toStdString();
        const Json product = productForLine(line);
        if (product.is_null())
            continue; // left the catalogue: stays in the cart, not in the draft
        // The price the line already shows, so merging does not reprice it.
        const PriceBreakdown price = linePrice(line);
        const Json &note = jsonMember(line, "note");
        // A null note stays null; anything else is stored as text.
        const Json noteText = note.is_null() ? Json() : Json(jsonText(note).toStdString());
        const std::optional<Json> toppings = decodeToppingsList(jsonMember(line, "toppings_snapshot"));
        rows.push_back(walkInDraftItemRow(now, jsonText(line, "order_item_id"), noteText, draftId, price, product,
                                          int(jsonNumberOr(jsonMember(line, "qty"), 1)), jsonText(line, "variant"),
                                          toppings));
    }
    // The cart changes before the write is queued, with nothing between: a tap meanwhile adds to the merged
    // cart, and its line is written after the merge.
    setState([&] {
        _cartItems = merged;
        _cancelledCartItems = Json::array();
        _walkInOrderId = draftId;
    });
    QPointer<PosScreenState> self(this);
    try {
        co_await drafts::mergeHeldBill(std::move(billId), draftId, _brandId, std::move(rows), std::move(now));
    } catch (const std::exception &) {
        // Nothing was written: the cart goes back to what the draft still holds, unless it changed since.
        if (self && _cartItems == merged)
            setState([&] {
                _cartItems = before;
                _cancelledCartItems = cancelledBefore;
                _walkInOrderId = draftBefore;
            });
        throw;
    }
}

// Mode 1 holds the cart and mode 2 merges a held bill into it. Any other mode decides by what is
// there: lines but no bills are held, bills but no lines are recalled, both lead to a question,
// and neither gives a message. A single bill is taken directly, while two or more open the list.
QCoro::Task<> PosScreenState::_handleSmartHoldAction(int mode)
{
    QPointer<PosScreenState> self(this);
    SqlRows rows;
    try {
        // Read from the database each time, because the flag on screen says only whether bills
        // exist and not which.
        rows = co_await drafts::pausedBills(_brandId);
    } catch (const std::exception &error) {
        qDebug().noquote() << "[POS] Cannot read held bills: " + errorText(error);
        co_return;
    }
    if (!self)
        co_return;
    const Json bills = asList(rows);
    const size_t count = bills.size();
    // Looked at after the read, so an item tapped while it ran counts as a line.
    const bool hasLines = _cartItems.is_array() && !_cartItems.empty();
    // An empty list has no first bill to read, so the id and label stay empty; they are used only
    // where count is at least 1.
    const QString firstId = count ? jsonText(bills[0], "id") : QString();
    const QString firstLabel = count ? heldBillLabel(bills[0]) : QString();

    if (mode == 1) {
        co_await _pauseWalkInBill();
        if (self)
            co_await _checkPausedBillsCount();
        co_return;
    }
    if (mode == 2) {
        if (count == 0)
            reportToast(QStringLiteral("ไม่มีบิลค้างในระบบให้เรียกคืน"), false);
        else if (count == 1)
            co_await _loadAndMergePausedBill(firstId, firstLabel, true);
        else
            co_await _showSelectPausedBillDialog(bills, true);
        co_return;
    }
    if (count == 0) {
        if (!hasLines) {
            reportToast(QStringLiteral("ไม่มีสินค้าให้พักบิล และไม่มีบิลค้างในระบบ"), false);
            co_return;
        }
        co_await _pauseWalkInBill();
        if (self)
            co_await _checkPausedBillsCount();
        co_return;
    }
    if (!hasLines) {
        // Nothing to merge with, so the bill replaces the empty cart and keeps its own id.
        if (count == 1)
            co_await _loadAndMergePausedBill(firstId, firstLabel, false);
        else
            co_await _showSelectPausedBillDialog(bills, false);
        co_return;
    }
    if (!mounted() || !_view)
        co_return;
    // With lines in the cart and bills waiting, either action could be meant. 1 holds the cart, 2
    // merges a bill into it, and closing the question does nothing.
    const std::optional<int> choice = co_await _view->askHeldBillAction(int(count), firstLabel);
    if (!self || !choice)
        co_return;
    if (*choice == 1) {
        co_await _pauseWalkInBill();
        if (self)
            co_await _checkPausedBillsCount();
    } else if (*choice == 2) {
        if (count == 1)
            co_await _loadAndMergePausedBill(firstId, firstLabel, true);
        else
            co_await _showSelectPausedBillDialog(bills, true);
    }
}

// Sets the cart aside as a held bill and empties it for the next customer. The steps depend on
// each other: the label needs the bills already held, the hold needs a stored order, and the cart
// is cleared last.
QCoro::Task<> PosScreenState::_pauseWalkInBill()
{
    if (!_cartItems.is_array() || _cartItems.empty()) {
        reportToast(QStringLiteral("ไม่มีสินค้าให้พักบิล"), false);
        co_return;
    }
    QPointer<PosScreenState> self(this);
    try {
        const SqlRows rows = co_await drafts::pausedBills(_brandId);
        if (!self)
            co_return;
        const Json bills = asList(rows);
        const QString label = nextHeldBillLabel(bills);
        // May write the order row first, so holdDraft has one to mark even for a cart without a
        // draft id.
        const QString draftId = co_await _ensureWalkInDraftOrder();
        if (!self)
            co_return;
        QString now = nowIsoUtc();
        co_await drafts::holdDraft(draftId, _brandId, label, std::move(now));
        if (!self)
            co_return;
        // Only after the hold is stored; a failure before this keeps the lines on screen.
        clearWalkInCart();
        reportToast(QStringLiteral("พักบิล \"") + label + QStringLiteral("\" เรียบร้อยแล้ว"), true);
    } catch (const std::exception &error) {
        if (self)
            reportToast(QStringLiteral("เกิดข้อผิดพลาดในการพักบิล: ") + errorText(error), false);
    }
}

// Shows the held bills to choose from, with deletion inside the list. Closing it without a choice
// changes nothing.
QCoro::Task<> PosScreenState::_showSelectPausedBillDialog(Json bills, bool merge)
{
    if (!mounted() || !_view)
        co_return;
    QPointer<PosScreenState> self(this);
    // The callback can run at any time while the list is open, so it holds the guarded pointer and
    // not this. Being a plain function that returns a task, it leaves no coroutine depending on
    // the lambda's own captures.
    std::function<QCoro::Task<bool>(Json)> onDelete = [self](Json bill) -> QCoro::Task<bool> {
        if (!self)
            return answerNo();
        return self->deletePausedBill(std::move(bill));
    };
    const std::optional<Json> chosen = co_await _view->showPausedBillList(bills, merge, onDelete);
    if (!self || !chosen)
        co_return;
    // Not awaited: the list has closed, the recall reports for itself.
    _loadAndMergePausedBill(jsonText(*chosen, "id"), heldBillLabel(*chosen), merge);
}

// Answers true only once the bill is gone from the database. A declined question, a failed delete
// or a closed screen answers false; only the failed delete also shows a message.
QCoro::Task<bool> PosScreenState::deletePausedBill(Json bill)
{
    if (!_view)
        co_return false;
    QPointer<PosScreenState> self(this);
    QString label = heldBillLabel(bill);
    const bool sure = co_await _view->confirmDeletePausedBill(std::move(label));
    if (!self || !sure)
        co_return false;
    try {
        QString billId = jsonText(bill, "id");
        co_await drafts::deleteHeldBill(std::move(billId), _brandId);
    } catch (const std::exception &error) {
        qDebug().noquote() << "[POS] Cannot delete held bill: " + errorText(error);
        if (self)
            reportToast(QStringLiteral("ลบบิลที่พักไว้ไม่สำเร็จ: ") + errorText(error), false);
        co_return false;
    }
    if (!self)
        co_return false;
    reportToast(QStringLiteral("ลบบิลที่พักไว้เรียบร้อยแล้ว"), true);
    // Not awaited, so the answer goes back to the list at once while the follow-up runs on its
    // own.
    afterPausedBillDeleted();
    co_return true;
}

// Refreshes the flag, then lets mode 0 decide again from what is left: with an empty cart, two
// remaining bills open the list anew, a single one is recalled straight away, and none gives the
// message that there is nothing to hold or recall.
QCoro::Task<> PosScreenState::afterPausedBillDeleted()
{
    QPointer<PosScreenState> self(this);
    co_await _checkPausedBillsCount();
    if (self)
        co_await _handleSmartHoldAction(0);
}

} // namespace app::pos
