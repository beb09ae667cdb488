/*
 * Keeps the set of order ids already sold, so that lists of open orders can be filtered against
 * it. Ids arrive two ways: recordSale adds those of a sale just committed, and ready merges those
 * found in the database's sync queue. Both go through follow first, which empties the set when the
 * database has changed. The lookups only consult the set, so they see queued sales once ready has
 * ended.
 */
#include "app/data/paid_orders.h"

#include "app/core/json_lookup.h"
#include "app/core/json_text.h"
#include "app/data/database_helper.h"
#include "engine/json_decode.h"

#include <QDebug>

namespace app {

namespace {

// Trims the id and skips blanks and repeats, so an order named by both the sale and its sources is
// listed once.
void addId(QStringList &ids, const Json &value)
{
    const QString id = jsonText(value).trimmed();
    if (!id.isEmpty() && !ids.contains(id))
        ids << id;
}

// The order ids of the sales in the queue, whatever their state: a row still there is a sale of this
// till the back end may not have. Cancellations (with an `action`) are no sales. Runs on the worker.
QStringList queuedSaleOrderIds(SqlExecutor &executor)
{
    QStringList ids;
    for (const Json &row : executor.query("sync_queue", "type = ?", SqlArgs{Json("PAYMENT")})) {
        const Json &stored = jsonMember(row, "payload");
        if (!stored.is_string())
            continue;
        const Json payload = jsondecode::decodeOrDiscarded(stored.get_ref<const std::string &>());
        // An undecodable payload ends here as well, so one bad row does not stop the rest from
        // being read.
        if (!payload.is_object() || !jsonText(jsonMember(payload, "action")).isEmpty())
            continue;
        for (const QString &id :
             PaidOrders::orderIdsOfSale(jsonMember(payload, "newOrderData"), jsonMember(payload, "paiOrderData"),
                                        jsonMember(payload, "syncPayload")))
            if (!ids.contains(id))
                ids << id;
    }
    return ids;
}

} // namespace

PaidOrders &PaidOrders::instance()
{
    static PaidOrders record;
    return record;
}

QStringList PaidOrders::orderIdsOfSale(const Json &newOrderData, const Json &paiOrderData, const Json &syncPayload)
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

void PaidOrders::follow(const std::shared_ptr<Database> &db)
{
    // The weak pointer does not keep a closed database alive, and once expired it locks to null,
    // so a new database at the same address is not mistaken for the old one.
    if (_source.lock() == db)
        return;
    _source = db;
    _ids.clear();
    _queueRead = false;
}

void PaidOrders::recordSale(const std::shared_ptr<Database> &db, const QStringList &orderIds)
{
    follow(db);
    for (const QString &id : orderIds)
        _ids.insert(id);
    if (!orderIds.isEmpty())
        emit recorded();
}

QCoro::Task<> PaidOrders::ready()
{
    std::shared_ptr<Database> db;
    try {
        db = co_await DatabaseHelper::instance().database();
    } catch (const std::exception &error) {
        qWarning().noquote() << "[PAID] no local database to read the queued sales from:" << error.what();
        co_return;
    }
    follow(db);
    // Only one read runs at a time. The condition is tested again after each wake-up, because
    // another waiter may have started a read in between.
    while (_reading) {
        WaitList::Wait wait = _readers.wait(); // a local: GCC 12 mishandles temporaries inside co_await
        co_await wait;
    }
    // Whoever waited may find the queue already read, or its own database replaced; either way
    // there is nothing left to read for it.
    if (_queueRead || _source.lock() != db)
        co_return;
    // Set before the next suspension, so a call arriving during the read waits instead of starting
    // a second one.
    _reading = true;
    QStringList queued;
    bool read = false;
    try {
        queued = co_await db->run(queuedSaleOrderIds);
        read = true;
    } catch (const std::exception &error) {
        qWarning().noquote() << "[PAID] cannot read the queued sales:" << error.what();
    }
    // Cleared before the waiters resume, or they would go straight back to waiting.
    _reading = false;
    // Another database opened meanwhile: what was read is not its.
    const bool current = _source.lock() == db;
    if (current && read) {
        // Set only after a successful read, so a failed one is tried again by the next call.
        _queueRead = true;
        for (const QString &id : queued)
            _ids.insert(id);
    }
    _readers.resumeAll();
    if (current && !queued.isEmpty())
        emit recorded();
}

bool PaidOrders::holdsAny(const QStringList &orderIds) const
{
    for (const QString &id : orderIds)
        if (_ids.contains(id))
            return true;
    return false;
}

bool PaidOrders::holdsAnyOf(const Json &orders) const
{
    if (_ids.isEmpty() || !orders.is_array())
        return false;
    for (const Json &order : orders)
        if (_ids.contains(jsonText(jsonMember(order, "id")).trimmed()))
            return true;
    return false;
}

Json PaidOrders::withoutPaid(const Json &orders) const
{
    // With nothing to remove the input is returned as it came, even when it is no array; past this
    // point it is known to be one.
    if (!holdsAnyOf(orders))
        return orders;
    Json kept = Json::array();
    for (const Json &order : orders)
        if (!_ids.contains(jsonText(jsonMember(order, "id")).trimmed()))
            kept.push_back(order);
    return kept;
}

} // namespace app
