/*
 * Turns an amount into baht text. The text and JSON overloads bring their input down to a double
 * and hand it to the double overload, which does the rounding, grouping and sign.
 */
#include "app/core/currency_helper.h"

#include <cmath>

namespace app {

namespace {

const QString kZero = QStringLiteral("฿0");

QString groupThousands(const QString &digits)
{
    QString grouped;
    const int length = int(digits.size());
    for (int i = 0; i < length; ++i) {
        // A comma goes in where the digits still to come are a multiple of three: in "1234", i = 1
        // leaves 3, giving "1,234".
        if (i > 0 && (length - i) % 3 == 0)
            grouped += QLatin1Char(',');
        grouped += digits.at(i);
    }
    return grouped;
}

} // namespace

QString CurrencyHelper::format(double value)
{
    if (!std::isfinite(value))
        return kZero;
    // Rounding to whole satang before the split lets a carry reach the baht: 1.999 becomes 200
    // satang and shows as "฿2".
    const double satang = std::round(std::fabs(value) * 100);
    const double baht = std::floor(satang / 100);
    const int cents = int(std::fmod(satang, 100));
    QString text = QStringLiteral("฿") + groupThousands(QString::number(baht, 'f', 0));
    if (cents != 0)
        text += QLatin1Char('.') + QStringLiteral("%1").arg(cents, 2, 10, QLatin1Char('0'));
    // A sign only for an amount that shows as more than nothing: -0.004 is "฿0", not "-฿0".
    if (value < 0 && satang != 0)
        text.prepend(QLatin1Char('-'));
    return text;
}

QString CurrencyHelper::format(const QString &value)
{
    bool ok = false;
    const double number = value.trimmed().toDouble(&ok);
    return ok ? format(number) : kZero;
}

QString CurrencyHelper::format(const Json &value)
{
    if (value.is_number())
        return format(value.get<double>());
    if (value.is_string())
        return format(QString::fromStdString(value.get<std::string>()));
    if (value.is_null())
        return kZero;
    // Booleans, lists and maps give JSON text that does not read as a number, so they end as "฿0".
    return format(QString::fromStdString(value.dump()));
}

} // namespace app
