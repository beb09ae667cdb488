/*
 * Turns the raw inputs of the history into plain values, in the order a load needs them: a range
 * key and a moment become two day bounds, the bounds become a request, and the reply becomes a
 * list of records. Records are then filtered, summed, and turned into row texts or into one
 * receipt map. The functions keep nothing between calls, and the current moment is handed in
 * rather than read from the clock. A field that is missing or of the wrong type ends in a fallback
 * text or 0, not in an error.
 */
#include "app/receipts/receipt_history_rules.h"

#include "app/core/json_lookup.h"
#include "app/core/json_text.h"
#include "app/printing/printer_service.h"

#include <cmath>

namespace app::receipthistory {

namespace {

// Ids may arrive as numbers or as texts, so both are read. A missing, null, boolean or nested
// value and a blank text all come back empty, which lets callers chain their fallbacks on
// isEmpty() alone.
QString nonEmptyText(const Json &value)
{
    if (value.is_string() || value.is_number())
        return jsonText(value).trimmed();
    return QString();
}

const Json &firstOrder(const Json &record)
{
    // Static because the function returns a reference: the fallback must outlive the call.
    static const Json none;
    const Json &orders = jsonMember(record, "orders");
    if (orders.is_array() && !orders.empty() && orders.front().is_object())
        return orders.front();
    return none;
}

} // namespace

// Both ends are inclusive and today counts as one of the days, hence -6 and -29: on the 10th,
// "last7days" runs from the 4th at 00:00 to the 10th at 23:59:59.999. An unknown key gives today.
DateTimeRange rangeFor(const QString &selected, const std::optional<DateTimeRange> &custom, const QDateTime &now)
{
    const QDate today = now.date();
    const QDateTime endOfToday(today, QTime(23, 59, 59, 999));
    const QDateTime startOfToday(today, QTime(0, 0));
    if (selected == QLatin1String("last7days"))
        return {startOfToday.addDays(-6), endOfToday};
    if (selected == QLatin1String("last30days"))
        return {startOfToday.addDays(-29), endOfToday};
    if (selected == QLatin1String("custom")) {
        // Only the dates of a custom range are kept: the 5th at 14:00 to the 6th at 09:00 is
        // widened to the 5th at 00:00 through the end of the 6th. With no range chosen yet, both
        // ends fall on today.
        const QDate start = custom ? custom->start.date() : today;
        const QDate end = custom ? custom->end.date() : today;
        return {QDateTime(start, QTime(0, 0)), QDateTime(end, QTime(23, 59, 59, 999))};
    }
    return {startOfToday, endOfToday};
}

QString utcText(const QDateTime &time)
{
    // The format writes no zone, so the "Z" is added by hand and is true only after toUTC().
    // Midnight on the 10th at UTC+7 becomes 17:00:00.000Z on the 9th.
    return time.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QLatin1Char('Z');
}

QString receiptsUrl(const QString &baseUrl, const DateTimeRange &range, int page)
{
    // The times go in without percent-encoding, which works because utcText yields digits, "-",
    // ":", ".", "T" and "Z". An offset such as +07:00 would need its plus sign encoded.
    return baseUrl + QStringLiteral("/receipts?start_date=") + utcText(range.start) + QStringLiteral("&end_date=") +
           utcText(range.end) + QStringLiteral("&page=") + QString::number(page);
}

QString rangeCaption(const QString &selected, const std::optional<DateTimeRange> &custom)
{
    if (selected == QLatin1String("last7days"))
        return QStringLiteral("7 วันล่าสุด");
    if (selected == QLatin1String("last30days"))
        return QStringLiteral("30 วันล่าสุด");
    if (selected == QLatin1String("custom")) {
        // The caption asks for a choice here, while rangeFor answers the same state with today.
        if (!custom)
            return QStringLiteral("เลือกช่วงเวลา");
        auto day = [](const QDate &d) {
            // Thai calendar years run 543 ahead, so 2024 is shown as 2567.
            return QStringLiteral("%1/%2/%3").arg(d.day()).arg(d.month()).arg(d.year() + 543);
        };
        return day(custom->start.date()) + QStringLiteral(" - ") + day(custom->end.date());
    }
    return QStringLiteral("วันนี้");
}

bool isCancelled(const Json &record)
{
    return PrinterService::_isReceiptCancelled(record);
}

ReceiptsReply parseReceiptsReply(const HttpResponse &response)
{
    // ok starts false and is set last, so each early return below reports a failure with no
    // records.
    ReceiptsReply reply;
    if (response.statusCode != 200)
        return reply;
    const std::optional<Json> body = response.json();
    if (!body || !body->is_object())
        return reply;
    const Json &success = jsonMember(*body, "success");
    if (!success.is_boolean() || !success.get<bool>())
        return reply;
    const Json &data = jsonMember(*body, "data");
    // A successful body without a "data" array is still ok and simply has no records, so it reads
    // as an empty page and not as a failed load.
    if (data.is_array())
        for (const Json &entry : data)
            if (entry.is_object())
                reply.data << entry;
    const Json &hasMore = jsonMember(*body, "hasMore");
    reply.hasMore = hasMore.is_boolean() && hasMore.get<bool>();
    reply.ok = true;
    return reply;
}

QString tableLabelOf(const Json &record)
{
    const QString label = nonEmptyText(jsonMember(record, "table_label"));
    return label.isEmpty() ? QStringLiteral("Walk-in") : label;
}

QString storeNameTagOf(const Json &record)
{
    const QString name = nonEmptyText(jsonMember(jsonMember(record, "brand"), "name"));
    return name.isEmpty() ? QStringLiteral("ร้าน") : name;
}

QString cashierOf(const Json &record)
{
    const QString name = nonEmptyText(jsonMember(jsonMember(record, "cashier"), "full_name"));
    return name.isEmpty() ? QStringLiteral("System") : name;
}

QString methodTagOf(const Json &record)
{
    // Tested before the payment method, so a cancelled receipt shows VOIDED however it was paid.
    // The method is upper-cased below because the row compares it with "PROMPTPAY" to choose its
    // icon.
    if (isCancelled(record))
        return QStringLiteral("VOIDED");
    const QString method = nonEmptyText(jsonMember(record, "payment_method")).toUpper();
    return method.isEmpty() ? QStringLiteral("CASH") : method;
}

QString timeOf(const Json &record)
{
    const QString text = nonEmptyText(jsonMember(record, "created_at"));
    // A text with "Z" or an offset is converted, so 09:30Z shows as 16:30 at UTC+7; one without a
    // zone is taken as local time and stays as it is.
    QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!time.isValid())
        return QStringLiteral("--:--");
    return time.toLocalTime().toString(QStringLiteral("HH:mm"));
}

