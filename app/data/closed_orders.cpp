/*
 * Keeps one process-wide set of closed order ids and filters order lists against it. Ids come in
 * two ways: record() adds those of a sale or cancellation just stored, and ready() adds those
 * found in the local queue, read on the database's worker. Both call follow() first, so the set
 * belongs to one database at a time. The lookups do not wait for anything, so a caller that needs
 * the queued ids awaits ready() before asking.
 */
#include "app/data/closed_orders.h"

#include "app/core/json_lookup.h"
#include "app/core/json_text.h"
#include "app/data/database_helper.h"
#include "engine/json_decode.h"

#include <QDebug>

namespace app {

namespace {

// Ids are compared as trimmed text: " 12 " followed by "12" leaves a single "12". Blank ids are
// dropped, and the order of first appearance is kept.
void addId(QStringList &ids, const Json &value)
{
    const QString id = jsonText(value).trimmed();
    if (!id.isEmpty() && !ids.contains(id))
        ids << id;
}

// The order ids of the sales and cancellations in the queue, whatever their state: a row still there is a
// change of this till the back end may not have. Runs on the worker.
QStringList queuedOrderIds(SqlExecutor &executor)
{
    QStringList ids;
    for (const Json &row : executor.query("sync_queue", "type = ?", SqlArgs{Json("PAYMENT")})) {
        const Json &stored = jsonMember(row, "payload");
        if (!stored.is_string())
            continue;
        // A payload that does not decode to an object is skipped, so one bad row does not cost the
        // ids of the others.
        const Json payload = jsondecode::decodeOrDiscarded(stored.get_ref<const std::string &>());
        if (!payload.is_object())
            continue;
        const QString action = jsonText(jsonMember(payload, "action"));
        if (action == QLatin1String("cancel_order")) {
            addId(ids, jsonMember(payload, "orderId"));
            const Json &more = jsonMember(payload, "orderIds");
            if (more.is_array())
                for (const Json &id : more)
                    addId(ids, id);
        } else if (action.isEmpty()) {
            // A payload without an action is taken as a sale; one with an action other than
            // "cancel_order" adds no ids.
            for (const QString &id :
                 ClosedOrders::orderIdsOfSale(jsonMember(payload, "newOrderData"), jsonMember(payload, "paiOrderData"),
                                              jsonMember(payload, "syncPayload")))
                addId(ids, Json(id.toStdString()));
        }
    }
    return ids;
}

} // namespace

ClosedOrders &ClosedOrders::instance()
{
    static ClosedOrders record;
    return record;
}

QStringList ClosedOrders::orderIdsOfSale(const Json &newOrderData, const Json &paiOrderData, const Json &syncPayload)
{
    QStringList ids;
    addId(ids, jsonMember(newOrderData, "id"));
    addId(ids, jsonMember(paiOrderData, "order_id"));
    const Json &sources = jsonMember(syncPayload, "source_order_ids");
    if (sources.is_array())
        for (const Json &id : sources)
            addId(ids, id);
    return ids;
}

void ClosedOrders::follow(const std::shared_ptr<Database> &db)
{
    // An expired _source locks to null, so a new database starts afresh even if it reuses the old
    // one's address.
    if (_source.lock() == db)
        return;
    _source = db;
    _ids.clear();
    _queueRead = false;
}

void ClosedOrders::record(const std::shared_ptr<Database> &db, const QStringList &orderIds)
{
    follow(db);
    for (const QString &id : orderIds)
        _ids.insert(id);
    if (!orderIds.isEmpty())
        emit recorded();
}

QCoro::Task<> ClosedOrders::ready()
{
    std::shared_ptr<Database> db;
    try {
        db = co_await DatabaseHelper::instance().database();
    } catch (const std::exception &error) {
        qWarning().noquote() << "[CLOSED] no local database to read the queue from:" << error.what();
        co_return;
    }
    follow(db);
    // One read runs at a time. The condition is tested again after each wait, because another
    // waiter may have started a read first.
    while (_reading) {
        WaitList::Wait wait = _readers.wait(); // a local: GCC 12 mishandles temporaries inside co_await
        co_await wait;
    }
    // If the read waited for has failed, _queueRead is still false and this caller tries the queue
    // itself.
    if (_queueRead || _source.lock() != db)
        co_return;
    _reading = true;
    QStringList queued;
    bool read = false;
    try {
        queued = co_await db->run(queuedOrderIds);
        read = true;
    } catch (const std::exception &error) {
        qWarning().noquote() << "[CLOSED] cannot read the queue:" << error.what();
    }
    _reading = false;
    // Another database opened meanwhile: what was read is not its.
    const bool current = _source.lock() == db;
    // After a failed read _queueRead stays false, so a later ready() tries again.
    if (current && read) {
        _queueRead = true;
        for (const QString &id : queued)
            _ids.insert(id);
    }
    // Woken only after the set and both flags are updated, so waiters see the outcome of this
    // read.
    _readers.resumeAll();
    if (current && !queued.isEmpty())
        emit recorded();
}

void ClosedOrders::resetForTesting()
{
    _source.reset();
    _ids.clear();
    _queueRead = false;
}

bool ClosedOrders::holdsAny(const QStringList &orderIds) const
{
    for (const QString &id : orderIds)
        if (_ids.contains(id))
            return true;
    return false;
}

bool ClosedOrders::holdsAnyOf(const Json &orders) const
{
    if (_ids.isEmpty() || !orders.is_array())
        return false;
    for (const Json &order : orders)
        if (_ids.contains(jsonText(jsonMember(order, "id")).trimmed()))
            return true;
    return false;
}

Json ClosedOrders::withoutClosed(const Json &orders) const
{
    // A list with nothing to remove, or a value that is not an array, is returned unchanged. With
    // 5 recorded, orders 4, 5, 6 become 4, 6.
    if (!holdsAnyOf(orders))
        return orders;
    Json kept = Json::array();
    for (const Json &order : orders)
        if (!_ids.contains(jsonText(jsonMember(order, "id")).trimmed()))
            kept.push_back(order);
    return kept;
}

} // namespace app
