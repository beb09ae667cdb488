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

// The orders this till has closed, sold or cancelled: the order ids of every sale and cancellation stored in
// this process, and of every one still waiting in the local database's queue (read once per open database, so
// a restart or a sign-in keeps them). The back end lists a table's order as open until the upload reaches it,
// which may be long after (a session ended elsewhere, a till off the network); the till never offers such an
// order again. One record for the process, kept for the open database; UI thread only.
class ClosedOrders : public QObject {
    Q_OBJECT
public:
    static ClosedOrders &instance();

    // The order ids a stored sale stands for: the sale's own order and every order of the table it settled.
    static QStringList orderIdsOfSale(const Json &newOrderData, const Json &paiOrderData, const Json &syncPayload);

    // A sale or a cancellation committed to `db` (the stores that write them tell it).
    void record(const std::shared_ptr<Database> &db, const QStringList &orderIds);
    // The record is whole for the open database once this ends: its queue is read the first time.
    // Never fails; a queue that cannot be read leaves what this process stored.
    QCoro::Task<> ready();

    // Tests: the record as a new process has it, empty until the open database's queue is read.
    void resetForTesting();

    bool holdsAny(const QStringList &orderIds) const;
    // Whether any of the orders (by `id`) is recorded, and the list without those.
    bool holdsAnyOf(const Json &orders) const;
    Json withoutClosed(const Json &orders) const;

signals:
    // Orders were added to the record.
    void recorded();

private:
    ClosedOrders() = default;
    // A record of another database than the last one starts empty.
    void follow(const std::shared_ptr<Database> &db);

    QSet<QString> _ids;
    std::weak_ptr<Database> _source;
    bool _queueRead = false;
    bool _reading = false;
    WaitList _readers;
};

} // namespace app
