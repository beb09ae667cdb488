#pragma once

#include "engine/json.h"

#include <QList>
#include <QString>

// The toppings of a line as everything reads them: the till's charge, the thermal receipt's lines and
// sums and the A4 invoice's rows use the same quantities and prices, so what is charged is what prints.
namespace app {

// The item's `toppings_snapshot`, else `toppings`: a list or JSON text of one; its map entries.
QList<Json> receiptItemToppings(const Json &item);
QString receiptToppingName(const Json &topping);
// Its `qty` (else `quantity`), a number or a text of one ("2.0" is 2), cut to a whole number; else 1.
qint64 receiptToppingQuantity(const Json &topping);
// Its `price`, a number or a text of one, else 0.
double receiptToppingPrice(const Json &topping);
// What the toppings add to one unit of the item: price × quantity summed.
double receiptToppingsPerUnit(const QList<Json> &toppings);

} // namespace app
