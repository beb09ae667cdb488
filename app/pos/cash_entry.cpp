/*
 * Keeps the received cash as a number but edits it through its whole-baht text: a key adds or
 * drops a character there, and the result is converted back.
 */
#include "app/pos/cash_entry.h"

#include "app/core/entry_rules.h"

#include <cmath>

namespace app::pos {

namespace {
QString wholeText(double amount)
{
    return QString::number(static_cast<qlonglong>(std::floor(amount)));
}
} // namespace

void CashEntry::press(const QString &key)
{
    if (key == QLatin1String("C")) {
        _received = 0;
        return;
    }
    if (key == QLatin1String("DEL")) {
        const QString text = wholeText(_received);
        // 1250 becomes 125; a single digit goes straight to 0, as chopping it would leave no text
        // to convert.
        _received = text.size() < 2 ? 0 : text.chopped(1).toDouble();
        return;
    }
    if (key.size() != 1 || !key.at(0).isDigit())
        return;
    // "๕" from a Thai keyboard layout is a 5.
    const QString digit = asciiDigits(key);
    if (_received == 0 && digit == QLatin1String("0"))
        return;
    // Zero counts as nothing typed, so 5 gives "5", not "05". An eighth digit is ignored, which
    // keeps typing within the kMaxReceived that addQuick() checks.
    const QString text = (_received == 0 ? QString() : wholeText(_received)) + digit;
    if (text.size() > kMaxDigits)
        return;
    _received = text.toDouble();
}

void CashEntry::addQuick(int amount)
{
    if (amount > 0 && _received + amount <= kMaxReceived)
        _received += amount;
}

QString CashEntry::receivedText() const
{
    return _received > 0 ? wholeText(_received) : QStringLiteral("0");
}

} // namespace app::pos
