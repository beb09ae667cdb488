
/*
 * Reads the toppings of a receipt line from loosely shaped JSON and prices them.
 * receiptItemToppings picks out the entries that are objects, and receiptToppingsPerUnit then sums
 * them through the price and quantity readers. Unreadable fields fall back to defaults, so one bad
 * entry does not stop the sum.
 */
#include "app/core/json_lookup.h"
#include "app/core/json_number.h"
#include "app/core/json_text.h"
#include "app/printing/receipt_toppings.h"
#include "engine/json_decode.h"

#include <cmath>

namespace app {

QList<Json> receiptItemToppings(const Json &item)
{
    const Json &value = jsonFirstPresent(item, {"toppings_snapshot", "toppings"});
    Json list;
    if (value.is_array()) {
        list = value;
    } else if (value.is_string()) {
        const std::string &text = value.get_ref<const std::string &>();
        if (QString::fromStdString(text).trimmed().isEmpty())
            return {};
        list = jsondecode::decodeOrDiscarded(text);
    }
    QList<Json> entries;
    if (list.is_array())
        for (const Json &entry : list)
            if (entry.is_object())
                entries << entry;
    return entries;
}

QString receiptToppingName(const Json &topping)
{
    return jsonText(jsonFirstPresent(topping, {"product_name", "name"}));
}

qint64 receiptToppingQuantity(const Json &topping)
{
    const std::optional<double> quantity = jsonNumber(jsonFirstPresent(topping, {"qty", "quantity"}));
    // The bound keeps the cast inside qint64: 1e9 or more, of either sign, counts as 1. Below it
    // 2.7 becomes 2 and 0.5 becomes 0.
    if (!quantity || std::fabs(*quantity) >= 1e9)
        return 1;
    return qint64(std::trunc(*quantity));
}

double receiptToppingPrice(const Json &topping)
{
    return jsonNumberOr(jsonMember(topping, "price"), 0);
}

double receiptToppingsPerUnit(const QList<Json> &toppings)
{
    double sum = 0;
    for (const Json &topping : toppings)
        sum += receiptToppingPrice(topping) * double(receiptToppingQuantity(topping));
    return std::isfinite(sum) ? sum : 0;
}

} // namespace app
