#pragma once

#include "engine/json.h"

#include <QString>

#include <optional>

class QRegularExpression;

// What a form accepts as a price, a quantity or a percentage, and why it refuses the rest, in Thai.
// The menu, the master catalogue, the stock forms and the till read numbers by these rules, so a value one
// of them refuses is never saved by another or sold.
namespace app {

// A price is at least 0 and below this: a larger one is a typing slip, not a menu price.
inline constexpr double kMaxPrice = 1'000'000;
// A quantity typed into a stock or recipe form is above 0 and below this.
inline constexpr double kMaxQuantity = 1'000'000;

// The text with every decimal digit of another script as its ASCII digit: "๑๒.๕" is "12.5". A Thai
// keyboard layout types Thai digits, and the cashier means the same number.
QString asciiDigits(const QString &text);
// Decimal text as typed: blanks around it allowed, no thousands separator, digits of any script; none
// for anything else.
std::optional<double> parseEntryNumber(const QString &text);
// A whole number as typed, read the same way; none for anything else.
std::optional<qint64> parseEntryWhole(const QString &text);
// A digits-only field's validator pattern: up to `maxDigits` digits, ASCII or Thai, so a Thai keyboard
// layout can type them; read the text with asciiDigits.
QRegularExpression typedDigitsPattern(int maxDigits);

// Why a typed price is refused; none when it is a price. A blank one is refused only when `required`.
std::optional<QString> priceProblem(const QString &text, bool required = true);
// Why a typed topping choice price is refused; blank is 0. Below 0 is a choice that takes something off
// ("ไม่ใส่ไข่ −5"); the till refuses an item it would take below ฿0.
std::optional<QString> toppingPriceProblem(const QString &text);
// A stored price (a number, or text that reads as one) the till may sell at; none for anything else.
std::optional<double> sellablePrice(const Json &value);

// Why a typed quantity is refused (blank, not a number, 0 or less, too large); none when it is one.
std::optional<QString> quantityProblem(const QString &text);
// Why a typed loss percentage is refused: blank is 0; otherwise from 0 to 100.
std::optional<QString> lossPercentProblem(const QString &text);

// A whole number of units typed as a starting stock: blank is 0; at least 0, below kMaxQuantity.
std::optional<QString> stockCountProblem(const QString &text);

// The figure as the forms write it in a message: "1,000,000", "5,400", "2.5".
QString entryFigure(double value);

} // namespace app
