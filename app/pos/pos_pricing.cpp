/*
 * Computes what the sales screen charges, from the price of one product size up to the amount
 * payable for a cart. The functions keep no state and read loosely typed JSON, falling back to a
 * default where a value is absent or unreadable. calculatePrice picks the best active discount for
 * a unit, lineAmount adds toppings and quantity, and orderTotal sums the lines. cartTotals then
 * applies VAT and cash rounding, with the rate and mode passed in as arguments; vatRate and
 * vatMode derive these from the brand.
 */
#include "app/pos/pos_pricing.h"

#include "app/core/entry_rules.h"
#include "app/core/json_lookup.h"
#include "app/core/json_number.h"
#include "app/core/json_text.h"
#include "app/pos/cart_item.h"
#include "app/printing/receipt_toppings.h"
#include "app/store/brand_settings.h"

#include <QTimeZone>

#include <algorithm>
#include <cmath>

namespace app::pos {

namespace {

// A discount date: null means open; a text that does not read as a date makes the discount inactive.
std::optional<QDateTime> discountDate(const Json &value, bool &unreadable)
{
    // The flag is only ever set here, never cleared, so the caller can use one flag for both
    // dates. A null value leaves it alone, which keeps an open end apart from a broken one.
    if (value.is_null())
        return std::nullopt;
    const QString text = jsonText(value).trimmed();
    QDateTime date = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!date.isValid())
        date = QDateTime::fromString(text, Qt::ISODate);
    if (!date.isValid()) {
        // "2026-12-14 18:00:00" as some databases write it.
        date = QDateTime::fromString(QString(text).replace(QLatin1Char(' '), QLatin1Char('T')), Qt::ISODateWithMs);
    }
    if (!date.isValid()) {
        unreadable = true;
        return std::nullopt;
    }
    return date;
}

// Only an explicit false or a numeric 0 switches a size off. A missing flag, null or text leaves
// the discount applying to that size.
bool sizeFlagOff(const Json &flag)
{
    if (flag.is_boolean())
        return !flag.get<bool>();
    if (flag.is_number())
        return flag.get<double>() == 0;
    return false;
}

// Any size other than special and jumbo falls under the normal flag.
const char *sizeFlagKey(const QString &size)
{
    if (size == QLatin1String("special"))
        return "apply_special";
    if (size == QLatin1String("jumbo"))
        return "apply_jumbo";
    return "apply_normal";
}

// For a base of 80 and a value of 10, "percentage" gives 8 and "fixed" gives 10. An unknown type
// gives 0. A fixed value may exceed the base; calculatePrice stops the result at zero.
double discountAmount(const Json &discount, double base)
{
    const double value = jsonNumberOr(jsonMember(discount, "value"), 0);
    const QString type = jsonText(jsonMember(discount, "type"));
    if (type == QLatin1String("percentage"))
        return value / 100.0 * base;
    if (type == QLatin1String("fixed"))
        return value;
    return 0;
}

} // namespace

Json PriceBreakdown::toJson() const
{
    Json map = Json::object();
    map["original"] = original;
    map["final"] = final;
    map["discount"] = discount;
    map["promotion_snapshot"] = promotionSnapshot;
    return map;
}

// Rounds to the nearest 0.25, with halves going away from zero: 10.125 is 40.5 quarters, becomes
// 41 and gives 10.25.
double roundToQuarter(double amount)
{
    return std::round(amount * 4.0) / 4.0;
}

double roundUpToQuarter(double amount)
{
    // A total such as 114.49000000000001 must not become 114.75: cents are what the cashier sees.
    const double quarters = amount * 4.0;
    // Takes a value within a tiny tolerance of a whole quarter as that quarter. 114.5000000000001
    // is just over 458 quarters and stays 114.50, while 114.51 is 458.04 and goes up to 459, which
    // is 114.75.
    const double nearest = std::round(quarters);
    if (std::abs(quarters - nearest) < 1e-9)
        return nearest / 4.0;
    return std::ceil(quarters) / 4.0;
}

bool isValidPrice(const Json &value)
{
    const std::optional<double> number = jsonNumber(value);
    return number && *number > 0;
}

