#pragma once

#include "engine/json.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <optional>

// Cancelling an order without the network: the local rows and a sync-queue row carrying the
// CancelOrderPayload, written in one transaction, uploaded later by the sync worker.
namespace app::pos {

// `cancelledBy` null when there is none.
Json optionalUser(const std::optional<QString> &userId);

// One walk-in cart entry as an `order_items` row of the cancelled order. An entry cancelled earlier
// keeps its own `cancelled_by` and `cancelled_at`.
Json cancelledWalkInItemRow(const Json &entry, const QString &orderId, const QString &now, const Json &cancelledBy);

// The ten fields of a cancelled walk-in `orders` row.
Json cancelledWalkInOrderRow(const QString &orderId, const QString &brandId, double total, const QString &createdAt,
                             const QString &now, const Json &cancelledBy);

// CancelOrderPayload of a walk-in order (keys in their fixed order).
Json walkInCancelPayload(const QString &orderId, const QString &brandId, const Json &cancelledBy, const QString &now,
                         const Json &orderRow, const Json &items);
// CancelOrderPayload of a table group.
Json tableCancelPayload(const QStringList &orderIds, const QString &brandId, const QString &cancelledBy,
                        const QString &now);

namespace cancellation {

// The whole walk-in cart cancelled: the order row (keeping the stored `created_at` of a draft that
// exists), its item rows and the queue row, in one transaction. `order` is cancelledWalkInOrderRow's.
QCoro::Task<> storeWalkInCancellation(Json order, Json items, Json cancelledBy, QString now);
// A table group cancelled: the local rows that exist are marked, and the queue row is written.
QCoro::Task<> storeTableCancellation(QStringList orderIds, QString cancelledBy, QString now, Json payload);

// One walk-in line cancelled, in one transaction: its row (when stored) is marked; then either the draft's
// total becomes `newTotal` (`totalOrderId` set) or, when `emptiedOrderId` is set, the emptied draft is
// cancelled with total 0.0 and queued.
struct WalkInLineCancellation {
    QString brandId;
    std::optional<QString> rowId;
    std::optional<QString> totalOrderId;
    double newTotal = 0;
    std::optional<QString> emptiedOrderId;
    Json cancelledBy;
    QString now;
};
QCoro::Task<> storeWalkInLineCancellation(WalkInLineCancellation change);

} // namespace cancellation

} // namespace app::pos
