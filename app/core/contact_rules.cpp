#include "app/core/contact_rules.h"

#include "app/core/entry_rules.h"

#include <QRegularExpression>
#include <QStringList>

namespace app {

namespace {

bool isDottedAddress(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return false;
    for (const QString &part : parts) {
        bool number = false;
        const int value = part.toInt(&number);
        if (!number || part.size() > 3 || part.startsWith(QLatin1Char('+')) || value < 0 || value > 255)
            return false;
    }
    return true;
}

bool isHostName(const QString &text)
{
    static const QRegularExpression label(QStringLiteral("^[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?$"));
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    const QStringList labels = text.split(QLatin1Char('.'));
    for (const QString &part : labels)
        if (!label.match(part).hasMatch())
            return false;
    // All digits at the end is a mistyped address ("192.168.1"), not a name.
    return text.size() <= 253 && !digits.match(labels.last()).hasMatch();
}

} // namespace

std::optional<QString> printerAddressProblem(const QString &text)
{
    const QString address = text.trimmed();
    if (address.isEmpty())
        return QStringLiteral("กรุณากรอก IP เครื่องพิมพ์");
    if (isDottedAddress(address) || isHostName(address))
        return std::nullopt;
    return QStringLiteral("IP เครื่องพิมพ์ไม่ถูกต้อง กรอกเป็นตัวเลข 4 ชุด เช่น 192.168.0.131");
}

std::optional<QString> phoneProblem(const QString &text)
{
    const QString typed = asciiDigits(text).trimmed(); // Thai digits are the same number
    if (typed.isEmpty())
        return std::nullopt;
    static const QRegularExpression shape(QStringLiteral("^\\+?[0-9][0-9 -]*[0-9]$"));
    QString digits = typed;
    digits.remove(QRegularExpression(QStringLiteral("[ -]")));
    const bool local = digits.startsWith(QLatin1Char('0')) && (digits.size() == 9 || digits.size() == 10);
    const bool international =
        digits.startsWith(QLatin1String("+66")) && (digits.size() == 11 || digits.size() == 12) && digits[3] != QLatin1Char('0');
    if (shape.match(typed).hasMatch() && (local || international))
        return std::nullopt;
    return QStringLiteral("เบอร์โทรศัพท์ไม่ถูกต้อง กรอกตัวเลข 9–10 หลัก เช่น 081-234-5678");
}

} // namespace app
