/*
 * Loads the two order lists and sends the cook's changes. The three change methods only build a
 * body and choose a path and failure text; send() does the posting and then runs
 * fetchKitchenOrders(). Results reach the outside through the public fields, followed by
 * changed(), so the fields must be set before the signal. Each coroutine step that touches the
 * object after a wait checks first that it still exists.
 */
#include "app/kitchen/kitchen_state.h"

#include "app/kitchen/kitchen_rules.h"
#include "app/session/api_service.h"

#include <QDebug>
#include <QPointer>

namespace app {

KitchenState::KitchenState(QObject *parent) : QObject(parent) {}

void KitchenState::selectTab(const QString &tab)
{
    selectedTab = tab;
    emit changed();
}

QCoro::Task<> KitchenState::fetchKitchenOrders()
{
    // Each load takes a new number. If load 5 starts while 4 is waiting, 4 finds 4 != 5 on waking
    // and leaves lists and flags to 5.
    const quint64 generation = ++_generation;
    loading = true;
    emit changed();
    QPointer<KitchenState> self(this);
    QString error;
    bool answered = false;
    try {
        const QString url = ApiService::kitchenOrders();
        const HttpResponse response = co_await ApiService::getAuth(url);
        if (!self || generation != _generation)
            co_return;
        // Status 0 means no answer came. An exception from the request skips this line, so it
        // counts as unreachable too.
        answered = response.statusCode != 0;
        kitchen::OrdersReply reply = kitchen::parseOrdersReply(response);
        if (reply.ok) {
            pendingOrders = std::move(reply.orders.pending);
            preparingOrders = std::move(reply.orders.preparing);
            loading = false;
            loaded = true;
            unreachable = loadFailed = false;
            emit changed();
            co_return;
        }
        error = reply.error;
    } catch (const std::exception &failure) {
        error = QString::fromUtf8(failure.what());
    }
    // Repeated because an exception skips the check inside the try block.
    if (!self || generation != _generation)
        co_return;
    qWarning().noquote() << "Fetch Kitchen Orders Error:" << error;
    // The orders shown before stay: an empty list would tell the cook there is nothing to cook.
    loading = false;
    loadFailed = true;
    unreachable = !answered;
    emit changed();
}

// Parameters are taken by value, as they must last across the waits. A refusal and an exception
// end alike: one failure signal, then the reload.
QCoro::Task<> KitchenState::send(QString path, Json body, QString logPrefix, QString failureMessage)
{
    QPointer<KitchenState> self(this);
    bool accepted = false;
    try {
        const QString url = ApiService::baseUrl() + path;
        const HttpResponse response = co_await ApiService::postAuth(url, std::move(body));
        accepted = kitchen::changeAccepted(response);
        if (!accepted)
            qWarning().noquote() << logPrefix << "refused, HTTP" << response.statusCode;
    } catch (const std::exception &error) {
        qWarning().noquote() << logPrefix << error.what();
    }
    if (!self)
        co_return;
    if (!accepted)
        emit actionFailed(failureMessage);
    co_await fetchKitchenOrders();
}

QCoro::Task<> KitchenState::updateOrderStatus(QString orderId, QString status)
{
    Json body{{"orderId", orderId.toStdString()}, {"status", status.toStdString()}};
    co_await send(QStringLiteral("/kitchen/update-status"), std::move(body), QStringLiteral("Update Status Error:"),
                  kStatusFailed);
}

QCoro::Task<> KitchenState::toggleItemStatus(QString itemId, QString currentStatus)
{
    Json body{{"itemId", itemId.toStdString()}, {"status", kitchen::toggledStatus(currentStatus).toStdString()}};
    co_await send(QStringLiteral("/kitchen/update-item-status"), std::move(body),
                  QStringLiteral("Toggle Item Status Error:"), kItemFailed);
}

QCoro::Task<> KitchenState::cancelOrder(QString orderId)
{
    Json body{{"orderId", orderId.toStdString()}};
    co_await send(QStringLiteral("/kitchen/cancel-order"), std::move(body), QStringLiteral("Cancel Order Error:"),
                  kCancelFailed);
}

} // namespace app
