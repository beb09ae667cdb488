#pragma once

#include "app/kit/thai_date_range.h"
#include "app/session/http_request.h"
#include "engine/json.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace app {

// The rules of the receipt history, without widgets: ranges, the request, the reply, the visible list
// and the turning of a back-end record into the receipt map that is previewed, reprinted and invoiced.
namespace receipthistory {

inline constexpr int kPageSize = 20; // the back end's page; the app sends no size

// "today", "last7days", "last30days" or "custom", as local whole days at `now`.
DateTimeRange rangeFor(const QString &selected, const std::optional<DateTimeRange> &custom, const QDateTime &now);
// UTC, ISO-8601 with milliseconds and "Z".
QString utcText(const QDateTime &time);
QString receiptsUrl(const QString &baseUrl, const DateTimeRange &range, int page);
QString rangeCaption(const QString &selected, const std::optional<DateTimeRange> &custom);

// One cancellation rule for receipts, the print core's: a cancel flag, a status of cancelled, void or
// voided in any letter case, or a payment method of CANCELLED or VOID.
bool isCancelled(const Json &record);

struct ReceiptsReply {
    bool ok = false;
    QList<Json> data; // map entries only
    bool hasMore = false;
};
ReceiptsReply parseReceiptsReply(const HttpResponse &response);

// The records the status filter ("all", "completed", "cancelled") and the search keep, in loaded order.
QList<Json> visibleRecords(const QList<Json> &records, const QString &statusFilter, const QString &query);
// The sum of the amounts of the records that are not cancelled.
double completedTotal(const QList<Json> &records);
double amountOf(const Json &record);
QString tableLabelOf(const Json &record);
QString storeNameTagOf(const Json &record);
QString cashierOf(const Json &record);
QString methodTagOf(const Json &record);
// "HH:mm" in local time; "--:--" when the record has no readable time.
QString timeOf(const Json &record);

// The receipt map of one record: store id (else the signed-in store) and name, the cancellation, table,
// order id, time, cashier, and only the items that were not cancelled unless the whole receipt was.
Json receiptFromRecord(const Json &record, const QString &signedInBrandId, const QDateTime &now);

} // namespace receipthistory

} // namespace app
