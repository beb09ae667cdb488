/*
 * Decides whether a typed printer address can be used, and gives the Thai message to show when it
 * cannot. The trimmed text is tried as four dotted numbers and then as a host name; either match
 * is enough, and nothing is looked up on the network.
 */
#include "app/core/contact_rules.h"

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
        // The length limit refuses padded parts such as "0001", and the plus check is needed
        // because toInt would read "+1" as 1.
        if (!number || part.size() > 3 || part.startsWith(QLatin1Char('+')) || value < 0 || value > 255)
            return false;
    }
    return true;
}

bool isHostName(const QString &text)
{
    static const QRegularExpression label(QStringLiteral("^[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?$"));
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    // split keeps empty parts, so "printer..local" yields an empty label, which the pattern
    // refuses.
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

} // namespace app
