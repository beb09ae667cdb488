// The PromptPay payload of a printed payment request: an EMVCo merchant-presented QR text with
// a CRC-16/CCITT-FALSE checksum over everything before it.
#include "app/printing/printer_service.h"

#include "app/core/entry_rules.h"

#include <cmath>

namespace app {

namespace {

QString field(const char *id, const QString &value)
{
    return QLatin1String(id) + QStringLiteral("%1").arg(value.size(), 2, 10, QLatin1Char('0')) + value;
}

} // namespace

QString PrinterService::_generatePromptPayQrData(const QString &id, double amount)
{
    QString digits;
    for (const QChar c : asciiDigits(id)) // an id saved with Thai digits is the same number
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits += c;
    if (digits.size() != 10 && digits.size() != 13)
        return QString();

    // A mobile number drops its leading 0 for the country code; a citizen or tax id goes as it is.
    const QString account = digits.size() == 10 ? field("01", QStringLiteral("0066") + digits.mid(1))
                                                : field("02", digits);
    QString payload = QStringLiteral("000201") + QStringLiteral("010211") +
                      field("29", field("00", QStringLiteral("A000000677010111")) + account) +
                      QStringLiteral("5802TH");
    if (std::isfinite(amount) && amount > 0)
        payload += field("54", QString::number(amount, 'f', 2));
    payload += QStringLiteral("5303764") + QStringLiteral("6304");
    return payload + QStringLiteral("%1").arg(_crc16(payload), 4, 16, QLatin1Char('0')).toUpper();
}

quint16 PrinterService::_crc16(const QString &text)
{
    quint16 crc = 0xFFFF;
    for (const char32_t cp : text.toUcs4()) {
        const QByteArray utf8 = QString::fromUcs4(&cp, 1).toUtf8();
        crc ^= quint16(quint8(utf8.isEmpty() ? 0 : utf8[0])) << 8;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? quint16((crc << 1) ^ 0x1021) : quint16(crc << 1);
    }
    return crc;
}

} // namespace app