double amountOf(const Json &record)
{
    const Json &value = jsonMember(record, "total_amount");
    if (value.is_number()) {
        const double n = value.get<double>();
        // One infinite or NaN amount would spoil the whole sum in completedTotal, so it counts as
        // 0.
        return std::isfinite(n) ? n : 0;
    }
    bool ok = false;
    const double n = jsonText(value).trimmed().toDouble(&ok);
    return ok && std::isfinite(n) ? n : 0;
}

QList<Json> visibleRecords(const QList<Json> &records, const QString &statusFilter, const QString &query)
{
    const QString needle = query.toLower();
    QList<Json> visible;
    for (const Json &record : records) {
        const bool cancelled = isCancelled(record);
        // A status other than "completed" or "cancelled" hides nothing, which is how "all" works.
        if (statusFilter == QLatin1String("completed") && cancelled)
            continue;
        if (statusFilter == QLatin1String("cancelled") && !cancelled)
            continue;
        if (!needle.isEmpty()) {
            const QString table = nonEmptyText(jsonMember(record, "table_label")).toLower();
            const QString tableText = table.isEmpty() ? QStringLiteral("walk-in") : table;
            const QString store = nonEmptyText(jsonMember(jsonMember(record, "brand"), "name")).toLower();
            if (!tableText.contains(needle) && !store.contains(needle))
                continue;
        }
        visible << record;
    }
    return visible;
}

