#pragma once

#include "engine/json.h"

#include <QDateTime>
#include <QString>

#include <optional>

// Prices, discounts, line and order totals and VAT of the sales screen. Pure functions over the
// screen's maps, so every rule can be checked without a screen.
namespace app::pos {

// The price of one product in one size. As a map: `original`, `final`, `discount`,
// `promotion_snapshot`, in this order.
struct PriceBreakdown {
    double original = 0;
    double final = 0;
    double discount = 0;
    Json promotionSnapshot; // the winning discount map, or null

    Json toJson() const;
};

// Nearest quarter baht, exact eighths upward (halves away from zero).
double roundToQuarter(double amount);
// The next quarter baht at or above the amount.
double roundUpToQuarter(double amount);

// No for null; a number above 0; a text that reads as a number above 0.
bool isValidPrice(const Json &value);

// The price of the product in that size as the till may sell it: the size's own price when it has one,
// else the normal price; none when that value is not a price (missing, text, negative, at or above the cap).
std::optional<double> sellingPrice(const Json &product, const QString &size);

// Whether a discount applies to this product and size at `now` (local time for zone-less texts).
bool isDiscountActive(const Json &discount, const Json &product, const QString &size, const QDateTime &now);

// Size price, the best active discount of `discounts` (first wins a tie), rounded to a quarter baht.
PriceBreakdown calculatePrice(const Json &product, const QString &size, const Json &discounts,
                              const QDateTime &now = QDateTime::currentDateTime());

// (unit `price` + the toppings' price × qty per unit) × quantity (`qty`, else `quantity`, else 1).
double lineAmount(const Json &line);
// Why a line is not sold: a topping may take something off ("ไม่ใส่ไข่ −5"), but one unit with its
// toppings never costs less than ฿0. None when it does not.
std::optional<QString> belowZeroProblem(const Json &line);
// The sum of the non-cancelled items of `order_items` when it is a non-empty list, else `total_price`.
double orderTotal(const Json &order);
// Quantity of a line: `quantity`, else `qty`, else 1 (1 when unreadable), cut to a whole number.
int lineQuantity(const Json &line);

// The store's `config`: a map, or the map a non-empty JSON text decodes to; else an empty map.
Json brandConfig(const Json &brand);
// The configured rate (capped at 100) when above 0; else 7 with a tax id (config, brand, then `taxId`); else 0.
double vatRate(const Json &brand, const QString &taxId);
// "excluded" or "included".
QString vatMode(const Json &brand);

// The figures of a cart from its raw total.
struct CartTotals {
    double rawTotal = 0;
    double vatRate = 0;
    QString vatMode = QStringLiteral("included");
    double subtotalBeforeVat = 0;
    double vatAmount = 0;
    double totalWithVat = 0;
    double payableAmount = 0;
};
CartTotals cartTotals(double rawTotal, double rate, const QString &mode, const QString &paymentMethod);

} // namespace app::pos
