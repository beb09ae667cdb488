#pragma once

#include "engine/json.h"

#include <QString>

namespace app {

// Baht amounts as the screens show them: "฿1,234.50", "฿1,234", "-฿20". Two decimals only when the amount in
// satang is not a whole number of baht. Anything that does not read as a finite number gives "฿0".
class CurrencyHelper {
public:
    static QString format(double value);
    // Text is read as a plain number ("12.5"); "1,234" or "abc" do not read.
    static QString format(const QString &value);
    static QString format(const char *value) { return format(QString::fromUtf8(value)); }
    // Numbers as numbers, strings as text, anything else (null included) by its JSON text.
    static QString format(const Json &value);
};

} // namespace app
