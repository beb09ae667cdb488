#pragma once

#include "engine/json.h"

#include <QList>
#include <QString>

// The toppings of a receipt item as every printed document reads them: the thermal receipt's lines and
// sums and the A4 invoice's rows use the same quantities and prices, so their sums agree.
namespace app {

// The item's `toppings_snapshot`, else `toppings`: a list or JSON text of one; its map entries.
QList<Json> receiptItemToppings(const Json &item);
QString receiptToppingName(const Json &topping);
// Its `qty` (else `quantity`) as a whole number, else 1.
qint64 receiptToppingQuantity(const Json &topping);
// Its `price`, else 0.
double receiptToppingPrice(const Json &topping);
// What the toppings add to one unit of the item: price × quantity summed.
double receiptToppingsPerUnit(const QList<Json> &toppings);

} // namespace app
