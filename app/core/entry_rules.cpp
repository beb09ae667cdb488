/*
 * Reads numbers typed into forms and gives the Thai reason when one is refused. The checks on
 * typed text settle blank input first, then parse it with digits of other scripts turned to ASCII,
 * then test the range; an empty optional means accepted. sellablePrice applies the price range to
 * a stored JSON value instead.
 */
#include "app/core/entry_rules.h"

#include "app/core/json_number.h"

#include <QLocale>
#include <QRegularExpression>

#include <cmath>

namespace app {

QString asciiDigits(const QString &text)
{
    // digitValue gives 0 to 9 for a decimal digit of another script, so adding it to '0' makes the
    // ASCII one: '๕' gives 5, then '5'.
    QString ascii = text;
    for (QChar &c : ascii)
        if (c.isDigit() && c.unicode() > 0x7f)
            c = QChar(u'0' + c.digitValue());
    return ascii;
}

std::optional<double> parseEntryNumber(const QString &text)
{
    const QString trimmed = asciiDigits(text).trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    bool ok = false;
    const double value = trimmed.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<qint64> parseEntryWhole(const QString &text)
{
    bool ok = false;
    // toLongLong fails on blank text, on a decimal point and on a number beyond 64 bits; "2.0" is
    // therefore refused although its value is whole.
    const qint64 value = asciiDigits(text).trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

QRegularExpression typedDigitsPattern(int maxDigits)
{
    // The pattern carries no anchors: QRegularExpressionValidator matches the whole text by
    // itself. Used for a plain search, it would match inside longer text.
    return QRegularExpression(QStringLiteral("[0-9๐-๙]{0,%1}").arg(maxDigits));
}

QString entryFigure(double value)
{
    QLocale english(QLocale::English);
    // The default options keep the thousands separators, so 1000000 is written "1,000,000".
    english.setNumberOptions(QLocale::DefaultNumberOptions);
    // The tolerance hides binary rounding noise around a whole number. Other values get two
    // decimals and lose their trailing zeros: 2.5 becomes "2.50", then "2.5".
    const bool whole = std::fabs(value - std::round(value)) < 1e-9;
    QString text = english.toString(value, 'f', whole ? 0 : 2);
    if (!whole && text.contains(QLatin1Char('.')))
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
    return text;
}

std::optional<QString> priceProblem(const QString &text, bool required)
{
    if (text.trimmed().isEmpty())
        return required ? std::optional<QString>(QStringLiteral("กรุณากรอกราคา")) : std::nullopt;
    const std::optional<double> value = parseEntryNumber(text);
    if (!value)
        return QStringLiteral("ราคาต้องเป็นตัวเลข (ไม่ต้องใส่จุลภาค)");
    if (*value < 0)
        return QStringLiteral("ราคาต้องไม่ติดลบ");
    // The limit itself is refused: 999999.99 passes and 1000000 does not.
    if (*value >= kMaxPrice)
        return QStringLiteral("ราคาต้องน้อยกว่า %1 บาท").arg(entryFigure(kMaxPrice));
    return std::nullopt;
}

std::optional<QString> toppingPriceProblem(const QString &text)
{
    if (text.trimmed().isEmpty())
        return std::nullopt;
    const std::optional<double> value = parseEntryNumber(text);
    if (!value)
        return QStringLiteral("ราคาต้องเป็นตัวเลข (ไม่ต้องใส่จุลภาค)");
    // Only the size is limited, not the sign: "-5" passes, while "-1000000" is refused just as
    // "1000000" is.
    if (std::fabs(*value) >= kMaxPrice)
        return QStringLiteral("ราคาต้องน้อยกว่า %1 บาท").arg(entryFigure(kMaxPrice));
    return std::nullopt;
}

std::optional<double> sellablePrice(const Json &value)
{
    const std::optional<double> price = jsonNumber(value);
    // The same range as priceProblem, so a price of 0 may be sold; keep the two in step.
    if (!price || *price < 0 || *price >= kMaxPrice)
        return std::nullopt;
    return price;
}

std::optional<QString> quantityProblem(const QString &text)
{
    if (text.trimmed().isEmpty())
        return QStringLiteral("กรุณากรอกจำนวน");
    const std::optional<double> value = parseEntryNumber(text);
    if (!value)
        return QStringLiteral("จำนวนต้องเป็นตัวเลข");
    if (*value <= 0)
        return QStringLiteral("จำนวนต้องมากกว่า 0");
    if (*value >= kMaxQuantity)
        return QStringLiteral("จำนวนต้องน้อยกว่า %1").arg(entryFigure(kMaxQuantity));
    return std::nullopt;
}

std::optional<QString> lossPercentProblem(const QString &text)
{
    if (text.trimmed().isEmpty())
        return std::nullopt;
    const std::optional<double> value = parseEntryNumber(text);
    if (!value)
        return QStringLiteral("เปอร์เซ็นต์ต้องเป็นตัวเลข");
    // Both ends are accepted, so 0 and 100 pass.
    if (*value < 0 || *value > 100)
        return QStringLiteral("เปอร์เซ็นต์สูญเสียต้องอยู่ระหว่าง 0 ถึง 100");
    return std::nullopt;
}

std::optional<QString> stockCountProblem(const QString &text)
{
    if (text.trimmed().isEmpty())
        return std::nullopt;
    const std::optional<qint64> whole = parseEntryWhole(text);
    if (!whole)
        return QStringLiteral("จำนวนสต็อกต้องเป็นเลขจำนวนเต็ม");
    const qint64 value = *whole;
    if (value < 0)
        return QStringLiteral("จำนวนสต็อกต้องไม่ติดลบ");
    if (double(value) >= kMaxQuantity)
        return QStringLiteral("จำนวนต้องน้อยกว่า %1").arg(entryFigure(kMaxQuantity));
    return std::nullopt;
}

} // namespace app
