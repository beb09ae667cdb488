#include "app/core/promptpay_id.h"

#include "app/core/entry_rules.h"

namespace app {

std::optional<QString> promptPayDigits(const QString &text)
{
    QString digits;
    // Typed with Thai digits it is the same number; its ASCII digits make the QR.
    for (const QChar c : asciiDigits(text)) {
        if (c == QLatin1Char('-') || c.isSpace())
            continue;
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        digits += c;
    }
    if (digits.size() != 10 && digits.size() != 13)
        return std::nullopt;
    return digits;
}

QString promptPayIdProblem()
{
    return QStringLiteral("PromptPay ID ต้องเป็นตัวเลข 10 หลัก (เบอร์มือถือ) หรือ 13 หลัก (เลขบัตรประชาชน/เลขผู้เสียภาษี)");
}

} // namespace app