// Applies the checks from dates to size to product, and each one can only rule the discount out.
// Both ends are inclusive: a discount is still active when now equals its start or its end.
bool isDiscountActive(const Json &discount, const Json &product, const QString &size, const QDateTime &now)
{
    if (!discount.is_object())
        return false;
    bool unreadable = false;
    const std::optional<QDateTime> start = discountDate(jsonMember(discount, "start_date"), unreadable);
    const std::optional<QDateTime> end = discountDate(jsonMember(discount, "end_date"), unreadable);
    if (unreadable)
        return false;
    if (start && now < *start)
        return false;
    if (end && *end < now)
        return false;
    if (sizeFlagOff(jsonMember(discount, sizeFlagKey(size))))
        return false;
    const QString applyTo = jsonText(jsonMember(discount, "apply_to"));
    if (applyTo == QLatin1String("all"))
        return true;
    // Any value other than "all" and "specific" makes the discount inactive. "specific" also needs
    // a link whose product_id matches the product.
    if (applyTo != QLatin1String("specific"))
        return false;
    const Json &links = jsonMember(discount, "discount_products");
    if (!links.is_array())
        return false;
    const Json &productId = jsonMember(product, "id");
    return std::any_of(links.begin(), links.end(), [&](const Json &link) {
        return link.is_object() && sameId(jsonMember(link, "product_id"), productId);
    });
}

namespace {

// A null or missing size price falls back to the normal price, but a price that is present is used
// even when it is 0. With price 50, a jumbo without price_jumbo costs 50, and one with price_jumbo
// 0 yields 0.
const Json &sizePriceValue(const Json &product, const QString &size)
{
    const char *sizeKey = size == QLatin1String("special") ? "price_special"
                          : size == QLatin1String("jumbo") ? "price_jumbo"
                                                           : nullptr;
    if (sizeKey && !jsonMember(product, sizeKey).is_null())
        return jsonMember(product, sizeKey);
    return jsonMember(product, "price");
}

} // namespace

std::optional<double> sellingPrice(const Json &product, const QString &size)
{
    return sellablePrice(sizePriceValue(product, size));
}

// Discounts do not add up; the one worth most for this base wins.
PriceBreakdown calculatePrice(const Json &product, const QString &size, const Json &discounts, const QDateTime &now)
{
    const double base = jsonNumberOr(sizePriceValue(product, size), 0);

    const Json *best = nullptr;
    double bestAmount = 0;
    if (discounts.is_array()) {
        for (const Json &discount : discounts) {
            if (!isDiscountActive(discount, product, size, now))
                continue;
            const double amount = discountAmount(discount, base);
            // The strict comparison keeps the earlier of two equal discounts and never picks one
            // worth zero or less.
            if (amount > bestAmount) {
                best = &discount;
                bestAmount = amount;
            }
        }
    }
    const double discounted = std::max(0.0, base - bestAmount);
    PriceBreakdown price;
    price.original = base;
    price.final = roundToQuarter(discounted);
    // Taken from the rounded price, so that original minus discount matches final. For 39 at 10 %,
    // 35.1 rounds to 35, so the discount is 4 and not 3.9.
    price.discount = base - price.final;
    price.promotionSnapshot = best ? *best : Json();
    return price;
}

// Gives a whole count, cutting any fraction towards zero: 2.9 becomes 2. A missing or unreadable
// quantity counts as 1.
int lineQuantity(const Json &line)
{
    const Json &quantity = jsonFirstPresent(line, {"quantity", "qty"});
    if (quantity.is_null())
        return 1;
    const std::optional<double> number = jsonNumber(quantity);
    return number ? static_cast<int>(std::trunc(*number)) : 1;
}

namespace {

// Read as the receipt and the invoice read them, so the paper shows what was charged.
double toppingsPerUnit(const Json &line)
{
    QList<Json> toppings;
    for (const Json &topping : decodeToppingsList(jsonMember(line, "toppings_snapshot")))
        if (topping.is_object())
            toppings << topping;
    return receiptToppingsPerUnit(toppings);
}

} // namespace

