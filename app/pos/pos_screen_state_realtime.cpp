/*
 * Turns new-order events for the brand into an alert at the till and a kitchen ticket in the print
 * queue. An event for an order already listed is dropped; otherwise the alert is shown at once if
 * the event has an id, and the unpaid orders are fetched, several times if need be, to print from
 * the full order. If the order does not turn up, the ticket is built from the event itself.
 * Several paths can reach the same order, so each asks AutoPrintQueue whether it was handled
 * before adding a ticket.
 */
#include "app/pos/pos_screen_state.h"

#include "app/core/auto_print_queue.h"
#include "app/core/json_lookup.h"
#include "app/core/json_text.h"
#include "app/core/preferences_store.h"
#include "app/core/scheduler.h"
#include "app/core/table_label.h"
#include "app/data/app_notification_service.h"
#include "app/data/closed_orders.h"
#include "app/data/pos_realtime_service.h"
#include "app/pos/server_order.h"
#include "app/store/brand_settings.h"

#include <QDebug>

namespace app::pos {

namespace {

const QString kAlertTitle = QStringLiteral("🔔 ออเดอร์ใหม่เข้ามาแล้ว!");
const QString kNewOrderType = QStringLiteral("NEW_ORDER");

// Both names are trimmed before the test, so a label of spaces falls through to tableName and then
// to "Walk-in".
QString tableOf(const Json &order)
{
    QString table = jsonText(jsonMember(order, "table_label")).trimmed();
    if (table.isEmpty())
        table = jsonText(jsonMember(order, "tableName")).trimmed();
    return table.isEmpty() ? QStringLiteral("Walk-in") : table;
}

} // namespace

// The setting is stored per brand and counts as on until it has been saved as off.
bool PosScreenState::autoPrintNewOrders() const
{
    return PreferencesStore::instance().getBool(QStringLiteral("auto_print_new_order_") + _brandId).value_or(true);
}

QString PosScreenState::brandNameForTickets() const
{
    const QString name = BrandSettings::storeName(_brand);
    return name.isEmpty() ? QStringLiteral("ร้านของคุณ") : name;
}

// The service is a shared instance and can call back after this screen has gone, so the callbacks
// hold a guarded pointer and check it, and the mounted state, before touching anything.
void PosScreenState::_setupFCM()
{
    QPointer<PosScreenState> self(this);
    PosRealtimeService::instance().start(
        _brandId,
        [self] {
            if (self && self->mounted())
                self->_fetchPosData();
        },
        [self](const NewOrderEvent &event) {
            if (!self || !self->mounted())
                return;
            // An insert the channel delivers again (its replay after a restart, a reconnect) names an order
            // the till already lists: it was announced when it came, or was there before the till opened.
            if (const std::optional<QString> id = messageOrderId(event); id && self->listsOrder(*id))
                return;
            // An event without an order id cannot be told from another copy of itself: the refresh it
            // starts finds the order and announces it by its id.
            if (const std::optional<QString> id = messageOrderId(event)) {
                // The event's own table name, as the realtime channel delivers it.
                QString table = jsonText(jsonMember(event, "table_label"));
                if (table.isEmpty())
                    table = jsonText(jsonMember(event, "tableName"));
                if (table.isEmpty())
                    table = QStringLiteral("Walk-in");
                AppNotificationService::showLocalOrderAlert(tableTitle(table), kAlertTitle, kNewOrderType,
                                                            self->_brandId, id);
            }
            // Runs for events with and without an order id, and is not awaited, so the callback
            // returns while the fetches go on.
            self->_refreshAndMaybePrintIncomingOrder(event);
        });
}

// Takes an order that has already been read, so unlike the event path it needs no fetch: it alerts
// first, then queues the ticket. Errors end here in the log.
QCoro::Task<> PosScreenState::_handleIncomingNewOrder(Json order)
{
    const QString brandId = _brandId;
    try {
        const QString id = jsonText(jsonMember(order, "id")).trimmed();
        const QString table = tableOf(order);
        qDebug().noquote() << QStringLiteral("🔔 [POS Order Alert] ตรวจพบออเดอร์ใหม่: #%1 (โต๊ะ %2)").arg(id, table);
        // The ticket does not wait for the alert's sound and voice.
        std::optional<QString> orderId;
        // A blank id is passed on as no id at all, not as an empty string.
        if (!id.isEmpty())
            orderId = id;
        AppNotificationService::showLocalOrderAlert(tableTitle(table), kAlertTitle, kNewOrderType, brandId, orderId);
        co_await _autoPrintKitchenTicketForOrder(order);
    } catch (const std::exception &error) {
        qDebug().noquote() << "❌ [POS Order Alert] Error handling incoming order: " << error.what();
    }
}

// Queues one ticket for a complete order, unless printing is switched off, the order has no id,
// the queue already handled it or no printable item remains. The id is required because it is what
// the queue is asked about.
QCoro::Task<> PosScreenState::_autoPrintKitchenTicketForOrder(Json order)
{
    const QString brandId = _brandId;
    try {
        if (!autoPrintNewOrders()) {
            qDebug().noquote() << "🖨️ [AutoPrint] ปิดการพิมพ์อัตโนมัติสำหรับร้าน " + brandId;
            co_return;
        }
        const QString id = jsonText(jsonMember(order, "id")).trimmed();
        if (id.isEmpty())
            co_return;
        AutoPrintQueue &queue = AutoPrintQueue::current();
        if (queue.isOrderHandled(brandId, id)) {
            qDebug().noquote() << QStringLiteral("🖨️ [AutoPrint] ออเดอร์ #%1 ถูกพิมพ์หรืออยู่ในคิวแล้ว").arg(id);
            co_return;
        }
        const Json items = kitchenTicketItems(jsonMember(order, "order_items"), TicketItemRule::B);
        if (items.empty())
            co_return;
        Json ticket = kitchenTicketForOrder(order, id, items, brandNameForTickets());
        qDebug().noquote() << QStringLiteral("🖨️ [AutoPrint] ส่งพิมพ์ใบครัวสำหรับออเดอร์ #%1...").arg(id);
        co_await queue.enqueueReceipt(brandId, std::move(ticket));
    } catch (const std::exception &error) {
        qDebug().noquote() << "❌ [_autoPrintKitchenTicketForOrder] failed: " << error.what();
    }
}

QCoro::Task<> PosScreenState::_refreshAndMaybePrintIncomingOrder(Json event)
{
    QPointer<PosScreenState> self(this);
    const QString brandId = _brandId;
    try {
        if (!autoPrintNewOrders())
            co_return;
        // Collected before the first fetch, to tell a newcomer from the orders that were there
        // already: with 1 and 2 listed before and 3 added by the fetch, only 3 is outside the set.
        QSet<QString> knownIds;
        for (const Json &order : _unpaidOrders) {
            if (std::optional<QString> id = nonEmptyText(jsonMember(order, "id")))
                knownIds.insert(*id);
        }
        const std::optional<QString> orderId = messageOrderId(event);
        if (orderId && AutoPrintQueue::current().isOrderHandled(brandId, *orderId))
            co_return;

        std::optional<Json> found;
        // The order may not be in the list yet when its event arrives, so the fetch is repeated.
        // The first try starts at once and the pause comes only between tries: three tries would
        // pause twice.
        for (int attempt = 1; attempt <= kIncomingOrderAttempts; ++attempt) {
            if (attempt > 1)
                co_await Scheduler::current().sleep(kIncomingOrderPauseMs);
            if (!self || !mounted())
                co_return;
            co_await _fetchPosData();
            // The fetch suspends, and the screen may be destroyed meanwhile; the lookup below
            // reads its members.
            if (!self)
                co_return;
            found = _findIncomingOrder(orderId, knownIds);
            if (found)
                break;
        }

        Json ticket;
        if (found) {
            const QString id = nonEmptyText(jsonMember(*found, "id")).value_or(orderId.value_or(QString()));
            // Asked again although it was checked above: the fetches take time, in which another
            // path may have queued the order, and an event without an id could not be checked
            // before.
            if (id.isEmpty() || AutoPrintQueue::current().isOrderHandled(brandId, id))
                co_return;
            const Json items = kitchenTicketItems(jsonMember(*found, "order_items"), TicketItemRule::A);
            if (items.empty())
                co_return;
            ticket = kitchenTicketForOrder(*found, id, items, brandNameForTickets());
        } else {
            std::optional<Json> fromEvent = receiptDataFromMessageOrderData(event, brandNameForTickets());
            if (!fromEvent)
                co_return;
            // Only a ticket with an order id can be compared with the queue; one without is queued
            // unchecked.
            const std::optional<QString> id = nonEmptyText(jsonMember(*fromEvent, "order_id"));
            if (id && AutoPrintQueue::current().isOrderHandled(brandId, *id))
                co_return;
            ticket = std::move(*fromEvent);
        }
        co_await AutoPrintQueue::current().enqueueReceipt(brandId, std::move(ticket));
    } catch (const std::exception &error) {
        qDebug().noquote() << "❌ [_refreshAndMaybePrintIncomingOrder] failed: " << error.what();
    }
}

// Looks in the known ids, the unpaid list and the closed orders. The last one keeps an order that
// was already paid or cancelled from being announced as new when its event is delivered again.
bool PosScreenState::listsOrder(const QString &orderId) const
{
    return _knownOrderIds.contains(orderId) || findOrderById(_unpaidOrders, orderId).has_value() ||
           ClosedOrders::instance().holdsAny({orderId});
}

std::optional<Json> PosScreenState::_findIncomingOrder(const std::optional<QString> &orderId,
                                                       const QSet<QString> &knownIds) const
{
    return findIncomingOrder(_unpaidOrders, orderId, knownIds);
}

std::optional<Json> PosScreenState::_findOrderById(const QString &orderId) const
{
    return findOrderById(_unpaidOrders, orderId);
}

} // namespace app::pos
