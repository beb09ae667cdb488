// Cancelling the whole order or one line of it, and merging or moving a table order.
#include "app/pos/pos_screen_state.h"

#include "app/core/json_lookup.h"
#include "app/core/json_text.h"
#include "app/core/table_label.h"
#include "app/data/database_helper.h"
#include "app/data/sync_manager.h"
#include "app/pos/order_cancellation.h"
#include "app/pos/pos_style.h"
#include "app/pos/table_actions.h"
#include "app/session/api_service.h"

#include <QDebug>

#include <stdexcept>

namespace app::pos {

namespace {

// Pushes queued work out through one pass of the sync worker. The caller starts it without
// awaiting, so an exception would reach nobody; it is logged here, and the cancellation stays
// stored locally either way.
QCoro::Task<> runCancelSync()
{
    try {
        SyncManager manager(DatabaseHelper::instance());
        co_await manager.runSyncWorker();
    } catch (const std::exception &error) {
        qDebug().noquote() << "[SYNC] Cancel-order sync queued: " + QString::fromUtf8(error.what());
    }
}

// A line's name for a question, `first` before `second`.
QString lineName(const Json &line, const char *first, const char *second)
{
    // A null name reads as "this item" (รายการนี้), so the question never has a gap in it.
    const Json &name = jsonFirstPresent(line, {first, second});
    return name.is_null() ? QStringLiteral("รายการนี้") : jsonText(name);
}

// Compares whole JSON values, not ids. A line whose quantity or note changed since the copy was
// taken no longer matches and gives -1, as does a list that is not an array; of two identical
// lines the first is found.
int positionOf(const Json &lines, const Json &entry)
{
    if (lines.is_array())
        for (size_t i = 0; i < lines.size(); ++i)
            if (lines[i] == entry)
                return int(i);
    return -1;
}

} // namespace

// Works on the selected table order if there is one, otherwise on the walk-in cart. Both ways the
// cancellation is written to the local database first and the screen changes afterwards, so a
// failed write leaves the cart or the selection as it was and only logs. skipConfirm drops the
// question, not the storing.
QCoro::Task<> PosScreenState::_onCancelOrderClick(bool skipConfirm)
{
    // A copy, because the selection can change while the question or the write is pending;
    // everything below cancels the order that was selected at the click. Anything but an object
    // counts as no table.
    const Json group = _selectedTableOrder.is_object() ? _selectedTableOrder : Json();
    const bool table = group.is_object();
    if (!table && (!_cartItems.is_array() || _cartItems.empty()))
        co_return;
    // The screen may be destroyed while a dialog or a write is pending. This pointer then reads
    // null, so it is tested after each wait before members are touched.
    QPointer<PosScreenState> self(this);
    if (!skipConfirm) {
        if (!_view)
            co_return;
        const bool sure = co_await _view->confirmCancelOrder();
        if (!self || !sure)
            co_return;
    }
    const QString userId = _currentUserId();
    // Taken after the answer and used for every row, so the order and its lines carry one and the
    // same cancellation time.
    const QString now = nowIsoUtc();
    const Json uuidUser = optionalUser(_currentUserUuidOrNull());
    try {
        if (!table) {
            // A cart that never got a draft id is given a new one here, so its lines still have an
            // order to belong to.
            const QString orderId = _walkInOrderId.value_or(newUuid());
            Json items = Json::array();
            // Lines cancelled earlier go in beside the active ones: 3 lines in the cart and 1
            // removed before make 4 item rows.
            for (const Json *list : {&_cartItems, &_cancelledCartItems})
                if (list->is_array())
                    for (const Json &entry : *list)
                        items.push_back(cancelledWalkInItemRow(entry, orderId, now, uuidUser));
            // The amount must be read while the lines are still in the cart; after clearWalkInCart
            // they would add up to 0.
            Json order = cancelledWalkInOrderRow(orderId, _brandId, _payableAmount(), now, now, uuidUser);
            co_await cancellation::storeWalkInCancellation(std::move(order), std::move(items), uuidUser, now);
            if (!self)
                co_return;
            clearWalkInCart();
        } else {
            // One table group can stand for several orders, and all of them are cancelled
            // together. Without a list of sources the group's own id is the one order.
            QStringList ids = _sourceOrderIdsFor(group);
            if (ids.isEmpty())
                ids << jsonText(group, "id");
            Json payload = tableCancelPayload(ids, _brandId, userId, now);
            co_await cancellation::storeTableCancellation(ids, userId, now, std::move(payload));
            if (!self)
                co_return;
            // Not awaited. A QCoro task starts running when it is called, so the screen updates
            // while the sync goes on.
            runCancelSync();
            setState([&] {
                _selectedTableOrder = Json();
                Json kept = Json::array();
                // Filters by the ids just stored, not by the current selection: with 4 and 5
                // cancelled, a list of 4, 5, 6 keeps 6. The selection is cleared in the same state
                // change, so no cancelled order stays open.
                for (const Json &order : _unpaidOrders)
                    if (!ids.contains(jsonText(order, "id")))
                        kept.push_back(order);
                _unpaidOrders = std::move(kept);
            });
        }
        // Not awaited either; the message below tells of the local write, which is already done.
        _fetchPosData();
        if (mounted())
            reportToast(QStringLiteral("ยกเลิกออเดอร์และบันทึกออฟไลน์แล้ว"), true);
    } catch (const std::exception &error) {
        qDebug().noquote() << "❌ Error cancelling order offline: " + QString::fromUtf8(error.what());
    }
}

// The index counts in whichever list is showing, so the choice between cart and table has to be
// the same one _currentLines makes: a null selection means the cart.
QCoro::Task<> PosScreenState::_handleCartItemRemove(int index)
{
    if (_selectedTableOrder.is_null())
        co_await _onCancelWalkInCartItemClick(index);
    else
        co_await _onCancelTableOrderItemClick(index);
}

// Removes one cart line by cancelling it in the draft and keeping it among the cancelled lines.
// The line is looked up twice more after the click, once after the question and once after the
// write, since both give the cart time to change.
QCoro::Task<> PosScreenState::_onCancelWalkInCartItemClick(int index)
{
    if (_viewMode != QLatin1String("pos") || !_cartItems.is_array() || index < 0 || size_t(index) >= _cartItems.size())
        co_return;
    const Json entry = _cartItems[size_t(index)];
    if (!_view)
        co_return;
    QPointer<PosScreenState> self(this);
    QString name = lineName(entry, "name", "product_name");
    const bool sure = co_await _view->confirmRemoveWalkInItem(std::move(name));
    if (!self || !sure)
        co_return;
    // The line is found again: the cart may have changed while the question was open.
    const int position = positionOf(_cartItems, entry);
    // A line whose quantity was raised during the question counts as changed, so nothing is
    // removed and the cashier can ask again.
    if (position < 0)
        co_return;
    const QString now = nowIsoUtc();
    // The line's own order id goes before the cart's, which serves only lines without one.
    std::optional<QString> draftId = nonEmptyText(jsonMember(entry, "order_id"));
    if (!draftId)
        draftId = _walkInOrderId;
    // The total is worked out on a copy, so the draft can be given its new total before the cart
    // changes: removing 30 from lines of 50, 30 and 20 stores 70.
    Json remaining = _cartItems;
    remaining.erase(remaining.begin() + position);
    double remainingTotal = 0;
    for (const Json &line : remaining)
        remainingTotal += lineAmount(line);

    cancellation::WalkInLineCancellation change;
    change.brandId = _brandId;
    change.rowId = nonEmptyText(jsonMember(entry, "order_item_id"));
    change.cancelledBy = optionalUser(_currentUserUuidOrNull());
    change.now = now;
    // Removing the last line empties the order itself, so its id is passed on instead of a new
    // total. With no draft id at all the other branch runs, with a total of 0 and no order id.
    const bool emptied = remaining.empty() && draftId;
    if (emptied) {
        change.emptiedOrderId = draftId;
    } else {
        change.totalOrderId = _walkInOrderId;
        change.newTotal = remainingTotal;
    }
    // Stored first: the screen changes only once the draft says the same.
    try {
        co_await cancellation::storeWalkInLineCancellation(change);
    } catch (const std::exception &error) {
        qDebug().noquote() << "[POS] walk-in line cancellation not stored: " + QString::fromUtf8(error.what());
        if (self)
            reportToast(QStringLiteral("ลบสินค้าไม่สำเร็จ: ") + QString::fromUtf8(error.what()), false);
        co_return;
    }
    if (!self)
        co_return;
    // The line keeps its fields and gains the three that mark a cancellation. It has to stay in
    // memory because cancelling the whole order later writes these lines too.
    Json cancelled = entry;
    cancelled["status"] = "cancelled";
    cancelled["cancelled_by"] = change.cancelledBy;
    cancelled["cancelled_at"] = now.toStdString();
    setState([&] {
        // Searched again because the write suspended; the earlier position may now point at
        // another line.
        const int at = positionOf(_cartItems, entry);
        if (at >= 0)
            _cartItems.erase(_cartItems.begin() + at);
        if (emptied) {
            // Dropping the id makes the next item start a new order instead of adding to the
            // emptied one. The cancelled lines go with it, as they belong to that order.
            _walkInOrderId.reset();
            _cancelledCartItems = Json::array();
        } else {
            _cancelledCartItems.push_back(std::move(cancelled));
        }
    });
}

// Cancels one item of the selected table order. The server is asked first, and the item is marked
// on screen only once the reply counts as success, so a failed request leaves the order as it was
// and shows the reason.
QCoro::Task<> PosScreenState::_onCancelTableOrderItemClick(int index)
{
    if (_viewMode != QLatin1String("tables") || !_selectedTableOrder.is_object())
        co_return;
    const Json &listed = jsonMember(_selectedTableOrder, "order_items");
    const Json items = listed.is_array() ? listed : Json::array();
    if (index < 0 || size_t(index) >= items.size())
        co_return;
    const Json item = items[size_t(index)];
    const QString itemId = jsonText(item, "id");
    // An item already cancelled or without an id is passed over quietly: there would be nothing to
    // cancel, or no way to name it.
    if (!item.is_object() || isCancelledItem(item) || itemId.isEmpty() || !_view)
        co_return;
    // Read before the question, so the fallback order id below belongs to the group the item was
    // tapped in.
    const QString groupId = jsonText(_selectedTableOrder, "id");
    QPointer<PosScreenState> self(this);
    QString name = lineName(item, "product_name", "name");
    const bool sure = co_await _view->confirmCancelTableItem(std::move(name));
    if (!self || !sure)
        co_return;
    try {
        const QString now = nowIsoUtc();
        const QString userId = _currentUserId();
        // In a group of several orders each item may name its own order, and that is the one to
        // send; the group's id serves only when the item has none.
        const Json &ownOrder = jsonMember(item, "order_id");
        const QString orderId = ownOrder.is_null() ? groupId : jsonText(ownOrder);
        Json body = cancelOrderItemBody(itemId, orderId, _brandId, now);
        QString url = ApiService::syncOffline();
        const HttpResponse response = co_await ApiService::postAuth(std::move(url), std::move(body));
        if (!self)
            co_return;
        // A refused reply is thrown so that it ends in the same handler and message as a failed
        // connection.
        if (const std::optional<QString> failure = replyFailure(response, 200, 201, false))
            throw std::runtime_error(failure->toStdString());
        // The mark shows at once, without waiting for the refetch started on the next line.
        _markSelectedTableItemCancelled(now, itemId, userId);
        _fetchPosData();
        if (mounted())
            reportToast(QStringLiteral("ยกเลิกรายการโต๊ะแล้ว"), true);
    } catch (const std::exception &error) {
        if (self && mounted())
            reportToast(QStringLiteral("ยกเลิกรายการไม่สำเร็จ: ") + QString::fromUtf8(error.what()), false);
    }
}

// The selected order and the list of unpaid orders hold separate copies of the items, so both are
// marked. With only one changed, choosing the table again from the list would show the item as
// still active.
void PosScreenState::_markSelectedTableItemCancelled(const QString &cancelledAt, const QString &itemId,
                                                     const QString &cancelledBy)
{
    setState([&] {
        if (_selectedTableOrder.is_object())
            _selectedTableOrder["order_items"] =
                markItemCancelled(jsonMember(_selectedTableOrder, "order_items"), itemId, cancelledBy, cancelledAt);
        for (Json &order : _unpaidOrders)
            if (order.is_object() && order.contains("order_items"))
                order["order_items"] = markItemCancelled(order["order_items"], itemId, cancelledBy, cancelledAt);
    });
}

// Merges the selected table's orders into another table, or moves them to one. Only "merge" is
// told apart here; every other action gets the wording of a move.
QCoro::Task<> PosScreenState::_showTableActionDialog(QString action)
{
    if (!_selectedTableOrder.is_object())
        co_return;
    // A reference into the selected order, so it is read only before the dialog suspends.
    const Json &tableId = jsonMember(_selectedTableOrder, "table_id");
    // Fixed before the dialog: the action applies to the orders the table had when it was opened.
    const QStringList sourceIds = _sourceOrderIdsFor(_selectedTableOrder);
    if (tableId.is_null() || sourceIds.isEmpty())
        co_return;
    const bool merge = action == QLatin1String("merge");
    const Json candidates = tableActionCandidates(action, _tables, _unpaidTableOrders(), jsonText(tableId));
    if (candidates.empty()) {
        reportToast(merge ? QStringLiteral("ไม่มีโต๊ะที่มีรายการสำหรับรวม") : QStringLiteral("ไม่มีโต๊ะว่างสำหรับย้าย"),
                    false);
        co_return;
    }
    if (!_view)
        co_return;
    QPointer<PosScreenState> self(this);
    const std::optional<Json> chosen = co_await _view->showTableActionDialog(action, candidates);
    if (!self || !chosen)
        co_return;
    try {
        Json body = tableActionBody(action, sourceIds, jsonMember(*chosen, "id"));
        QString url = ApiService::tableAction();
        const HttpResponse response = co_await ApiService::postAuth(std::move(url), std::move(body));
        if (!self)
            co_return;
        if (const std::optional<QString> failure = replyFailure(response, 200, 299, true))
            throw std::runtime_error(failure->toStdString());
        // Awaited, unlike after a cancellation, because the lookup below needs the refreshed
        // orders to find the group at its new table.
        co_await _fetchPosData();
        if (!self || !mounted())
            co_return;
        const Json group = groupAtTable(_unpaidTableOrders(), jsonMember(*chosen, "id"));
        setState([&] {
            // The selection follows the orders to the chosen table. The split goes back to 1, so a
            // number of people picked for the earlier bill is not carried over.
            _selectedTableOrder = group;
            _splitPeople = 1;
        });
        if (_view)
            _view->showTopNotification(PosColors::noticeSuccess.rgba(), PosIcons::checkCircle,
                                       merge ? QStringLiteral("รวมรายการเข้ากับโต๊ะสำเร็จแล้ว")
                                             : QStringLiteral("ย้ายไป") + tableTitle(jsonText(*chosen, "label")) +
                                                   QStringLiteral(" เรียบร้อย"));
    } catch (const std::exception &error) {
        if (self && mounted() && _view)
            _view->showTopNotification(PosColors::noticeError.rgba(), PosIcons::errorOutline, QString::fromUtf8(error.what()));
    }
}

} // namespace app::pos
