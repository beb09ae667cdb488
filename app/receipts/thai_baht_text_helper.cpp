/*
 * Turns a baht amount into Thai words by rounding it to whole satang, then wording the baht and
 * the satang apart. The baht digits are cut into blocks of six from the right, and each non-zero
 * block is worded by itself, followed by one million word for every block to its right. Satang
 * take a shorter path through tens and units. Both paths share the word tables, which are the only
 * lasting data here.
 */
#include "app/receipts/thai_baht_text_helper.h"

#include <QStringList>

#include <cmath>

namespace app {

namespace {

// The digit must be 0 to 9, because it indexes the table unchecked.
const QString &digitWord(int digit)
{
    static const QString words[] = {QStringLiteral("ศูนย์"), QStringLiteral("หนึ่ง"), QStringLiteral("สอง"),
                                    QStringLiteral("สาม"),  QStringLiteral("สี่"),   QStringLiteral("ห้า"),
                                    QStringLiteral("หก"),   QStringLiteral("เจ็ด"),  QStringLiteral("แปด"),
                                    QStringLiteral("เก้า")};
    return words[digit];
}

// Places within one block of six; millions are counted by blocks.
const QString &placeWord(int place)
{
    static const QString words[] = {QString(), QStringLiteral("สิบ"), QStringLiteral("ร้อย"),
                                    QStringLiteral("พัน"), QStringLiteral("หมื่น"), QStringLiteral("แสน")};
    return words[place];
}

// Ten drops the word for one and twenty has its own form: 1 gives "สิบ", 2 gives "ยี่สิบ", 3 gives
// "สามสิบ". Callers skip 0 beforehand.
QString tensWord(int digit)
{
    if (digit == 1)
        return QStringLiteral("สิบ");
    if (digit == 2)
        return QStringLiteral("ยี่สิบ");
    return digitWord(digit) + QStringLiteral("สิบ");
}

const QString zeroText = QStringLiteral("ศูนย์บาทถ้วน");

} // namespace

QString ThaiBahtTextHelper::toThaiBaht(double amount)
{
    // Counts of satang beyond a 64-bit integer are outside what an invoice can carry.
    if (!std::isfinite(amount) || std::fabs(amount) * 100 >= 9.2e18)
        return zeroText;
    // Rounding once, before the split, lets satang carry into baht: 1.999 becomes 200 satang, so 2
    // baht exactly, not 1 baht and 100 satang.
    const qint64 totalSatang = std::llround(std::fabs(amount) * 100);
    const qint64 baht = totalSatang / 100;
    const int satang = int(totalSatang % 100);
    // A negative amount that rounds to zero reads as zero, without the minus word.
    if (baht == 0 && satang == 0)
        return zeroText;

    QString text = amount < 0 ? QStringLiteral("ลบ") : QString();
    if (baht > 0)
        text += _convertIntegerSection(baht) + QStringLiteral("บาท");
    if (satang < 1)
        text += QStringLiteral("ถ้วน");
    else
        text += _convertSatang(satang) + QStringLiteral("สตางค์");
    return text;
}

QString ThaiBahtTextHelper::_convertIntegerSection(qint64 value)
{
    if (value <= 0)
        return digitWord(0);
    const QString digits = QString::number(value);
    QStringList blocks;
    // Cutting from the right leaves any short block at the front: 1000001 yields "000001", then
    // "1" is prepended.
    for (qsizetype end = digits.size(); end > 0; end -= 6)
        blocks.prepend(digits.mid(qMax<qsizetype>(0, end - 6), end - qMax<qsizetype>(0, end - 6)));
    QString text;
    for (qsizetype i = 0; i < blocks.size(); ++i) {
        if (blocks[i].toLongLong() == 0)
            continue;
        // With three blocks, as in 1,000,000,000,000, the first gets "ล้าน" twice; the zero blocks
        // after it add nothing.
        text += _convertBlock(blocks[i]) + QStringLiteral("ล้าน").repeated(blocks.size() - i - 1);
    }
    return text;
}

QString ThaiBahtTextHelper::_convertBlock(const QString &digits)
{
    const qsizetype n = digits.size();
    QString text;
    for (qsizetype p = 0; p < n; ++p) {
        const int digit = digits[p].digitValue();
        if (digit <= 0)
            continue;
        const qsizetype place = n - p - 1;
        if (place == 0) {
            // "เอ็ด" only after a higher non-zero digit inside this block: 101, not the units of 1,000,001.
            const bool higherDigits = n >= 2 && digits.left(n - 1).toLongLong() > 0;
            text += digit == 1 && higherDigits ? QStringLiteral("เอ็ด") : digitWord(digit);
        } else if (place == 1) {
            text += tensWord(digit);
        } else if (place <= 5) {
            text += digitWord(digit) + placeWord(int(place));
        }
    }
    return text;
}

QString ThaiBahtTextHelper::_convertSatang(int value)
{
    if (value < 1)
        return QString();
    // The units form depends on the tens: 21 ends in "เอ็ด", while 1 alone is "หนึ่ง".
    const int tens = value / 10, units = value % 10;
    QString text;
    if (tens > 0)
        text += tensWord(tens);
    if (units > 0)
        text += units == 1 && tens > 0 ? QStringLiteral("เอ็ด") : digitWord(units);
    return text;
}

} // namespace app