// Toppings are charged per unit, so a price of 50 with toppings of 10 and a quantity of 3 gives
// 180. Fractional quantities are kept, unlike in lineQuantity.
double lineAmount(const Json &line)
{
    const double unit = jsonNumberOr(jsonMember(line, "price"), 0);
    const Json &qtyValue = jsonFirstPresent(line, {"qty", "quantity"});
    const double qty = qtyValue.is_null() ? 1 : jsonNumberOr(qtyValue, 1);
    return (unit + toppingsPerUnit(line)) * qty;
}

// Looks at one unit, so the quantity does not matter. A price of 20 with toppings of -20 is
// accepted as zero, while -25 returns the message for the cashier.
std::optional<QString> belowZeroProblem(const Json &line)
{
    const double unit = jsonNumberOr(jsonMember(line, "price"), 0) + toppingsPerUnit(line);
    // Sums of decimal prices land a hair off zero.
    if (unit > -1e-9)
        return std::nullopt;
    const QString name = jsonText(jsonFirstPresent(line, {"name", "product_name"}));
    return QStringLiteral("ราคารวมของ \"%1\" ต่ำกว่า 0 บาท จึงขายไม่ได้").arg(name);
}

// Once there are items they decide, even if all of them are cancelled and the sum is 0. The stored
// total_price is used only when the list is missing or empty.
double orderTotal(const Json &order)
{
    const Json &items = jsonMember(order, "order_items");
    if (items.is_array() && !items.empty()) {
        double sum = 0;
        for (const Json &item : items) {
            if (item.is_object() && !isCancelledItem(item))
                sum += lineAmount(item);
        }
        return sum;
    }
    return jsonNumberOr(jsonMember(order, "total_price"), 0);
}

Json brandConfig(const Json &brand)
{
    return BrandSettings::storedConfig(brand);
}

double vatRate(const Json &brand, const QString &taxId)
{
    const Json config = brandConfig(brand);
    // A positive configured rate wins and is capped at 100. With 0, a negative or no rate, the tax
    // id decides: 7 if it has text, otherwise 0.
    const double configured = jsonNumberOr(jsonMember(config, "vat"), 0);
    if (configured > 0)
        return std::min(configured, 100.0);
    // The first tax id that is present decides, even when it is blank.
    QString tax = taxId;
    if (!jsonMember(config, "tax_id").is_null())
        tax = jsonText(jsonMember(config, "tax_id"));
    else if (!jsonMember(brand, "tax_id").is_null())
        tax = jsonText(jsonMember(brand, "tax_id"));
    return tax.trimmed().isEmpty() ? 0 : 7;
}

// Anything other than exactly "excluded", including a missing setting, counts as included.
QString vatMode(const Json &brand)
{
    return jsonText(jsonMember(brandConfig(brand), "vat_mode")) == QLatin1String("excluded") ? QStringLiteral("excluded")
                                                                                            : QStringLiteral("included");
}

// Splits a total at the given rate. At 7 %, an included total of 107 gives 100 before VAT and 7
// VAT; an excluded total of 100 gives 7 VAT and 107 to pay.
CartTotals cartTotals(double rawTotal, double rate, const QString &mode, const QString &paymentMethod)
{
    CartTotals totals;
    totals.rawTotal = rawTotal;
    totals.vatRate = rate;
    totals.vatMode = mode;
    const bool excluded = mode == QLatin1String("excluded");
    totals.subtotalBeforeVat = rate > 0 && !excluded ? rawTotal / (1 + rate / 100.0) : rawTotal;
    if (rate <= 0)
        totals.vatAmount = 0;
    else if (!excluded)
        totals.vatAmount = rawTotal - totals.subtotalBeforeVat;
    else
        totals.vatAmount = rawTotal * rate / 100.0;
    totals.totalWithVat = excluded ? rawTotal + totals.vatAmount : rawTotal;
    // Only cash is rounded up, and only in the payable amount: 106.90 becomes 107.00 in cash and
    // stays 106.90 otherwise. The VAT figures keep their unrounded values.
    totals.payableAmount =
        paymentMethod == QLatin1String("cash") ? roundUpToQuarter(totals.totalWithVat) : totals.totalWithVat;
    return totals;
}

} // namespace app::pos
