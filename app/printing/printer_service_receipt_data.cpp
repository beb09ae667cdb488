// Reading a receipt or kitchen-ticket map. Its builders disagree on key names and value types, so
// every value is looked up under a fixed list of alias keys with a fixed default.
#include "app/printing/printer_service.h"

#include "app/printing/receipt_toppings.h"
#include "engine/json_decode.h"

#include "app/core/json_lookup.h"
#include "app/core/json_text.h"

#include <QLocale>
#include <QRegularExpression>

#include <cmath>

namespace app {

namespace {

// Amounts nearer to zero than this count as not stated, so a stored 0 gives way to a computed
// value.
constexpr double nearZero = 0.001;

std::optional<double> parseReal(const QString &text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// The snapshot may be an object or the same object encoded as JSON text. Whatever does not decode
// to an object becomes an empty one, which _items takes as no promotion.
Json promotionOf(const Json &item)
{
    const Json &value = jsonMember(item, "promotion_snapshot");
    if (value.is_object())
        return value;
    if (value.is_string()) {
        const QString text = jsonText(value).trimmed();
        if (text.isEmpty() || text.compare(QLatin1String("null"), Qt::CaseInsensitive) == 0 ||
            text == QLatin1String("{}"))
            return Json::object();
        Json parsed = jsondecode::decodeOrDiscarded(text.toStdString());
        if (parsed.is_object())
            return parsed;
    }
    return Json::object();
}

// The comparison is case-sensitive, so callers pass the status in lower case.
bool isCancelledWord(const QString &status)
{
    return status == QLatin1String("cancelled") || status == QLatin1String("void") ||
           status == QLatin1String("voided");
}

} // namespace

QString PrinterService::ReceiptTotals::vatModeLabel() const
{
    if (vatMode == QLatin1String("excluded"))
        return QStringLiteral("แยกนอก");
    if (vatMode == QLatin1String("included"))
        return QStringLiteral("รวมใน");
    return QStringLiteral("ไม่มี");
}

// The word "null" in any letter case counts as empty, which lets _firstText go on to the next
// alias.
QString PrinterService::_text(const Json &value)
{
    const QString text = jsonText(value).trimmed();
    if (text.compare(QLatin1String("null"), Qt::CaseInsensitive) == 0)
        return QString();
    return text;
}

// The order of the keys is their priority: the first alias with non-blank text wins, and later
// ones are not looked at.
QString PrinterService::_firstText(const Json &map, Keys keys, const QString &fallback)
{
    for (const char *key : keys)
        if (const QString text = _text(jsonMember(map, key)); !text.isEmpty())
            return text;
    return fallback;
}

// Text is read with its thousands commas removed, so "1,250.50" gives 1250.5, and an alias that
// holds no finite number is passed over. A stated 0 does end the search. The result is also 0 when
// nothing is found, so callers test against nearZero to fall back.
double PrinterService::_firstDouble(const Json &map, Keys keys)
{
    for (const char *key : keys) {
        const Json &value = jsonMember(map, key);
        if (value.is_number()) {
            const double number = value.get<double>();
            if (std::isfinite(number))
                return number;
            continue;
        }
        if (const auto parsed = parseReal(_text(value).remove(QLatin1Char(','))))
            return *parsed;
    }
    return 0;
}

// Whole numbers are taken as they are, fractions are cut toward zero (2.9 gives 2), and text must
// be a plain decimal integer, so "2.5" is passed over. With no usable key the quantity is 1, and
// the line is still charged once.
qint64 PrinterService::_firstInt(const Json &item)
{
    for (const char *key : {"quantity", "qty", "amount"}) {
        const Json &value = jsonMember(item, key);
        if (value.is_number_integer())
            return value.get<qint64>();
        if (value.is_number_float()) {
            // A qint64 ends near 9.22e18, and casting a double beyond its range is undefined,
            // hence the limit before the cast.
            const double number = value.get<double>();
            if (std::isfinite(number) && std::fabs(number) < 9e18)
                return static_cast<qint64>(std::trunc(number));
            continue;
        }
        if (value.is_string()) {
            bool ok = false;
            const qint64 number = jsonText(value).trimmed().toLongLong(&ok, 10);
            if (ok)
                return number;
        }
    }
    return 1;
}

// Only a JSON true counts, not 1 or "true". A false under one alias does not hide a true under a
// later one.
bool PrinterService::_firstFlag(const Json &map, Keys keys)
{
    for (const char *key : keys)
        if (const Json &value = jsonMember(map, key); value.is_boolean() && value.get<bool>())
            return true;
    return false;
}

// The explicit flag decides first, then the type, and last the absence of payment data.
// "payment_request" is in neither type list, so such a map is told from a kitchen order by the
// payment method that printPromptPayReceipt fills in.
bool PrinterService::_isKitchenTicket(const Json &map)
{
    if (_firstFlag(map, {"is_kitchen_ticket", "isKitchenTicket"}))
        return true;
    const QString type = _firstText(map, {"receipt_type", "receiptType", "type"}).toLower();
    if (type == QLatin1String("kitchen") || type == QLatin1String("order"))
        return true;
    if (type == QLatin1String("sale") || type == QLatin1String("receipt"))
        return false;
    // A map that carries no payment is an order for the kitchen.
    return _firstText(map, {"payment_method", "paymentMethod", "received_amount", "receivedAmount", "change_amount",
                            "changeAmount"})
        .isEmpty();
}

bool PrinterService::_isPaymentRequest(const Json &map)
{
    return _firstText(map, {"receipt_type", "receiptType", "type"}).toLower() == QLatin1String("payment_request");
}

// Any one sign is enough: the flag, the status or the payment method. _items relies on this to
// decide whether voided lines are still listed.
bool PrinterService::_isReceiptCancelled(const Json &map)
{
    if (_firstFlag(map, {"is_cancelled", "isCancelled"}))
        return true;
    if (isCancelledWord(_firstText(map, {"status", "order_status", "orderStatus"}).toLower()))
        return true;
    const QString method = _firstText(map, {"payment_method", "paymentMethod"}).toUpper();
    return method == QLatin1String("CANCELLED") || method == QLatin1String("VOID");
}

bool PrinterService::_isItemCancelled(const Json &item)
{
    if (_firstFlag(item, {"is_cancelled", "isCancelled"}))
        return true;
    if (isCancelledWord(_firstText(item, {"status", "item_status", "itemStatus"}).toLower()))
        return true;
    // A cancellation time is enough by itself, even when flag and status say nothing.
    return !jsonText(item, "cancelled_at").trimmed().isEmpty();
}

// Lines keep the order of the map. Cancelled ones are dropped before any amount is worked out, so
// they add nothing to the sums _totals makes from this list.
QList<PrinterService::ReceiptItem> PrinterService::_items(const Json &map)
{
    const Json &list = jsonFirstPresent(map, {"items", "order_items"});
    if (!list.is_array())
        return {};

    QList<Json> entries;
    for (const Json &entry : list)
        if (entry.is_object())
            entries << entry;

    QList<Json> active;
    for (const Json &entry : entries)
        if (!_isItemCancelled(entry))
            active << entry;
    // A fully voided bill still lists what it voided.
    const QList<Json> &kept = (_isReceiptCancelled(map) && active.isEmpty()) ? entries : active;

    QList<ReceiptItem> items;
    for (const Json &entry : kept) {
        ReceiptItem item;
        item.qty = _firstInt(entry);
        const double unitPrice = _firstDouble(entry, {"price", "unit_price", "unitPrice"});
        item.toppings = receiptItemToppings(entry);
        // A stated line total is the whole line; otherwise each unit is charged its price and its toppings.
        item.lineTotal = _firstDouble(entry, {"total_price", "totalPrice", "line_total", "lineTotal", "subtotal"});
        // For example, 2 units at 50 with toppings of 10 per unit come to 2 * (50 + 10) = 120.
        if (std::fabs(item.lineTotal) < nearZero)
            item.lineTotal = double(item.qty) * (unitPrice + receiptToppingsPerUnit(item.toppings));

        item.discount = _firstDouble(entry, {"discount_amount", "discountAmount", "discount", "item_discount",
                                             "itemDiscount"});
        double regularPrice = _firstDouble(entry, {"original_price", "originalPrice", "regular_price", "regularPrice"});

        const Json promotion = promotionOf(entry);
        if (!promotion.empty()) {
            const double saving =
                _firstDouble(promotion, {"savedAmount", "saved_amount", "discount_amount", "discountAmount", "discount"});
            // The promotion's saving is per unit: 5 saved on 3 units is a discount of 15. A
            // discount stated on the line itself is not replaced here.
            if (saving > nearZero && std::fabs(item.discount) < nearZero)
                item.discount = saving * double(item.qty);
            const double promotionRegular = _firstDouble(promotion, {"originalPrice", "original_price", "basePrice"});
            if (promotionRegular > nearZero && std::fabs(regularPrice) < nearZero)
                regularPrice = promotionRegular;
        }
        // A regular price above the unit price overrides the discounts found so far: 60 against 50
        // for 2 units gives 20. Without the test for a positive unit price, a line that states no
        // price would show its whole regular price as discount.
        if (regularPrice > unitPrice && unitPrice > 0)
            item.discount = (regularPrice - unitPrice) * double(item.qty);

        item.name = _firstText(entry, {"product_name", "productName", "name", "title"}, QStringLiteral("รายการ"));
        item.variant = _firstText(entry, {"variant", "variant_name", "variantName", "size"});
        item.note = _parseNote(_firstText(entry, {"note", "notes"}));
        items << item;
    }
    return items;
}

// The order of the steps matters: the fallback total needs the final subtotal and discount, and
// the VAT needs the final total.
PrinterService::ReceiptTotals PrinterService::_totals(const Json &map, const QList<ReceiptItem> &items,
                                                       const StoreVat &store)
{
    double itemDiscounts = 0;
    double itemGross = 0;
    for (const ReceiptItem &item : items) {
        itemDiscounts += std::fabs(item.discount);
        // Line totals are taken as already reduced, so the discount is added back: 100 after a
        // discount of 20 is 120 gross. The absolute value lets discounts be stored with either
        // sign.
        itemGross += item.lineTotal + std::fabs(item.discount);
    }

    ReceiptTotals t;
    t.subtotal = _firstDouble(map, {"subtotal", "subTotal", "total_before_discount", "totalBeforeDiscount"});
    // The lines win over a stated subtotal that is more than 0.01 off: 100 stated against 120
    // gross gives 120. With no lines the gross is 0 and the stated figure stays.
    if (std::fabs(t.subtotal) < nearZero)
        t.subtotal = itemGross;
    else if (itemGross > 0 && std::fabs(itemGross - t.subtotal) > 0.01)
        t.subtotal = itemGross;

    t.discount = _firstDouble(map, {"total_discount", "totalDiscount", "discount_amount", "discountAmount", "discount"});
    if (std::fabs(t.discount) < nearZero)
        t.discount = itemDiscounts;

    // A stated total is kept even if it differs from subtotal less discount; only a missing or
    // zero one is computed, as in 120 - 20 = 100.
    t.total = _firstDouble(map, {"total_amount", "totalAmount", "payable_amount", "payableAmount", "total_with_vat",
                                 "totalWithVat", "total_price", "totalPrice"});
    if (std::fabs(t.total) < nearZero)
        t.total = t.subtotal - std::fabs(t.discount);

    const SaleVat vat = saleVat(map, t.total, store, _receiptTime(map));
    t.vatRate = vat.rate;
    t.vatMode = vat.mode();
    t.vatAmount = vat.amount;
    t.beforeVat = vat.beforeVat;
    t.discount = std::fabs(t.discount);
    return t;
}

// A note may start with chosen options in brackets: "[Size:Large|Spicy] no onion" gives the
// options "Large" and "Spicy" and the text "no onion". Without that form the whole trimmed note is
// text.
PrinterService::ParsedNote PrinterService::_parseNote(const QString &note)
{
    ParsedNote parsed;
    const QString trimmed = note.trimmed();
    if (trimmed.isEmpty())
        return parsed;
    // The lazy group ends at the first closing bracket, so later brackets stay in the text.
    static const QRegularExpression pattern(QStringLiteral(R"(^\[(.*?)\]\s*(.*)$)"));
    const QRegularExpressionMatch match = pattern.match(trimmed);
    if (!match.hasMatch()) {
        parsed.text = trimmed;
        return parsed;
    }
    for (const QString &piece : match.captured(1).split(QLatin1Char('|'))) {
        // Only what follows the last colon is kept; a piece without a colon is kept whole.
        const QString option = piece.split(QLatin1Char(':')).constLast().trimmed();
        if (!option.isEmpty())
            parsed.options << option;
    }
    parsed.text = match.captured(2).trimmed();
    return parsed;
}

// The flat name keys come first, then the name inside a cashier object, then a cashier given as
// plain text. An empty name or "system" is replaced by a general word for staff.
QString PrinterService::_cashierName(const Json &map)
{
    QString name = _firstText(map, {"cashier_name", "cashierName"});
    const Json &cashier = jsonMember(map, "cashier");
    if (name.isEmpty() && cashier.is_object())
        name = _firstText(cashier, {"full_name", "name"});
    if (name.isEmpty() && !cashier.is_object())
        name = _text(cashier);
    if (name.isEmpty() || name.compare(QLatin1String("system"), Qt::CaseInsensitive) == 0)
        name = QStringLiteral("พนักงาน");
    return name;
}

// A missing table takes the default "Walk-in", so it ends as empty text just like a stated walk-in
// in any letter case.
QString PrinterService::_tableText(const Json &map)
{
    const QString table = _firstText(map, {"table_label", "tableLabel", "table", "table_name"}, QStringLiteral("Walk-in"));
    if (table.trimmed().isEmpty() || table.trimmed().toLower() == QLatin1String("walk-in"))
        return QString();
    return table;
}

// Long numbers are cut to their last 8 characters: "ORD-20240015" prints as "20240015".
QString PrinterService::_billNumber(const Json &map)
{
    const QString bill = _firstText(map, {"order_id", "orderId", "id", "bill_no", "receipt_no", "invoice_no",
                                          "receipt_number"});
    return bill.size() > 8 ? bill.right(8) : bill;
}

// A time with an offset or "Z" is converted to local time. Missing or unreadable text falls back
// to _clock(), and both the printed date and the VAT lookup in _totals use the result.
QDateTime PrinterService::_receiptTime(const Json &map)
{
    const QString text = _firstText(map, {"created_at", "createdAt", "paid_at", "paidAt", "date"});
    const QDateTime when = QDateTime::fromString(text, Qt::ISODateWithMs);
    return when.isValid() ? when.toLocalTime() : _clock();
}

QString PrinterService::_receiptDate(const Json &map)
{
    const QDateTime when = _receiptTime(map);
    return QLocale(QLocale::Thai, QLocale::Thailand).toString(when, QStringLiteral("dd MMM yyyy HH:mm"));
}

// English and Thai names of a size share one Thai label, the normal size gets none, and unknown
// variants are printed as written.
QString PrinterService::_variantLabel(const QString &variant)
{
    const QString trimmed = variant.trimmed();
    const QString lower = trimmed.toLower();
    if (lower == QLatin1String("special") || lower == QStringLiteral("พิเศษ"))
        return QStringLiteral("พิเศษ");
    if (lower == QLatin1String("jumbo") || lower == QStringLiteral("จัมโบ้"))
        return QStringLiteral("จัมโบ้");
    if (lower == QLatin1String("normal") || lower == QStringLiteral("ธรรมดา") || lower == QLatin1String("null"))
        return QString();
    return trimmed;
}

QString PrinterService::_formatMoney(double amount)
{
    if (!std::isfinite(amount))
        amount = 0;
    QString digits = QString::number(std::fabs(amount), 'f', 2);
    // Commas go in from right to left, so the positions still to come do not shift: "1234567.50"
    // gets one at 4, then at 1, giving "1,234,567.50". Stopping at 0 keeps "100.00" from starting
    // with a comma.
    for (qsizetype at = digits.indexOf(QLatin1Char('.')) - 3; at > 0; at -= 3)
        digits.insert(at, QLatin1Char(','));
    // A negative amount that rounds to zero prints without a sign.
    if (amount < 0 && digits != QLatin1String("0.00"))
        digits.prepend(QLatin1Char('-'));
    return digits;
}

// Rates within 0.001 of a whole number print without decimals; others lose their trailing zeros,
// so 7.5 gives "7.5%".
QString PrinterService::_formatPercent(double rate)
{
    if (std::fabs(rate - std::round(rate)) < 0.001)
        return QString::number(qint64(std::llround(rate))) + QLatin1Char('%');
    QString text = QString::number(rate, 'f', 2);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    // A rate such as 7.002 formats as "7.00" and loses both zeros, which leaves a bare point to
    // remove.
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text + QLatin1Char('%');
}

} // namespace app
