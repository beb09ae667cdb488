/*
 * Turns a JSON value into a finite double or an empty optional; jsonNumberOr puts a fallback in
 * place of the latter.
 */
#include "app/core/json_number.h"

#include <QString>

#include <cmath>

namespace app {

std::optional<double> jsonNumber(const Json &value)
{
    if (value.is_number()) {
        const double number = value.get<double>();
        // A Json built in code can hold NaN or infinity, and a NaN would slip past range checks
        // such as the one in sellablePrice.
        return std::isfinite(number) ? std::optional<double>(number) : std::nullopt;
    }
    if (!value.is_string())
        return std::nullopt;
    bool ok = false;
    const double number = QString::fromStdString(value.get_ref<const std::string &>()).trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(number))
        return std::nullopt;
    return number;
}

double jsonNumberOr(const Json &value, double fallback)
{
    return jsonNumber(value).value_or(fallback);
}

} // namespace app
