
#include "app/core/json_lookup.h"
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
    const Json &value = jsonFirstPresent(topping, {"qty", "quantity"});
    if (value.is_number_float()) {
        const double real = value.get<double>();
        return std::isfinite(real) && real == std::trunc(real) && std::fabs(real) < 9e18 ? qint64(real) : 1;
    }
    bool ok = false;
    const qint64 quantity = jsonText(value).trimmed().toLongLong(&ok, 10);
    return ok ? quantity : 1;
}

double receiptToppingPrice(const Json &topping)
{
    bool ok = false;
    const double price = jsonText(topping, "price").trimmed().toDouble(&ok);
    return ok && std::isfinite(price) ? price : 0;
}

double receiptToppingsPerUnit(const QList<Json> &toppings)
{
    double sum = 0;
    for (const Json &topping : toppings)
        sum += receiptToppingPrice(topping) * double(receiptToppingQuantity(topping));
    return std::isfinite(sum) ? sum : 0;
}

} // namespace app
