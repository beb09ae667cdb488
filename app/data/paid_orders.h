#pragma once

#include "engine/json.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
// After a Qt header: moc cannot read the standard library's headers before one.
#include "app/core/wait_list.h"

#include <memory>

namespace app {

class Database;

// The orders this till has sold: the order ids of every sale stored in this process, and of every sale
// still waiting in the local database's queue (read once per open database, so a restart or a sign-in
// keeps them). The back end lists a table's order as open until the sale reaches it, which may be long
// after (a session ended elsewhere, a till off the network); the till never offers such an order for
// payment again. One record for the process, kept for the open database; UI thread only.
class PaidOrders : public QObject {
    Q_OBJECT
public:
    static PaidOrders &instance();

    // The order ids a stored sale stands for: the sale's own order and every order of the table it settled.
    static QStringList orderIdsOfSale(const Json &newOrderData, const Json &paiOrderData, const Json &syncPayload);

    // A sale committed to `db` (the payment store tells it).
    void recordSale(const std::shared_ptr<Database> &db, const QStringList &orderIds);
    // The record is whole for the open database once this ends: its queued sales are read the first time.
    // Never fails; a queue that cannot be read leaves what this process stored.
    QCoro::Task<> ready();

    bool holdsAny(const QStringList &orderIds) const;
    // Whether any of the orders (by `id`) is recorded, and the list without those.
    bool holdsAnyOf(const Json &orders) const;
    Json withoutPaid(const Json &orders) const;

signals:
    // Orders were added to the record.
    void recorded();

private:
    PaidOrders() = default;
    // A record of another database than the last one starts empty.
    void follow(const std::shared_ptr<Database> &db);

    QSet<QString> _ids;
    std::weak_ptr<Database> _source;
    bool _queueRead = false;
    bool _reading = false;
    WaitList _readers;
};

} // namespace app
