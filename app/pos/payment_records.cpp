/*
 * Turns one `SaleInput` into the JSON of a finished sale: order row, item rows, payment row, sync
 * payload, receipt and request bodies. These functions touch no database or network. `vatSnapshot`
 * is the common source of the VAT and split figures for the payment, payload and receipt, and
 * `itemRow` shapes the lines for `itemsToSave`. A line without an id gets a new one on each call,
 * so rows that must match have to come from a single `itemsToSave` call.
 */
#include "app/pos/payment_records.h"

#include "app/core/json_lookup.h"
#include "app/core/json_text.h"
#include "app/core/table_label.h"
#include "app/pos/cart_item.h"

#include <cmath>

namespace app::pos {

namespace {

Json textList(const QStringList &values)
{
    Json list = Json::array();
    for (const QString &value : values)
        list.push_back(value.toStdString());
    return list;
}

Json optionalText(const std::optional<QString> &value)
{
    return value ? Json(value->toStdString()) : Json();
}

// The first of `keys` that is present and not null, else `fallback`.
Json firstOf(const Json &record, std::initializer_list<const char *> keys, Json fallback)
{
    const Json &found = jsonFirstPresent(record, keys);
    return found.is_null() ? std::move(fallback) : found;
}

// Returns its own copy, with null for a missing key, so a row assigned from it always has the
// column.
Json copied(const Json &record, const char *key)
{
    return jsonMember(record, key);
}

// Only a real boolean true counts; 1 or "true" does not.
bool isStandaloneTopping(const Json &line)
{
    const Json &flag = jsonMember(line, "is_pos_topping_standalone");
    return flag.is_boolean() && flag.get<bool>();
}

// Unlike `snapshotText` in the cancellation code, this leaves the toppings as JSON and does not
// turn them into text.
Json toppingsOrEmpty(const Json &line)
{
    const Json &toppings = jsonMember(line, "toppings_snapshot");
    return toppings.is_null() ? Json::array() : toppings;
}

Json quantityOf(const Json &line)
{
    return firstOf(line, {"quantity", "qty"}, 1);
}

// Keeps a usable id, so a line stored earlier stays the same row; a missing or empty one is
// replaced by a new id.
Json newId(const Json &given)
{
    const std::optional<QString> id = nonEmptyText(given);
    return (id ? *id : newUuid()).toStdString();
}

// One stored line. kind: 0 walk-in, 1 cancelled walk-in, 2 table item.
Json itemRow(const SaleInput &sale, const Json &line, int kind)
{
    const std::string orderId = sale.orderId.toStdString();
    Json row = Json::object();
    // In a walk-in line `id` is the product, so the row's own id is looked up under
    // `order_item_id`. In a table item `id` is already the row's.
    row["id"] = newId(jsonMember(line, kind == 2 ? "id" : "order_item_id"));
    row["order_id"] = orderId;
    // A topping sold on its own is stored without a product link, whatever id the line carries.
    if (isStandaloneTopping(line))
        row["product_id"] = nullptr;
    else if (kind == 0)
        row["product_id"] = copied(line, "id");
    else
        row["product_id"] = firstOf(line, {"product_id", "id"}, nullptr);
    // Live cart lines are copied under their cart names without defaults, so a missing name stays
    // null. The other two kinds may use either naming and fall back to "Unknown".
    if (kind == 0)
        row["product_name"] = copied(line, "name");
    else
        row["product_name"] = firstOf(line, {"product_name", "name"}, "Unknown");
    row["quantity"] = quantityOf(line);
    row["price"] = kind == 0 ? copied(line, "price") : firstOf(line, {"price"}, 0.0);
    for (const char *key : {"original_price", "discount", "variant", "note", "promotion_snapshot"})
        row[key] = copied(line, key);
    row["toppings_snapshot"] = toppingsOrEmpty(line);
    const std::string time = sale.saleTime.toStdString();
    switch (kind) {
    case 0:
        row["status"] = "active";
        break;
    case 1:
        row["status"] = "cancelled";
        row["cancelled_by"] = copied(line, "cancelled_by");
        // Keeps the moment the line was really cancelled; the sale time stands in only when none
        // was noted.
        row["cancelled_at"] = firstOf(line, {"cancelled_at"}, time);
        break;
    default:
        // `itemsToSave` has already dropped the cancelled table items, so the cancellation columns
        // can be cleared outright.
        row["status"] = firstOf(line, {"status"}, "active");
        row["cancelled_by"] = nullptr;
        row["cancelled_at"] = nullptr;
        row["cancel_reason"] = nullptr;
        break;
    }
    // A table item was ordered before payment and keeps its own time; walk-in lines, cancelled
    // ones included, take the sale time.
    row["created_at"] = kind == 2 ? firstOf(line, {"created_at"}, time) : Json(time);
    return row;
}

// `vat` must hold all five keys, since it is const and is read without a fallback.
void putVatFigures(Json &record, const Json &vat)
{
    for (const char *key : {"subtotal_before_vat", "vat_rate", "vat_mode", "vat_amount", "total_with_vat"})
        record[key] = vat[key];
}

// The configuration first, then the store record, then `fallback`.
Json configThenBrand(const Json &config, const Json &brand, const char *key, Json fallback)
{
    // Only null passes on to the next source. An empty string in the configuration counts as set
    // and hides the store record's value.
    const Json &fromConfig = jsonMember(config, key);
    if (!fromConfig.is_null())
        return fromConfig;
    const Json &fromBrand = jsonMember(brand, key);
    return fromBrand.is_null() ? std::move(fallback) : fromBrand;
}

// The opposite precedence to `configThenBrand`, used for the address and phone on the receipt. It
// ends in an empty string, never null.
Json brandThenConfig(const Json &config, const Json &brand, const char *key)
{
    const Json &fromBrand = jsonMember(brand, key);
    if (!fromBrand.is_null())
        return fromBrand;
    const Json &fromConfig = jsonMember(config, key);
    return fromConfig.is_null() ? Json("") : fromConfig;
}

} // namespace

QString saleTableLabel(const Json &tableGroup)
{
    // Anything but an object means there is no table. A table group without a label gives "?",
    // which keeps it distinct from a walk-in sale.
    if (!tableGroup.is_object())
        return QStringLiteral("Walk-in");
    const Json &label = jsonMember(tableGroup, "table_label");
    return label.is_null() ? QStringLiteral("?") : jsonText(label);
}

// Expects the lower-case method name, before `paymentRecord` upper-cases it. Cash of 500 against
// 320 gives 180; 300 against 320 gives 0, not -20.
double changeAmount(const QString &paymentMethod, double received, double payable)
{
    if (paymentMethod == QLatin1String("promptpay"))
        return 0;
    const double change = received - payable;
    return change < 0 ? 0 : change;
}

// Rounded to two decimals by way of text: 100 split by 3 asks for 33.33. The `amount_per_person`
// in `vatSnapshot` stays unrounded, so the two can differ slightly.
double promptPayRequestAmount(double payable, int splitPeople)
{
    if (splitPeople < 2)
        return payable;
    return QString::number(payable / splitPeople, 'f', 2).toDouble();
}

// Blank text counts as unset, and so does the Thai phrase for "not set yet", which is a display
// text and not an id.
bool isPromptPayIdSet(const QString &promptPayId)
{
    const QString id = promptPayId.trimmed();
    return !id.isEmpty() && id != QStringLiteral("ยังไม่ได้ตั้งค่า");
}

// Without a rate the configured mode has no meaning, so records say "none" even when `vatMode`
// names one.
QString recordVatMode(const CartTotals &totals)
{
    return totals.vatRate > 0 ? totals.vatMode : QStringLiteral("none");
}

Json vatSnapshot(const SaleInput &sale)
{
    const CartTotals &t = sale.totals;
    // Guards the division below. With `splitPeople` 0 and 300 payable, `amount_per_person` is 300,
    // while `split_people` is still recorded as 0.
    const int people = sale.splitPeople < 1 ? 1 : sale.splitPeople;
    return Json{{"subtotal_before_vat", t.subtotalBeforeVat},
                {"vat_rate", t.vatRate},
                {"vat_mode", recordVatMode(t).toStdString()},
                {"vat_amount", t.vatAmount},
                {"total_with_vat", t.totalWithVat},
                {"raw_total", t.rawTotal},
                {"payable_amount", t.payableAmount},
                {"split_people", sale.splitPeople},
                {"amount_per_person", t.payableAmount / people}};
}

Json orderRow(const SaleInput &sale)
{
    Json row = Json::object();
    row["id"] = sale.orderId.toStdString();
    row["brand_id"] = sale.brandId.toStdString();
    row["table_label"] = saleTableLabel(sale.tableGroup).toStdString();
    // These two keys exist only on table orders; a walk-in row omits them and does not set them to
    // null. With several used tokens only the first is stored.
    if (sale.isTableSale()) {
        row["table_id"] = jsonMember(sale.tableGroup, "table_id");
        row["table_access_token"] = sale.usedTokens.isEmpty() ? Json() : Json(sale.usedTokens.first().toStdString());
    }
    row["status"] = "paid";
    row["total_price"] = sale.totals.payableAmount;
    row["type"] = sale.isTableSale() ? "table" : "pos";
    row["created_at"] = sale.saleTime.toStdString();
    row["updated_at"] = sale.saleTime.toStdString();
    return row;
}

Json itemsToSave(const SaleInput &sale)
{
    Json rows = Json::array();
    if (sale.isTableSale()) {
        const Json &items = jsonMember(sale.tableGroup, "order_items");
        // The table's cancelled items are left out of the saved rows, although
        // `paymentSyncPayload` still sends the group's list unfiltered.
        if (items.is_array())
            for (const Json &item : items)
                if (item.is_object() && !isCancelledItem(item))
                    rows.push_back(itemRow(sale, item, 2));
        return rows;
    }
    if (sale.cartItems.is_array())
        for (const Json &line : sale.cartItems)
            if (line.is_object())
                rows.push_back(itemRow(sale, line, 0));
    // Walk-in cancellations are saved after the live lines, under the same order id, so the order
    // keeps a trace of them.
    if (sale.cancelledCartItems.is_array())
        for (const Json &line : sale.cancelledCartItems)
            if (line.is_object())
                rows.push_back(itemRow(sale, line, 1));
    return rows;
}

Json paymentRecord(const SaleInput &sale)
{
    const Json vat = vatSnapshot(sale);
    const double payable = sale.totals.payableAmount;
    const bool promptPay = sale.paymentMethod == QLatin1String("promptpay");
    Json row = Json::object();
    row["id"] = sale.paymentId.toStdString();
    row["order_id"] = sale.orderId.toStdString();
    row["brand_id"] = sale.brandId.toStdString();
    row["total_amount"] = payable;
    putVatFigures(row, vat);
    // Stored as JSON text in the payment row, whereas the sync payload and the receipt carry it as
    // an object.
    row["vat_snapshot"] = vat.dump();
    // PromptPay is recorded as received in full, so any amount left over from cash entry is
    // ignored.
    row["received_amount"] = promptPay ? payable : sale.receivedAmount;
    row["change_amount"] = changeAmount(sale.paymentMethod, sale.receivedAmount, payable);
    // Upper-cased only on output; the comparisons above and in `changeAmount` rely on the original
    // spelling.
    row["payment_method"] = sale.paymentMethod.toUpper().toStdString();
    row["cashier_id"] = optionalText(sale.cashierId);
    row["created_at"] = sale.saleTime.toStdString();
    return row;
}

Json paymentSyncPayload(const SaleInput &sale)
{
    const Json vat = vatSnapshot(sale);
    const bool table = sale.isTableSale();
    Json payload = Json::object();
    if (table) {
        // The lines travel as they came, not as `itemRow` output, so defaults and new ids from
        // `itemsToSave` do not show up here.
        const Json &items = jsonMember(sale.tableGroup, "order_items");
        payload["cartItems"] = items;
    } else {
        payload["cartItems"] = sale.cartItems;
    }
    // A table's cancelled items stay inside `cartItems`, so this separate list is filled for
    // walk-in sales only. The token and source order lists are the reverse: empty unless a table
    // is paid.
    payload["cancelledCartItems"] = table ? Json::array() : sale.cancelledCartItems;
    payload["brandId"] = sale.brandId.toStdString();
    payload["type"] = table ? "tables" : "pos";
    payload["used_tokens"] = table ? textList(sale.usedTokens) : Json::array();
    payload["next_tokens"] = table ? textList(sale.nextTokens) : Json::array();
    payload["table_label"] = saleTableLabel(sale.tableGroup).toStdString();
    payload["source_order_ids"] = table ? textList(sale.sourceOrderIds) : Json::array();
    payload["table_id"] = table ? jsonMember(sale.tableGroup, "table_id") : Json();
    putVatFigures(payload, vat);
    // The split figures are repeated beside the snapshot and read from it, so the two places
    // cannot disagree.
    payload["vat_snapshot"] = vat;
    payload["split_people"] = vat["split_people"];
    payload["amount_per_person"] = vat["amount_per_person"];
    return payload;
}

QString receiptBrandName(const Json &brand)
{
    const std::optional<QString> name = nonEmptyText(jsonMember(brand, "name"));
    return name ? *name : QStringLiteral("ร้านของคุณ");
}

Json receiptData(const SaleInput &sale, const Json &items)
{
    const Json vat = vatSnapshot(sale);
    // Method, received and change amounts are taken from the payment row, so the receipt shows
    // what is stored: cash of 500 for 320 reads "CASH", 500 and 180 if the method is "cash".
    const Json payment = paymentRecord(sale);
    const Json config = brandConfig(sale.brand);
    Json receipt = Json::object();
    receipt["brand_id"] = sale.brandId.toStdString();
    receipt["brand_name"] = receiptBrandName(sale.brand).toStdString();
    receipt["table_label"] = saleTableLabel(sale.tableGroup).toStdString();
    receipt["order_id"] = sale.orderId.toStdString();
    // `items` may include cancelled walk-in rows from `itemsToSave`; they are kept out of what the
    // customer gets.
    Json live = Json::array();
    for (const Json &row : items)
        if (!isCancelledItem(row))
            live.push_back(row);
    receipt["items"] = std::move(live);
    putVatFigures(receipt, vat);
    receipt["vat_snapshot"] = vat;
    receipt["split_people"] = vat["split_people"];
    receipt["amount_per_person"] = vat["amount_per_person"];
    receipt["total_amount"] = sale.totals.payableAmount;
    receipt["payment_method"] = payment["payment_method"];
    receipt["received_amount"] = payment["received_amount"];
    receipt["change_amount"] = payment["change_amount"];
    receipt["cashier_name"] = sale.cashierName.toStdString();
    receipt["paper_size"] = sale.paperSize.toStdString();
    receipt["created_at"] = sale.saleTime.toStdString();
    // The tax details prefer the configuration, and `sale.taxId` is used only when neither source
    // has a number. Address and phone prefer the store record.
    receipt["tax_id"] = configThenBrand(config, sale.brand, "tax_id", sale.taxId.toStdString());
    receipt["company_name"] = configThenBrand(config, sale.brand, "company_name", "");
    receipt["branch_type"] = configThenBrand(config, sale.brand, "branch_type", "head_office");
    receipt["branch_number"] = configThenBrand(config, sale.brand, "branch_number", "");
    receipt["address"] = brandThenConfig(config, sale.brand, "address");
    receipt["phone"] = brandThenConfig(config, sale.brand, "phone");
    return receipt;
}

// Made from the cart before a sale exists, so it has no order id, time or received amount. Items
// that are not an array become an empty list.
Json paymentRequestData(const Json &brand, const Json &tableGroup, const Json &cartItems, const CartTotals &totals,
                        const QString &paperSize, const QString &cashierName)
{
    Json request = Json::object();
    request["brand_name"] = receiptBrandName(brand).toStdString();
    request["table_label"] = saleTableLabel(tableGroup).toStdString();
    if (tableGroup.is_object()) {
        const Json &items = jsonMember(tableGroup, "order_items");
        request["items"] = items.is_array() ? items : Json::array();
    } else {
        request["items"] = cartItems.is_array() ? cartItems : Json::array();
    }
    request["total_amount"] = totals.payableAmount;
    request["payment_method"] = "PROMPTPAY";
    // A smaller snapshot than `vatSnapshot` gives: no raw total, payable amount or split, but
    // exactly the five keys `putVatFigures` reads.
    Json vat = Json::object();
    vat["subtotal_before_vat"] = totals.subtotalBeforeVat;
    vat["vat_rate"] = totals.vatRate;
    vat["vat_mode"] = recordVatMode(totals).toStdString();
    vat["vat_amount"] = totals.vatAmount;
    vat["total_with_vat"] = totals.totalWithVat;
    putVatFigures(request, vat);
    request["vat_snapshot"] = vat;
    request["paper_size"] = paperSize.toStdString();
    request["cashier_name"] = cashierName.toStdString();
    return request;
}

Json checkoutBody(const SaleInput &sale, const QStringList &orderIds)
{
    Json body = Json::object();
    // The first listed order leads, and the sale's own id is used only when the list is empty;
    // `order_ids` then stays empty too.
    body["order_id"] = orderIds.isEmpty() ? sale.orderId.toStdString() : orderIds.first().toStdString();
    body["order_ids"] = textList(orderIds);
    body["table_id"] = jsonMember(sale.tableGroup, "table_id");
    body["table_label"] = saleTableLabel(sale.tableGroup).toStdString();
    body["used_tokens"] = textList(sale.usedTokens);
    body["now_iso"] = sale.saleTime.toStdString();
    return body;
}

// The Thai message is the table's title followed by a note that payment is complete.
Json paidNotificationBody(const QString &brandId, const QString &tableLabel, const QString &excludeToken)
{
    Json body = Json::object();
    body["brandId"] = brandId.toStdString();
    body["message"] = (tableTitle(tableLabel) + QStringLiteral(" ชำระเงินเรียบร้อยแล้ว!")).toStdString();
    body["type"] = "ORDER_PAID";
    body["excludeToken"] = excludeToken.toStdString();
    body["title"] = "💰 ชำระเงินสำเร็จ";
    return body;
}

} // namespace app::pos