double completedTotal(const QList<Json> &records)
{
    double total = 0;
    for (const Json &record : records)
        if (!isCancelled(record))
            total += amountOf(record);
    return total;
}

// Starts from a copy of the record and overwrites the fields it settles, so the other fields pass
// through unchanged. Each settled field takes the first non-empty source in its chain.
Json receiptFromRecord(const Json &record, const QString &signedInBrandId, const QDateTime &now)
{
    const Json brand = jsonMember(record, "brand").is_object() ? jsonMember(record, "brand") : Json::object();
    QString storeId = nonEmptyText(jsonMember(record, "brand_id"));
    if (storeId.isEmpty())
        storeId = nonEmptyText(jsonMember(brand, "id"));
    // The signed-in store is the last resort. The id may still end up empty, and
    // reprintFromHistory checks for that before it prints.
    if (storeId.isEmpty())
        storeId = signedInBrandId.trimmed();
    QString storeName = nonEmptyText(jsonMember(brand, "name"));
    if (storeName.isEmpty())
        storeName = nonEmptyText(jsonMember(record, "brand_name"));
    if (storeName.isEmpty())
        storeName = QStringLiteral("ร้านค้า");
    const bool cancelled = isCancelled(record);

    Json receipt = record.is_object() ? record : Json::object();
    receipt["brand_id"] = storeId.toStdString();
    receipt["brand_name"] = storeName.toStdString();
    receipt["is_cancelled"] = cancelled;
    // A record can count as cancelled by its flag or payment method alone, so the status is
    // brought into line. Otherwise the record's own status is kept.
    if (cancelled)
        receipt["status"] = "cancelled";

    QString table = nonEmptyText(jsonMember(record, "table_label"));
    if (table.isEmpty())
        table = nonEmptyText(jsonMember(jsonMember(record, "table"), "label"));
    receipt["table_label"] = (table.isEmpty() ? QStringLiteral("Walk-in") : table).toStdString();

    const Json &order = firstOrder(record);
    QString orderId = nonEmptyText(jsonMember(record, "order_id"));
    if (orderId.isEmpty())
        orderId = nonEmptyText(jsonMember(order, "id"));
    if (orderId.isEmpty())
        orderId = nonEmptyText(jsonMember(record, "id"));
    receipt["order_id"] = orderId.toStdString();

    QString at = nonEmptyText(jsonMember(record, "created_at"));
    if (at.isEmpty())
        at = nonEmptyText(jsonMember(order, "created_at"));
    // ISO text again, so later readers can parse it like a time from the back end.
    if (at.isEmpty())
        at = now.toString(Qt::ISODateWithMs);
    receipt["created_at"] = at.toStdString();

    const Json &cashier = jsonMember(record, "cashier");
    // A cashier object always sets the name, if need be to the fallback. Without one, the name is
    // written only when the record has a non-empty cashier_name.
    if (cashier.is_object()) {
        QString name = nonEmptyText(jsonMember(cashier, "full_name"));
        if (name.isEmpty())
            name = nonEmptyText(jsonMember(cashier, "name"));
        receipt["cashier_name"] = (name.isEmpty() ? QStringLiteral("พนักงาน") : name).toStdString();
    } else if (const QString name = nonEmptyText(jsonMember(record, "cashier_name")); !name.isEmpty()) {
        receipt["cashier_name"] = name.toStdString();
    }

    if (!cancelled) {
        // A record may carry its items under either key. Each list present is filtered on its own,
        // and a key that holds no array is left alone. Entries that are not objects are dropped
        // too.
        for (const char *key : {"items", "order_items"}) {
            const Json &list = jsonMember(record, key);
            if (!list.is_array())
                continue;
            Json kept = Json::array();
            for (const Json &entry : list)
                if (entry.is_object() && !PrinterService::_isItemCancelled(entry))
                    kept.push_back(entry);
            receipt[key] = kept;
        }
    }
    return receipt;
}

} // namespace app::receipthistory
